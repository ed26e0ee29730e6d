#pragma once
// Line of sight: rays that pay each tile's sight cost against a view budget, the set of tiles a viewer
// sees, lookups of sight cost in one area or across an area and its eight neighbours, and the player's
// explored-tile memory. Walls and closed doors block; dense terrain only shortens the view.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "world/world.hpp"

namespace tw {

class AssetManager;
class Player;

inline constexpr int OPAQUE = 99;

// Sight cost of a tile in some coordinate space (local or global, 64-bit); 99 outside it.
using SightLookup = std::function<int(int64_t x, int64_t y)>;
// Sight cost of a terrain for a viewer with these (lower-cased) traits.
using TerrainSightCost = std::function<int(const std::string& terrain_id, const std::vector<std::string>& traits)>;

using TileSet = std::set<std::pair<int64_t, int64_t>>;

// Can a viewer at (x0, y0) see (x1, y1)? The target's own face costs at most 1.
bool has_los(const SightLookup& terrain_at, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int budget);

struct Bounds {
    int64_t min_x, min_y, max_x, max_y;  // maxima exclusive
};
// Every tile visible from (px, py), scanning the square of the budget (clamped to `bounds`).
TileSet visible_set(const SightLookup& terrain_at, int64_t px, int64_t py, int budget,
                    std::optional<Bounds> bounds = std::nullopt);

// 1 while blinded, else `base`.
int effective_budget(bool blinded, int base);

// A closed door (an item of type DOOR whose is_open is not true) at a tile of the area.
bool is_closed_door_at(const Area& area, int x, int y);

// Local lookup for one area.
SightLookup area_terrain_at(const Area& area, const TerrainSightCost& cost, const std::vector<std::string>& traits);

// Global lookup over an area and its eight neighbours (live areas only), and the cells it covers.
struct WorldSight {
    SightLookup terrain_at;
    std::map<Cell, Area*> cells;
    int grid_size = 40;
};
WorldSight world_terrain_at(const World& world, const Area& around, const TerrainSightCost& cost,
                            const std::vector<std::string>& traits);

// The player's visible set in global tiles, adding every seen tile to its area's explored memory.
TileSet reveal_and_remember(const World& world, Area& area, int player_x, int player_y, int budget,
                            const TerrainSightCost& cost, const std::vector<std::string>& traits);

// Whether any of the entity's debuffs blinds it.
bool is_blinded(const Json& debuffs);

// (invisible, hidden) from the creature's race traits only.
std::pair<bool, bool> mob_concealment(const RecordPtr& mob, const AssetManager& assets);
// Whether the player perceives the creature at all: a concealed race needs the matching detection trait.
bool mob_racially_visible(const Player& player, const RecordPtr& mob, const AssetManager& assets);

// The renderer's sight state: the cached visible set and the key it was computed for.
class FieldOfView {
public:
    // Recomputes the visible set when the key (area, position, budget, traits) changed or after
    // `invalidate`; in "all" mode there is no set and nothing is remembered.
    void update(const World& world, Area& area, int player_x, int player_y, int budget,
                const std::vector<std::string>& traits, const std::string& mode, const TerrainSightCost& cost);
    void invalidate() { key_.clear(); }
    // Whether a tile of `area` is seen now.
    bool is_seen(const Area& area, int x, int y) const;
    const std::optional<TileSet>& visible() const { return visible_; }
    const std::string& mode() const { return mode_; }
    int recomputes() const { return recomputes_; }

private:
    std::string mode_ = "fog";
    std::string key_;
    std::optional<TileSet> visible_;
    const Area* area_ = nullptr;
    int grid_size_ = 40;
    int recomputes_ = 0;
};

}  // namespace tw
