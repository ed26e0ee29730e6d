/*
 * Maps painter names to painting functions and runs the chosen one on a new square canvas. One
 * static table feeds both the public listing and the lookup, so the two agree on names and colour
 * counts. A paint request finds the recipe's painter, checks that enough colours came with it, and
 * passes canvas, name seed and colours on in a PaintContext. A last pass makes the tile opaque. A
 * refused recipe returns the canvas with its magenta fill untouched.
 */
#include "art/terrain_painter.hpp"

#include <algorithm>

#include "art/nature_painters.hpp"
#include "art/stone_painters.hpp"
#include "art/tile_noise.hpp"

namespace tw::art {

namespace {

using PainterFn = void (*)(PaintContext&);

// Pairs the public description with the function it describes. `info.colors` is the minimum
// palette size checked before `paint` runs, so it has to rise whenever a painter starts reading
// another colour.
struct PainterEntry {
    TerrainPainterInfo info;
    PainterFn paint;
};

// The table is built on the first call and never altered afterwards, so pointers into its entries
// stay valid until the program shuts down. A new painter needs only a row here to become listed
// and usable.
const std::vector<PainterEntry>& registry() {
    static const std::vector<PainterEntry> entries = {
        {{"grass", 4, "grass dark, mid, light, blade highlight"}, paint_grass},
        {{"meadow", 7, "grass dark, mid, light, blade highlight, three flower colours"}, paint_meadow},
        {{"forest", 6, "floor dark, floor mid, leaf dark, leaf mid, leaf light, leaf highlight"}, paint_forest},
        {{"pine_forest", 6, "floor dark, floor mid, needle dark, needle mid, needle light, trunk"}, paint_pine_forest},
        {{"thicket", 7, "ground, leaf dark, leaf mid, leaf light, leaf highlight, twig, berry"}, paint_thicket},
        {{"hills", 5, "grass dark, mid, light, hill shadow, hill light"}, paint_hills},
        {{"sand", 4, "sand dark, mid, light, highlight"}, paint_sand},
        {{"snow", 4, "shadow, mid, light, white"}, paint_snow},
        {{"ash", 5, "ash dark, mid, light, ember, ember glow"}, paint_ash},
        {{"dirt", 4, "dirt dark, mid, light, pebble"}, paint_dirt},
        {{"farmland", 5, "soil dark, mid, light, crop dark, crop light"}, paint_farmland},
        {{"water", 4, "water deep, mid, light, crest"}, paint_water},
        {{"swamp", 6, "water dark, water mid, muck dark, muck mid, muck light, reed"}, paint_swamp},
        {{"bog", 6, "mud dark, mid, light, pool dark, pool light, bubble"}, paint_bog},
        {{"lava", 5, "crust dark, crust mid, lava dark, lava mid, lava bright"}, paint_lava},
        {{"ice", 5, "ice deep, mid, light, shine, crack"}, paint_ice},
        {{"mist", 4, "mist dark, mid, light, white"}, paint_mist},
        {{"mountain", 5, "shadow, rock dark, rock mid, rock light, snow"}, paint_mountain},
        {{"cave_floor", 4, "floor dark, mid, light, pebble"}, paint_cave_floor},
        {{"boulders", 5, "gap, rock dark, mid, light, highlight"}, paint_boulders},
        {{"rubble", 5, "ground dark, ground mid, stone dark, stone mid, stone light"}, paint_rubble},
        {{"cobbles", 5, "gap, stone dark, mid, light, highlight"}, paint_cobbles},
        {{"flagstones", 5, "gap, stone dark, mid, light, highlight"}, paint_flagstones},
        {{"shrine", 7, "gap, marble dark, mid, light, highlight, gold dark, gold light"}, paint_shrine},
        {{"bricks", 5, "mortar, brick dark, mid, light, highlight"}, paint_bricks},
        {{"blocks", 6, "joint, block dark, mid, light, highlight, moss"}, paint_blocks},
        {{"planks", 5, "gap, wood dark, mid, light, nail"}, paint_planks},
        {{"bridge", 5, "gap, wood dark, mid, light, nail"}, paint_bridge},
    };
    return entries;
}

// A linear search that takes the first exact, case-sensitive match; with a duplicated name the
// later row would never be reached.
const PainterEntry* find_entry(const std::string& name) {
    for (const PainterEntry& e : registry()) {
        if (e.info.name == name) return &e;
    }
    return nullptr;
}

}  // namespace

// Copies the descriptions out of the registry once, in table order, so callers see names and roles
// but not the function pointers.
const std::vector<TerrainPainterInfo>& terrain_painters() {
    static const std::vector<TerrainPainterInfo> infos = [] {
        std::vector<TerrainPainterInfo> out;
        for (const PainterEntry& e : registry()) out.push_back(e.info);
        return out;
    }();
    return infos;
}

// The result points into the registry, not into the list from terrain_painters(), and must not be
// freed. Null means the name is unknown.
const TerrainPainterInfo* find_terrain_painter(const std::string& name) {
    const PainterEntry* e = find_entry(name);
    return e ? &e->info : nullptr;
}

PixelCanvas paint_terrain(const std::string& image_name, const TerrainRecipe& recipe, int size) {
    PixelCanvas canvas(size, size, {255, 0, 255, 255});
    const PainterEntry* entry = find_entry(recipe.painter);
    // Surplus colours are accepted and only a shortage is refused. This test must come before the
    // call below, since a painter may index the palette up to its declared count.
    if (!entry || recipe.colors.size() < entry->info.colors || size <= 0) return canvas;
    // The seed comes from the image name, not the painter's, so two images sharing one recipe
    // still get different patterns.
    PaintContext ctx(canvas, seed_from_name(image_name), recipe.colors);
    entry->paint(ctx);
    // Terrain is opaque: whatever a painter blended, the tile keeps no holes.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgba c = canvas.at(x, y);
            c.a = 255;
            canvas.set(x, y, c);
        }
    }
    return canvas;
}

}  // namespace tw::art
