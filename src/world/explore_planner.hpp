#pragma once
// Where to walk next to see something new: a breadth-first flood from the walker's tile over passable
// ground, across area seams into the areas the caller allows, that stops at the nearest tile nobody has
// seen yet. The same flood lists the ways onward it passed (portals, and edges into areas not allowed),
// so a caller whose ground is all seen knows where to go next. The automated player and the player's own
// auto-explore both ask it. It reads the world and the explored memory and changes nothing; the caller
// walks (the path search decides the exact steps).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw {

class World;
struct Area;

// A tile of an area, with its place in global tiles of that area's grid.
struct PlannedTile {
    std::string area;
    int x = 0;
    int y = 0;
    int64_t global_x = 0;
    int64_t global_y = 0;
    int steps = 0;  // flood steps from the walker
};

// A way out of the ground the flood covered.
struct WayOnward {
    enum class Kind { portal, edge, door };
    Kind kind = Kind::portal;
    PlannedTile tile;       // the portal tile, the last tile before the edge, or the closed door's tile
    std::string leads_to;   // the area it leads to (a door: its own area)
    std::string name;       // the portal's or door's name ("" for an edge)
};

struct ExploreResult {
    std::optional<PlannedTile> goal;   // the nearest unseen reachable tile
    std::vector<WayOnward> ways;       // nearest first: one of each kind per area led to, and every closed door met
    int reachable = 0;                 // tiles flooded
    int unexplored_reachable = 0;      // of which unseen (counted until the flood stops)
};

class ExplorePlanner {
public:
    // Whether the walker may step onto a terrain coming from another.
    using Passable = std::function<bool(const std::string& terrain, const std::string& from_terrain)>;
    // Whether the flood may spread into an area (the start area is always allowed).
    using AllowArea = std::function<bool(const Area& area)>;
    // Whether a tile is to be left out as a goal (a spot the walker could not reach before).
    using SkipTile = std::function<bool(const std::string& area, int x, int y)>;

    static constexpr int DEFAULT_MAX_TILES = 60000;

    ExplorePlanner(World& world, Passable passable) : world_(world), passable_(std::move(passable)) {}

    // Floods from (x, y) of `area_id`. With `count_all` the flood runs to its end and counts every unseen
    // tile; otherwise it stops at the first one.
    ExploreResult plan(const std::string& area_id, int x, int y, const AllowArea& allow = {},
                       const SkipTile& skip = {}, bool count_all = false, int max_tiles = DEFAULT_MAX_TILES) const;

private:
    World& world_;
    Passable passable_;
};

}  // namespace tw
