#pragma once
// The art manifest (assets/manifest.json): every image the game shows, mapped to how the build
// makes it. Terrain tiles name a painter and its colours; creature, item and player pictures name
// icons from the installed open icon sets, their colours and a shared look ("style").
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "art/pixel_canvas.hpp"
#include "art/terrain_painter.hpp"

namespace tw::art {

// One icon drawn into a picture, in its own colour; scale and offsets are fractions of the
// picture's drawing box (inside the style's padding).
struct IconLayer {
    std::string set;   // icon-set prefix, e.g. "game-icons"
    std::string icon;  // icon name within the set
    Rgba fill;
    double scale = 1.0;
    double dx = 0.0, dy = 0.0;
    bool flip = false;
};

// A round or rounded-square plate behind the figure: a gradient from `inner` (centre or top) to
// `outer`, with an optional rim.
struct Backdrop {
    std::string shape = "disc";  // "disc" or "rounded_square"
    Rgba inner, outer;
    std::optional<Rgba> rim;
    double radius = 0.48;  // disc radius as a fraction of the picture; the square uses it for its corners
    int rim_width = 2;
};

// The shared look of a group of pictures (creatures, townsfolk, items, the player).
struct IconStyle {
    int size = 64;
    int padding = 6;
    std::optional<Backdrop> backdrop;
    Rgba outline{20, 16, 14, 255};
    int outline_width = 2;
    std::optional<Rgba> shadow;
    int shadow_dx = 2, shadow_dy = 3;
    double gradient = 0.25;  // the fill's top is lightened and its bottom darkened by this much
    double bevel = 0.35;     // light on the edges that face the upper left
};

struct IconEntry {
    std::string name;  // the manifest key, used in every message about it
    std::string style;
    std::vector<IconLayer> layers;
    std::filesystem::path output;  // relative to the repository root
};

struct TerrainEntry {
    std::string name;
    TerrainRecipe recipe;
    std::filesystem::path output;
};

struct ArtManifest {
    int tile_size = 32;
    std::map<std::string, std::filesystem::path> icon_sets;  // prefix -> package folder, relative to the root
    std::map<std::string, IconStyle> styles;
    std::vector<TerrainEntry> terrain;
    std::vector<IconEntry> icons;
};

// Reads the manifest; every problem is added to `errors` as one line naming the entry at fault,
// and the entries that are sound are still returned.
ArtManifest parse_art_manifest(const nlohmann::ordered_json& doc, std::vector<std::string>& errors);
// Reads and parses a manifest file (a file that is missing or not JSON is one error).
ArtManifest load_art_manifest(const std::filesystem::path& path, std::vector<std::string>& errors);

// Every picture the manifest makes under assets/images, as a path relative to that folder with '/'
// separators ("terrain/grass.png", "mobs/rat.png"); the window icon lies elsewhere and is left out.
std::set<std::string> made_images(const ArtManifest& manifest);

// Every terrain image named by `graphic_file` in the terrain table that the manifest does not
// make, as one error each.
void check_terrain_coverage(const ArtManifest& manifest, const nlohmann::ordered_json& terrain_types,
                            std::vector<std::string>& errors);

}  // namespace tw::art
