#include "shell/display.hpp"

#include <iostream>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "shell/constants.hpp"

namespace tw {

Display::~Display() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (canvas_) SDL_FreeSurface(canvas_);
    if (window_) SDL_DestroyWindow(window_);
}

std::unique_ptr<Display> Display::open(bool headless, int width, int height) {
    if (headless) {
        // Headless runs never need a real screen: reopen video on the dummy driver.
        const char* current = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
        if (!current || std::string(current) != "dummy") {
            if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        }
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::cerr << "Could not start the display: " << SDL_GetError() << std::endl;
        return nullptr;
    }
    if (!TTF_WasInit() && TTF_Init() != 0) {
        std::cerr << "Could not start the font system: " << TTF_GetError() << std::endl;
    }
    std::unique_ptr<Display> d(new Display());
    d->headless_ = headless;
    d->width_ = std::max(width, MIN_WIDTH);
    d->height_ = std::max(height, MIN_HEIGHT);
    d->window_ = SDL_CreateWindow("Tarnwick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, d->width_,
                                  d->height_, SDL_WINDOW_RESIZABLE | (headless ? SDL_WINDOW_HIDDEN : 0));
    if (!d->window_) {
        std::cerr << "Could not open the window: " << SDL_GetError() << std::endl;
        return nullptr;
    }
    SDL_SetWindowMinimumSize(d->window_, MIN_WIDTH, MIN_HEIGHT);
    if (headless) {
        // The dummy driver gives the window a memory framebuffer: a software renderer on it keeps its
        // textures across resizes and can read its pixels back.
        d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
        if (!d->renderer_) d->make_canvas();
    } else {
        d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_ACCELERATED);
        if (!d->renderer_) d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!d->renderer_) {
        std::cerr << "Could not create a renderer: " << SDL_GetError() << std::endl;
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(d->renderer_, SDL_BLENDMODE_BLEND);
    return d;
}

void Display::make_canvas() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (canvas_) SDL_FreeSurface(canvas_);
    renderer_ = nullptr;
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (canvas_) renderer_ = SDL_CreateSoftwareRenderer(canvas_);
    if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Display::set_caption(const std::string& caption) {
    if (window_) SDL_SetWindowTitle(window_, caption.c_str());
}

void Display::set_icon(const std::filesystem::path& icon_path) {
    std::error_code ec;
    if (!window_ || !std::filesystem::exists(icon_path, ec)) return;
    SDL_Surface* loaded = IMG_Load(icon_path.string().c_str());
    if (!loaded) {
        std::cout << "Could not load window icon from " << icon_path.string() << ": " << IMG_GetError()
                  << std::endl;
        return;
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    if (icon) {
        // Smooth scaling: the icon is a picture, not pixel art.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb) {
            SDL_SoftStretchLinear(argb, nullptr, icon, nullptr);
            SDL_FreeSurface(argb);
        }
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    SDL_FreeSurface(loaded);
}

void Display::resized(int width, int height) {
    width_ = std::max(width, MIN_WIDTH);
    height_ = std::max(height, MIN_HEIGHT);
    // The minimum size is only a hint to window managers: a window that ended up smaller than the
    // layout needs (whatever size the caller was told) is put back to it.
    int real_width = 0, real_height = 0;
    SDL_GetWindowSize(window_, &real_width, &real_height);
    if (real_width != width_ || real_height != height_) SDL_SetWindowSize(window_, width_, height_);
    if (headless_) {
        if (canvas_) make_canvas();
        SDL_PumpEvents();  // lets the renderer see the new size
    }
}

void Display::present() {
    if (!renderer_) return;
    // Headless frames are only read back, never shown; flushing makes the queued drawing happen now.
    if (headless_) SDL_RenderFlush(renderer_);
    else SDL_RenderPresent(renderer_);
}

SDL_Surface* Display::read_pixels(int x, int y, int w, int h) const {
    if (!renderer_ || w <= 0 || h <= 0) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_Rect r{x, y, w, h};
    if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ARGB8888, out->pixels, out->pitch) != 0) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

bool Display::save_png(const std::filesystem::path& path) const {
    SDL_Surface* shot = read_pixels(0, 0, width_, height_);
    bool ok = shot && IMG_SavePNG(shot, path.string().c_str()) == 0;
    if (!ok) std::cerr << "Could not write " << path.string() << ": " << SDL_GetError() << std::endl;
    if (shot) SDL_FreeSurface(shot);
    return ok;
}

}  // namespace tw
