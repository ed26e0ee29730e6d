/*
 * Walks the player around the current area until no unseen ground is in reach, then reports where
 * a way onward lies. toggle() starts or interrupts a run, and update() drives it: it checks the
 * guard, gives up on a stuck walk, and once the feet are idle asks next_walk() for a new goal.
 * When the planner has no goal left, open_a_door() tries closed doors so that a later flood can
 * pass them, and finish() ends the run when neither yields anything. Goals are held as tiles local
 * to the area, while walks are started in global coordinates.
 */
#include "world/auto_explore.hpp"

#include <cmath>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "items/item_records.hpp"
#include "services/game_services.hpp"
#include "world/explore_planner.hpp"
#include "world/los.hpp"
#include "world/movement_manager.hpp"
#include "world/travel.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// "north-east" and the like, for a step (dx, dy) on the map (y grows southward).
std::string direction_word(int64_t dx, int64_t dy) {
    // A side is dropped when the other is more than twice as long: (5, 2) gives "east" because 5 >
    // 4, while (4, 2) stays "south-east". Both sides can't be dropped at once, so "here" comes
    // only from (0, 0).
    std::string ns = dy < 0 ? "north" : (dy > 0 ? "south" : "");
    std::string ew = dx < 0 ? "west" : (dx > 0 ? "east" : "");
    // A mostly straight direction reads as straight.
    if (std::abs(dx) > 2 * std::abs(dy)) ns.clear();
    if (std::abs(dy) > 2 * std::abs(dx)) ew.clear();
    if (!ns.empty() && !ew.empty()) return ns + "-" + ew;
    return ns.empty() ? (ew.empty() ? "here" : ew) : ns;
}

}  // namespace

AutoExplore::AutoExplore(GameServices& services) : services_(services), guard_(services) {
    // The hook is looked up on each call, so it may be set after construction; with no hook, every
    // tile counts as seen.
    guard_.sees = [this](const Area& area, int x, int y) { return !hooks.sees || hooks.sees(area, x, y); };
}

void AutoExplore::toggle() {
    if (active_) interrupt();
    else start();
}

void AutoExplore::interrupt() {
    if (!active_) return;
    // stop() without a reason prints nothing and records "stopped", so "key" has to be written
    // after it.
    stop();
    last_stop_ = "key";
    services_.add_message("You stop exploring.");
}

void AutoExplore::start() {
    Player* p = services_.player();
    if (!p || !services_.world() || !services_.world()->current_area()) return;
    if (services_.in_combat()) {
        services_.add_message("Not while you are fighting.");
        return;
    }
    if (Travel* travel = services_.travel()) travel->stop();
    active_ = true;
    last_stop_.clear();
    // Tiles and doors given up on are remembered for one run only; a new run tries them again.
    unreachable_.clear();
    doors_tried_.clear();
    goal_.reset();
    guard_.arm();
    services_.add_message("You set off exploring.");
}

void AutoExplore::stop(const std::string& reason) {
    if (!active_) return;
    active_ = false;
    last_stop_ = reason.empty() ? "stopped" : reason;
    goal_.reset();
    if (MovementManager* feet = services_.movement_manager(); feet && feet->is_walking()) feet->stop_walk();
    if (!reason.empty()) services_.add_message("You stop: " + reason + ".");
}

void AutoExplore::update(int64_t now_ms) {
    if (!active_) return;
    Player* p = services_.player();
    MovementManager* feet = services_.movement_manager();
    if (!p || !feet || !services_.world() || !services_.world()->current_area()) {
        stop();
        return;
    }
    if (std::string why = guard_.check(); !why.empty()) {
        stop(why);
        return;
    }
    // The abandoned goal goes into unreachable_ before it is cleared, otherwise the planner could
    // pick the same tile again. With the walk stopped, the code below can choose a new goal in
    // this same call.
    if (guard_.stuck(now_ms)) {
        // The walk stands still (a creature in a doorway, a closed door): try another goal.
        if (goal_) unreachable_.insert({p->area_id, static_cast<int>(goal_->first), static_cast<int>(goal_->second)});
        goal_.reset();
        feet->stop_walk();
        guard_.reset_stuck();
    }
    if (feet->is_walking()) return;
    if (!next_walk()) finish();
}

bool AutoExplore::next_walk() {
    Player* p = services_.player();
    World* world = services_.world();
    MovementManager* feet = services_.movement_manager();
    Area* area = world->current_area();
    ExplorePlanner planner(*world, [this](const std::string& terrain, const std::string& from) {
        return services_.assets()->is_terrain_passable(terrain, services_.player()->get_all_traits(), from);
    });
    const std::string here = area->id;
    // Each refused goal joins unreachable_, which the skip callback reads, so the next plan looks
    // elsewhere. Eight tries bound the floods run in one call.
    for (int attempt = 0; attempt < 8; ++attempt) {
        ExploreResult r = planner.plan(here, static_cast<int>(p->x), static_cast<int>(p->y),
                                       [&](const Area& a) { return a.id == here; },
                                       [&](const std::string& a, int x, int y) { return unreachable_.count({a, x, y}) > 0; });
        if (!r.goal) return open_a_door(r);
        if (feet->start_walk(r.goal->global_x, r.goal->global_y)) {
            // Kept local to the area, unlike the global pair given to start_walk, because
            // unreachable_ is keyed by local tiles.
            goal_ = std::pair<int64_t, int64_t>{r.goal->x, r.goal->y};
            return true;
        }
        unreachable_.insert({r.goal->area, r.goal->x, r.goal->y});
    }
    return false;
}

// No unseen ground in reach: the nearest closed door of the area not tried yet is opened (walking up to
// it first), as a player would, and the flood goes on behind it next time.
bool AutoExplore::open_a_door(const ExploreResult& r) {
    Player* p = services_.player();
    MovementManager* feet = services_.movement_manager();
    Area* area = services_.world()->current_area();
    if (!services_.item_manager() || !area) return false;
    for (const WayOnward& w : r.ways) {
        if (w.kind != WayOnward::Kind::door || w.tile.area != area->id) continue;
        std::tuple<std::string, int, int> key{w.tile.area, w.tile.x, w.tile.y};
        if (doors_tried_.count(key)) continue;
        // Diagonal neighbours count as beside the door: from (4, 4) a door at (5, 5) is at
        // distance 1.
        if (std::max(std::abs(w.tile.x - p->x), std::abs(w.tile.y - p->y)) <= 1) {
            // Marked before opening, so a door that stays shut is not tried again on every update.
            doors_tried_.insert(key);
            services_.open_at(w.tile.x, w.tile.y);
            return true;  // opened or not, the next frame floods again
        }
        // Up to the door: the open tile beside it nearest to the player.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // Neighbours are scanned row by row from the north-west, and the first open one
                // that start_walk accepts is taken.
                int x = w.tile.x + dx, y = w.tile.y + dy;
                if ((dx || dy) && area->in_bounds(x, y) && feet->is_open_tile(*area, x, y, "") &&
                    feet->start_walk(area->world_x * area->grid_size + x, area->world_y * area->grid_size + y)) {
                    // The door is not marked as tried yet: once the player stands beside it, a
                    // later pass finds it again and opens it.
                    goal_ = std::pair<int64_t, int64_t>{x, y};
                    return true;
                }
            }
        // No neighbouring tile could be walked to, so this door is dropped for the rest of the run
        // and the next one is considered.
        doors_tried_.insert(key);
    }
    return false;
}

// Nothing unseen is left: say so, and where the nearest way onward is.
void AutoExplore::finish() {
    Player* p = services_.player();
    World* world = services_.world();
    Area* area = world->current_area();
    ExplorePlanner planner(*world, [this](const std::string& terrain, const std::string& from) {
        return services_.assets()->is_terrain_passable(terrain, services_.player()->get_all_traits(), from);
    });
    const std::string here = area->id;
    ExploreResult r = planner.plan(here, static_cast<int>(p->x), static_cast<int>(p->y),
                                   [&](const Area& a) { return a.id == here; }, {}, true);
    std::string line = MSG_DONE_EXPLORING;
    const WayOnward* way = nullptr;
    // The first entry that isn't a door is reported as the nearest, which relies on the order in
    // which the planner lists the ways.
    for (const WayOnward& w : r.ways)
        if (w.kind != WayOnward::Kind::door) {
            way = &w;
            break;
        }
    if (way) {
        Area* to = world->get_live_area(way->leads_to);
        std::string place = to ? to->name : way->leads_to;
        int64_t dx = way->tile.x - p->x, dy = way->tile.y - p->y;
        // A portal's direction runs from the player to its tile. An edge into a loaded area uses
        // the areas' places on the grid instead: from (3, 2) to (4, 2) reads "east" wherever the
        // player stands.
        if (way->kind == WayOnward::Kind::portal)
            line += " The nearest way onward is the " + to_lower(way->name) + " (" + std::to_string(way->tile.steps) +
                    " steps " + direction_word(dx, dy) + "), to " + place + ".";
        else if (to)  // an edge: the side the next area lies on
            line += " The nearest way onward leads " + direction_word(to->world_x - area->world_x, to->world_y - area->world_y) +
                    ", into " + place + ".";
        else
            line += " The nearest way onward leads " + direction_word(dx, dy) + ", into " + place + ".";
    } else {
        line += " There is no way onward from here.";
    }
    // Ends the run without stop(), whose "You stop" message doesn't fit here; update() gets this
    // far only when no walk is running.
    active_ = false;
    last_stop_ = "done";
    services_.add_message(line);
}

}  // namespace tw
