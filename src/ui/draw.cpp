#include "ui/draw.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <unordered_map>

namespace tw::draw {

namespace {

SDL_Vertex vertex(float x, float y, SDL_Color c) { return SDL_Vertex{SDL_FPoint{x, y}, c, SDL_FPoint{0, 0}}; }

// One and a half segments per pixel of radius, held between 12 and 96: radius 7 gives 12, radius
// 20 gives 30, and from radius 64 up it stays at 96.
int segments_for(float radius) { return std::clamp(static_cast<int>(radius * 1.5f), 12, 96); }

bool forced_blending = false;
bool every_layer = false;

// For the length of one drawing call: the renderer draws without blending when the colour is opaque
// and the renderer is set to plain blending (the only mode in which an opaque pixel simply replaces).
class OpaqueDraw {
public:
    // `renderer_` is set only when the mode was really changed, so the destructor leaves the
    // renderer alone in the other cases. An instance must therefore stay in scope until the
    // drawing call has been made.
    OpaqueDraw(SDL_Renderer* r, Uint8 alpha) {
        if (alpha != SDL_ALPHA_OPAQUE || forced_blending) return;
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        if (SDL_GetRenderDrawBlendMode(r, &mode) != 0 || mode != SDL_BLENDMODE_BLEND) return;
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        renderer_ = r;
    }
    ~OpaqueDraw() {
        if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    // A copy would restore the mode a second time, possibly in the middle of another drawing call.
    OpaqueDraw(const OpaqueDraw&) = delete;
    OpaqueDraw& operator=(const OpaqueDraw&) = delete;

private:
    SDL_Renderer* renderer_ = nullptr;
};

// Colours kept per renderer before the whole set is let go and made afresh (the game's palette is a
// few dozen).
constexpr size_t MAX_SOLID_COLOURS = 256;

// One-pixel textures, one per colour, on a software renderer that its owner attached.
struct SolidPixels {
    // Keyed by red, green and blue packed as 0xRRGGBB; this struct owns the textures.
    std::unordered_map<Uint32, SDL_Texture*> by_colour;
    ~SolidPixels() {
        for (auto& [colour, texture] : by_colour) SDL_DestroyTexture(texture);
    }
};

std::unordered_map<SDL_Renderer*, std::unique_ptr<SolidPixels>>& attached() {
    static std::unordered_map<SDL_Renderer*, std::unique_ptr<SolidPixels>> renderers;
    return renderers;
}

// The opaque one-pixel texture of a colour on an attached renderer; null elsewhere.
SDL_Texture* solid_pixel(SDL_Renderer* r, SDL_Color c) {
    auto it = attached().find(r);
    if (it == attached().end()) return nullptr;
    SolidPixels& pixels = *it->second;
    // Alpha is left out because the caller has already turned away colours that are not opaque.
    // (200, 40, 60) becomes 0xC8283C.
    Uint32 key = (static_cast<Uint32>(c.r) << 16) | (static_cast<Uint32>(c.g) << 8) | c.b;
    if (auto found = pixels.by_colour.find(key); found != pixels.by_colour.end()) return found->second;
    if (pixels.by_colour.size() >= MAX_SOLID_COLOURS) {
        for (auto& [colour, texture] : pixels.by_colour) SDL_DestroyTexture(texture);
        pixels.by_colour.clear();
    }
    SDL_Texture* texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    // The null sends the caller back to the ordinary fill, and nothing is stored, so the next call
    // tries again.
    if (!texture) return nullptr;
    Uint32 pixel = 0xff000000u | key;
    // The pitch of 4 is the length in bytes of a row holding a single 32-bit pixel.
    SDL_UpdateTexture(texture, nullptr, &pixel, 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    pixels.by_colour.emplace(key, texture);
    return texture;
}

// Narrower than this, an opaque rectangle is filled fastest as a stretched pixel; from this width on
// the renderer's own fill (whole rows at a time) is several times faster.
constexpr int WIDE_FILL = 64;

// An opaque rectangle as a stretched pixel, clipped here so the renderer never has to clip a stretch
// (it would scale into a scratch surface first). False when the renderer is not attached or is set
// to a blend mode in which an opaque colour does not simply replace, or when the visible part is wide
// (the renderer's plain fill serves it better).
bool fill_with_pixel(SDL_Renderer* r, const SDL_Rect& rect, SDL_Color c) {
    if (c.a != SDL_ALPHA_OPAQUE || forced_blending) return false;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (SDL_GetRenderDrawBlendMode(r, &mode) != 0 || (mode != SDL_BLENDMODE_BLEND && mode != SDL_BLENDMODE_NONE)) return false;
    SDL_Texture* pixel = solid_pixel(r, c);
    if (!pixel) return false;
    SDL_Rect view;
    SDL_RenderGetViewport(r, &view);
    SDL_Rect area{0, 0, view.w, view.h};
    if (SDL_RenderIsClipEnabled(r)) {
        SDL_Rect clip;
        SDL_RenderGetClipRect(r, &clip);
        if (!SDL_IntersectRect(&area, &clip, &area)) return true;
    }
    SDL_Rect visible;
    if (!SDL_IntersectRect(&rect, &area, &visible)) return true;
    if (visible.w >= WIDE_FILL && !every_layer) return false;
    SDL_RenderCopy(r, pixel, nullptr, &visible);
    return true;
}

}  // namespace

// Does nothing for a null renderer or one not named "software". Attaching the same renderer again
// replaces its set and destroys the textures made so far.
void attach_solid_fills(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (!r || SDL_GetRendererInfo(r, &info) != 0 || !info.name || std::string(info.name) != "software") return;
    attached()[r] = std::make_unique<SolidPixels>();
}

// Destroys the renderer's cached textures, so it must be called while that renderer still exists.
// Later fills on it take the ordinary path.
void detach_solid_fills(SDL_Renderer* r) { attached().erase(r); }

void set_color(SDL_Renderer* r, SDL_Color c) { SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a); }

void fill_rect(SDL_Renderer* r, const SDL_Rect& rect, SDL_Color c) {
    if (fill_with_pixel(r, rect, c)) return;
    OpaqueDraw opaque(r, c.a);
    set_color(r, c);
    SDL_RenderFillRect(r, &rect);
}

// The frame grows inwards, one outline per pixel of width, and stops once no interior is left.
// Width 2 on a 10 by 6 rectangle draws 10 by 6 and then 8 by 4.
void frame_rect(SDL_Renderer* r, const SDL_Rect& rect, SDL_Color c, int width) {
    OpaqueDraw opaque(r, c.a);
    set_color(r, c);
    for (int i = 0; i < width; ++i) {
        SDL_Rect inner{rect.x + i, rect.y + i, rect.w - 2 * i, rect.h - 2 * i};
        if (inner.w <= 0 || inner.h <= 0) break;
        SDL_RenderDrawRect(r, &inner);
    }
}

void line(SDL_Renderer* r, int x1, int y1, int x2, int y2, SDL_Color c) {
    OpaqueDraw opaque(r, c.a);
    set_color(r, c);
    SDL_RenderDrawLine(r, x1, y1, x2, y2);
}

void thick_line(SDL_Renderer* r, float x1, float y1, float x2, float y2, float width, SDL_Color c) {
    float dx = x2 - x1, dy = y2 - y1;
    float len = std::sqrt(dx * dx + dy * dy);
    // Too short to have a direction; going on would divide by a length of or near zero.
    if (len < 1e-4f) return;
    // The unit normal scaled to half the width. A line from (0, 0) to (10, 0) of width 4 gives (0,
    // 2), so its corners lie at y = 2 and y = -2. The ends are cut flat at the end points.
    float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    SDL_Vertex v[4] = {vertex(x1 + nx, y1 + ny, c), vertex(x2 + nx, y2 + ny, c), vertex(x2 - nx, y2 - ny, c),
                       vertex(x1 - nx, y1 - ny, c)};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    OpaqueDraw opaque(r, c.a);
    SDL_RenderGeometry(r, nullptr, v, 4, idx, 6);
}

void fill_circle(SDL_Renderer* r, float cx, float cy, float radius, SDL_Color c) { fill_ellipse(r, cx, cy, radius, radius, c); }

void fill_rounded_rect(SDL_Renderer* r, const SDL_Rect& rect, int radius, SDL_Color c) {
    int rad = std::clamp(radius, 0, std::min(rect.w, rect.h) / 2);
    if (rad == 0) {
        fill_rect(r, rect, c);
        return;
    }
    // The middle band, the two side bands, and a quarter disc at each corner.
    fill_rect(r, SDL_Rect{rect.x + rad, rect.y, rect.w - 2 * rad, rect.h}, c);
    fill_rect(r, SDL_Rect{rect.x, rect.y + rad, rad, rect.h - 2 * rad}, c);
    fill_rect(r, SDL_Rect{rect.x + rect.w - rad, rect.y + rad, rad, rect.h - 2 * rad}, c);
    float fr = static_cast<float>(rad);
    float left = static_cast<float>(rect.x) + fr, right = static_cast<float>(rect.x + rect.w) - fr;
    float top = static_cast<float>(rect.y) + fr, bottom = static_cast<float>(rect.y + rect.h) - fr;
    for (float cx : {left, right})
        for (float cy : {top, bottom}) {
            SDL_Rect quarter{cx == left ? rect.x : rect.x + rect.w - rad, cy == top ? rect.y : rect.y + rect.h - rad, rad, rad};
            SDL_Rect old;
            bool had = SDL_RenderIsClipEnabled(r);
            SDL_RenderGetClipRect(r, &old);
            SDL_Rect clip = quarter;
            if (had && !SDL_IntersectRect(&quarter, &old, &clip)) continue;
            SDL_RenderSetClipRect(r, &clip);
            fill_circle(r, cx, cy, fr, c);
            SDL_RenderSetClipRect(r, had ? &old : nullptr);
        }
}

// A fan of `n` triangles around vertex 0, the centre, with the rim in vertices 1 to `n`.
void fill_ellipse(SDL_Renderer* r, float cx, float cy, float radius_x, float radius_y, SDL_Color c) {
    int n = segments_for(std::max(radius_x, radius_y));
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    v.reserve(n + 1);
    idx.reserve(n * 3);
    v.push_back(vertex(cx, cy, c));
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * std::numbers::pi_v<float> * i / n;
        v.push_back(vertex(cx + radius_x * std::cos(a), cy + radius_y * std::sin(a), c));
    }
    for (int i = 0; i < n; ++i) {
        idx.push_back(0);
        idx.push_back(1 + i);
        // The remainder closes the shape: with 12 segments the last triangle is 0, 12, 1.
        idx.push_back(1 + (i + 1) % n);
    }
    OpaqueDraw opaque(r, c.a);
    SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

// The ring's width is taken inwards from `radius`; a width equal to the radius or more brings the
// inner edge to 0 and fills the disc.
void circle(SDL_Renderer* r, float cx, float cy, float radius, float width, SDL_Color c) {
    int n = segments_for(radius);
    float inner = std::max(0.0f, radius - width);
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * std::numbers::pi_v<float> * i / n;
        v.push_back(vertex(cx + radius * std::cos(a), cy + radius * std::sin(a), c));
        v.push_back(vertex(cx + inner * std::cos(a), cy + inner * std::sin(a), c));
    }
    for (int i = 0; i < n; ++i) {
        // Outer points have even indices and inner ones odd, and each segment is two triangles
        // between neighbouring pairs. With 12 segments the last one joins 22 and 23 to 0 and 1.
        int o0 = 2 * i, i0 = 2 * i + 1, o1 = 2 * ((i + 1) % n), i1 = o1 + 1;
        idx.insert(idx.end(), {o0, o1, i0, i0, o1, i1});
    }
    OpaqueDraw opaque(r, c.a);
    SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

// Fans out from the first point, making two triangles fewer than there are points. A concave
// outline comes out right only if it starts at a point from which the whole shape can be seen.
// Fewer than three points draw nothing.
void fill_polygon(SDL_Renderer* r, const std::vector<SDL_FPoint>& points, SDL_Color c) {
    if (points.size() < 3) return;
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    for (const SDL_FPoint& p : points) v.push_back(vertex(p.x, p.y, c));
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        idx.push_back(0);
        idx.push_back(static_cast<int>(i));
        idx.push_back(static_cast<int>(i + 1));
    }
    OpaqueDraw opaque(r, c.a);
    SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

void fill_triangle(SDL_Renderer* r, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color color) {
    fill_polygon(r, {a, b, c}, color);
}

int copy(SDL_Renderer* r, SDL_Texture* texture, const SDL_Rect* src, const SDL_Rect* dst) {
    Uint32 format = 0;
    Uint8 alpha = SDL_ALPHA_OPAQUE;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    // Blending is dropped only when no pixel can be translucent: a format without alpha, full
    // alpha modulation and plain blend mode. Indexed formats are excluded since their palette
    // entries may carry alpha. A null texture or a failed query falls through to the plain copy.
    bool opaque = !forced_blending && texture && SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) == 0 &&
                  !SDL_ISPIXELFORMAT_ALPHA(format) && !SDL_ISPIXELFORMAT_INDEXED(format) &&
                  SDL_GetTextureAlphaMod(texture, &alpha) == 0 && alpha == SDL_ALPHA_OPAQUE &&
                  SDL_GetTextureBlendMode(texture, &mode) == 0 && mode == SDL_BLENDMODE_BLEND;
    if (!opaque) return SDL_RenderCopy(r, texture, src, dst);
    // The renderer records the blend mode with the queued copy, so it can be put back at once.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    int rc = SDL_RenderCopy(r, texture, src, dst);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return rc;
}

void set_blending_forced(bool forced) { forced_blending = forced; }

bool blending_forced() { return forced_blending; }

void set_full_overdraw(bool full) { every_layer = full; }

bool full_overdraw() { return every_layer; }

}  // namespace tw::draw
