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

int SimplePathfinder::rule_for(const std::string& terrain) {
    auto it = rule_index_.find(terrain);
    if (it != rule_index_.end()) return it->second;
    TerrainRule r;
    r.enter = !rules_.passable || rules_.passable(terrain, traits_, "");
    r.move_within = !rules_.passable || rules_.passable(terrain, traits_, terrain);
    double speed = rules_.speed ? rules_.speed(terrain) : 1.0;
    if (!(speed > 0)) {
        r.enter = r.move_within = false;
    } else {
        r.factor = 1.0 / speed;
    }
    rules_cache_.push_back(r);
    int idx = static_cast<int>(rules_cache_.size()) - 1;
    rule_index_.emplace(terrain, idx);
    return idx;
}

SimplePathfinder::AreaCache* SimplePathfinder::build_cache(const std::string& area_id) {
    auto found = cache_.find(area_id);
    if (found != cache_.end()) return found->second.area ? &found->second : nullptr;
    AreaCache c;
    c.area = world_.preload_area(area_id);
    if (c.area) {
        int n = c.area->grid_size;
        c.size = n;
        c.rule.assign(static_cast<size_t>(n) * n, -1);
        c.blocked.assign(static_cast<size_t>(n) * n, 0);
        c.portal.assign(static_cast<size_t>(n) * n, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (const std::string* t = c.area->terrain_at(x, y); t && !t->empty())
                    c.rule[static_cast<size_t>(y) * n + x] = rule_for(*t);
        auto mark = [&](std::vector<uint8_t>& v, int64_t x, int64_t y) {
            if (x >= 0 && y >= 0 && x < n && y < n) v[static_cast<size_t>(y) * n + x] = 1;
        };
        for (const RecordPtr& mob : c.area->mobs) mark(c.blocked, get_int(*mob, "grid_x", -1), get_int(*mob, "grid_y", -1));
        for (const RecordPtr& item : c.area->items)
            if (is_door(*item) && is_blocking(*item) && !is_truthy(*item, "container_id"))
                mark(c.blocked, get_int(*item, "grid_x", -1), get_int(*item, "grid_y", -1));
        for (const Json& t : c.area->transitions)
            if (World::area_id_from_dest_file(get_str(t, "dest_file")))
                mark(c.portal, get_int(t, "source_x", -1), get_int(t, "source_y", -1));
    }
    auto it = cache_.emplace(area_id, std::move(c)).first;
    return it->second.area ? &it->second : nullptr;
}

SimplePathfinder::AreaCache* SimplePathfinder::locate(int x, int y, int& lx, int& ly) {
    int cx = static_cast<int>(floor_div(x, grid_size_)), cy = static_cast<int>(floor_div(y, grid_size_));
    int64_t key = key_of({cx, cy});
    auto hit = cells_.find(key);
    AreaCache* c = nullptr;
    if (hit != cells_.end()) {
        c = hit->second;
    } else {
        auto it = grid_->find({cx, cy});
        if (it != grid_->end()) c = build_cache(it->second);
        cells_.emplace(key, c);
    }
    if (!c) return nullptr;
    lx = static_cast<int>(floor_mod(x, grid_size_));
    ly = static_cast<int>(floor_mod(y, grid_size_));
    if (lx >= c->size || ly >= c->size) return nullptr;
    return c;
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
    size_t bi = static_cast<size_t>(by) * to->size + bx;
    int rb = to->rule[bi];
    int ra = from->rule[static_cast<size_t>(ay) * from->size + ax];
    if (rb < 0 || ra < 0) return std::nullopt;
    const TerrainRule& rule = rules_cache_[static_cast<size_t>(rb)];
    // The gate for moving within a terrain applies when the walker already stands on the same one.
    if (!(ra == rb ? rule.move_within : rule.enter)) return std::nullopt;
    if (to->blocked[bi]) return std::nullopt;
    if (to->portal[bi] && b != goal_) return std::nullopt;
    return rule.factor;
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
    cells_.clear();
    rules_cache_.clear();
    rule_index_.clear();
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
    struct Node {
        double g;
        GlobalTile parent;
        bool closed;
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    std::unordered_map<int64_t, Node> nodes;
    nodes.reserve(4096);
    nodes[key_of(start)] = Node{0.0, start, false};
    open.emplace(heuristic(start, goal_), sx, sy);
    while (!open.empty()) {
        auto [f, x, y] = open.top();
        open.pop();
        GlobalTile cur{x, y};
        Node& node = nodes[key_of(cur)];
        if (node.closed) continue;  // a stale entry: the tile was closed through a cheaper route
        if (expansions_ >= max_steps) {
            gave_up_ = true;
            return {};
        }
        ++expansions_;
        if (cur == goal_) {
            std::vector<GlobalTile> path;
            for (GlobalTile t = cur; t != start; t = nodes[key_of(t)].parent) path.push_back(t);
            std::reverse(path.begin(), path.end());
            return path;
        }
        node.closed = true;
        double gc = node.g;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                if (!dx && !dy) continue;
                GlobalTile n{x + dx, y + dy};
                auto known = nodes.find(key_of(n));
                if (known != nodes.end() && known->second.closed) continue;
                std::optional<double> c = step(cur, n);
                if (!c) continue;
                double tentative = gc + (dx && dy ? DIAGONAL : 1.0) * *c;
                if (known != nodes.end() && tentative >= known->second.g) continue;
                nodes[key_of(n)] = Node{tentative, cur, false};
                open.emplace(tentative + heuristic(n, goal_), n.first, n.second);
            }
    }
    return {};
}

}  // namespace tw
