#include "shell/display.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "shell/constants.hpp"
#include "ui/draw.hpp"

namespace tw {

namespace {

// The window-sized buffers a frame needs (a 1280 x 800 frame is 4 MB) are above the C library's
// threshold for giving memory straight back to the system, so each present could unmap a buffer and
// the next map and fault it in afresh. Large blocks stay in the heap and the heap is not trimmed for
// less than this.
constexpr int FRAME_HEAP_KEEP_BYTES = 32 * 1024 * 1024;

void keep_frame_buffers_in_heap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, FRAME_HEAP_KEEP_BYTES);
    mallopt(M_TRIM_THRESHOLD, 2 * FRAME_HEAP_KEEP_BYTES);
#endif
}

// Whether the machine has graphics hardware; unknown where there is no device folder to look in.
std::optional<bool> look_for_gpu() {
#if defined(__linux__)
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    // The proprietary driver of one maker keeps its own device nodes.
    if (std::filesystem::exists("/dev/nvidia0", ec)) return true;
    return false;
#else
    return std::nullopt;
#endif
}

// GL_RENDERER of the renderer's current GL context, or "" when it is not a GL renderer.
std::string gl_renderer_of(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return "";
    std::string name = info.name;
    if (name.rfind("opengl", 0) != 0) return "";
    using GetString = const unsigned char* (*)(unsigned int);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
    const unsigned char* text = get_string ? get_string(GL_RENDERER_NAME) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

bool is_software_rasteriser(std::string_view gl_renderer) {
    std::string lower(gl_renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "software renderer"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

RendererKind choose_renderer(const RendererFacts& facts) {
    if (facts.driver_named) return RendererKind::named;
    if (facts.gpu_present == false) return RendererKind::software;
    return is_software_rasteriser(facts.gl_renderer) ? RendererKind::software : RendererKind::accelerated;
}

Display::~Display() {
    if (renderer_) {
        draw::detach_solid_fills(renderer_);
        SDL_DestroyRenderer(renderer_);
    }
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
        keep_frame_buffers_in_heap();
        d->make_window_renderer();
    }
    if (!d->renderer_) {
        std::cerr << "Could not create a renderer: " << SDL_GetError() << std::endl;
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(d->renderer_, SDL_BLENDMODE_BLEND);
    draw::attach_solid_fills(d->renderer_);
    return d;
}

void Display::make_window_renderer() {
    RendererFacts facts;
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    facts.driver_named = named && *named;
    if (!facts.driver_named) facts.gpu_present = look_for_gpu();
    switch (choose_renderer(facts)) {
        case RendererKind::named:
            // SDL makes the named driver; a flag would only get in its way.
            renderer_ = SDL_CreateRenderer(window_, -1, 0);
            break;
        case RendererKind::accelerated:
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
            facts.gl_renderer = gl_renderer_of(renderer_);
            if (renderer_ && choose_renderer(facts) == RendererKind::software) {
                std::cout << "Drawing with the software renderer: " << facts.gl_renderer << " is not graphics hardware"
                          << std::endl;
                SDL_DestroyRenderer(renderer_);
                renderer_ = nullptr;
            }
            break;
        case RendererKind::software:
            break;
    }
    if (!renderer_) {
        // The software renderer draws into the window's own frame buffer. Left to itself, SDL would
        // first start OpenGL in a hidden window to ask whether it should back that buffer with a
        // texture instead (the very rasteriser this choice avoids); the native one is what is wanted.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
}

void Display::make_canvas() {
    if (renderer_) {
        draw::detach_solid_fills(renderer_);
        SDL_DestroyRenderer(renderer_);
    }
    if (canvas_) SDL_FreeSurface(canvas_);
    renderer_ = nullptr;
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (canvas_) renderer_ = SDL_CreateSoftwareRenderer(canvas_);
    if (renderer_) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        draw::attach_solid_fills(renderer_);
    }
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
