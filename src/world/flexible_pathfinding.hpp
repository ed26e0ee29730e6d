#pragma once
// Click-to-move path finding: A* over global tiles across area seams, preceded by a cheap two-ended
// reachability probe so a click into a sealed pocket answers at once. Portals are stepped on only when
// they are the goal; corners between areas are never cut.
//
// The search's result is fixed by its rules (its open list, tie-breaks and expansion limit); what this
// module is free to choose is speed. Each search lays the grid cells it touches out in flat arrays
// indexed by tile (the terrain rule and what stands there, the cost so far, the predecessor, closed or
// not, the place in the open list), so an expansion costs a few array reads, a step inside an area
// looks up no map, and the open list holds each open tile once. Nothing is kept between searches:
// doors open, creatures move and traits change between clicks.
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
    bool last_probe_proved_unreachable() const { return probe_unreachable_; }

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
        std::vector<int32_t> rule;
        std::vector<uint8_t> flags;
    };
    // A grid cell the search has touched. Its tiles are nodes slot x n x n + local index; `area` tells
    // two areas apart (an area written at two cells is one area).
    struct CellSlot {
        const AreaTiles* area = nullptr;
        int64_t cx = 0;
        int64_t cy = 0;
    };

    void reset(int64_t grid_size);
    int rule_for(const std::string& terrain);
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
    std::unordered_map<std::string, AreaTiles> areas_;
    std::vector<CellSlot> slots_;
    std::unordered_map<int64_t, int32_t> slot_of_cell_;
    std::vector<TerrainRule> rules_cache_;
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
