#pragma once
// A bigger world to measure on: the shipped world's areas at their own cells and, ring by ring around
// the hub, areas the area builder makes from the shipped recipes with seeds drawn from one seed.
#include <cstdint>
#include <filesystem>

namespace bench {

struct SyntheticWorld {
    std::filesystem::path base;  // a content folder: data and art of the shipped game, its own areas
    int areas = 0;               // areas on the main grid
    int generated = 0;           // of them, made by the builder
    double build_ms = 0;         // time taken to make and write them
};

// Builds the folder (in the temporary folder, replacing an earlier one of the same size and seed). Every
// shipped area file comes along, so portals still lead somewhere; generated areas have no portals, and
// their creatures and items are renamed per area so that every id stays unique. The same size and seed
// give the same world.
SyntheticWorld build_synthetic_world(int areas, uint32_t seed);

}  // namespace bench
