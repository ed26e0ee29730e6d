#pragma once
// Periodic noise for terrain tiles: every field here repeats exactly with the tile, so a texture
// built from it joins its own copies without a seam. All of it is a pure function of a seed.
#include <cstdint>
#include <string_view>
#include <vector>

namespace tw::art {

// A stable 32-bit seed for a name (FNV-1a), so each image gets its own pattern on every machine.
uint32_t seed_from_name(std::string_view name);
// Mixes integers into a well-spread 32-bit value; the building block of the lattice noise.
uint32_t hash_ints(uint32_t seed, int32_t a, int32_t b = 0, int32_t c = 0);
// The hash as a real in [0, 1).
double hash_unit(uint32_t seed, int32_t a, int32_t b = 0, int32_t c = 0);

// Smooth value noise in 0..1 over a square tile of `size` pixels, with `cells` lattice cells
// across it (`cells_y` down it, when different: stretched grain); the lattice wraps, so
// value(x + size, y) == value(x, y) == value(x, y + size).
class TileNoise {
public:
    TileNoise(uint32_t seed, int size, int cells, int cells_y = 0);
    double value(double x, double y) const;

private:
    uint32_t seed_;
    int size_;
    int cells_x_;
    int cells_y_;
};

// Several octaves of TileNoise (each with twice the cells of the one before, half the weight),
// normalised back into 0..1.
class TileFractal {
public:
    TileFractal(uint32_t seed, int size, int base_cells, int octaves);
    double value(double x, double y) const;

private:
    std::vector<TileNoise> octaves_;
};

// Scattered points on the tile and, for any pixel, the nearest two of them measured across the
// wrap-around: the basis of cobbles, crusts, rocks and cracks.
class TileCells {
public:
    struct Site {
        double x = 0, y = 0;
    };
    struct Nearest {
        int index = 0;
        double d1 = 0;  // distance to the nearest site
        double d2 = 0;  // distance to the second nearest site
    };

    // Puts one site in each cell of a grid of `grid` by `grid` cells, jittered by `jitter` (0..1).
    TileCells(uint32_t seed, int size, int grid, double jitter);
    Nearest nearest(double x, double y) const;
    const std::vector<Site>& sites() const { return sites_; }

private:
    int size_;
    std::vector<Site> sites_;
};

}  // namespace tw::art
