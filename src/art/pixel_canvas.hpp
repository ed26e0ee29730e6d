#pragma once
// An RGBA picture in memory for the art the build makes: terrain tiles are painted on it with
// wrap-around plotting (so every stroke that leaves one edge comes back at the other and tiles
// repeat without seams), icons are composited on it, and it is written out as PNG through SDL_image.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Surface;

namespace tw::art {

// One colour with straight (not premultiplied) alpha.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

// Parses "#rrggbb" or "#rrggbbaa"; nothing for anything else.
std::optional<Rgba> parse_hex_color(std::string_view text);
// Linear mix of two colours, t in 0..1 (0 gives a, 1 gives b); alpha mixes too.
Rgba mix(Rgba a, Rgba b, double t);
// The colour made lighter (amount > 0, towards white) or darker (amount < 0, towards black).
Rgba shade(Rgba c, double amount);
Rgba with_alpha(Rgba c, uint8_t alpha);

class PixelCanvas {
public:
    PixelCanvas() = default;
    PixelCanvas(int width, int height, Rgba fill = {0, 0, 0, 0});

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    // Plain access; coordinates outside the picture read as transparent and are not written.
    Rgba at(int x, int y) const;
    void set(int x, int y, Rgba c);
    // Source-over blend of `c` (its alpha scaled by `coverage`, 0..1) onto one pixel.
    void blend(int x, int y, Rgba c, double coverage = 1.0);

    // Wrap-around access: coordinates are taken modulo the size, so shapes cross the edges.
    Rgba at_wrapped(int x, int y) const;
    void set_wrapped(int x, int y, Rgba c);
    void blend_wrapped(int x, int y, Rgba c, double coverage = 1.0);

    void fill(Rgba c);
    // Copies `src` with source-over blending, its top-left corner at (x, y), clipped to this picture.
    void draw(const PixelCanvas& src, int x, int y, double opacity = 1.0);
    // Nearest-neighbour resize, as the game enlarges pixel art.
    PixelCanvas resized_nearest(int width, int height) const;
    // Area-averaged resize, as the game reduces a larger image with smoothing.
    PixelCanvas resized_smooth(int width, int height) const;

    const std::vector<Rgba>& pixels() const { return pixels_; }

    // Writes a PNG; false with `error` set when SDL_image cannot write it.
    bool save_png(const std::filesystem::path& path, std::string* error = nullptr) const;
    // Takes a copy of an SDL surface in any pixel format.
    static PixelCanvas from_surface(SDL_Surface* surface);

private:
    int index(int x, int y) const { return y * width_ + x; }

    int width_ = 0;
    int height_ = 0;
    std::vector<Rgba> pixels_;
};

}  // namespace tw::art
