#include "world/flexible_pathfinding.hpp"

#include <cmath>
#include <deque>
#include <queue>
#include <tuple>

#include "data/utilities.hpp"
#include "world/doors.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

constexpr double DIAGONAL = 1.414;
constexpr double HEURISTIC_WEIGHT = 0.8;

int64_t key_of(const GlobalTile& t) {
    return (static_cast<int64_t>(t.first) << 32) ^ static_cast<uint32_t>(t.second);
}

double heuristic(const GlobalTile& a, const GlobalTile& b) {
    int dx = std::abs(a.first - b.first), dy = std::abs(a.second - b.second);
    return HEURISTIC_WEIGHT * (std::max(dx, dy) + 0.414 * std::min(dx, dy));
}

}  // namespace

SimplePathfinder::AreaCache* SimplePathfinder::locate(int x, int y, int& lx, int& ly) {
    std::pair<int, int> cell{static_cast<int>(floor_div(x, grid_size_)), static_cast<int>(floor_div(y, grid_size_))};
    auto it = grid_->find(cell);
    if (it == grid_->end()) return nullptr;
    auto found = cache_.find(it->second);
    if (found == cache_.end()) {
        AreaCache c;
        c.area = world_.preload_area(it->second);
        if (c.area) {
            for (const RecordPtr& mob : c.area->mobs)
                c.blocked.emplace(static_cast<int>(get_int(*mob, "grid_x", -1)), static_cast<int>(get_int(*mob, "grid_y", -1)));
            for (const RecordPtr& item : c.area->items)
                if (is_door(*item) && is_blocking(*item) && !is_truthy(*item, "container_id"))
                    c.blocked.emplace(static_cast<int>(get_int(*item, "grid_x", -1)),
                                      static_cast<int>(get_int(*item, "grid_y", -1)));
            for (const Json& t : c.area->transitions)
                if (World::area_id_from_dest_file(get_str(t, "dest_file")))
                    c.transitions.emplace(static_cast<int>(get_int(t, "source_x", -1)),
                                          static_cast<int>(get_int(t, "source_y", -1)));
        }
        found = cache_.emplace(it->second, std::move(c)).first;
    }
    if (!found->second.area) return nullptr;
    lx = static_cast<int>(floor_mod(x, grid_size_));
    ly = static_cast<int>(floor_mod(y, grid_size_));
    return &found->second;
}

std::optional<double> SimplePathfinder::step(const GlobalTile& a, const GlobalTile& b) {
    int ax, ay, bx, by;
    AreaCache* from = locate(a.first, a.second, ax, ay);
    AreaCache* to = locate(b.first, b.second, bx, by);
    if (!from || !to) return std::nullopt;
    if (from != to) {
        // Never cut the corner between areas: a step that changes both cells is refused.
        bool cell_x = floor_div(a.first, grid_size_) != floor_div(b.first, grid_size_);
        bool cell_y = floor_div(a.second, grid_size_) != floor_div(b.second, grid_size_);
        if (cell_x && cell_y) return std::nullopt;
    }
    const std::string* tb = to->area->terrain_at(bx, by);
    const std::string* ta = from->area->terrain_at(ax, ay);
    if (!tb || !ta) return std::nullopt;
    if (rules_.passable && !rules_.passable(*tb, traits_, *ta)) return std::nullopt;
    if (to->blocked.count({bx, by})) return std::nullopt;
    if (b != goal_ && to->transitions.count({bx, by})) return std::nullopt;
    double speed = rules_.speed ? rules_.speed(*tb) : 1.0;
    if (!(speed > 0)) return std::nullopt;
    return 1.0 / speed;
}

std::optional<bool> SimplePathfinder::probe(const GlobalTile& from, const GlobalTile& other, bool forward) {
    std::deque<GlobalTile> queue{from};
    std::unordered_map<int64_t, bool> seen{{key_of(from), true}};
    int expansions = 0;
    while (!queue.empty()) {
        if (expansions >= PROBE_EXPANSIONS) return std::nullopt;
        GlobalTile t = queue.front();
        queue.pop_front();
        ++expansions;
        ++probe_expansions_;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                if (!dx && !dy) continue;
                GlobalTile n{t.first + dx, t.second + dy};
                if (seen.count(key_of(n))) continue;
                bool ok = forward ? step(t, n).has_value() : step(n, t).has_value();
                if (!ok) continue;
                if (n == other) return true;
                seen[key_of(n)] = true;
                queue.push_back(n);
            }
    }
    return false;
}

std::vector<GlobalTile> SimplePathfinder::find_path(int sx, int sy, int gx, int gy, int max_steps) {
    cache_.clear();
    expansions_ = probe_expansions_ = 0;
    gave_up_ = probe_unreachable_ = false;
    Area* current = world_.current_area();
    grid_ = current ? &world_.grid_for_area(current->id) : &world_.world_grid();
    grid_size_ = current ? current->grid_size : 40;
    traits_ = rules_.traits ? rules_.traits() : std::vector<std::string>{};
    GlobalTile start{sx, sy};
    goal_ = {gx, gy};
    if (start == goal_) return {};

    // Two bounded floods: a sealed pocket at either end is found without a full search.
    for (bool forward : {true, false}) {
        std::optional<bool> r = forward ? probe(start, goal_, true) : probe(goal_, start, false);
        if (r.has_value()) {
            if (*r) break;
            probe_unreachable_ = true;
            return {};
        }
    }

    using Entry = std::tuple<double, int, int>;  // f, then the smaller x, then the smaller y
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    std::unordered_map<int64_t, double> g{{key_of(start), 0.0}};
    std::unordered_map<int64_t, GlobalTile> came_from;
    std::unordered_map<int64_t, bool> closed;
    open.emplace(heuristic(start, goal_), sx, sy);
    while (!open.empty()) {
        auto [f, x, y] = open.top();
        open.pop();
        GlobalTile cur{x, y};
        int64_t ck = key_of(cur);
        if (closed.count(ck)) continue;
        if (expansions_ >= max_steps) {
            gave_up_ = true;
            return {};
        }
        ++expansions_;
        if (cur == goal_) {
            std::vector<GlobalTile> path;
            for (GlobalTile t = cur; t != start; t = came_from[key_of(t)]) path.push_back(t);
            std::reverse(path.begin(), path.end());
            return path;
        }
        closed[ck] = true;
        double gc = g[ck];
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                if (!dx && !dy) continue;
                GlobalTile n{x + dx, y + dy};
                int64_t nk = key_of(n);
                if (closed.count(nk)) continue;
                std::optional<double> c = step(cur, n);
                if (!c) continue;
                double tentative = gc + (dx && dy ? DIAGONAL : 1.0) * *c;
                auto known = g.find(nk);
                if (known != g.end() && tentative >= known->second) continue;
                g[nk] = tentative;
                came_from[nk] = cur;
                open.emplace(tentative + heuristic(n, goal_), n.first, n.second);
            }
    }
    return {};
}

}  // namespace tw
