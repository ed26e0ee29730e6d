// The connected regions of a grid for the path finder's walker: a click whose goal lies in another
// region than the player is refused without flooding anything.
//
// A region is drawn over the tiles the search may pass through: tiles with terrain, no closed door and
// no portal (portals are entered only as the goal). Two neighbouring tiles join when the search could
// step between them in either direction by terrain alone, never across the corner of two areas.
// Creatures are left out: they only ever take tiles away, so a walk the search finds never leaves
// its region. The path finder asks them only when its reachability probe cannot tell; they are compared
// with the grid's live areas, closed doors and portals each time and drawn again when those changed (a
// door opened, closed or was battered down), and the grid's terrain is checked before any refusal.
#include <algorithm>
#include <numeric>

#include "data/utilities.hpp"
#include "world/doors.hpp"
#include "world/flexible_pathfinding.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

constexpr int32_t NO_TERRAIN = -1;  // nothing steps onto or off such a tile
constexpr int32_t WALL = -2;        // terrain under a closed door or a portal
constexpr int32_t SHUT = -3;        // terrain no step enters (only a walk's start may stand there)

int64_t cell_key(int64_t cx, int64_t cy) {
    return (cx + MAX_WORLD_CELL) * (2 * MAX_WORLD_CELL + 1) + (cy + MAX_WORLD_CELL);
}

int32_t find_root(std::vector<int32_t>& parent, int32_t a) {
    while (parent[static_cast<size_t>(a)] != a) {
        parent[static_cast<size_t>(a)] = parent[static_cast<size_t>(parent[static_cast<size_t>(a)])];
        a = parent[static_cast<size_t>(a)];
    }
    return a;
}

}  // namespace

bool SimplePathfinder::gather_walls(std::vector<const Area*>& areas,
                                    std::vector<std::pair<int32_t, int32_t>>& walls) const {
    const int64_t n = n_;
    int32_t entry = 0;
    for (const auto& [cell, id] : *grid_) {
        const Area* area = world_.get_live_area(id);
        // An area that is not live yet would be loaded by the search itself: leave that to it.
        if (!area) return false;
        areas.push_back(area);
        auto wall = [&](int64_t x, int64_t y) {
            if (x >= 0 && y >= 0 && x < n && y < n && area->in_bounds(x, y))
                walls.emplace_back(entry, static_cast<int32_t>(y * n + x));
        };
        for (const RecordPtr& item : area->items)
            if (is_door(*item) && is_blocking(*item) && !is_truthy(*item, "container_id"))
                wall(get_int(*item, "grid_x", -1), get_int(*item, "grid_y", -1));
        for (const Json& t : area->transitions)
            if (World::area_id_from_dest_file(get_str(t, "dest_file")))
                wall(get_int(t, "source_x", -1), get_int(t, "source_y", -1));
        ++entry;
    }
    std::sort(walls.begin(), walls.end());
    walls.erase(std::unique(walls.begin(), walls.end()), walls.end());
    return true;
}

void SimplePathfinder::build_regions(std::vector<const Area*> areas, std::vector<std::pair<int32_t, int32_t>> walls) {
    ++region_builds_;
    Regions& r = regions_;
    r = Regions{};
    r.built = true;
    r.drawn_at = search_no_;
    r.grid = grid_;
    r.n = n_;
    const int64_t n = n_;
    const size_t nn = static_cast<size_t>(nn_);
    const size_t entries = areas.size();
    std::vector<Cell> cells;
    cells.reserve(entries);
    {
        int32_t entry = 0;
        for (const auto& kv : *grid_) {
            cells.push_back(kv.first);
            r.entry_of_cell.emplace(cell_key(kv.first.first, kv.first.second), entry++);
        }
    }
    // Terrain rule per tile, then the walls on top.
    std::vector<int32_t> rule(entries * nn, -1);
    for (size_t e = 0; e < entries; ++e) {
        const std::vector<int32_t>& tiles = terrain_rules(*areas[e]);
        std::copy(tiles.begin(), tiles.end(), rule.begin() + static_cast<std::ptrdiff_t>(e * nn));
    }
    r.label.assign(entries * nn, NO_TERRAIN);
    for (size_t i = 0; i < rule.size(); ++i) {
        if (rule[i] < 0) continue;
        const TerrainRule& t = rules_cache_[static_cast<size_t>(rule[i])];
        r.label[i] = t.enter || t.move_within ? 0 : SHUT;
    }
    for (const auto& [entry, local] : walls) {
        size_t i = static_cast<size_t>(entry) * nn + static_cast<size_t>(local);
        if (r.label[i] == 0) r.label[i] = WALL;
    }
    auto passes = [&](size_t a, size_t b) {
        const TerrainRule& to = rules_cache_[static_cast<size_t>(rule[b])];
        return rule[a] == rule[b] ? to.move_within : to.enter;
    };
    std::vector<int32_t> parent(entries * nn);
    std::iota(parent.begin(), parent.end(), 0);
    // Each pair of neighbours once: east, south, south-east and south-west of every tile.
    constexpr int DIRS[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
    for (size_t e = 0; e < entries; ++e)
        for (int64_t ly = 0; ly < n; ++ly)
            for (int64_t lx = 0; lx < n; ++lx) {
                const size_t a = e * nn + static_cast<size_t>(ly * n + lx);
                if (r.label[a] != 0) continue;
                for (const auto& d : DIRS) {
                    int64_t nx = lx + d[0], ny = ly + d[1];
                    size_t b;
                    if (nx >= 0 && ny >= 0 && nx < n && ny < n) {
                        b = e * nn + static_cast<size_t>(ny * n + nx);
                    } else {
                        int64_t ox = floor_div(nx, n), oy = floor_div(ny, n);
                        auto it = r.entry_of_cell.find(cell_key(cells[e].first + ox, cells[e].second + oy));
                        if (it == r.entry_of_cell.end()) continue;
                        size_t f = static_cast<size_t>(it->second);
                        // Never across the corner between two different areas.
                        if (ox != 0 && oy != 0 && areas[f] != areas[e]) continue;
                        b = f * nn + static_cast<size_t>(floor_mod(ny, n) * n + floor_mod(nx, n));
                    }
                    if (r.label[b] != 0) continue;
                    if (!passes(a, b) && !passes(b, a)) continue;
                    int32_t ra = find_root(parent, static_cast<int32_t>(a)), rb = find_root(parent, static_cast<int32_t>(b));
                    if (ra != rb) parent[static_cast<size_t>(std::max(ra, rb))] = std::min(ra, rb);
                }
            }
    for (size_t i = 0; i < r.label.size(); ++i)
        if (r.label[i] == 0) r.label[i] = find_root(parent, static_cast<int32_t>(i));
    r.areas = std::move(areas);
    r.walls = std::move(walls);
}

int32_t SimplePathfinder::region_label(int64_t x, int64_t y) const {
    const int64_t n = regions_.n;
    auto it = regions_.entry_of_cell.find(cell_key(floor_div(x, n), floor_div(y, n)));
    if (it == regions_.entry_of_cell.end()) return NO_TERRAIN;
    return regions_.label[static_cast<size_t>(it->second) * static_cast<size_t>(n * n) +
                          static_cast<size_t>(floor_mod(y, n) * n + floor_mod(x, n))];
}

void SimplePathfinder::end_labels(const GlobalTile& tile, bool start, std::vector<int32_t>& out) const {
    out.clear();
    int32_t own = region_label(tile.first, tile.second);
    if (own >= 0) {
        out.push_back(own);
        return;
    }
    if (own == NO_TERRAIN || (own == SHUT && !start)) return;
    // A portal or a closed door: a walk may end on it (a portal as the goal) or start from it (the
    // player just came through), so it belongs to every region around it. The same for a start on
    // ground no step enters (the walker lost the trait that let it in): it may step off it.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if (!dx && !dy) continue;
            int32_t l = region_label(tile.first + dx, tile.second + dy);
            if (l >= 0) out.push_back(l);
        }
}

bool SimplePathfinder::regions_allow(const GlobalTile& start, const GlobalTile& goal, bool& joined_by_regions) {
    joined_by_regions = false;
    if (!grid_) return true;
    auto in_grid = [&](const GlobalTile& t) {
        int64_t cx = floor_div(t.first, n_), cy = floor_div(t.second, n_);
        if (cx < -MAX_WORLD_CELL || cx > MAX_WORLD_CELL || cy < -MAX_WORLD_CELL || cy > MAX_WORLD_CELL) return false;
        return grid_->count({cx, cy}) > 0;
    };
    if (!in_grid(start) || !in_grid(goal)) return true;
    std::vector<const Area*> areas;
    std::vector<std::pair<int32_t, int32_t>> walls;
    areas.reserve(grid_->size());
    if (!gather_walls(areas, walls)) return true;
    auto joined = [&] {
        std::vector<int32_t> from, to;
        end_labels(start, true, from);
        end_labels(goal, false, to);
        for (int32_t a : from)
            if (std::find(to.begin(), to.end(), a) != to.end()) return true;
        return false;
    };
    const bool stale = !regions_.built || regions_.grid != grid_ || regions_.n != n_ || regions_.areas != areas ||
                       regions_.walls != walls;
    // A walk the regions allow is searched anyway, and the search reads the terrain of every area it
    // reaches: only a refusal needs the whole grid's terrain checked first (and a search the regions
    // allowed that then found nothing: they are checked in full at the next click).
    if (!stale && !regions_doubt_ && joined()) {
        joined_by_regions = true;
        return true;
    }
    regions_doubt_ = false;
    // Terrain written in place since the regions were drawn (seen now, or by a search since) draws them
    // again.
    bool redrawn = false;
    for (const Area* area : areas) {
        terrain_rules(*area);
        redrawn = redrawn || terrain_[area->id].drawn > regions_.drawn_at;
    }
    if (stale || redrawn) build_regions(std::move(areas), std::move(walls));
    joined_by_regions = joined();
    return joined_by_regions;
}

}  // namespace tw
