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
#include "world/world.hpp"

namespace tw {

namespace {

// How far auto-explore looks for what comes into view (the sight budget's reach), in tiles.
constexpr int64_t WATCH_TILES = 12;

// "north-east" and the like, for a step (dx, dy) on the map (y grows southward).
std::string direction_word(int64_t dx, int64_t dy) {
    std::string ns = dy < 0 ? "north" : (dy > 0 ? "south" : "");
    std::string ew = dx < 0 ? "west" : (dx > 0 ? "east" : "");
    // A mostly straight direction reads as straight.
    if (std::abs(dx) > 2 * std::abs(dy)) ns.clear();
    if (std::abs(dy) > 2 * std::abs(dx)) ew.clear();
    if (!ns.empty() && !ew.empty()) return ns + "-" + ew;
    return ns.empty() ? (ew.empty() ? "here" : ew) : ns;
}

bool is_hostile(const AssetManager& assets, const Json& mob) {
    if (is_truthy(mob, "chase_target") || (is_truthy(mob, "in_combat"))) return true;
    const Json* behavior = assets.get_behavior(get_str(mob, "behavior"));
    return behavior && get_str(*behavior, "category") == "hostile";
}

}  // namespace

AutoExplore::AutoExplore(GameServices& services) : services_(services) {}

void AutoExplore::toggle() {
    if (active_) interrupt();
    else start();
}

void AutoExplore::interrupt() {
    if (!active_) return;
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
    active_ = true;
    last_stop_.clear();
    last_hp_ = p->current_hp;
    unreachable_.clear();
    doors_tried_.clear();
    goal_.reset();
    stuck_.reset();
    look_around(true);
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

// What is in view now; anything new (a hostile creature, an item on the ground) stops the walk.
void AutoExplore::look_around(bool remember_only) {
    Player* p = services_.player();
    World* world = services_.world();
    AssetManager* assets = services_.assets();
    Area* area = world ? world->current_area() : nullptr;
    if (!p || !area || !assets) return;
    auto sees = [&](const Area& a, int x, int y) { return hooks.sees ? hooks.sees(a, x, y) : true; };
    std::set<const Json*> mobs, items;
    std::string news;
    // The current area and, on the main grid, the areas around it: the view reaches across seams.
    std::vector<Area*> around{area};
    if (world->is_game_world_area(area->id))
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                auto it = world->world_grid().find(Cell{area->world_x + dx, area->world_y + dy});
                if ((dx || dy) && it != world->world_grid().end())
                    if (Area* a = world->get_live_area(it->second); a && a->grid_size == area->grid_size) around.push_back(a);
            }
    for (Area* a : around) {
        int64_t ox = (a->world_x - area->world_x) * area->grid_size, oy = (a->world_y - area->world_y) * area->grid_size;
        auto near = [&](int64_t x, int64_t y) {
            return std::max(std::abs(x + ox - p->x), std::abs(y + oy - p->y)) <= WATCH_TILES;
        };
        for (const RecordPtr& mob : a->mobs) {
            if (!mob || !mob->is_object()) continue;
            int x = static_cast<int>(get_int(*mob, "grid_x", -1000)), y = static_cast<int>(get_int(*mob, "grid_y", -1000));
            if (!near(x, y) || !sees(*a, x, y) || !mob_racially_visible(*p, mob, *assets)) continue;
            if (!is_hostile(*assets, *mob)) continue;
            mobs.insert(mob.get());
            if (news.empty() && !seen_mobs_.count(mob.get())) news = a_mob(Entity(mob)) + " comes into view";
        }
        for (const RecordPtr& item : a->items) {
            if (!item || !item->is_object()) continue;
            std::string type = item_type_of(*item);
            if (type == "DOOR" || type == "CONTAINER" || !get_str(*item, "container_id").empty()) continue;
            int x = static_cast<int>(get_int(*item, "grid_x", -1000)), y = static_cast<int>(get_int(*item, "grid_y", -1000));
            if (!near(x, y) || !sees(*a, x, y) || !perceives_item(*p, *item)) continue;
            items.insert(item.get());
            if (news.empty() && !seen_items_.count(item.get()))
                news = with_indefinite_article(item_name(*item, "something")) + " comes into view";
        }
    }
    seen_mobs_ = std::move(mobs);
    seen_items_ = std::move(items);
    if (!remember_only && !news.empty()) stop(news);
}

void AutoExplore::update(int64_t now_ms) {
    if (!active_) return;
    Player* p = services_.player();
    MovementManager* feet = services_.movement_manager();
    if (!p || !feet || !services_.world() || !services_.world()->current_area()) {
        stop();
        return;
    }
    if (services_.in_combat()) {
        stop("you are in a fight");
        return;
    }
    if (p->current_hp < last_hp_) {
        stop("you are hurt");
        return;
    }
    last_hp_ = p->current_hp;
    look_around(false);
    if (!active_) return;
    uint64_t where = fingerprint_mix(std::hash<std::string>{}(p->area_id), static_cast<uint64_t>(p->x * 4096 + p->y));
    if (stuck_.observe(where, now_ms)) {
        // The walk stands still (a creature in a doorway, a closed door): try another goal.
        if (goal_) unreachable_.insert({p->area_id, static_cast<int>(goal_->first), static_cast<int>(goal_->second)});
        goal_.reset();
        feet->stop_walk();
        stuck_.reset();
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
    for (int attempt = 0; attempt < 8; ++attempt) {
        ExploreResult r = planner.plan(here, static_cast<int>(p->x), static_cast<int>(p->y),
                                       [&](const Area& a) { return a.id == here; },
                                       [&](const std::string& a, int x, int y) { return unreachable_.count({a, x, y}) > 0; });
        if (!r.goal) return open_a_door(r);
        if (feet->start_walk(r.goal->global_x, r.goal->global_y)) {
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
        if (std::max(std::abs(w.tile.x - p->x), std::abs(w.tile.y - p->y)) <= 1) {
            doors_tried_.insert(key);
            services_.open_at(w.tile.x, w.tile.y);
            return true;  // opened or not, the next frame floods again
        }
        // Up to the door: the open tile beside it nearest to the player.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int x = w.tile.x + dx, y = w.tile.y + dy;
                if ((dx || dy) && area->in_bounds(x, y) && feet->is_open_tile(*area, x, y, "") &&
                    feet->start_walk(area->world_x * area->grid_size + x, area->world_y * area->grid_size + y)) {
                    goal_ = std::pair<int64_t, int64_t>{x, y};
                    return true;
                }
            }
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
    for (const WayOnward& w : r.ways)
        if (w.kind != WayOnward::Kind::door) {
            way = &w;
            break;
        }
    if (way) {
        Area* to = world->get_live_area(way->leads_to);
        std::string place = to ? to->name : way->leads_to;
        int64_t dx = way->tile.x - p->x, dy = way->tile.y - p->y;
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
    active_ = false;
    last_stop_ = "done";
    services_.add_message(line);
}

}  // namespace tw
