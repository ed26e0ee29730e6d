#pragma once
// Click-to-move path finding: A* over global tiles across area seams, preceded by a cheap two-ended
// reachability probe so a click into a sealed pocket answers at once. Portals are stepped on only when
// they are the goal; corners between areas are never cut.
//
// The search's result is fixed by its rules (its open list, tie-breaks and expansion limit); what this
// module is free to choose is speed. Each search lays the grid cells it touches out in flat arrays
// indexed by tile (the terrain rule and what stands there, the cost so far, the predecessor, closed or
// not, the place in the open list), so an expansion costs a few array reads, a step inside an area
// looks up no map, and the open list holds each open tile once.
//
// Two things are kept between searches, both for one kind of walker (one set of traits) at a time:
// each area's terrain rules per tile (terrain never changes while an area is live), and the connected
// regions of the whole grid when every area of it is live. Regions are drawn with closed doors and
// portals as walls and creatures ignored (they move every heartbeat and only ever take tiles away), so
// two tiles in different regions are certainly not joined by any walk the search could find: such a
// click is refused without a full search. They are asked when the reachability probe cannot tell (both
// floods stopped at their limit), after comparing them with the grid's doors and portals (drawn again when
// a door opened or closed); before a refusal the terrain of the whole grid is checked as well.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tw {

class World;
struct Area;

// What the search needs to know about terrain and the walker.
struct PathRules {
    // Whether a terrain lets the walker (with these traits) in, coming from `from_terrain`.
    std::function<bool(const std::string& terrain, const std::vector<std::string>& traits,
                       const std::string& from_terrain)>
        passable;
    // The terrain's base speed (1.0 normal); 0 or less never passes.
    std::function<double(const std::string& terrain)> speed;
    // The walker's traits, read once per search.
    std::function<std::vector<std::string>()> traits;
};

// A tile in global coordinates: cell x grid size + local tile.
using GlobalTile = std::pair<int64_t, int64_t>;

class SimplePathfinder {
public:
    static constexpr int PROBE_EXPANSIONS = 600;
    // Expansions before a search gives up: a guard against runaway searches, not a distance limit. It
    // covers a walk across the whole world grid.
    static constexpr int MAX_STEPS = 250000;

    SimplePathfinder(World& world, PathRules rules) : world_(world), rules_(std::move(rules)) {}

    // Global tiles from the first step to the goal; empty when start == goal or no path was found.
    std::vector<GlobalTile> find_path(int64_t sx, int64_t sy, int64_t gx, int64_t gy, int max_steps = MAX_STEPS);

    // Figures of the last search, for benchmarks and tests.
    int last_expansions() const { return expansions_; }
    int last_probe_expansions() const { return probe_expansions_; }
    bool last_gave_up() const { return gave_up_; }
    // True when the search was refused before it began (the probe, or the regions).
    bool last_probe_proved_unreachable() const { return probe_unreachable_; }
    // True when the regions refused it (start and goal in different regions).
    bool last_refused_by_regions() const { return regions_refused_; }
    // How many times the regions have been drawn (a door opening or closing draws them again).
    int region_builds() const { return region_builds_; }

private:
    // What a step onto a terrain costs: entering it from another terrain, moving within it, and the
    // cost factor (1 / base speed). Worked out once per terrain and search.
    struct TerrainRule {
        bool enter = false;
        bool move_within = false;
        double factor = 1.0;
    };
    // An area as the search sees it, for local tiles 0..n-1 of the search's grid size n (row-major):
    // each tile's terrain rule (-1: impassable, outside the rows or beyond the area) and what is on it.
    struct AreaTiles {
        bool loaded = false;
        const std::vector<int32_t>* rule = nullptr;  // kept between searches (terrain_rules)
        std::vector<uint8_t> flags;
    };
    // An area's terrain rules per tile for the current walker, kept while the same area is live and
    // its terrain reads the same (checked once per search: terrain may be written in place).
    struct TerrainCache {
        const Area* area = nullptr;
        std::vector<int32_t> rule;
        uint64_t checked = 0;  // the search that last found it current
        uint64_t drawn = 0;    // the search that last drew it
    };
    // The connected regions of one grid for the current walker (path_regions.cpp).
    struct Regions {
        bool built = false;
        uint64_t drawn_at = 0;  // the search that drew them
        const void* grid = nullptr;
        int64_t n = 0;
        // What they were drawn from: the live area of each grid entry, in grid order, then each closed
        // door and portal as (entry, local tile).
        std::vector<const Area*> areas;
        std::vector<std::pair<int32_t, int32_t>> walls;
        std::unordered_map<int64_t, int32_t> entry_of_cell;  // cell key -> grid entry
        std::vector<int32_t> label;                          // entry x n x n + local; -1: no region
    };
    // A grid cell the search has touched. Its tiles are nodes slot x n x n + local index; `area` tells
    // two areas apart (an area written at two cells is one area).
    struct CellSlot {
        const AreaTiles* area = nullptr;
        int64_t cx = 0;
        int64_t cy = 0;
    };

    void reset(int64_t grid_size);
    // Keeps the per-walker caches when the walker and grid size are those of the last search.
    void set_walker(const std::vector<std::string>& traits);
    int rule_for(const std::string& terrain);
    bool terrain_current(const Area& area, const std::vector<int32_t>& rule) const;
    const std::vector<int32_t>& terrain_rules(const Area& area);
    // Regions: false when they prove the goal out of reach; true when a search is needed (also when
    // they cannot be used: an area of the grid is not live, or an end lies outside the grid).
    // `joined_by_regions` is set when the regions themselves joined the two ends.
    bool regions_allow(const GlobalTile& start, const GlobalTile& goal, bool& joined_by_regions);
    // The grid's walls as the regions see them, or false when an area of the grid is not live.
    bool gather_walls(std::vector<const Area*>& areas, std::vector<std::pair<int32_t, int32_t>>& walls) const;
    void build_regions(std::vector<const Area*> areas, std::vector<std::pair<int32_t, int32_t>> walls);
    // The region labels an end of a walk can belong to (its own, or its neighbours' when it stands on
    // a wall the regions leave out); empty when nothing can step off or onto it.
    void end_labels(const GlobalTile& tile, bool start, std::vector<int32_t>& out) const;
    int32_t region_label(int64_t x, int64_t y) const;
    const AreaTiles* area_tiles(const std::string& area_id);
    // The slot of a cell, making one (and loading its area) on first use; -1 when no area is there.
    int32_t slot_at(int64_t cx, int64_t cy);
    // The node of a global tile, or -1 outside every area.
    int32_t node_at(int64_t x, int64_t y);
    GlobalTile global_of(int32_t node) const;
    // The node of the neighbour (dx, dy) of `node` at global (x, y), or -1; `corner` is set when the
    // step joins two different areas whose cells differ in both x and y.
    int32_t neighbour(int32_t node, int64_t x, int64_t y, int dx, int dy, bool& corner);
    // A passable step from node a to node b and its cost factor; nothing when refused.
    std::optional<double> step(int32_t a, int32_t b, bool corner) const;
    // Floods from `from` (forward) or into it (backward); true when `other` was reached, false when
    // the pocket was exhausted, nothing when the limit stopped it.
    std::optional<bool> probe(int32_t from, const GlobalTile& from_tile, const GlobalTile& other, bool forward);

    World& world_;
    PathRules rules_;
    const std::map<std::pair<int64_t, int64_t>, std::string>* grid_ = nullptr;
    int64_t n_ = 40;  // the grid size of this search
    int32_t nn_ = 0;  // tiles per cell
    GlobalTile goal_{};
    int32_t goal_node_ = -1;
    std::vector<std::string> traits_;
    std::string walker_;  // the traits of the cached rules, sorted
    bool walker_set_ = false;
    int64_t walker_n_ = 0;
    std::unordered_map<std::string, TerrainCache> terrain_;
    Regions regions_;
    int region_builds_ = 0;
    bool regions_refused_ = false;
    bool regions_doubt_ = false;  // a search they allowed found nothing: check them in full next time
    std::unordered_map<std::string, AreaTiles> areas_;
    std::vector<CellSlot> slots_;
    std::unordered_map<int64_t, int32_t> slot_of_cell_;
    std::vector<TerrainRule> rules_cache_;
    std::vector<std::string> rule_terrain_;  // the terrain of each rule
    uint64_t search_no_ = 0;
    std::unordered_map<std::string, int> rule_index_;
    // Per node.
    std::vector<int32_t> rule_;
    std::vector<uint8_t> flags_;
    std::vector<double> g_;
    std::vector<int32_t> parent_;
    std::vector<uint8_t> closed_;
    std::vector<int32_t> heap_pos_;  // where an open tile sits in the open list, -1 elsewhere
    std::vector<uint32_t> seen_;     // probe marks, by probe number
    uint32_t probe_mark_ = 0;
    int expansions_ = 0;
    int probe_expansions_ = 0;
    bool gave_up_ = false;
    bool probe_unreachable_ = false;
};

}  // namespace tw
