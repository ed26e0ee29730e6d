/*
 * Supplies the repeatable randomness behind terrain textures. Names and integers are hashed to
 * 32-bit values, and those become lattice heights for smooth noise or jittered positions for
 * scattered sites. Seamless tiling comes from wrapping lattice indices in the noise and from
 * measuring site distances round a ring. No state changes after construction, so lookups may come
 * in any order. Changing a hash constant or the order of its steps changes the tiles built from
 * it.
 */
#include "art/tile_noise.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tw::art {

namespace {

// C++ remainders keep the sign of the dividend, so -1 % 4 is -1; adding n gives 3, the last
// lattice column.
int wrap(int v, int n) {
    int m = v % n;
    return m < 0 ? m + n : m;
}

// The slope and curvature of this curve are zero at 0 and 1, so neighbouring lattice cells meet
// without a visible crease.
double smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Shortest signed distance between two coordinates on a ring of length n.
double ring_delta(double a, double b, double n) {
    // fmod leaves a value between -n and n, so one correction is enough. On a ring of 16, 15 and 1
    // differ by 14, which becomes -2.
    double d = std::fmod(a - b, n);
    if (d > n / 2) d -= n;
    if (d < -n / 2) d += n;
    return d;
}

}  // namespace

uint32_t seed_from_name(std::string_view name) {
    uint32_t h = 2166136261u;
    // Reading bytes as unsigned keeps the seed the same for non-ASCII names whether or not plain
    // char is signed.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Inputs are folded in one after another, so swapping a and b gives a different result. The
// unsigned casts make overflow wrap in a defined way.
uint32_t hash_ints(uint32_t seed, int32_t a, int32_t b, int32_t c) {
    uint32_t h = seed ^ 0x9e3779b9u;
    for (uint32_t v : {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)}) {
        h ^= v + 0x7f4a7c15u + (h << 6) + (h >> 2);
        h ^= h >> 16;
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        h *= 0xc2b2ae35u;
        h ^= h >> 16;
    }
    return h;
}

// Keeps the top 24 bits, so the largest result is 16777215 / 16777216, just under 1, and the
// division is exact in a double.
double hash_unit(uint32_t seed, int32_t a, int32_t b, int32_t c) {
    return (hash_ints(seed, a, b, c) >> 8) / 16777216.0;
}

TileNoise::TileNoise(uint32_t seed, int size, int cells, int cells_y)
    : seed_(seed), size_(std::max(1, size)), cells_x_(std::max(1, cells)), cells_y_(cells_y > 0 ? cells_y : cells_x_) {}

// Blends the four surrounding lattice heights, first across and then down. With size 16 and 4
// cells, x = 15 gives fx = 3.75, so the right-hand corner is column 4, which wraps to column 0 and
// matches the next copy of the tile.
double TileNoise::value(double x, double y) const {
    const double fx = x * cells_x_ / size_;
    const double fy = y * cells_y_ / size_;
    const int x0 = static_cast<int>(std::floor(fx));
    const int y0 = static_cast<int>(std::floor(fy));
    const double tx = smooth(fx - x0);
    const double ty = smooth(fy - y0);
    auto corner = [&](int cx, int cy) { return hash_unit(seed_, wrap(cx, cells_x_), wrap(cy, cells_y_)); };
    const double top = corner(x0, y0) + (corner(x0 + 1, y0) - corner(x0, y0)) * tx;
    const double bottom = corner(x0, y0 + 1) + (corner(x0 + 1, y0 + 1) - corner(x0, y0 + 1)) * tx;
    return top + (bottom - top) * ty;
}

TileFractal::TileFractal(uint32_t seed, int size, int base_cells, int octaves) {
    for (int i = 0; i < std::max(1, octaves); ++i) {
        // Each octave gets its own seed so their patterns don't line up. Whole-number cell counts
        // keep each octave periodic over the tile.
        octaves_.emplace_back(hash_ints(seed, i, 77), size, base_cells << i);
    }
}

double TileFractal::value(double x, double y) const {
    double sum = 0, weight = 1, total = 0;
    for (const TileNoise& n : octaves_) {
        sum += n.value(x, y) * weight;
        total += weight;
        weight *= 0.5;
    }
    // Three octaves weigh 1 + 0.5 + 0.25, so the sum is divided by 1.75 to stay within 0..1.
    return sum / total;
}

// Sites are stored row by row, so a site's index is gy * grid + gx. Jitter 0 puts it at the centre
// of its cell, and up to 1 it stays inside that cell. Separate hash inputs 1 and 2 keep x and y
// independent.
TileCells::TileCells(uint32_t seed, int size, int grid, double jitter) : size_(std::max(1, size)) {
    grid = std::max(1, grid);
    const double cell = static_cast<double>(size_) / grid;
    for (int gy = 0; gy < grid; ++gy) {
        for (int gx = 0; gx < grid; ++gx) {
            Site s;
            s.x = (gx + 0.5 + (hash_unit(seed, gx, gy, 1) - 0.5) * jitter) * cell;
            s.y = (gy + 0.5 + (hash_unit(seed, gx, gy, 2) - 0.5) * jitter) * cell;
            sites_.push_back(s);
        }
    }
}

// Checks each site in one pass. On a tie the lower index wins and d1 equals d2, which marks the
// border between two cells. With a single site d2 stays at the largest double.
TileCells::Nearest TileCells::nearest(double x, double y) const {
    Nearest best;
    best.d1 = best.d2 = std::numeric_limits<double>::max();
    for (size_t i = 0; i < sites_.size(); ++i) {
        const double dx = ring_delta(x, sites_[i].x, size_);
        const double dy = ring_delta(y, sites_[i].y, size_);
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < best.d1) {
            best.d2 = best.d1;
            best.d1 = d;
            best.index = static_cast<int>(i);
        } else if (d < best.d2) {
            best.d2 = d;
        }
    }
    return best;
}

}  // namespace tw::art
