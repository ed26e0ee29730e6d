#pragma once
// The Shrines of Orveth: which tiles make one shrine, where the player stands to use it, discovering
// it, the menu's entries, resting there (full pools, attunement, a save) and travelling between the
// discovered ones. Plain operations on the game with no drawing, shared by the shrine menu, the
// headless driver and the automated player. The save itself is the caller's: it is handed in, and
// only a save that really landed is reported as made.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tw {

class AssetManager;
class GameServices;
struct Area;
struct DiscoveredShrine;

inline constexpr const char* SHRINE_TERRAIN_ID = "001";
inline constexpr const char* SHRINE_NAME = "Shrine of Orveth";

using Tile = std::pair<int, int>;

// The shrine tiles joined to (x, y) through their four side neighbours; empty when (x, y) is no shrine.
std::vector<Tile> shrine_block(const Area& area, int x, int y);
// Passable tiles (for `traits`) touching the block on a side and not part of it, nearest the block's
// centre first (squared distance; ties in row-major order).
std::vector<Tile> shrine_approach_tiles(const Area& area, const std::vector<Tile>& block, const AssetManager& assets,
                                        const std::vector<std::string>& traits);
// Within one tile (any of eight directions) of a shrine tile of the player's own area.
bool player_beside_shrine(GameServices& game);

// Records the clicked shrine (the area's name, the first approach tile or else the clicked tile);
// says "You have discovered ..." when the area had no shrine recorded. The recorded spot, or none when
// the tile is no shrine.
std::optional<Tile> discover_shrine(GameServices& game, const std::string& area_id, int x, int y);

// The shrine menu: "Rest & Save here", the "Travel:" header, one entry per other discovered shrine
// (by name) or the line "No Other Shrines Found".
struct ShrineMenuEntry {
    std::string label;
    std::string kind;          // "action", "header" or "info"
    std::string action;        // "rest", "travel:<index into discovered_shrines>", or empty
};
std::vector<ShrineMenuEntry> shrine_menu_entries(GameServices& game, const std::string& area_id);

// Returns whether the save landed.
using ShrineSave = std::function<bool()>;
// Rest at the shrine of `area_id` recorded at (x, y): pools full, attuned, then saved.
bool rest_at_shrine(GameServices& game, const std::string& area_id, int x, int y, const ShrineSave& save);
// Travel to a discovered shrine by its index in the player's list; binds to the arrival tile, saves.
bool travel_to_shrine(GameServices& game, size_t index, const ShrineSave& save);
// Runs a menu entry's action (as a click on the row does).
bool perform_shrine_action(GameServices& game, const std::string& area_id, const std::string& action,
                           const ShrineSave& save);

}  // namespace tw
