#pragma once
// Click-to-move path finding: A* over global tiles across area seams, preceded by a cheap two-ended
// reachability probe so a click into a sealed pocket answers at once. Portals are stepped on only when
// they are the goal; corners between areas are never cut.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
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

using GlobalTile = std::pair<int, int>;

class SimplePathfinder {
public:
    static constexpr int PROBE_EXPANSIONS = 600;
    // Expansions before a search gives up. Sized so that the worst search on our world stays within a
    // few milliseconds: a walk across a whole neighbouring area needs a few thousand.
    static constexpr int MAX_STEPS = 40000;

    SimplePathfinder(World& world, PathRules rules) : world_(world), rules_(std::move(rules)) {}

    // Global tiles from the first step to the goal; empty when start == goal or no path was found.
    std::vector<GlobalTile> find_path(int sx, int sy, int gx, int gy, int max_steps = MAX_STEPS);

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
    // Per area, per search: each tile's terrain rule and what stands on it.
    struct AreaCache {
        Area* area = nullptr;
        int size = 0;
        std::vector<int> rule;         // index into rules_cache_, -1 outside the terrain rows
        std::vector<uint8_t> blocked;  // creature or closed door
        std::vector<uint8_t> portal;   // a transition's tile
    };
    // The area owning a global tile and the local tile, or null.
    AreaCache* locate(int x, int y, int& lx, int& ly);
    AreaCache* build_cache(const std::string& area_id);
    int rule_for(const std::string& terrain);
    // Passable step from a to b and its cost factor.
    std::optional<double> step(const GlobalTile& a, const GlobalTile& b);
    // Floods from `from` (forward) or into it (backward); true when `other` was reached, false when
    // the pocket was exhausted, nothing when the limit stopped it.
    std::optional<bool> probe(const GlobalTile& from, const GlobalTile& other, bool forward);

    World& world_;
    PathRules rules_;
    const std::map<std::pair<int, int>, std::string>* grid_ = nullptr;
    int grid_size_ = 40;
    GlobalTile goal_{};
    std::vector<std::string> traits_;
    std::unordered_map<std::string, AreaCache> cache_;
    std::unordered_map<int64_t, AreaCache*> cells_;  // cell -> its area's cache (null: nothing there)
    std::vector<TerrainRule> rules_cache_;
    std::unordered_map<std::string, int> rule_index_;
    int expansions_ = 0;
    int probe_expansions_ = 0;
    bool gave_up_ = false;
    bool probe_unreachable_ = false;
};

}  // namespace tw
