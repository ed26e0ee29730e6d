// The automated player on the move: exploring, travelling to areas of its level, patrolling, wandering, walking.
#include "watch/watch_bot.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/combat_ai.hpp"
#include "combat/combat_manager.hpp"
#include "commands/attack_command.hpp"
#include "commands/open_command.hpp"
#include "commands/talk_command.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "items/item_skill_manager.hpp"
#include "quests/journal.hpp"
#include "quests/quest_manager.hpp"
#include "shell/game.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_targeting.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/renderer.hpp"
#include "ui/skill_bar.hpp"
#include "ui/ui.hpp"
#include "world/consider.hpp"
#include "world/los.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"
#include "watch/watch_types.hpp"

namespace tw {

using namespace watch_tuning;

// ---------------------------------------------------------------------------------------------------
// Exploring and moving on

// Somewhere far above its level (a walk that ran through it, say): out at once by the way home when it
// carries one; else the travel plans lead back to an area of its level, and nothing here is explored.
bool WatchBot::danger_step() {
    if (!in_danger()) return false;
    // The walk that led here (along a seam, say) is not taken again.
    if (walk_goal_ && walk_area_ != game_.player().area_id) {
        forget_walk_goal();
        if (MovementManager* feet = game_.movement_manager()) feet->stop_walk();
    }
    std::optional<std::string> orb = recall_item();
    if (!orb) return false;
    set_plan("escape", "Too dangerous here -- leaving.");
    return drink(*orb);
}

bool WatchBot::explore_step() {
    Player& p = game_.player();
    if (in_danger()) return false;
    // Keep walking to the goal while it is still unseen.
    if (walk_goal_ && plan_ == "explore") {
        MovementManager* feet = game_.movement_manager();
        Area* goal_area = game_.world().get_live_area(walk_area_);
        if (feet && feet->is_walking() && goal_area &&
            !goal_area->is_explored(static_cast<int>(walk_goal_->first - goal_area->world_x * goal_area->grid_size),
                                    static_cast<int>(walk_goal_->second - goal_area->world_y * goal_area->grid_size)))
            return true;
    }
    std::string here = p.area_id;
    ExplorePlanner::AllowArea allow = [this, &here](const Area& area) {
        return area.id == here || (area_fits_level(area.id) && !exhausted_areas_.count(area.id));
    };
    ExplorePlanner::SkipTile skip = [this](const std::string& area, int x, int y) {
        return unreachable_.count({area, x, y}) > 0;
    };
    ExploreResult result = planner_.plan(here, static_cast<int>(p.x), static_cast<int>(p.y), allow, skip);
    if (!result.goal) {
        exhausted_areas_.insert(here);
        return false;
    }
    // A low-level area the bot has outgrown is not worth exploring further.
    if (!area_fits_level(result.goal->area) && !area_is_town(result.goal->area) && result.goal->area != here) return false;
    if (!area_fits_level(here) && !area_is_town(here) && destination_area_ && *destination_area_ != here) return false;
    set_plan("explore", "Exploring " + (game_.world().get_live_area(result.goal->area)
                                             ? game_.world().get_live_area(result.goal->area)->name
                                             : result.goal->area) + ".");
    if (!walk_to(result.goal->area, result.goal->x, result.goal->y)) unreachable_.insert({result.goal->area, result.goal->x, result.goal->y});
    return true;
}

bool WatchBot::move_on_step() {
    Player& p = game_.player();
    World& world = game_.world();
    // The destination: an area of its level, unexplored first, nearest on the grid.
    if (destination_area_ && !area_fits_level(*destination_area_)) destination_area_.reset();
    // Arrived: the middle of the destination is near. Patrol it for a while before choosing again.
    if (destination_area_ && *destination_area_ == p.area_id) {
        Area* area = world.current_area();
        int centre = area ? area->grid_size / 2 : 20;
        MovementManager* feet = game_.movement_manager();
        if (!feet || !feet->is_walking() || std::max(std::abs(p.x - centre), std::abs(p.y - centre)) <= ARRIVED_TILES) {
            patrol_area_ = p.area_id;
            patrol_until_ms_ = game_.now_ms() + PATROL_MS;
            destination_area_.reset();
            return patrol_step();
        }
    }
    if (!destination_area_) {
        std::optional<Cell> me = world.grid_position_of(p.area_id);
        std::string best;
        double best_score = std::numeric_limits<double>::max();
        for (const std::string& id : world.all_area_ids()) {
            if (id == p.area_id || !area_fits_level(id)) continue;
            // Somewhere it just failed to find a way to is left alone for a while.
            if (auto failed = travel_failed_.find(id);
                failed != travel_failed_.end() && game_.now_ms() - failed->second < TRAVEL_RETRY_MS)
                continue;
            Area* area = world.get_live_area(id);
            bool main = world.is_game_world_area(id);
            std::optional<Cell> cell = world.grid_position_of(id);
            double d = 50;
            if (main && me && world.is_game_world_area(p.area_id))
                d = std::max(std::abs(cell->first - me->first), std::abs(cell->second - me->second));
            // Where the game is: an area with creatures of its level about is worth a longer walk.
            int64_t game_here = std::min<int64_t>(quarry_in(id), 12);
            double score = d * 3.0 - static_cast<double>(game_here) + (game_here == 0 ? 30.0 : 0.0) +
                           (exhausted_areas_.count(id) && game_here == 0 ? 20.0 : 0.0) +
                           (stats_.areas_visited.count(id) ? 2.0 : 0.0) + rng_.uniform01();
            if (!main) score += 3.0;
            (void)area;
            if (score < best_score) {
                best_score = score;
                best = id;
            }
        }
        if (best.empty()) return false;
        destination_area_ = best;
        if (exhausted_areas_.count(best) && exhausted_areas_.size() > 2) exhausted_areas_.erase(best);
    }
    const std::string dest = *destination_area_;
    Area* target = world.preload_area(dest);
    if (!target) {
        destination_area_.reset();
        return false;
    }
    set_plan("travel:" + dest, "Heading for " + target->name + ".");
    // Same grid: walk to the middle of it (the nearest open tile there).
    auto same_grid = [&](const std::string& a, const std::string& b) {
        return (world.is_game_world_area(a) && world.is_game_world_area(b)) ||
               (world.is_limbo_area(a) && world.is_limbo_area(b) && &world.grid_for_area(a) == &world.grid_for_area(b));
    };
    if (same_grid(p.area_id, dest)) {
        // Through areas of its level only: the first step of the shortest such chain of areas.
        std::string hop = dest;
        if (world.is_game_world_area(dest)) {
            std::optional<Cell> from = world.grid_position_of(p.area_id), to = world.grid_position_of(dest);
            if (from && to) {
                std::map<Cell, Cell> came;
                std::deque<Cell> open{*from};
                came[*from] = *from;
                while (!open.empty() && !came.count(*to)) {
                    Cell c = open.front();
                    open.pop_front();
                    for (Cell d : {Cell{1, 0}, Cell{-1, 0}, Cell{0, 1}, Cell{0, -1}}) {
                        Cell n{c.first + d.first, c.second + d.second};
                        auto it = world.world_grid().find(n);
                        if (it == world.world_grid().end() || came.count(n)) continue;
                        if (n != *to && !area_fits_level(it->second) && !area_is_town(it->second)) continue;
                        came[n] = c;
                        open.push_back(n);
                    }
                }
                if (came.count(*to)) {
                    Cell step = *to;
                    while (came[step] != *from) step = came[step];
                    hop = world.world_grid().at(step);
                }
            }
        }
        Area* hop_area = world.preload_area(hop);
        if (!hop_area) hop_area = target;
        std::optional<std::pair<int, int>> spot =
            world.find_open_tile_near(hop, hop_area->grid_size / 2, hop_area->grid_size / 2, p.get_all_traits(), 15);
        if (spot && walk_to(hop, spot->first, spot->second)) return true;
        exhausted_areas_.insert(dest);
        travel_failed_[dest] = game_.now_ms();
        destination_area_.reset();
        return false;
    }
    // Another grid: the portal that leads there (or toward the main world), from what the flood can reach.
    ExploreResult reach = planner_.plan(p.area_id, static_cast<int>(p.x), static_cast<int>(p.y),
                                        [&](const Area&) { return true; }, {}, true, 20000);
    const WayOnward* way = nullptr;
    for (const WayOnward& w : reach.ways)
        if (w.kind == WayOnward::Kind::portal && (w.leads_to == dest || (!world.is_game_world_area(p.area_id) &&
                                                                          world.is_game_world_area(w.leads_to)))) {
            way = &w;
            break;
        }
    if (!way) {
        // A dungeon seen from the main world: the portal in whichever area holds it.
        for (const auto& [id, area] : world.areas()) {
            if (!area || !world.is_game_world_area(id) || !world.is_game_world_area(p.area_id)) continue;
            for (const Json& t : area->transitions) {
                std::optional<std::string> to = World::area_id_from_dest_file(get_str(t, "dest_file"));
                if (!to || *to != dest) continue;
                int x = static_cast<int>(get_int(t, "source_x", 0)), y = static_cast<int>(get_int(t, "source_y", 0));
                if (walk_to(id, x, y)) return true;
            }
        }
        exhausted_areas_.insert(dest);
        travel_failed_[dest] = game_.now_ms();
        destination_area_.reset();
        return false;
    }
    if (walk_to(way->tile.area, way->tile.x, way->tile.y)) return true;
    exhausted_areas_.insert(dest);
    travel_failed_[dest] = game_.now_ms();
    destination_area_.reset();
    return false;
}

// Creatures it would fight somewhere in this area, out of sight (a player who has been about knows where
// the game is): it walks toward the nearest until it comes into view and the engage plan takes over.
bool WatchBot::seek_step() {
    Area* area = game_.world().current_area();
    if (!area || in_danger()) return false;
    RecordPtr best;
    int64_t best_d = std::numeric_limits<int64_t>::max();
    for (const RecordPtr& mob : area->mobs) {
        if (!mob || !mob->is_object() || given_up_mobs_.count(mob.get()) || !is_alive(Entity(mob))) continue;
        if (!may_fight(*mob) || !band_acceptable(*mob)) continue;
        int64_t d = distance_to(area->id, static_cast<int>(get_int(*mob, "grid_x", 0)), static_cast<int>(get_int(*mob, "grid_y", 0)));
        if (d < best_d) {
            best_d = d;
            best = mob;
        }
    }
    if (!best) return false;
    set_plan("seek", "Looking for game in " + area->name + ".");
    if (walk_next_to(area->id, static_cast<int>(get_int(*best, "grid_x", 0)), static_cast<int>(get_int(*best, "grid_y", 0))))
        return true;
    given_up_mobs_.insert(best.get());
    return false;
}

// Walks about an area whose ground is all seen, looking for creatures that came back.
bool WatchBot::patrol_step() {
    Player& p = game_.player();
    if (patrol_area_ != p.area_id || game_.now_ms() >= patrol_until_ms_) return false;
    Area* area = game_.world().current_area();
    if (!area || quarry_in(area->id) == 0) return false;
    set_plan("patrol", "Patrolling " + area->name + " for game.");
    MovementManager* feet = game_.movement_manager();
    if (feet && feet->is_walking()) return true;
    for (int tries = 0; tries < 12; ++tries) {
        int x = static_cast<int>(rng_.randint(1, area->grid_size - 2));
        int y = static_cast<int>(rng_.randint(1, area->grid_size - 2));
        if (!area->is_explored(x, y) || std::max(std::abs(p.x - x), std::abs(p.y - y)) < PATROL_LEG_TILES) continue;
        if (feet && !feet->is_open_tile(*area, x, y, "")) continue;
        if (walk_to(area->id, x, y)) return true;
    }
    patrol_until_ms_ = 0;
    return false;
}

void WatchBot::wander_step() {
    Player& p = game_.player();
    Area* area = game_.world().current_area();
    if (!area) return;
    if (plan_ != "wander") wander_since_ms_ = game_.now_ms();
    set_plan("wander", "Nothing left here -- wandering about.");
    // Nothing it dares to fight anywhere: what it learned about losing is set aside, and it tries again.
    if (game_.now_ms() - wander_since_ms_ > WANDER_RELENT_MS) relent();
    MovementManager* feet = game_.movement_manager();
    if (feet && feet->is_walking()) return;
    for (int tries = 0; tries < 8; ++tries) {
        int x = static_cast<int>(std::clamp<int64_t>(p.x + rng_.randint(-10, 10), 0, area->grid_size - 1));
        int y = static_cast<int>(std::clamp<int64_t>(p.y + rng_.randint(-10, 10), 0, area->grid_size - 1));
        if (walk_to(area->id, x, y)) return;
    }
    // Somewhere else entirely.
    exhausted_areas_.insert(area->id);
}

// ---------------------------------------------------------------------------------------------------
// Walking

bool WatchBot::walk_to(const std::string& area, int x, int y) {
    MovementManager* feet = game_.movement_manager();
    std::optional<std::pair<int64_t, int64_t>> goal = global_tile(area, x, y);
    if (!feet || !goal) return false;
    if (walk_goal_ && *walk_goal_ == *goal && walk_area_ == area && feet->is_walking()) return true;
    const Player& p = game_.player();
    if (p.area_id == area && p.x == x && p.y == y) {
        walk_goal_.reset();
        return false;
    }
    if (unreachable_.count({area, x, y})) return false;
    if (!feet->start_walk(goal->first, goal->second)) {
        unreachable_.insert({area, x, y});
        return false;
    }
    walk_goal_ = goal;
    walk_area_ = area;
    return true;
}

bool WatchBot::walk_next_to(const std::string& area, int x, int y) {
    const Player& p = game_.player();
    if (p.area_id == area && std::max(std::abs(p.x - x), std::abs(p.y - y)) <= 1) return true;
    Area* a = game_.world().get_live_area(area);
    if (!a) return false;
    MovementManager* feet = game_.movement_manager();
    // Keep walking when the goal is already next to the spot.
    if (walk_goal_ && feet && feet->is_walking() && walk_area_ == area) {
        auto g = global_tile(area, x, y);
        if (g && std::max(std::abs(g->first - walk_goal_->first), std::abs(g->second - walk_goal_->second)) <= 1) return true;
    }
    // The open neighbour nearest to the walker.
    std::vector<std::pair<int64_t, std::pair<int, int>>> around;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            int nx = x + dx, ny = y + dy;
            if (!a->in_bounds(nx, ny) || !feet || !feet->is_open_tile(*a, nx, ny, "")) continue;
            around.push_back({distance_to(area, nx, ny), {nx, ny}});
        }
    std::sort(around.begin(), around.end());
    for (const auto& [d, tile] : around)
        if (walk_to(area, tile.first, tile.second)) return true;
    return false;
}

void WatchBot::forget_walk_goal() {
    if (!walk_goal_) return;
    if (std::optional<std::pair<int64_t, int64_t>> origin = global_tile(walk_area_, 0, 0))
        unreachable_.insert({walk_area_, static_cast<int>(walk_goal_->first - origin->first),
                             static_cast<int>(walk_goal_->second - origin->second)});
    walk_goal_.reset();
}

void WatchBot::relent() {
    band_record_.clear();
    wander_since_ms_ = game_.now_ms();
    last_fight_ms_ = game_.now_ms();
}

bool WatchBot::through_door(const std::string& area_id, int x, int y) {
    Area* area = game_.world().get_live_area(area_id);
    OpenCommand* open = game_.open_command();
    if (!area || !open) return false;
    const Player& p = game_.player();
    RecordPtr door;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const RecordPtr& item : area->items) {
        if (!item || !item->is_object() || item_type_of(*item) != "DOOR" || get_bool(*item, "is_open")) continue;
        if (get_bool(*item, "is_locked")) continue;
        int dx = static_cast<int>(get_int(*item, "grid_x", -1000)), dy = static_cast<int>(get_int(*item, "grid_y", -1000));
        int64_t near = std::max(std::abs(dx - x), std::abs(dy - y));
        if (near > DOOR_SEARCH_TILES || unreachable_.count({area_id, dx, dy})) continue;
        if (near < best) {
            best = near;
            door = item;
        }
    }
    if (!door) return false;
    int dx = static_cast<int>(get_int(*door, "grid_x", 0)), dy = static_cast<int>(get_int(*door, "grid_y", 0));
    if (p.area_id == area_id && distance_to(area_id, dx, dy) <= 1) {
        set_plan("door", "Opening " + item_name(*door, "a door") + ".");
        std::optional<std::pair<int, int>> tile = relative_tile(area_id, dx, dy);
        if (tile) open->perform(tile->first, tile->second);
        if (!get_bool(*door, "is_open")) {
            unreachable_.insert({area_id, dx, dy});
        } else {
            // What the closed door kept it from is worth trying again.
            std::erase_if(unreachable_, [&](const auto& t) { return std::get<0>(t) == area_id; });
        }
        return true;
    }
    if (walk_next_to(area_id, dx, dy)) return true;
    unreachable_.insert({area_id, dx, dy});
    return false;
}

}  // namespace tw
