#pragma once
// What a terrain painter works with: the tile, its colours and a private random sequence seeded
// by the image name (cosmetic only, never the game's own source).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "art/pixel_canvas.hpp"
#include "data/random_source.hpp"

namespace tw::art {

struct PaintContext {
    PixelCanvas& canvas;
    int size;
    uint32_t seed;
    const std::vector<Rgba>& colors;
    RandomSource rng;

    PaintContext(PixelCanvas& c, uint32_t s, const std::vector<Rgba>& cols)
        : canvas(c), size(c.width()), seed(s), colors(cols), rng(s) {}

    // The colour in role `i`; a missing role reads as the last colour given.
    Rgba color(size_t i) const {
        if (colors.empty()) return {255, 0, 255, 255};
        return colors[std::min(i, colors.size() - 1)];
    }
    // Colours `first`..`last` as a ramp for ramp_pick.
    std::vector<Rgba> ramp(size_t first, size_t last) const {
        std::vector<Rgba> out;
        for (size_t i = first; i <= last; ++i) out.push_back(color(i));
        return out;
    }
    // Lengths are designed on a 32-pixel tile and scale with the tile.
    double unit() const { return size / 32.0; }
    int px(double length) const { return std::max(1, static_cast<int>(length * unit() + 0.5)); }
    // A whole number in [a, b] and a real in [a, b) from the private sequence.
    int pick(int a, int b) { return static_cast<int>(rng.randint(a, b)); }
    double real(double a, double b) { return a + (b - a) * rng.uniform01(); }
};

}  // namespace tw::art
