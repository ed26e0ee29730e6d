#include "world/flexible_pathfinding.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/utilities.hpp"
#include "world/doors.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

constexpr double DIAGONAL = 1.414;
constexpr double HEURISTIC_WEIGHT = 0.8;
constexpr double UNREACHED = std::numeric_limits<double>::infinity();
constexpr int64_t NO_AREA_GRID_SIZE = 40;  // the grid size of a search without a current area

constexpr uint8_t BLOCKED = 1;  // a creature or a closed door
constexpr uint8_t PORTAL = 2;   // a transition's tile
constexpr uint8_t EDGE = 4;     // on the border of its cell: a neighbour may lie in another cell

double heuristic(int64_t x, int64_t y, const GlobalTile& goal) {
    int64_t dx = std::abs(x - goal.first), dy = std::abs(y - goal.second);
    return HEURISTIC_WEIGHT * (static_cast<double>(std::max(dx, dy)) + 0.414 * static_cast<double>(std::min(dx, dy)));
}

// Every tile a search reaches lies in a cell within MAX_WORLD_CELL of the origin, so its global
// coordinates fit in 32 bits; shifted to unsigned and packed x-high, one integer compares as (x, y).
constexpr int64_t PACK_OFFSET = int64_t{1} << 31;
uint64_t pack_xy(int64_t x, int64_t y) {
    return (static_cast<uint64_t>(x + PACK_OFFSET) << 32) | static_cast<uint64_t>(y + PACK_OFFSET);
}
int64_t unpack_x(uint64_t xy) { return static_cast<int64_t>(xy >> 32) - PACK_OFFSET; }
int64_t unpack_y(uint64_t xy) { return static_cast<int64_t>(xy & 0xffffffffu) - PACK_OFFSET; }

// The open list: each open tile once, ordered by f, ties to the smaller x, then the smaller y (the packed
// key). A tile reached again more cheaply moves up in place. This pops tiles in exactly the order a
// queue holding every push would (its stale entries for a tile always come after the tile's current
// one, and are skipped once the tile is closed), while the heap stays as small as the frontier.
//
// The order is a strict total order (no two open tiles share a packed position), so any correct heap
// pops the same sequence; this one has four children a node (half the depth of a binary heap) and
// compares f by its bits (for the non-negative values a search makes, the bits of a double order as
// the numbers do), so one comparison is two integer compares without a branch.
class OpenList {
public:
    struct Item {
        uint64_t f;   // the bits of f
        uint64_t xy;
        int32_t node;
    };
    static uint64_t key_of(double f) {
        uint64_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits;
    }

    explicit OpenList(std::vector<int32_t>& position) : pos_(position) { heap_.reserve(4096); }
    bool empty() const { return heap_.empty(); }

    // Adds a tile, or lowers the f of one already open.
    void push(const Item& item) {
        int32_t p = pos_[static_cast<size_t>(item.node)];
        if (p < 0) {
            p = static_cast<int32_t>(heap_.size());
            heap_.push_back(item);
        }
        sift_up(static_cast<size_t>(p), item);
    }

    Item pop() {
        Item top = heap_.front();
        pos_[static_cast<size_t>(top.node)] = -1;
        Item last = heap_.back();
        heap_.pop_back();
        if (!heap_.empty()) sift_down(0, last);
        return top;
    }

private:
    static constexpr size_t ARITY = 4;
    static bool before(const Item& a, const Item& b) { return (a.f < b.f) | ((a.f == b.f) & (a.xy < b.xy)); }

    void place(size_t at, const Item& item) {
        heap_[at] = item;
        pos_[static_cast<size_t>(item.node)] = static_cast<int32_t>(at);
    }
    void sift_up(size_t at, const Item& item) {
        while (at > 0) {
            size_t parent = (at - 1) / ARITY;
            if (!before(item, heap_[parent])) break;
            place(at, heap_[parent]);
            at = parent;
        }
        place(at, item);
    }
    void sift_down(size_t at, const Item& item) {
        const size_t n = heap_.size();
        for (;;) {
            size_t first = ARITY * at + 1;
            if (first >= n) break;
            size_t best = first;
            const size_t stop = std::min(first + ARITY, n);
            for (size_t c = first + 1; c < stop; ++c) best = before(heap_[c], heap_[best]) ? c : best;
            if (!before(heap_[best], item)) break;
            place(at, heap_[best]);
            at = best;
        }
        place(at, item);
    }

    std::vector<Item> heap_;
    std::vector<int32_t>& pos_;
};

}  // namespace

void SimplePathfinder::reset(int64_t grid_size) {
    areas_.clear();
    slots_.clear();
    slot_of_cell_.clear();
    for (auto* v : {&rule_, &parent_, &heap_pos_}) v->clear();
    flags_.clear();
    closed_.clear();
    g_.clear();
    seen_.clear();
    probe_mark_ = 0;
    n_ = grid_size;
    nn_ = static_cast<int32_t>(grid_size * grid_size);
    expansions_ = probe_expansions_ = 0;
    gave_up_ = probe_unreachable_ = regions_refused_ = false;
}

void SimplePathfinder::set_walker(const std::vector<std::string>& traits) {
    std::vector<std::string> sorted = traits;
    std::sort(sorted.begin(), sorted.end());
    std::string key;
    for (const std::string& t : sorted) {
        key += t;
        key += '\n';
    }
    if (walker_set_ && key == walker_ && walker_n_ == n_) return;
    walker_set_ = true;
    walker_ = std::move(key);
    walker_n_ = n_;
    rules_cache_.clear();
    rule_terrain_.clear();
    rule_index_.clear();
    terrain_.clear();
    regions_ = Regions{};
}

bool SimplePathfinder::terrain_current(const Area& area, const std::vector<int32_t>& rule) const {
    const int64_t n = n_;
    for (int64_t y = 0; y < n; ++y)
        for (int64_t x = 0; x < n; ++x) {
            int32_t want = rule[static_cast<size_t>(y * n + x)];
            const std::string* t = area.in_bounds(x, y) ? area.terrain_at(static_cast<int>(x), static_cast<int>(y)) : nullptr;
            if (want < 0) {
                if (t && !t->empty()) return false;
            } else if (!t || *t != rule_terrain_[static_cast<size_t>(want)]) {
                return false;
            }
        }
    return true;
}

const std::vector<int32_t>& SimplePathfinder::terrain_rules(const Area& area) {
    TerrainCache& cache = terrain_[area.id];
    if (cache.area == &area && cache.rule.size() == static_cast<size_t>(nn_)) {
        if (cache.checked == search_no_) return cache.rule;
        cache.checked = search_no_;
        if (terrain_current(area, cache.rule)) return cache.rule;
    }
    cache.area = &area;
    cache.checked = cache.drawn = search_no_;
    const int64_t n = n_;
    cache.rule.assign(static_cast<size_t>(nn_), -1);
    // Rows usually repeat a terrain many times over: the last one looked up is tried first.
    const std::string* last = nullptr;
    int last_rule = -1;
    for (int64_t y = 0; y < n; ++y)
        for (int64_t x = 0; x < n; ++x) {
            if (!area.in_bounds(x, y)) continue;  // beyond a smaller area: never passable
            const std::string* t = area.terrain_at(static_cast<int>(x), static_cast<int>(y));
            if (!t || t->empty()) continue;
            if (!last || *last != *t) {
                last = t;
                last_rule = rule_for(*t);
            }
            cache.rule[static_cast<size_t>(y * n + x)] = last_rule;
        }
    return cache.rule;
}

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
    rule_terrain_.push_back(terrain);
    int idx = static_cast<int>(rules_cache_.size()) - 1;
    rule_index_.emplace(terrain, idx);
    return idx;
}

const SimplePathfinder::AreaTiles* SimplePathfinder::area_tiles(const std::string& area_id) {
    auto found = areas_.find(area_id);
    if (found != areas_.end()) return found->second.loaded ? &found->second : nullptr;
    AreaTiles& tiles = areas_[area_id];
    Area* area = world_.preload_area(area_id);
    if (!area) return nullptr;
    tiles.loaded = true;
    const int64_t n = n_;
    tiles.rule = &terrain_rules(*area);
    tiles.flags.assign(static_cast<size_t>(nn_), 0);
    for (int64_t i = 0; i < n; ++i) {
        tiles.flags[static_cast<size_t>(i)] |= EDGE;
        tiles.flags[static_cast<size_t>((n - 1) * n + i)] |= EDGE;
        tiles.flags[static_cast<size_t>(i * n)] |= EDGE;
        tiles.flags[static_cast<size_t>(i * n + n - 1)] |= EDGE;
    }
    auto mark = [&](uint8_t flag, int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < n && y < n && area->in_bounds(x, y)) tiles.flags[static_cast<size_t>(y * n + x)] |= flag;
    };
    for (const RecordPtr& mob : area->mobs) mark(BLOCKED, get_int(*mob, "grid_x", -1), get_int(*mob, "grid_y", -1));
    for (const RecordPtr& item : area->items)
        if (is_door(*item) && is_blocking(*item) && !is_truthy(*item, "container_id"))
            mark(BLOCKED, get_int(*item, "grid_x", -1), get_int(*item, "grid_y", -1));
    for (const Json& t : area->transitions)
        if (World::area_id_from_dest_file(get_str(t, "dest_file")))
            mark(PORTAL, get_int(t, "source_x", -1), get_int(t, "source_y", -1));
    return &tiles;
}

int32_t SimplePathfinder::slot_at(int64_t cx, int64_t cy) {
    // Cells beyond the bound hold no area, and the bound keeps the key below unique.
    if (cx < -MAX_WORLD_CELL || cx > MAX_WORLD_CELL || cy < -MAX_WORLD_CELL || cy > MAX_WORLD_CELL) return -1;
    int64_t key = (cx + MAX_WORLD_CELL) * (2 * MAX_WORLD_CELL + 1) + (cy + MAX_WORLD_CELL);
    auto hit = slot_of_cell_.find(key);
    if (hit != slot_of_cell_.end()) return hit->second;
    int32_t slot = -1;
    auto it = grid_->find({cx, cy});
    if (it != grid_->end()) {
        if (const AreaTiles* tiles = area_tiles(it->second)) {
            slot = static_cast<int32_t>(slots_.size());
            slots_.push_back(CellSlot{tiles, cx, cy});
            size_t count = static_cast<size_t>(nn_);
            rule_.insert(rule_.end(), tiles->rule->begin(), tiles->rule->end());
            flags_.insert(flags_.end(), tiles->flags.begin(), tiles->flags.end());
            g_.insert(g_.end(), count, UNREACHED);
            parent_.insert(parent_.end(), count, -1);
            closed_.insert(closed_.end(), count, 0);
            heap_pos_.insert(heap_pos_.end(), count, -1);
            seen_.insert(seen_.end(), count, 0);
        }
    }
    slot_of_cell_.emplace(key, slot);
    return slot;
}

int32_t SimplePathfinder::node_at(int64_t x, int64_t y) {
    int32_t slot = slot_at(floor_div(x, n_), floor_div(y, n_));
    if (slot < 0) return -1;
    return slot * nn_ + static_cast<int32_t>(floor_mod(y, n_) * n_ + floor_mod(x, n_));
}

GlobalTile SimplePathfinder::global_of(int32_t node) const {
    const CellSlot& s = slots_[static_cast<size_t>(node / nn_)];
    int32_t local = node % nn_;
    int32_t n = static_cast<int32_t>(n_);
    return {s.cx * n_ + local % n, s.cy * n_ + local / n};
}

int32_t SimplePathfinder::neighbour(int32_t node, int64_t x, int64_t y, int dx, int dy, bool& corner) {
    int64_t lx = floor_mod(x, n_) + dx, ly = floor_mod(y, n_) + dy;
    if (lx >= 0 && ly >= 0 && lx < n_ && ly < n_) {
        corner = false;
        return node + static_cast<int32_t>(dy * n_ + dx);
    }
    // Across a seam: the neighbouring cell's slot. Never cut the corner between two areas.
    int32_t to = node_at(x + dx, y + dy);
    bool both = (lx < 0 || lx >= n_) && (ly < 0 || ly >= n_);
    corner = both && to >= 0 && slots_[static_cast<size_t>(to / nn_)].area != slots_[static_cast<size_t>(node / nn_)].area;
    return to;
}

std::optional<double> SimplePathfinder::step(int32_t a, int32_t b, bool corner) const {
    if (corner) return std::nullopt;
    int32_t rb = rule_[static_cast<size_t>(b)];
    int32_t ra = rule_[static_cast<size_t>(a)];
    if (rb < 0 || ra < 0) return std::nullopt;
    const TerrainRule& rule = rules_cache_[static_cast<size_t>(rb)];
    // The gate for moving within a terrain applies when the walker already stands on the same one.
    if (!(ra == rb ? rule.move_within : rule.enter)) return std::nullopt;
    uint8_t flags = flags_[static_cast<size_t>(b)];
    if (flags & BLOCKED) return std::nullopt;
    if ((flags & PORTAL) && b != goal_node_) return std::nullopt;
    return rule.factor;
}

std::optional<bool> SimplePathfinder::probe(int32_t from, const GlobalTile& from_tile, const GlobalTile& other,
                                            bool forward) {
    ++probe_mark_;
    struct Queued {
        int32_t node;
        GlobalTile tile;
    };
    std::vector<Queued> queue{{from, from_tile}};
    seen_[static_cast<size_t>(from)] = probe_mark_;
    int expansions = 0;
    for (size_t head = 0; head < queue.size();) {
        if (expansions >= PROBE_EXPANSIONS) return std::nullopt;
        Queued t = queue[head++];
        ++expansions;
        ++probe_expansions_;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                if (!dx && !dy) continue;
                bool corner = false;
                int32_t n = neighbour(t.node, t.tile.first, t.tile.second, dx, dy, corner);
                if (n < 0 || seen_[static_cast<size_t>(n)] == probe_mark_) continue;
                bool ok = forward ? step(t.node, n, corner).has_value() : step(n, t.node, corner).has_value();
                if (!ok) continue;
                GlobalTile tile{t.tile.first + dx, t.tile.second + dy};
                if (tile == other) return true;
                seen_[static_cast<size_t>(n)] = probe_mark_;
                queue.push_back({n, tile});
            }
    }
    return false;
}

std::vector<GlobalTile> SimplePathfinder::find_path(int64_t sx, int64_t sy, int64_t gx, int64_t gy, int max_steps) {
    Area* current = world_.current_area();
    grid_ = current ? &world_.grid_for_area(current->id) : &world_.world_grid();
    reset(current ? current->grid_size : NO_AREA_GRID_SIZE);
    traits_ = rules_.traits ? rules_.traits() : std::vector<std::string>{};
    set_walker(traits_);
    ++search_no_;
    GlobalTile start{sx, sy};
    goal_ = {gx, gy};
    if (start == goal_) return {};

    // An end outside every area cannot be walked from or into: its own flood ends at once.
    int32_t start_node = node_at(sx, sy), goal_node = node_at(gx, gy);
    goal_node_ = goal_node;
    if (start_node < 0 || goal_node < 0) {
        probe_expansions_ = 1;
        probe_unreachable_ = true;
        return {};
    }
    // Two bounded floods: a sealed pocket at either end is found without a full search.
    bool reached = false;
    for (bool forward : {true, false}) {
        std::optional<bool> r = forward ? probe(start_node, start, goal_, true) : probe(goal_node, goal_, start, false);
        if (r.has_value()) {
            if (*r) {
                reached = true;
                break;
            }
            probe_unreachable_ = true;
            return {};
        }
    }
    // Both floods stopped at their limit: the regions tell at once whether the goal is out of reach.
    bool joined_by_regions = false;
    if (!reached) {
        if (!regions_allow(start, goal_, joined_by_regions)) {
            probe_unreachable_ = regions_refused_ = true;
            return {};
        }
    }

    // The eight steps in the order they are tried (dx outer, dy inner), as node offsets inside a cell.
    struct Offset {
        int dx, dy;
        int32_t delta;
        double length;
    };
    Offset offsets[8];
    int k = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy) offsets[k++] = {dx, dy, static_cast<int32_t>(dy * n_ + dx), dx && dy ? DIAGONAL : 1.0};

    OpenList open(heap_pos_);
    g_[static_cast<size_t>(start_node)] = 0.0;
    parent_[static_cast<size_t>(start_node)] = start_node;
    open.push({OpenList::key_of(heuristic(sx, sy, goal_)), pack_xy(sx, sy), start_node});
    while (!open.empty()) {
        if (expansions_ >= max_steps) {
            gave_up_ = true;
            return {};
        }
        OpenList::Item e = open.pop();
        ++expansions_;
        const int32_t node = e.node;
        const int64_t x = unpack_x(e.xy), y = unpack_y(e.xy);
        if (node == goal_node) {
            std::vector<GlobalTile> path;
            for (int32_t at = node; at != start_node; at = parent_[static_cast<size_t>(at)]) path.push_back(global_of(at));
            std::reverse(path.begin(), path.end());
            return path;
        }
        closed_[static_cast<size_t>(node)] = 1;
        const double gc = g_[static_cast<size_t>(node)];
        const int32_t ra = rule_[static_cast<size_t>(node)];
        // Away from the cell's border every neighbour lies in the same area.
        const bool inside = !(flags_[static_cast<size_t>(node)] & EDGE);
        for (const Offset& o : offsets) {
            bool corner = false;
            int32_t n = inside ? node + o.delta : neighbour(node, x, y, o.dx, o.dy, corner);
            if (n < 0 || closed_[static_cast<size_t>(n)] || corner) continue;
            // The step rule (as in step()), written out: this loop is the search's whole cost.
            const int32_t rb = rule_[static_cast<size_t>(n)];
            if (rb < 0 || ra < 0) continue;
            const TerrainRule& rule = rules_cache_[static_cast<size_t>(rb)];
            if (!(ra == rb ? rule.move_within : rule.enter)) continue;
            const uint8_t flags = flags_[static_cast<size_t>(n)];
            if ((flags & BLOCKED) || ((flags & PORTAL) && n != goal_node)) continue;
            double tentative = gc + o.length * rule.factor;
            if (tentative >= g_[static_cast<size_t>(n)]) continue;
            g_[static_cast<size_t>(n)] = tentative;
            parent_[static_cast<size_t>(n)] = node;
            open.push({OpenList::key_of(tentative + heuristic(x + o.dx, y + o.dy, goal_)), pack_xy(x + o.dx, y + o.dy), n});
        }
    }
    // The regions joined the two ends, yet no walk was found: they may be out of date (terrain written in
    // place, or creatures filling a gap); the next refusal-worthy click checks them in full.
    if (joined_by_regions) regions_doubt_ = true;
    return {};
}

}  // namespace tw
