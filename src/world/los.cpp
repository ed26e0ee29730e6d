/*
 * Works out which tiles a viewer can see and records what the player saw in each area's explored
 * memory. A lookup gives the sight cost of a tile, has_los spends a budget on those costs along
 * one ray, and visible_set casts such a ray at the tiles of a square. reveal_and_remember scans
 * with a lookup in global tiles, so sight crosses area seams. FieldOfView caches that result for
 * its is_seen queries. Lookups fix the set of closed doors when they are built, so a changed door
 * needs a new one.
 */
#include "world/los.hpp"

#include <cstdlib>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "world/doors.hpp"

namespace tw {

// Follows a Bresenham line and charges each tile entered, so the viewer's own tile is free. From
// (0, 0) to (2, 1) the ray enters (1, 0) and then (2, 1); at cost 1 each that needs a budget of 2.
bool has_los(const SightLookup& terrain_at, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int budget) {
    if (x0 == x1 && y0 == y1) return true;
    int64_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int64_t sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    int64_t err = dx - dy;
    int64_t x = x0, y = y0;
    int64_t total = 0;
    while (true) {
        int64_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
        int cost = terrain_at(x, y);
        bool target = x == x1 && y == y1;
        // The cap lets a wall itself be seen: as the target it costs 1 instead of 99, while tiles
        // behind it stay dark.
        total += target ? std::min(cost, 1) : cost;
        if (total > budget) return false;
        if (target) return true;
        // With a budget of 99 or more the total alone might not stop the ray at an opaque tile.
        if (cost >= OPAQUE) return false;
    }
}

// Casts a separate ray for each tile. Budget 2 scans 5 by 5 tiles, budget 0 only the viewer's own,
// and a negative budget gives an empty set.
TileSet visible_set(const SightLookup& terrain_at, int64_t px, int64_t py, int budget, std::optional<Bounds> bounds) {
    int64_t x0 = px - budget, y0 = py - budget, x1 = px + budget + 1, y1 = py + budget + 1;
    if (bounds) {
        x0 = std::max(x0, bounds->min_x);
        y0 = std::max(y0, bounds->min_y);
        x1 = std::min(x1, bounds->max_x);
        y1 = std::min(y1, bounds->max_y);
    }
    TileSet seen;
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x)
            if (has_los(terrain_at, px, py, x, y, budget)) seen.emplace_hint(seen.end(), x, y);
    return seen;
}

// Budget 1 still shows the viewer's tile and the eight around it, walls included, because a target
// costs at most 1.
int effective_budget(bool blinded, int base) { return blinded ? 1 : base; }

bool is_closed_door_at(const Area& area, int x, int y) { return blocking_door_at(area, x, y) != nullptr; }

SightLookup area_terrain_at(const Area& area, const TerrainSightCost& cost, const std::vector<std::string>& traits) {
    // Closed doors are collected once per lookup; the ray asks about the same tiles many times.
    auto doors = std::make_shared<std::set<std::pair<int64_t, int64_t>>>();
    for (const RecordPtr& item : area.items) {
        const Json& it = *item;
        if (is_door(it) && is_blocking(it) && !is_truthy(it, "container_id"))
            doors->emplace(get_int(it, "grid_x", -1), get_int(it, "grid_y", -1));
    }
    // The area is captured by reference and must outlive the returned function; copies of the
    // function share one door set.
    return [&area, cost, traits, doors](int64_t x, int64_t y) {
        if (!area.in_bounds(x, y)) return OPAQUE;
        const std::string* t = area.terrain_at(static_cast<int>(x), static_cast<int>(y));
        if (!t) return OPAQUE;
        if (doors->count({x, y})) return OPAQUE;
        return cost ? cost(*t, traits) : 1;
    };
}

WorldSight world_terrain_at(const World& world, const Area& around, const TerrainSightCost& cost,
                            const std::vector<std::string>& traits) {
    WorldSight ws;
    ws.grid_size = around.grid_size;
    const auto& grid = world.grid_for_area(around.id);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            Cell c{around.world_x + dx, around.world_y + dy};
            auto it = grid.find(c);
            if (it == grid.end()) continue;
            if (Area* a = world.get_live_area(it->second)) ws.cells[c] = a;
        }
    // The centre area may sit on no grid at all (tests, stray areas): it still sees itself.
    if (!ws.cells.count({around.world_x, around.world_y}))
        ws.cells[{around.world_x, around.world_y}] = const_cast<Area*>(&around);

    auto doors = std::make_shared<std::set<std::pair<int64_t, int64_t>>>();
    int64_t size = ws.grid_size;
    for (const auto& [cell, area] : ws.cells)
        for (const RecordPtr& item : area->items) {
            const Json& it = *item;
            if (!is_door(it) || !is_blocking(it) || is_truthy(it, "container_id")) continue;
            int64_t dx = get_int(it, "grid_x", -1000), dy = get_int(it, "grid_y", -1000);
            // Its global position would fall into a neighbour: with size 40, local -1 in cell 1 is
            // global 39, a tile of cell 0.
            if (!area->in_bounds(dx, dy)) continue;  // a door off its area blocks nothing
            doors->emplace(cell.first * size + dx, cell.second * size + dy);
        }
    auto cells = std::make_shared<std::map<Cell, Area*>>(ws.cells);
    ws.terrain_at = [cells, doors, size, cost, traits](int64_t x, int64_t y) {
        if (doors->count({x, y})) return OPAQUE;
        // Flooring keeps negative coordinates right: with size 40, global -1 is local tile 39 of
        // cell -1, where truncating division would give cell 0.
        Cell c{floor_div(x, size), floor_div(y, size)};
        auto it = cells->find(c);
        if (it == cells->end()) return OPAQUE;
        const std::string* t = it->second->terrain_at(static_cast<int>(floor_mod(x, size)),
                                                      static_cast<int>(floor_mod(y, size)));
        if (!t) return OPAQUE;
        return cost ? cost(*t, traits) : 1;
    };
    return ws;
}

TileSet reveal_and_remember(const World& world, Area& area, int player_x, int player_y, int budget,
                            const TerrainSightCost& cost, const std::vector<std::string>& traits) {
    WorldSight ws = world_terrain_at(world, area, cost, traits);
    int64_t size = ws.grid_size;
    int64_t gx = area.world_x * size + player_x, gy = area.world_y * size + player_y;
    TileSet seen = visible_set(ws.terrain_at, gx, gy, budget);
    for (const auto& [x, y] : seen) {
        Cell c{floor_div(x, size), floor_div(y, size)};
        auto it = ws.cells.find(c);
        // An opaque target costs 1, so tiles where no area lies can be in the set. They have no
        // memory to write to, but stay in the returned set.
        if (it == ws.cells.end()) continue;
        it->second->remember_explored(static_cast<int>(floor_mod(x, size)), static_cast<int>(floor_mod(y, size)));
    }
    return seen;
}

bool is_blinded(const Json& debuffs) {
    if (!debuffs.is_array()) return false;
    for (const Json& d : debuffs)
        if (is_truthy(d, "blinds")) return true;
    return false;
}

namespace {
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

std::pair<bool, bool> mob_concealment(const RecordPtr& mob, const AssetManager& assets) {
    if (!mob) return {false, false};
    std::string race = get_str(*mob, "race");
    if (race.empty()) race = get_str(*mob, "race_id");
    const Json* rec = assets.get_race(race);
    bool invisible = false, hidden = false;
    if (rec)
        if (const Json* traits = find_key(*rec, "traits"); traits && traits->is_array())
            for (const Json& t : *traits) {
                if (!t.is_string()) continue;
                std::string name = lower(t.get<std::string>());
                invisible |= name == "invisible";
                hidden |= name == "hidden";
            }
    return {invisible, hidden};
}

bool mob_racially_visible(const Player& player, const RecordPtr& mob, const AssetManager& assets) {
    auto [invisible, hidden] = mob_concealment(mob, assets);
    if (!invisible && !hidden) return true;
    bool detect_invisible = false, detect_hidden = false;
    for (const std::string& t : player.get_all_traits()) {
        std::string name = lower(t);
        detect_invisible |= name == "detect_invisible";
        detect_hidden |= name == "detect_hidden";
    }
    // Each concealment needs its own counter: a creature both invisible and hidden stays unseen by
    // a player with detect_invisible alone.
    return (!invisible || detect_invisible) && (!hidden || detect_hidden);
}

void FieldOfView::update(const World& world, Area& area, int player_x, int player_y, int budget,
                         const std::vector<std::string>& traits, const std::string& mode, const TerrainSightCost& cost) {
    mode_ = mode;
    area_ = &area;
    grid_size_ = area.grid_size;
    if (mode == "all") {
        // Without a set is_seen answers true for any tile, and the next update in another mode
        // must scan again.
        visible_.reset();
        key_.clear();
        return;
    }
    std::string key = area.id + "|" + std::to_string(player_x) + "|" + std::to_string(player_y) + "|" +
                      std::to_string(budget);
    for (const std::string& t : traits) key += "|" + t;
    // Doors and terrain are not in the key, so a door opened while the player stands still shows
    // only after invalidate. That call leaves the old set in place, and is_seen answers from it
    // until the next update.
    if (key == key_ && visible_) return;
    visible_ = reveal_and_remember(world, area, player_x, player_y, budget, cost, traits);
    key_ = key;
    ++recomputes_;
}

bool FieldOfView::is_seen(const Area& area, int x, int y) const {
    if (!visible_) return true;
    if (!area_) return false;
    int64_t gx = area.world_x * grid_size_ + x, gy = area.world_y * grid_size_ + y;
    return visible_->count({gx, gy}) > 0;
}

}  // namespace tw
