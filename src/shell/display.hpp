#pragma once
// The one window and its renderer, opened once per process and kept across rebuilt games (a game
// built after a return to the title screen reuses it, so the user's window size stays). Headless,
// SDL's dummy driver provides the window and drawing goes to a software renderer on a surface, so
// the same frame can be written to a PNG.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace tw {

// Which renderer a real window draws with. The accelerated one is worth it only on graphics hardware:
// on a machine without it, the accelerated renderer is OpenGL on a software rasteriser, which takes a
// large part of a second and tens of megabytes to start and then draws no faster than SDL's own
// software renderer, which draws straight into the window.
enum class RendererKind {
    accelerated,  // SDL's accelerated renderer (OpenGL, Direct3D, Metal)
    software,     // SDL's software renderer, drawing into the window's own surface
    named,        // whatever the user named in SDL_RENDER_DRIVER
};

// What the choice is made from.
struct RendererFacts {
    // The user named a render driver (SDL_RENDER_DRIVER): SDL follows it and nothing is second-guessed.
    bool driver_named = false;
    // Graphics hardware was looked for and none found (no rendering device node); unknown elsewhere.
    std::optional<bool> gpu_present;
    // GL_RENDERER of the accelerated renderer once made ("" before, or for a renderer that is not GL).
    std::string gl_renderer;
};

// The renderer to use (or to keep, once the accelerated one exists and names its rasteriser).
RendererKind choose_renderer(const RendererFacts& facts);
// Whether a GL_RENDERER string names a software rasteriser (llvmpipe, softpipe, swrast, ...).
bool is_software_rasteriser(std::string_view gl_renderer);

class Display {
public:
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Initialises SDL video and SDL_ttf if needed and opens a resizable window; nullptr (with a console
    // line) when the display cannot be opened.
    static std::unique_ptr<Display> open(bool headless, int width, int height);

    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    bool headless() const { return headless_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void set_caption(const std::string& caption);
    // Loads a PNG, scales it smoothly to 32 x 32 and sets it as the window icon; prints a line on failure.
    void set_icon(const std::filesystem::path& icon_path);
    // The window was resized by the user (or a headless driver): layouts rebuild, the window stays. The
    // size is kept at least 900 x 640, and a real window found smaller than that is enlarged to it.
    void resized(int width, int height);
    void present();
    // Copies the current frame (or a rectangle of it) into a new surface; nullptr on failure.
    SDL_Surface* read_pixels(int x, int y, int w, int h) const;
    // Writes the current frame to a PNG; false (with a console line) on failure.
    bool save_png(const std::filesystem::path& path) const;

private:
    Display() = default;
    void make_canvas();
    // A real window's renderer, chosen by choose_renderer.
    void make_window_renderer();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* canvas_ = nullptr;  // headless only: the software renderer's target
    bool headless_ = false;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace tw
