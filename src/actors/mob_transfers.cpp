// Creatures between areas: the one cross-area move, queued crossings (explorers, walks home) applied
// after the round pass, pursuers pulled through an edge, the border band of the neighbouring areas,
// and the walk home after a fight.
#include <algorithm>
#include <cmath>
#include <tuple>

#include <nlohmann/json.hpp>

#include "actors/mob_manager.hpp"
#include "actors/mob_manager_internal.hpp"
#include "actors/mob_types.hpp"
#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "services/game_services.hpp"
#include "world/los.hpp"
#include "world/world.hpp"

namespace tw {

using namespace mobs;

namespace {

// Three ways lead a creature across: an immediate pull from the border band, a crossing queued in
// `pending_` and applied later, and a direct placement at home when walking cannot work. All three
// end in `transfer_mob_to_area`, which keeps the area lists, the tile and `area_id` in step.
// Landing tiles are tested when chosen, and a queued one again when applied, since another
// creature may have moved in between. The walk home keeps its progress in fields on the creature's
// own record, so it resumes each round where it left off.
int sign(int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

// Pass a pointer held outside the old area's list: `mob` is a reference, and the erase shifts that
// list's elements, so a reference into it would change under this code. Without a world or a
// creature nothing is changed.
void MobManager::transfer_mob_to_area(const RecordPtr& mob, const std::string& from_area, const std::string& to_area,
                                      int entry_x, int entry_y) {
    World* w = world();
    if (!mob || !w) return;
    // The idle pass's tile counts no longer hold for an area a creature leaves or enters.
    if (occupancy_area_ && (occupancy_area_->id == from_area || occupancy_area_->id == to_area)) occupancy_area_ = nullptr;
    if (Area* from = w->get_live_area(from_area)) {
        auto& list = from->mobs;
        list.erase(std::remove(list.begin(), list.end(), mob), list.end());
    }
    set_tile(*mob, entry_x, entry_y);
    (*mob)["area_id"] = to_area;
    if (Area* to = w->get_live_area(to_area)) {
        // The check keeps a record that is already on the new list from being entered twice, which
        // would give it two turns in every walk over that list.
        if (!in_list(*to, mob)) to->mobs.push_back(mob);
    }
}

// The start is clamped onto the grid before the search, so callers may pass an off-grid tile.
// Tiles are tested as a landing and without portals, so an arrival does not count as a step from
// the creature's old position. Nothing comes back when no tile qualifies.
std::optional<std::pair<int, int>> MobManager::nearest_valid(const Area& area, const Json& mob, int x, int y) {
    return nearest_open_tile(area.grid_size, std::clamp(x, 0, area.grid_size - 1), std::clamp(y, 0, area.grid_size - 1),
                             [&](int tx, int ty) { return is_valid_mob_position(area, mob, tx, ty, false, true); });
}

std::optional<std::pair<int, int>> MobManager::edge_entry(const RecordPtr& mob, const Area& from, const Area& to) {
    World& w = *world();
    // Grids are compared by address: areas on different grids may have close world coordinates
    // without touching.
    if (&w.grid_for_area(from.id) != &w.grid_for_area(to.id)) return std::nullopt;
    int dx = to.world_x - from.world_x, dy = to.world_y - from.world_y;
    if (std::abs(dx) > 1 || std::abs(dy) > 1 || (dx == 0 && dy == 0)) return std::nullopt;
    auto [mx, my] = tile_of(*mob);
    int last = to.grid_size - 1;
    // The creature enters on the side facing the area it left and keeps its other coordinate.
    // Between 32-tile areas, going east from (31, 12) gives dx = 1, dy = 0 and so (0, 12); going
    // north-west gives the corner (31, 31). `nearest_valid` then moves off that tile if it is
    // taken.
    int x = dx > 0 ? 0 : (dx < 0 ? last : std::clamp(mx, 0, last));
    int y = dy > 0 ? 0 : (dy < 0 ? last : std::clamp(my, 0, last));
    return nearest_valid(to, *mob, x, y);
}

// The move happens at once, so a caller walking the old area's list must walk a copy. Each empty
// result comes before the transfer and leaves the creature where it was.
std::optional<std::pair<int, int>> MobManager::pull_pursuer_across(const RecordPtr& mob, const std::string& from_area,
                                                                   const std::string& to_area) {
    World* w = world();
    if (!mob || !w) return std::nullopt;
    Area* from = w->get_live_area(from_area);
    Area* to = w->get_live_area(to_area);
    if (!from || !to) return std::nullopt;
    auto landing = edge_entry(mob, *from, *to);
    if (!landing) return std::nullopt;
    transfer_mob_to_area(mob, from_area, to_area, landing->first, landing->second);
    return landing;
}

void MobManager::apply_pending_transfers() {
    World* w = world();
    std::vector<PendingTransfer> queue;
    // Swapping first empties the queue even when there is no world, and lets anything queued while
    // this runs wait for the next call without disturbing the loop.
    queue.swap(pending_);
    if (!w) return;
    for (const PendingTransfer& t : queue) {
        if (!t.mob || !t.mob->is_object() || !alive(*t.mob)) continue;
        Area* from = w->get_live_area(t.from_area);
        Area* to = w->get_live_area(t.to_area);
        // A creature that left the area since queueing is skipped. This also settles duplicates:
        // after the first crossing the record is off the old list, so a second entry from the same
        // area does nothing.
        if (!from || !to || !in_list(*from, t.mob)) continue;
        // An earlier crossing may have taken the tile since this one was queued.
        std::optional<std::pair<int, int>> landing{{t.x, t.y}};
        if (!is_valid_mob_position(*to, *t.mob, t.x, t.y, false, true)) landing = nearest_valid(*to, *t.mob, t.x, t.y);
        // With no free tile the crossing is dropped and the creature stays on its old list and
        // tile.
        if (!landing) continue;
        transfer_mob_to_area(t.mob, t.from_area, t.to_area, landing->first, landing->second);
    }
}

// Takes the off-grid tile an explorer would step onto. True means only that the crossing is
// queued; the creature keeps its tile until `apply_pending_transfers` runs.
bool MobManager::queue_explorer_crossing(Area& area, const RecordPtr& mob, int nx, int ny) {
    World& w = *world();
    int dx = nx < 0 ? -1 : (nx >= area.grid_size ? 1 : 0);
    int dy = ny < 0 ? -1 : (ny >= area.grid_size ? 1 : 0);
    const auto& grid = w.grid_for_area(area.id);
    auto it = grid.find(Cell{area.world_x + dx, area.world_y + dy});
    if (it == grid.end()) return false;
    Area* next = w.get_live_area(it->second);
    // A tile inside the grid gives dx = dy = 0 and finds this same area, which is refused here.
    if (!next || next == &area) return false;
    // The step wraps onto the opposite side: with 32-tile areas, nx = 32 becomes 0 and nx = -1
    // becomes 31. A plain `%` would leave -1 negative.
    int ex = static_cast<int>(floor_mod(nx, next->grid_size));
    int ey = static_cast<int>(floor_mod(ny, next->grid_size));
    auto landing = nearest_valid(*next, *mob, ex, ey);
    if (!landing) return false;
    pending_.push_back({mob, area.id, next->id, landing->first, landing->second});
    return true;
}

void MobManager::follow_portal(Area& area, const RecordPtr& mob) {
    World& w = *world();
    auto [x, y] = tile_of(*mob);
    auto tr = w.find_transition(area.id, x, y);
    // Both arrival coordinates are optional, and a transition lacking either one is not followed.
    if (!tr || !tr->dest_x || !tr->dest_y) return;
    Area* dest = w.get_live_area(tr->dest_area);
    if (!dest || dest == &area) return;
    auto landing = nearest_valid(*dest, *mob, *tr->dest_x, *tr->dest_y);
    if (!landing) return;
    pending_.push_back({mob, area.id, dest->id, landing->first, landing->second});
}

// ---------------------------------------------------------------------------------------------------
// The border band

void MobManager::border_pass() {
    World* w = world();
    Player* p = player();
    AssetManager* a = assets();
    if (!w || !p || !a || !w->current_area()) return;
    Area& here = *w->current_area();
    const auto& grid = w->grid_for_area(here.id);
    // Positions are turned into world tiles so that distance works across the edge: in 32-tile
    // areas, x = 5 in the area at world_x 2 is 2 * 32 + 5 = 69.
    int64_t px = static_cast<int64_t>(here.world_x) * here.grid_size + p->x;
    int64_t py = static_cast<int64_t>(here.world_y) * here.grid_size + p->y;
    std::optional<WorldSight> sight;  // built once per round, on first need
    // The headings serve here as the offsets of the eight surrounding areas.
    for (auto [hx, hy] : WANDER_HEADINGS) {
        auto it = grid.find(Cell{here.world_x + hx, here.world_y + hy});
        if (it == grid.end()) continue;
        Area* area = w->get_live_area(it->second);
        if (!area || area == &here) continue;
        // Pulling a creature across erases it from `area->mobs`, so the loop walks a copy and
        // `in_list` rechecks each record before its turn.
        const std::vector<RecordPtr> snapshot = area->mobs;
        for (const RecordPtr& mob : snapshot) {
            if (!mob || !mob->is_object() || get_str(*mob, "id").empty() || !in_list(*area, mob)) continue;
            if (get_bool(*mob, "in_combat") || !alive(*mob)) continue;
            auto [mx, my] = tile_of(*mob);
            int64_t ax = static_cast<int64_t>(area->world_x) * area->grid_size + mx;
            int64_t ay = static_cast<int64_t>(area->world_y) * area->grid_size + my;
            int64_t d = chebyshev(ax, ay, px, py);
            if (d > NEIGHBOR_PERCEPTION_RADIUS) continue;
            ambient_action(*area, mob);
            if (get_str(*mob, "behavior") != BEHAVIOR_AGGRESSIVE) continue;
            // The radius test above has already dropped creatures beyond 12 tiles, so a larger
            // `aggression_range` does not extend notice past that, though it still raises the
            // sight budget.
            int64_t range = std::clamp<int64_t>(get_int(*mob, "aggression_range", AGGRO_RANGE), 0, 100);
            if (d > range || !perceives_player(*mob)) continue;
            if (!sight) {
                TerrainSightCost cost = [a](const std::string& terrain, const std::vector<std::string>& t) {
                    return static_cast<int>(a->get_terrain_sight_cost(terrain, &t));
                };
                sight = world_terrain_at(*w, here, cost, {});
            }
            bool blinded = false;
            if (const Json* debuffs = find_key(*mob, "debuffs")) blinded = is_blinded(*debuffs);
            if (!has_los(sight->terrain_at, static_cast<int>(ax), static_cast<int>(ay), static_cast<int>(px),
                         static_cast<int>(py), effective_budget(blinded, static_cast<int>(range))))
                continue;
            // The pull comes before the notice and the fight, so the creature is already in the
            // player's area when they begin. If it finds no landing tile, neither happens.
            if (!pull_pursuer_across(mob, area->id, here.id)) continue;
            announce_notice(mob);
            // Asked afresh for each creature, because the first one to cross may start the fight
            // that the next ones must join.
            if (fight.in_combat()) fight.engage(mob);
            else fight.initiate(mob);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The walk home

bool MobManager::obstacle_tolerant_step(Area& area, const RecordPtr& mob, int tx, int ty) {
    auto [x, y] = tile_of(*mob);
    int sx = sign(tx - x), sy = sign(ty - y);
    std::vector<std::pair<int, int>> moves{{sx, sy}, {sx, 0}, {0, sy}};
    if (sx != 0) {
        moves.push_back({0, -1});
        moves.push_back({0, 1});
    }
    if (sy != 0) {
        moves.push_back({-1, 0});
        moves.push_back({1, 0});
    }
    moves.push_back({sx, -1});
    moves.push_back({sx, 1});
    moves.push_back({-1, sy});
    moves.push_back({1, sy});
    std::vector<std::pair<int, int>> tried;
    for (auto [dx, dy] : moves) {
        if (dx == 0 && dy == 0) continue;
        if (std::find(tried.begin(), tried.end(), std::pair{dx, dy}) != tried.end()) continue;
        tried.push_back({dx, dy});
        if (is_valid_mob_position(area, *mob, x + dx, y + dy)) return step_to(area, mob, x + dx, y + dy);
    }
    return false;
}

void MobManager::finish_return(const RecordPtr& mob) const {
    // The resting movement must be read before the loop below erases `original_movement`.
    std::string rest = get_str(*mob, "original_movement", MOVE_STATIC);
    (*mob)["movement"] = rest.empty() ? std::string(MOVE_STATIC) : rest;
    for (const char* key :
         {"return_target_x", "return_target_y", "_return_stall", "_return_best", "original_movement", "_noticed_player"})
        mob->erase(key);
}

// Ends the walk without further steps. If the home area or a numeric post is lacking, the creature
// stays where it is, but `finish_return` still puts it back to its resting movement.
void MobManager::place_home(const RecordPtr& mob) {
    World* w = world();
    std::string home_id = get_str(*mob, "original_area");
    Area* home = w && !home_id.empty() ? w->preload_area(home_id) : nullptr;
    const Json* ox = find_key(*mob, "original_x");
    const Json* oy = find_key(*mob, "original_y");
    if (home && ox && oy && ox->is_number() && oy->is_number()) {
        int x = static_cast<int>(std::clamp<int64_t>(as_int(*ox), 0, home->grid_size - 1));
        int y = static_cast<int>(std::clamp<int64_t>(as_int(*oy), 0, home->grid_size - 1));
        // Home is the authored post; when another creature stands there, the nearest free tile will do.
        if (!is_valid_mob_position(*home, *mob, x, y, true, true))
            if (auto near = nearest_valid(*home, *mob, x, y)) std::tie(x, y) = *near;
        std::string from = get_str(*mob, "area_id", home_id);
        if (from == home_id || !w->get_live_area(from)) {
            // Find the list it is really on, so the move never leaves a copy behind.
            for (const auto& [id, area] : w->areas())
                if (area && in_list(*area, mob)) from = id;
        }
        transfer_mob_to_area(mob, from, home_id, x, y);
    }
    finish_return(mob);
}

void MobManager::return_walk(Area& area, const RecordPtr& mob) {
    World& w = *world();
    std::string home_id = get_str(*mob, "original_area");
    auto stalled = [&](int64_t distance) {
        const Json* best = find_key(*mob, "_return_best");
        // Only a distance below the best so far resets the count. With a best of 8, going to 9 and
        // back to 8 counts as two stalled rounds, so pacing around an obstacle still reaches the
        // limit.
        if (!best || !best->is_number() || distance < as_int(*best)) {
            (*mob)["_return_best"] = distance;
            (*mob)["_return_stall"] = 0;
            return false;
        }
        int64_t stall = get_int(*mob, "_return_stall", 0) + 1;
        (*mob)["_return_stall"] = stall;
        return stall >= RETURN_STALL_LIMIT;
    };

    if (!home_id.empty() && home_id != area.id) {
        Area* home = w.get_live_area(home_id);
        // No walkable route is assumed when home is not live or lies on another grid, so the
        // creature is placed there directly.
        if (!home || &w.grid_for_area(home_id) != &w.grid_for_area(area.id)) return place_home(mob);
        int dx = sign(home->world_x - area.world_x), dy = sign(home->world_y - area.world_y);
        auto [x, y] = tile_of(*mob);
        int last = area.grid_size - 1;
        // An axis with no difference is met by any coordinate, while a diagonal way home requires
        // the corner tile.
        bool on_edge = (dx == 0 || x == (dx > 0 ? last : 0)) && (dy == 0 || y == (dy > 0 ? last : 0));
        int64_t ox = get_int(*mob, "original_x", 0), oy = get_int(*mob, "original_y", 0);
        if (on_edge) {
            const auto& grid = w.grid_for_area(area.id);
            auto it = grid.find(Cell{area.world_x + dx, area.world_y + dy});
            // Home may be several areas away; the signs pick one neighbour at a time, and the walk
            // resumes from there after the crossing.
            Area* next = it == grid.end() ? nullptr : w.preload_area(it->second);
            std::optional<std::pair<int, int>> entry = next ? edge_entry(mob, area, *next) : std::nullopt;
            if (entry) {
                pending_.push_back({mob, area.id, next->id, entry->first, entry->second});
                // Progress is measured afresh after the crossing. If the crossing is dropped, the
                // creature is still on the edge next round and queues again.
                mob->erase("_return_stall");
                mob->erase("_return_best");
                return;
            }
        } else {
            // Heads for the edge facing home; on an axis without a difference it lines up with the
            // post's own coordinate instead.
            int tx = dx > 0 ? last : (dx < 0 ? 0 : static_cast<int>(std::clamp<int64_t>(ox, 0, last)));
            int ty = dy > 0 ? last : (dy < 0 ? 0 : static_cast<int>(std::clamp<int64_t>(oy, 0, last)));
            obstacle_tolerant_step(area, mob, tx, ty);
        }
        auto [nx, ny] = tile_of(*mob);
        int64_t d = chebyshev(static_cast<int64_t>(area.world_x) * area.grid_size + nx,
                              static_cast<int64_t>(area.world_y) * area.grid_size + ny,
                              static_cast<int64_t>(home->world_x) * home->grid_size + ox,
                              static_cast<int64_t>(home->world_y) * home->grid_size + oy);
        // A creature on the edge with no way in takes no step, so its distance stops falling and
        // this count finally places it home.
        if (stalled(d)) place_home(mob);
        return;
    }

    std::optional<std::pair<int64_t, int64_t>> target;
    // The first pair with two numeric values wins: the explicit return target, then the spawn
    // tile, then the original post.
    for (auto [kx, ky] : {std::pair{"return_target_x", "return_target_y"}, std::pair{"spawn_x", "spawn_y"},
                          std::pair{"original_x", "original_y"}}) {
        const Json* tx = find_key(*mob, kx);
        const Json* ty = find_key(*mob, ky);
        if (tx && ty && tx->is_number() && ty->is_number()) {
            target = std::pair{as_int(*tx), as_int(*ty)};
            break;
        }
    }
    auto [x, y] = tile_of(*mob);
    if (!target || (target->first == x && target->second == y)) return finish_return(mob);
    // An off-grid target is cut to one tile outside, so it fits an `int` and keeps its direction:
    // 500 on a 32-tile grid becomes 32. Such a tile cannot be reached, and the stall count below
    // ends the walk.
    int tx = static_cast<int>(std::clamp<int64_t>(target->first, -1, area.grid_size));
    int ty = static_cast<int>(std::clamp<int64_t>(target->second, -1, area.grid_size));
    obstacle_tolerant_step(area, mob, tx, ty);
    // A creature boxed in at home would otherwise walk in place for ever.
    auto [nx, ny] = tile_of(*mob);
    if (stalled(chebyshev(nx, ny, target->first, target->second))) place_home(mob);
}

}  // namespace tw
