#pragma once
// Procedural terrain tiles: each terrain image is painted by one named painter from a short list of
// colours (darkest first), seeded by the image name so the same name always gives the same tile.
// Tiles are small pixel art that the renderer enlarges without smoothing, and every painter draws
// with wrap-around so a tile joins its own copies without a seam.
#include <string>
#include <vector>

#include "art/pixel_canvas.hpp"

namespace tw::art {

// How one terrain image is made.
struct TerrainRecipe {
    std::string painter;
    std::vector<Rgba> colors;
};

// A painter the manifest may name, with how many colours it reads and what each is for.
struct TerrainPainterInfo {
    std::string name;
    size_t colors = 0;
    std::string roles;
};

const std::vector<TerrainPainterInfo>& terrain_painters();
const TerrainPainterInfo* find_terrain_painter(const std::string& name);

// Paints `image_name` with `recipe` on a `size`-pixel square tile; an unknown painter or too few
// colours gives a magenta tile (the manifest check refuses both before this is reached).
PixelCanvas paint_terrain(const std::string& image_name, const TerrainRecipe& recipe, int size);

}  // namespace tw::art
