/*
 * Moves the player in three ways: timed key steps, planned walks that advance by at most one tile
 * per call, and placements through edges or transitions. Each route tests the destination tile
 * first and then writes the position through `set_position`, which also makes the destination area
 * current. Key steps and walks share `last_movement_time`, so mixing the two gains no extra speed.
 * A walk lives in the player's own fields: the global path is the authority, and the local path is
 * its leading part inside the current area. The player, world and assets services must exist
 * before these methods run, since they are dereferenced unchecked.
 */
#include "world/movement_manager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_records.hpp"
#include "shell/constants.hpp"
#include "services/game_services.hpp"
#include "shell/tick_manager.hpp"
#include "world/doors.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

constexpr std::string_view MSG_PATH_BLOCKED = "Path blocked, stopping.";

// A path entry [x, y] as two integers; none for anything else.
std::optional<GlobalTile> tile_of(const Json& entry) {
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number() || !entry[1].is_number()) return std::nullopt;
    return GlobalTile{as_int(entry[0]), as_int(entry[1])};
}

}  // namespace

MovementManager::MovementManager(GameServices& services) : services_(services) {}

Player& MovementManager::player() const { return *services_.player(); }
World& MovementManager::world() const { return *services_.world(); }

// Without a tick manager the clock counts as running, so movement is not held back.
bool MovementManager::clock_paused() const {
    const TickManager* clock = services_.tick_manager();
    return clock && clock->is_paused();
}

// At speed 5 a straight step takes 1000 / 5 = 200 ms and a diagonal one 200 * 1.414 = 282.8 ms.
// The lower bound on speed guards the division. Terrain is left to the callers, which divide this
// delay by the tile's factor.
double MovementManager::step_delay(int dx, int dy) const {
    double speed = std::max(player().movement_speed, Player::MIN_MOVEMENT_SPEED);
    double delay = 1000.0 / speed;
    return (dx != 0 && dy != 0) ? delay * DIAGONAL_FACTOR : delay;
}

double MovementManager::terrain_speed_at(const Area& area, int x, int y) const {
    const std::string* terrain = area.terrain_at(x, y);
    // A tile without terrain gives the neutral factor; refusing to step there is the job of
    // `is_open_tile`.
    if (!terrain) return 1.0;
    return services_.assets()->effective_terrain_speed(*terrain, player().get_all_traits());
}

// ---- Key steps ----

bool MovementManager::try_move(int dx, int dy, int64_t now) {
    if (clock_paused()) return false;
    double delay = step_delay(dx, dy);
    // NEVER is a quarter of the smallest 64-bit value, so subtracting it from an ordinary clock
    // time gives a huge wait already served instead of overflowing.
    double since = static_cast<double>(now - last_movement_time);
    if (since < delay) return false;
    if (Area* area = world().current_area()) {
        int nx = static_cast<int>(player().x) + dx, ny = static_cast<int>(player().y) + dy;
        // Only a tile of this area slows or speeds the step; across an edge the factor is 1.
        if (area->in_bounds(nx, ny)) {
            // A factor of 0.5 turns a 200 ms step into 400 ms. The inverted test also catches NaN
            // and keeps zero out of the division below. These early returns leave
            // `last_movement_time` alone, so a held key does not keep restarting its own delay.
            double speed = terrain_speed_at(*area, nx, ny);
            if (!(speed > 0)) return false;
            if (since < delay / speed) return false;
        }
    }
    bool moved = move_player(dx, dy);
    // A refused step counts too, so hammering a wall never steps faster afterwards.
    last_movement_time = now;
    return moved;
}

bool MovementManager::move_player(int dx, int dy) {
    Area* area = world().current_area();
    if (!area) {
        services_.add_message(MSG_INVALID_MOVE);
        return false;
    }
    int nx = static_cast<int>(player().x) + dx, ny = static_cast<int>(player().y) + dy;
    if (!area->in_bounds(nx, ny)) return cross_edge(nx, ny);
    if (!is_valid_position(nx, ny)) {
        services_.add_message(MSG_INVALID_MOVE);
        return false;
    }
    // A key step is a move of its own: a walk in progress would continue from the wrong tile.
    stop_walk();
    // The position must be written first, because `check_transition` reads the tile under the
    // player. The step counts as made whatever the transition check answers.
    set_position(*area, nx, ny);
    check_transition();
    return true;
}

bool MovementManager::is_valid_position(int x, int y) const {
    const Area* area = world().current_area();
    if (!area) return false;
    // The player's own tile is no destination, so a step of (0, 0) is refused here.
    if (x == player().x && y == player().y) return false;
    // The terrain being left goes along because passability is judged for the pair of tiles, not
    // for the destination alone.
    const std::string* here = area->terrain_at(static_cast<int>(player().x), static_cast<int>(player().y));
    return is_open_tile(*area, x, y, here ? *here : std::string());
}

bool MovementManager::is_open_tile(const Area& area, int x, int y, const std::string& from_terrain) const {
    const std::string* terrain = area.terrain_at(x, y);
    if (!terrain) return false;
    if (!services_.assets()->is_terrain_passable(*terrain, player().get_all_traits(), from_terrain)) return false;
    // A creature with no stored position falls back to INT64_MIN, which equals no tile coordinate,
    // so it blocks nothing.
    for (const RecordPtr& mob : area.mobs)
        if (mob && get_int(*mob, "grid_x", INT64_MIN) == x && get_int(*mob, "grid_y", INT64_MIN) == y) return false;
    return blocking_door_at(area, x, y) == nullptr;
}

// Expects a current area and a target with at least one coordinate outside it; `move_player`
// ensures both. Every refusal comes before `place_player`, so a failed crossing leaves the
// position and any walk as they were.
bool MovementManager::cross_edge(int nx, int ny) {
    Area* area = world().current_area();
    const std::string id = area->id;
    if (!world().is_game_world_area(id) && !world().is_limbo_area(id)) {
        services_.add_message(MSG_INVALID_MOVE);
        return false;
    }
    int size = area->grid_size;
    int dir_x = nx < 0 ? -1 : (nx >= size ? 1 : 0);
    int dir_y = ny < 0 ? -1 : (ny >= size ? 1 : 0);
    // Off a corner both coordinates leave the area: never allowed; two straight steps pass the corner.
    if (dir_x != 0 && dir_y != 0) {
        services_.add_message(MSG_INVALID_MOVE);
        return false;
    }
    const auto& grid = world().grid_for_area(id);
    auto it = grid.find(Cell{area->world_x + dir_x, area->world_y + dir_y});
    Area* target = it == grid.end() ? nullptr : world().preload_area(it->second);
    // The axis that left the area wraps to the opposite side and the other is kept. With size 40,
    // stepping to (40, 7) enters the eastern neighbour at (0, 7), and (-1, 7) enters the western
    // one at (39, 7).
    int ex = dir_x == -1 ? size - 1 : (dir_x == 1 ? 0 : nx);
    int ey = dir_y == -1 ? size - 1 : (dir_y == 1 ? 0 : ny);
    const std::string* here = area->terrain_at(static_cast<int>(player().x), static_cast<int>(player().y));
    if (!target || !is_open_tile(*target, ex, ey, here ? *here : std::string())) {
        services_.add_message(MSG_INVALID_MOVE);
        return false;
    }
    // No transition check on the entry tile, and no autosave for a plain crossing.
    return place_player(target->id, ex, ey);
}

// ---- Placement and transitions ----

bool MovementManager::set_position(Area& area, int x, int y) {
    // Loading comes before the player's fields change. The walk is deliberately not touched here,
    // since `process_global_movement` uses this same method for its own steps; callers that
    // interrupt a walk stop it themselves.
    if (world().current_area() != &area) world().load_area(area.id);
    Player& p = player();
    bool moved = p.area_id != area.id || p.x != x || p.y != y;
    p.area_id = area.id;
    p.x = x;
    p.y = y;
    // Being put on the tile already occupied is not a move, so its items are not announced again.
    if (moved) announce_items_here(area, x, y);
    return true;
}

// A newcomer walking over loot should notice it: one line naming what lies on the tile.
void MovementManager::announce_items_here(const Area& area, int x, int y) {
    if (!services_.item_manager()) return;
    std::string names;
    for (const RecordPtr& item : services_.pickable_items_at(area, x, y)) {
        if (!names.empty()) names += ", ";
        names += item_name(*item, "something");
    }
    if (!names.empty()) services_.add_message("You see here: " + names + ".");
}

bool MovementManager::place_player(const std::string& area_id, int x, int y) {
    Area* area = world().preload_area(area_id);
    if (!area) return false;
    stop_walk();
    return set_position(*area, x, y);
}

bool MovementManager::check_transition() {
    Area* area = world().current_area();
    if (!area) return false;
    ArrivalMarker here{area->id, static_cast<int>(player().x), static_cast<int>(player().y)};
    // The marker holds only while the player stays on the landing tile. The first check on another
    // tile clears it, so stepping off a portal and back on fires it again.
    if (just_arrived && *just_arrived == here) return false;
    just_arrived.reset();
    std::optional<Transition> t = world().find_transition(area->id, here.x, here.y);
    // Edge transitions and those without a complete destination do not fire from standing on them.
    if (!t || t->edge || t->dest_area.empty() || !t->dest_x || !t->dest_y) return false;
    std::string name = to_lower(t->name.empty() ? "portal" : t->name);
    std::string prompt = trim(t->prompt);
    if (!prompt.empty() && services_.transition_prompt()) {
        stop_walk();
        std::string dest = t->dest_area;
        int dx = *t->dest_x, dy = *t->dest_y;
        // The destination is captured by value, so the callback does not depend on the local `t`.
        // It does capture `this`, so the manager must outlive a pending prompt. True is returned
        // although the player has not moved yet.
        services_.ask_transition(prompt, [this, dest, dx, dy, name] { perform_transition(dest, dx, dy, name); });
        return true;
    }
    perform_transition(t->dest_area, *t->dest_x, *t->dest_y, name);
    return true;
}

bool MovementManager::perform_transition(const std::string& area_id, int x, int y, const std::string& name_in) {
    std::string name = to_lower(name_in.empty() ? "portal" : name_in);
    Area* dest = world().preload_area(area_id);
    if (!dest) {
        // An area that cannot be loaded behaves as no area at all.
        services_.add_message(std::string(MSG_INVALID_MOVE));
        stop_walk();
        return false;
    }
    // The landing is searched around (x, y) within LANDING_RADIUS, with an empty origin terrain
    // because nobody walks in from a neighbouring tile. If the search fails, the player stays put
    // and only the walk ends.
    std::optional<std::pair<int, int>> landing;
    if (dest)
        landing = nearest_open_tile(
            dest->grid_size, x, y, [&](int tx, int ty) { return is_open_tile(*dest, tx, ty, std::string()); },
            LANDING_RADIUS);
    if (!landing) {
        services_.add_message("You cannot make your way through the " + name +
                              " -- there is no safe footing on the other side.");
        stop_walk();
        return false;
    }
    place_player(dest->id, landing->first, landing->second);
    // Marks the tile actually landed on, which may differ from the requested (x, y); otherwise a
    // portal there would fire at the next check.
    just_arrived = ArrivalMarker{dest->id, landing->first, landing->second};
    services_.add_message("You step through the " + name + ".");
    request_autosave("transition");
    return true;
}

void MovementManager::request_autosave(const std::string& reason) { services_.request_autosave(reason); }

// ---- Walks ----

GlobalTile MovementManager::player_global() const {
    const Area* area = world().current_area();
    int size = area ? area->grid_size : DEFAULT_GRID_SIZE;
    int64_t wx = area ? area->world_x : 0, wy = area ? area->world_y : 0;
    // In area cell (2, -1) with size 40, local tile (5, 3) is global (85, -37).
    return {wx * size + player().x, wy * size + player().y};
}

bool MovementManager::start_walk(int64_t goal_x, int64_t goal_y) {
    SimplePathfinder* finder = services_.flexible_pathfinder();
    if (!finder || !world().current_area()) return false;
    GlobalTile start = player_global();
    return start_walk_path(finder->find_path(start.first, start.second, goal_x, goal_y), {goal_x, goal_y});
}

// The first entry must be a neighbour of the player's tile, not that tile itself, which
// `is_valid_position` would refuse. Any earlier walk is overwritten, and `last_movement_time` is
// kept, so the first step still waits out the previous one.
bool MovementManager::start_walk_path(const std::vector<GlobalTile>& path, GlobalTile goal) {
    if (path.empty()) return false;
    Player& p = player();
    p.global_movement_target = Json::array({goal.first, goal.second});
    p.is_moving_globally = true;
    p.global_path = Json::array();
    for (const GlobalTile& t : path) p.global_path.push_back(Json::array({t.first, t.second}));
    rebuild_local_path();
    return true;
}

void MovementManager::rebuild_local_path() {
    Player& p = player();
    p.movement_path = Json::array();
    const Area* area = world().current_area();
    if (!area) return;
    int size = area->grid_size;
    for (const Json& entry : p.global_path) {
        std::optional<GlobalTile> t = tile_of(entry);
        // Floor division keeps negative tiles in the right cell: with size 40, x = -37 gives cell
        // -1 and local 3. Stopping at the first foreign tile, even if the path returns later,
        // keeps the local path aligned entry by entry with the front of the global one.
        if (!t || floor_div(t->first, size) != area->world_x || floor_div(t->second, size) != area->world_y) break;
        p.movement_path.push_back(
            Json::array({static_cast<int>(floor_mod(t->first, size)), static_cast<int>(floor_mod(t->second, size))}));
    }
}

void MovementManager::stop_walk() {
    Player& p = player();
    p.is_moving_globally = false;
    p.global_path = Json::array();
    p.movement_path = Json::array();
    p.global_movement_target = nullptr;
}

bool MovementManager::is_walking() const { return player().is_moving_globally; }

void MovementManager::process_global_movement(int64_t now) {
    Player& p = player();
    if (clock_paused() || !p.is_moving_globally) return;
    Area* area = world().current_area();
    // The path is stored as Json, so its shape is checked on each call; a missing or malformed
    // next entry ends the walk.
    std::optional<GlobalTile> next = p.global_path.is_array() && !p.global_path.empty()
                                         ? tile_of(p.global_path.front())
                                         : std::nullopt;
    if (!area || !next) {
        stop_walk();
        return;
    }
    GlobalTile here = player_global();
    int64_t step_x = next->first - here.first, step_y = next->second - here.second;
    // A gap this large means the player is no longer beside the next tile, or the path itself
    // skips one. Stopping prevents a jump.
    if (std::abs(step_x) > 1 || std::abs(step_y) > 1) {
        services_.add_message("Path error - movement too large: dx=" + std::to_string(step_x) +
                              ", dy=" + std::to_string(step_y));
        stop_walk();
        return;
    }
    int dx = static_cast<int>(step_x), dy = static_cast<int>(step_y);
    int size = area->grid_size;
    const auto& grid = world().grid_for_area(area->id);
    auto cell = grid.find(Cell{floor_div(next->first, size), floor_div(next->second, size)});
    int lx = static_cast<int>(floor_mod(next->first, size)), ly = static_cast<int>(floor_mod(next->second, size));
    Area* target = cell == grid.end() ? nullptr : (cell->second == area->id ? area : world().preload_area(cell->second));
    if (!target) {
        stop_walk();
        services_.add_message(MSG_INVALID_MOVE);
        return;
    }
    // A tile without terrain skips the wait and is then refused by the tile tests below. While the
    // delay is still running the path stays untouched, and a later call tries the same step again.
    if (target->terrain_at(lx, ly)) {
        double speed = terrain_speed_at(*target, lx, ly);
        if (!(speed > 0)) return;
        if (static_cast<double>(now - last_movement_time) < step_delay(dx, dy) / speed) return;
    }
    if (target != area) {
        // `is_valid_position` knows only the current area, so a tile across the seam is tested
        // directly, with the terrain being left read from the old area.
        const std::string* from = area->terrain_at(static_cast<int>(p.x), static_cast<int>(p.y));
        if (!is_open_tile(*target, lx, ly, from ? *from : std::string())) {
            stop_walk();
            services_.add_message(MSG_PATH_BLOCKED);
            return;
        }
        // The walk's own crossing: no transition check on the tile reached across the edge.
        set_position(*target, lx, ly);
        p.global_path.erase(p.global_path.begin());
        // Must follow both the move and the erase: it reads the new current area and the remaining
        // global path.
        rebuild_local_path();
        last_movement_time = now;
        if (p.global_path.empty()) stop_walk();
        return;
    }
    if (!is_valid_position(lx, ly)) {
        stop_walk();
        services_.add_message(MSG_PATH_BLOCKED);
        return;
    }
    set_position(*area, lx, ly);
    last_movement_time = now;
    if (check_transition()) return;  // a transition ends the walk (or asks first, with the walk stopped)
    // Reached only while the walk is still alive. After a transition `stop_walk` has emptied the
    // path, and erasing its front would be invalid, hence the return above. Both paths drop the
    // step just made, so they stay aligned.
    p.global_path.erase(p.global_path.begin());
    if (p.movement_path.is_array() && !p.movement_path.empty()) p.movement_path.erase(p.movement_path.begin());
    if (p.global_path.empty()) stop_walk();
}

}  // namespace tw
