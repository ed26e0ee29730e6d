/*
 * Renders the world into an off-screen texture, copies a centred crop of it into a second, smaller
 * texture, reads that back into a surface and turns the surface into PNG bytes held in a string.
 * The encoder writes through a hand-built SDL stream whose callbacks append to that string. The
 * renderer's target and clip are borrowed for the drawing and put back before encoding starts. A
 * texture, read-back or encoding that fails gives an empty optional.
 */
#include "ui/save_picture.hpp"

#include <memory>

#include <SDL.h>
#include <SDL_image.h>

namespace tw {

namespace {

// An SDL stream that appends everything written to a string.
Sint64 SDLCALL mem_size(SDL_RWops* ctx) { return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size()); }
Sint64 SDLCALL mem_seek(SDL_RWops* ctx, Sint64 offset, int whence) {
    // Writing is sequential; a position query is all the encoder asks.
    Sint64 size = mem_size(ctx);
    // Data is only appended, so the end of the string is also the current position and both
    // queries share one answer.
    if ((whence == RW_SEEK_CUR || whence == RW_SEEK_END) && offset == 0) return size;
    if (whence == RW_SEEK_SET && offset == size) return size;
    return -1;
}
size_t SDLCALL mem_read(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t SDLCALL mem_write(SDL_RWops* ctx, const void* ptr, size_t size, size_t num) {
    static_cast<std::string*>(ctx->hidden.unknown.data1)->append(static_cast<const char*>(ptr), size * num);
    return num;
}
int SDLCALL mem_close(SDL_RWops* ctx) {
    SDL_FreeRW(ctx);
    return 0;
}

struct TextureFree {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

}  // namespace

std::optional<std::string> encode_png(SDL_Surface* surface) {
    if (!surface) return std::nullopt;
    std::string bytes;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return std::nullopt;
    rw->size = mem_size;
    rw->seek = mem_seek;
    rw->read = mem_read;
    rw->write = mem_write;
    rw->close = mem_close;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &bytes;
    // The last argument hands the stream over to be closed through mem_close, so it isn't freed
    // here.
    if (IMG_SavePNG_RW(surface, rw, 1) != 0 || bytes.empty()) return std::nullopt;
    return bytes;
}

std::optional<std::string> draw_save_picture(SDL_Renderer* r, int view_w, int view_h,
                                             const std::function<void(const SDL_Rect&)>& draw_world) {
    if (!r || view_w <= 0 || view_h <= 0 || !SDL_RenderTargetSupported(r)) return std::nullopt;
    std::unique_ptr<SDL_Texture, TextureFree> full(
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, view_w, view_h));
    std::unique_ptr<SDL_Texture, TextureFree> small(
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, SAVE_PICTURE_W, SAVE_PICTURE_H));
    if (!full || !small) return std::nullopt;
    SDL_Texture* old_target = SDL_GetRenderTarget(r);
    SDL_Rect old_clip;
    SDL_RenderGetClipRect(r, &old_clip);
    bool had_clip = SDL_RenderIsClipEnabled(r);

    SDL_SetRenderTarget(r, full.get());
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_Rect area{0, 0, view_w, view_h};
    SDL_RenderSetClipRect(r, &area);
    draw_world(area);
    SDL_RenderSetClipRect(r, nullptr);

    // The middle of the view in the picture's shape, scaled smoothly.
    SDL_Rect src = area;
    // Cross-multiplying in 64 bits compares the two shapes without fractions or overflow. A
    // 1280x720 view gives 256000 > 230400, so it is too wide: src.w becomes 1152 and src.x 64. An
    // 800x600 view is too tall: src.h becomes 500 and src.y 50.
    if (static_cast<int64_t>(view_w) * SAVE_PICTURE_H > static_cast<int64_t>(view_h) * SAVE_PICTURE_W) {
        src.w = static_cast<int>(static_cast<int64_t>(view_h) * SAVE_PICTURE_W / SAVE_PICTURE_H);
        src.x = (view_w - src.w) / 2;
    } else {
        src.h = static_cast<int>(static_cast<int64_t>(view_w) * SAVE_PICTURE_H / SAVE_PICTURE_W);
        src.y = (view_h - src.h) / 2;
    }
    SDL_SetTextureScaleMode(full.get(), SDL_ScaleModeLinear);
    SDL_SetRenderTarget(r, small.get());
    SDL_RenderCopy(r, full.get(), &src, nullptr);
    std::unique_ptr<SDL_Surface, SurfaceFree> pixels(
        SDL_CreateRGBSurfaceWithFormat(0, SAVE_PICTURE_W, SAVE_PICTURE_H, 32, SDL_PIXELFORMAT_ARGB8888));
    // Reads from the current target, so this has to happen while the small texture is still set.
    bool read = pixels && SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->pixels, pixels->pitch) == 0;

    // Put back ahead of the failure check, so a failed read restores the renderer too, and before
    // the textures are freed on return.
    SDL_SetRenderTarget(r, old_target);
    SDL_RenderSetClipRect(r, had_clip ? &old_clip : nullptr);
    if (!read) return std::nullopt;
    return encode_png(pixels.get());
}

}  // namespace tw
