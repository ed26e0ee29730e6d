#pragma once
// The one window and its renderer, opened once per process and kept across rebuilt games (a game
// built after a return to the title screen reuses it, so the user's window size stays). Headless,
// SDL's dummy driver provides the window and drawing goes to a software renderer on a surface, so
// the same frame can be written to a PNG.
#include <filesystem>
#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace tw {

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

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* canvas_ = nullptr;  // headless only: the software renderer's target
    bool headless_ = false;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace tw
