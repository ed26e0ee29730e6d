/*
 * Turns held keys and clicks on the world into steps, walks, prompts and callbacks. The per-frame
 * update first checks whether a walk towards a shrine or grave has arrived, then lets a held key
 * take one step. A click is converted from screen to tile to global coordinates and sorted into
 * shrine, grave, living creature or plain ground, in that order. Shrine and grave clicks may leave
 * a pending record that a later update resolves through a callback, so update must keep running
 * while the player walks. Paths to creatures and shrines are tried nearest first under a shared
 * search budget.
 */
#include "shell/input_handler.hpp"

#include "ui/dialogs/transition_prompt.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "items/item_skill_manager.hpp"
#include "persistence/user_prefs.hpp"
#include "shell/constants.hpp"
#include "services/game_services.hpp"
#include "trade/shrines.hpp"
#include "ui/camera.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/range_indicator.hpp"
#include "ui/ui.hpp"
#include "world/flexible_pathfinding.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

constexpr double DEFAULT_ZOOM = 0.7;

// Held keys in the order they are tried: diagonals first, then the straight steps.
struct HeldStep {
    SDL_Scancode a;
    SDL_Scancode b;  // a second key for the same step, or SDL_SCANCODE_UNKNOWN
    int dx;
    // Rows grow downward on the map, so Up is -1 and Down is 1.
    int dy;
};
constexpr std::array<HeldStep, 8> HELD_STEPS{{
    {SDL_SCANCODE_KP_7, SDL_SCANCODE_UNKNOWN, -1, -1},
    {SDL_SCANCODE_KP_9, SDL_SCANCODE_UNKNOWN, 1, -1},
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_UNKNOWN, -1, 1},
    {SDL_SCANCODE_KP_3, SDL_SCANCODE_UNKNOWN, 1, 1},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, 0, -1},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, 0, 1},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, -1, 0},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, 1, 0},
}};

// The eight tiles around a creature in the order they are offered as a place to stand: east, west,
// south, north, south-east, north-east, south-west, north-west.
constexpr std::array<std::pair<int, int>, 8> APPROACH_ORDER{{
    {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1},
}};

// A creature with no hp entry, or a null one, counts as alive; an hp of 0 or less makes it dead.
bool is_alive(const Json& mob) {
    const Json* hp = find_key(mob, "hp");
    return !hp || hp->is_null() || as_int(*hp) > 0;
}

// The larger of the two axis distances, which is the number of steps when a diagonal costs the
// same as a straight step: offsets of 3 and -4 give 4.
int64_t chebyshev(GlobalTile a, GlobalTile b) { return std::max(std::abs(a.first - b.first), std::abs(a.second - b.second)); }

// Whether the player stands in `area_id` within one tile of (x, y).
bool player_next_to(const Player& p, const std::string& area_id, int x, int y) {
    return p.area_id == area_id && std::abs(p.x - x) <= 1 && std::abs(p.y - y) <= 1;
}

}  // namespace

InputHandler::InputHandler(GameServices& services) : services_(services) {}

// ---- Keys ----

void InputHandler::set_virtual_key(SDL_Scancode key, bool down) {
    // From the first virtual key on, is_key_held answers from held_ and no longer asks SDL, so the
    // two sources are not mixed.
    virtual_keyboard_ = true;
    if (down) held_.insert(key);
    else held_.erase(key);
}

bool InputHandler::is_key_held(SDL_Scancode key) const {
    // Rows of HELD_STEPS without a second key pass SDL_SCANCODE_UNKNOWN, which must count as not
    // held or those rows would match by accident.
    if (key == SDL_SCANCODE_UNKNOWN) return false;
    if (virtual_keyboard_) return held_.count(key) > 0;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    // The array belongs to SDL and holds count entries, so the scancode is checked against count
    // before it is used as an index.
    return state && key < count && state[key];
}

// Makes one step without the delay check that poll_held_keys applies. Returns false when there is
// no movement manager or the manager refuses the step.
bool InputHandler::try_move(int dx, int dy) {
    MovementManager* movement = services_.movement_manager();
    return movement && movement->try_move(dx, dy, services_.now_ms());
}

// Arrivals are checked before keys, so they are judged on where the player stood before this
// frame's key step.
void InputHandler::update(int64_t now) {
    check_pending_arrivals();
    poll_held_keys(now);
}

void InputHandler::poll_held_keys(int64_t now) {
    MovementManager* movement = services_.movement_manager();
    // Limits held keys to one step per MOVEMENT_DELAY_MS, measured from the movement manager's own
    // record of the last movement.
    if (!movement || now - movement->last_movement_time < MOVEMENT_DELAY_MS) return;
    for (const HeldStep& step : HELD_STEPS) {
        if (is_key_held(step.a) || is_key_held(step.b)) {
            // The first held row wins and the result is ignored, so a blocked step does not fall
            // through to another row. Holding the Up and Left arrows moves up, since that row
            // comes first; two arrows are not combined into a diagonal.
            movement->try_move(step.dx, step.dy, now);
            return;
        }
    }
}

// ---- Pending shrine and grave ----

void InputHandler::check_pending_arrivals() {
    Player* p = services_.player();
    World* world = services_.world();
    MovementManager* movement = services_.movement_manager();
    if (!p || !world || !movement) return;
    if (pending_shrine) {
        bool arrived = false;
        // Any shrine tile among the nine tiles around and under the player counts as arrival, not
        // just the clicked one, because a shrine can cover several tiles. The player must already
        // be in the shrine's area, as local coordinates mean nothing in another one.
        if (Area* area = world->get_live_area(pending_shrine->area_id); area && p->area_id == area->id)
            for (int dy = -1; dy <= 1 && !arrived; ++dy)
                for (int dx = -1; dx <= 1 && !arrived; ++dx) {
                    const std::string* t = area->terrain_at(static_cast<int>(p->x) + dx, static_cast<int>(p->y) + dy);
                    arrived = t && *t == SHRINE_TERRAIN;
                }
        if (arrived) {
            // Copied and cleared before the callback runs, so a callback that sets a new pending
            // shrine does not have it wiped, and the same arrival is not reported twice.
            PendingShrine reached = *pending_shrine;
            pending_shrine.reset();
            movement->stop_walk();
            if (on_shrine_reached) on_shrine_reached(reached);
        } else if (!movement->is_walking()) {
            pending_shrine.reset();
        }
    }
    if (pending_grave) {
        // The walk aims at the grave's own tile, but being within one tile is enough, so stop_walk
        // cuts off the rest of the path.
        if (player_next_to(*p, pending_grave->area_id, pending_grave->x, pending_grave->y)) {
            PendingGrave reached = *pending_grave;
            pending_grave.reset();
            movement->stop_walk();
            if (on_grave_reached) on_grave_reached(reached);
        } else if (!movement->is_walking()) {
            pending_grave.reset();
        }
    }
}

// ---- Clicks ----

std::optional<SDL_Point> InputHandler::screen_tile(int screen_x, int screen_y) const {
    std::optional<Camera> cam = world_view_camera(services_);
    if (!cam) return std::nullopt;
    return cam->screen_to_tile(screen_x, screen_y);
}

void InputHandler::handle_world_click(int screen_x, int screen_y) {
    if (std::optional<SDL_Point> tile = screen_tile(screen_x, screen_y)) click_tile(tile->x, tile->y);
}

// Takes a tile relative to the current area; it may be negative or beyond the grid when the click
// lands in a neighbouring area.
void InputHandler::click_tile(int tile_x, int tile_y) {
    World* world = services_.world();
    MovementManager* movement = services_.movement_manager();
    Area* current = world ? world->current_area() : nullptr;
    if (!current || !movement) return;
    if (pending_click) {
        // An item waiting for its target takes the click (skill targeting takes this over).
        std::string what = *pending_click;
        // The text was copied out first because reset destroys it. The click is used up here even
        // if no skill runs, so it does not also start a walk.
        pending_click.reset();
        if (ItemSkillManager* skills = services_.item_skill_manager(); skills && what.rfind("use_item:", 0) == 0)
            skills->use_item_skill(what.substr(9), 0, std::make_pair(int64_t{tile_x}, int64_t{tile_y}));
        return;
    }
    // A new click replaces the old goal, so a shrine or grave from an earlier click cannot fire
    // during the new walk.
    pending_shrine.reset();
    pending_grave.reset();

    int size = current->grid_size;
    int64_t gx = current->world_x * size + tile_x, gy = current->world_y * size + tile_y;
    const auto& grid = world->grid_for_area(current->id);
    // Floor division keeps tiles left of or above the origin in the right cell. With size 100,
    // world_x 0 and tile_x -3, gx is -3, giving cell -1 and local x 97; truncating division would
    // give cell 0 and -3.
    auto cell = grid.find(Cell{floor_div(gx, size), floor_div(gy, size)});
    if (cell == grid.end()) {
        services_.add_message("You can't move there - no area exists at that location.");
        return;
    }
    int lx = static_cast<int>(floor_mod(gx, size)), ly = static_cast<int>(floor_mod(gy, size));
    // Across a seam only a live area is looked at; a click there still walks.
    Area* clicked = current->in_bounds(tile_x, tile_y) ? current : world->get_live_area(cell->second);
    if (clicked) {
        if (const std::string* t = clicked->terrain_at(lx, ly); t && *t == SHRINE_TERRAIN) {
            click_shrine(clicked->id, lx, ly);
            return;
        }
        const Json& grave = services_.player()->grave;
        // The INT64_MIN default cannot equal a local tile, so a grave lacking a coordinate does
        // not match.
        if (grave.is_object() && get_str(grave, "area") == clicked->id && get_int(grave, "x", INT64_MIN) == lx &&
            get_int(grave, "y", INT64_MIN) == ly) {
            click_grave(clicked->id, lx, ly);
            return;
        }
        // Walks a copy of the list, so changes to the area's creatures during the loop cannot
        // invalidate it.
        for (const RecordPtr& mob : std::vector<RecordPtr>(clicked->mobs)) {
            if (mob && get_int(*mob, "grid_x", INT64_MIN) == lx && get_int(*mob, "grid_y", INT64_MIN) == ly &&
                is_alive(*mob)) {
                // One misclick in town must not cost a new character its life: a fight with a creature
                // that is not hostile starts only after a yes.
                TransitionPrompt* prompt = services_.transition_prompt();
                if (prompt && !prompt->active && click_needs_confirmation(*mob)) {
                    std::string area_id = clicked->id;
                    // The answer comes in a later frame, so the callback holds its own creature
                    // record and the area's id rather than the Area pointer; approach_creature
                    // looks the area up again.
                    prompt->show("Attack the " + get_str(*mob, "name", "creature") + "? (Y/N)",
                                 [this, mob, area_id, lx, ly] { approach_creature(mob, area_id, lx, ly); },
                                 TransitionPrompt::Purpose::attack);
                    return;
                }
                approach_creature(mob, clicked->id, lx, ly);
                return;
            }
        }
    }
    if (!movement->start_walk(gx, gy)) services_.add_message("Cannot find a path to that location.");
}

bool InputHandler::click_needs_confirmation(const Json& mob) const {
    // A fight already running, or a creature already fighting the player, is never asked about.
    if (services_.player_in_combat() || get_bool(mob, "in_combat", false)) return false;
    AssetManager* assets = services_.assets();
    const Json* behavior = assets ? assets->get_behavior(get_str(mob, "behavior")) : nullptr;
    std::string category = behavior ? get_str(*behavior, "category") : std::string();
    // Hostile creatures are fought at once; service folk and companions are talked to, never fought.
    if (category == "hostile" || category == "service" || category == "companion") return false;
    // Reached for any other category, including an empty one when the behavior has no data; then
    // the behavior name itself decides.
    return get_str(mob, "behavior") != "AGGRESSIVE";
}

void InputHandler::approach_creature(const RecordPtr& mob, const std::string& area_id, int x, int y) {
    // Set before the early returns below, so the target is known even when the player already
    // stands beside it and no walk starts.
    attack_target = mob;
    World* world = services_.world();
    MovementManager* movement = services_.movement_manager();
    SimplePathfinder* finder = services_.flexible_pathfinder();
    Area* area = world->get_live_area(area_id);
    if (!area || !finder) return;
    int size = area->grid_size;
    GlobalTile me = movement->player_global();
    struct Candidate {
        GlobalTile global;
        int64_t distance;
    };
    std::vector<Candidate> candidates;
    for (auto [dx, dy] : APPROACH_ORDER) {
        // Standing places are limited to the creature's own area: one in the corner at (0, 0)
        // leaves three of the eight.
        if (!area->in_bounds(x + dx, y + dy)) continue;
        GlobalTile g{area->world_x * size + x + dx, area->world_y * size + y + dy};
        candidates.push_back({g, chebyshev(g, me)});
    }
    // The stable sort keeps APPROACH_ORDER among ties. With the creature at (10, 10) and the
    // player at (5, 10), the three western tiles are all 4 away, and the straight west one is
    // tried first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    // All the candidates share one search budget, so a click on an unreachable creature costs no more
    // than one full search.
    int budget = SimplePathfinder::MAX_STEPS;
    for (const Candidate& c : candidates) {
        // The player's own tile has distance 0 and sorts first, so this returns before any search
        // is spent.
        if (c.global == me) return;  // already beside it: the fight takes over from here
        if (budget <= 0) break;
        std::vector<GlobalTile> path = finder->find_path(me.first, me.second, c.global.first, c.global.second, budget);
        budget -= finder->last_expansions();
        if (!path.empty()) {
            movement->start_walk_path(path, c.global);
            return;
        }
    }
    services_.add_message("You can't find a way to reach " + the_mob(Entity(mob)) + ".");
}

void InputHandler::click_shrine(const std::string& area_id, int x, int y) {
    Player* p = services_.player();
    World* world = services_.world();
    MovementManager* movement = services_.movement_manager();
    AssetManager* assets = services_.assets();
    Area* area = world->get_live_area(area_id);
    if (!area || !assets) return;
    // Runs before any distance or path check, so it happens even if the shrine turns out to be
    // unreachable.
    discover_shrine(services_, area_id, x, y);
    PendingShrine shrine{area_id, x, y};
    // Already beside a shrine tile of that area: the shrine is reached at once.
    if (p->area_id == area_id && player_beside_shrine(services_)) {
        if (on_shrine_reached) on_shrine_reached(shrine);
        return;
    }
    SimplePathfinder* finder = services_.flexible_pathfinder();
    if (!finder) return;
    int size = area->grid_size;
    GlobalTile me = movement->player_global();
    std::vector<GlobalTile> approaches;
    for (Tile t : shrine_approach_tiles(*area, shrine_block(*area, x, y), *assets, p->get_all_traits()))
        approaches.push_back({area->world_x * size + t.first, area->world_y * size + t.second});
    auto squared = [&](GlobalTile t) {
        int64_t dx = t.first - me.first, dy = t.second - me.second;
        return dx * dx + dy * dy;
    };
    // Squared straight-line distance, unlike the step count used for creatures: offsets (4, 0)
    // give 16 and (3, 3) give 18, so the straight one is tried first.
    std::stable_sort(approaches.begin(), approaches.end(),
                     [&](GlobalTile a, GlobalTile b) { return squared(a) < squared(b); });
    int budget = SimplePathfinder::MAX_STEPS;
    for (const GlobalTile& t : approaches) {
        if (budget <= 0) break;
        std::vector<GlobalTile> path = finder->find_path(me.first, me.second, t.first, t.second, budget);
        budget -= finder->last_expansions();
        if (!path.empty()) {
            movement->start_walk_path(path, t);
            // Recorded once a walk has been started; check_pending_arrivals would drop it if no
            // walk were running.
            pending_shrine = shrine;
            return;
        }
    }
    services_.add_message("You can't find a path to the Shrine of Orveth.");
}

void InputHandler::click_grave(const std::string& area_id, int x, int y) {
    Player* p = services_.player();
    MovementManager* movement = services_.movement_manager();
    PendingGrave grave{area_id, x, y};
    if (player_next_to(*p, area_id, x, y)) {
        if (on_grave_reached) on_grave_reached(grave);
        return;
    }
    Area* area = services_.world()->get_live_area(area_id);
    if (!area) return;
    int size = area->grid_size;
    // The grave becomes pending only if the walk starts. A grave in an area that is not live was
    // already turned away above, without a message.
    if (movement->start_walk(area->world_x * size + x, area->world_y * size + y)) pending_grave = grave;
    else services_.add_message("You can't find a path to your grave.");
}

}  // namespace tw
