#pragma once
// A picture of the whole world for the people who build it: every area of the main grid drawn tile by
// tile in its terrain's map colour, a rule where areas meet, each area's name and level band written
// over it, then the portal-only places of the limbo grid in a strip below, and a legend of the
// terrains that occur. It reads the areas as the game does (through `World`) and changes nothing.
// It is a developer's map, not the game's: no creatures, items, fog or player.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "art/pixel_canvas.hpp"
#include "data/json_types.hpp"

typedef struct _TTF_Font TTF_Font;

namespace tw {
class World;
}

namespace tw::art {

// One area as the picture shows it.
struct PictureArea {
    std::string id;
    std::string name;
    int cell_x = 0;
    int cell_y = 0;
    bool has_band = false;
    int64_t min_level = 0;
    int64_t max_level = 0;
    std::vector<std::vector<std::string>> rows;  // terrain ids; "" for a missing tile
};

// What the picture is drawn from: the two grids' areas and each terrain's name and colour.
struct WorldPictureInput {
    std::vector<PictureArea> main_grid;
    std::vector<PictureArea> portal_only;  // drawn in a row, in sorted order, whatever their limbo cells
    std::map<std::string, Rgba> colours;   // terrain id -> map colour
    std::map<std::string, std::string> terrain_names;
    int area_tiles = 40;  // the side of one grid cell in tiles (the largest area's size)
};

struct WorldPictureStyle {
    int tile_px = 4;    // pixels per tile side
    int margin = 16;    // around the map and between its sections
    int legend_swatch = 14;
};

// The colour of a terrain the table gives no usable colour: loud, so a gap in the table is seen.
inline constexpr Rgba UNKNOWN_TERRAIN_COLOUR{255, 0, 255, 255};
// Where no area lies, and where an area has no tile.
inline constexpr Rgba EMPTY_CELL_COLOUR{18, 18, 22, 255};

// Reads both grids of `world` (loading each area's file without bringing it to life) and the terrain
// table (`id`, `name`, `color` "#rrggbb"). A terrain without a readable colour, and an area that does
// not load, are each one line in `warnings`; the picture still draws.
WorldPictureInput read_world_picture(World& world, const Json& terrain_types, std::vector<std::string>& warnings);

// Draws the picture. `font` writes the names, bands and legend; without one the map is drawn unlabelled.
PixelCanvas draw_world_picture(const WorldPictureInput& input, TTF_Font* font, const WorldPictureStyle& style = {});

// Pixel rectangle of a main-grid cell in the picture drawn with `style` (for tests and for callers
// that annotate the picture further).
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};
PixelRect main_cell_rect(const WorldPictureInput& input, int cell_x, int cell_y, const WorldPictureStyle& style = {});

}  // namespace tw::art
