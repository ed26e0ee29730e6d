/*
 * Plans a walk over grounds joined by known portals, then carries it out leg by leg. `start` plans
 * the route, arms the guard and sets off on the first leg; `update` then runs each frame, asks the
 * guard first, waits while the feet are walking, and moves on, retries or stops when they are not.
 * `route_` and `leg_` say which leg is under way and `goal_` which tile its walk really heads for,
 * so `walk_leg` may run only once the first two are set. The journey ends through `arrive` or
 * `stop`, and both clear `active_`.
 */
#include "world/travel.hpp"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "services/game_services.hpp"
#include "shell/tick_manager.hpp"
#include "world/auto_explore.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// The stretch of ground an area belongs to: the main grid, one dungeon of the limbo grid (named by
// its first cell), or the area alone.
std::string ground_of(const World& world, const std::string& id) {
    // The main grid is asked first, so an area found on both grids belongs to "world".
    if (world.is_game_world_area(id)) return "world";
    if (world.is_limbo_area(id)) {
        MapCellMap cluster = connected_limbo_cluster(world, id);
        // The cluster is an ordered map, so whichever of its areas is asked about, the first cell
        // is the same and the names match. A dungeon on cells (3,-2) and (4,-2) is "limbo:3,-2"
        // from either one.
        if (!cluster.empty())
            return "limbo:" + std::to_string(cluster.begin()->first.first) + "," +
                   std::to_string(cluster.begin()->first.second);
    }
    return "lone:" + id;
}

// One explored tile is enough for the area to count as visited.
bool any_explored(const Area& area) {
    return std::find(area.explored.begin(), area.explored.end(), true) != area.explored.end();
}

// `leg` holds the near side, where the walk ends; `dest_x` and `dest_y` are the landing tile
// beyond. The two ground names are worked out once here, so the search compares strings only.
struct KnownPortal {
    TravelLeg leg;
    int dest_x = 0, dest_y = 0;
    std::string ground, dest_ground;
};

// Every portal the player knows: its tile seen, and the area it leads to visited.
std::vector<KnownPortal> known_portals(const World& world) {
    std::vector<KnownPortal> out;
    for (const auto& [id, area] : world.areas()) {
        if (!area) continue;
        for (const Json& t : area->transitions) {
            if (!t.is_object()) continue;
            const Json* dx = find_key(t, "dest_x");
            const Json* dy = find_key(t, "dest_y");
            if (!dx || !dy || !dx->is_number() || !dy->is_number()) continue;
            // A missing source tile reads as -1, which the bounds check turns away.
            int64_t sx = get_int(t, "source_x", -1), sy = get_int(t, "source_y", -1);
            if (!area->in_bounds(sx, sy) || !area->is_explored(static_cast<int>(sx), static_cast<int>(sy))) continue;
            std::optional<std::string> dest = World::area_id_from_dest_file(get_str(t, "dest_file"));
            // The area is looked up among the loaded ones and not read from disk, so a portal into
            // an area that is not loaded is left out of the plan.
            const Area* to = dest ? world.get_live_area(*dest) : nullptr;
            if (!to || !any_explored(*to)) continue;
            KnownPortal p;
            p.leg = TravelLeg{id, static_cast<int>(sx), static_cast<int>(sy), true, *dest, get_str(t, "name", "portal")};
            // The landing tile is held inside the destination, as later distances are measured
            // from it: 55 in an area of 40 tiles becomes 39.
            p.dest_x = static_cast<int>(std::clamp<int64_t>(as_int(*dx), 0, to->grid_size - 1));
            p.dest_y = static_cast<int>(std::clamp<int64_t>(as_int(*dy), 0, to->grid_size - 1));
            p.ground = ground_of(world, id);
            p.dest_ground = ground_of(world, *dest);
            out.push_back(std::move(p));
        }
    }
    return out;
}

// Steps between two tiles of the same ground, counted in global tiles (Chebyshev).
int64_t distance(const World& world, const std::string& a, int ax, int ay, const std::string& b, int bx, int by) {
    const Area* from = world.get_live_area(a);
    const Area* to = world.get_live_area(b);
    // A tile in an area that is not loaded counts as extremely far, which sorts its portal last
    // without dropping it.
    if (!from || !to) return std::numeric_limits<int64_t>::max() / 4;
    // Cell times grid size plus local tile: tile 5 of cell 2 in an area of 40 is global tile 85.
    int64_t gx1 = from->world_x * from->grid_size + ax, gy1 = from->world_y * from->grid_size + ay;
    int64_t gx2 = to->world_x * to->grid_size + bx, gy2 = to->world_y * to->grid_size + by;
    return std::max(std::abs(gx1 - gx2), std::abs(gy1 - gy2));
}

}  // namespace

std::vector<TravelLeg> plan_travel_route(const World& world, const std::string& from_area, int from_x, int from_y,
                                         const std::string& to_area, int to_x, int to_y) {
    TravelLeg last{to_area, to_x, to_y, false, {}, {}};
    const std::string start = ground_of(world, from_area), goal = ground_of(world, to_area);
    if (start == goal) return {last};
    // Breadth first over grounds, so the route takes the fewest portals; on each ground the portals
    // nearest to where the traveller enters it are tried first.
    std::vector<KnownPortal> portals = known_portals(world);
    struct Entry {
        std::string area;
        int x, y;
        int via;  // the portal that led here (-1 for the start)
        std::string from_ground;
    };
    // Doubles as the visited set: a ground is entered once, by the first portal that gets there,
    // and `via` and `from_ground` form the trail back to the start.
    std::map<std::string, Entry> reached{{start, Entry{from_area, from_x, from_y, -1, {}}}};
    std::deque<std::string> todo{start};
    while (!todo.empty() && !reached.count(goal)) {
        std::string ground = todo.front();
        todo.pop_front();
        const Entry here = reached.at(ground);
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(portals.size()); ++i)
            if (portals[i].ground == ground && !reached.count(portals[i].dest_ground)) out.push_back(i);
        auto away = [&](int i) {
            const TravelLeg& l = portals[i].leg;
            return distance(world, here.area, here.x, here.y, l.area, l.x, l.y);
        };
        // The sort is stable, so portals equally far away keep the order in which known_portals
        // listed them.
        std::stable_sort(out.begin(), out.end(), [&](int a, int b) { return away(a) < away(b); });
        for (int i : out) {
            // Asked again because an earlier portal of this same loop may have opened that ground;
            // the nearer one keeps it.
            if (reached.count(portals[i].dest_ground)) continue;
            reached[portals[i].dest_ground] = Entry{portals[i].leg.dest_area, portals[i].dest_x, portals[i].dest_y, i, ground};
            todo.push_back(portals[i].dest_ground);
        }
    }
    if (!reached.count(goal)) return {};
    std::vector<TravelLeg> route{last};
    // Follows the trail from the goal to the start, whose `via` is -1, so the legs come out
    // backwards. With portal 4 leading from A to B and portal 7 from B to C, the list is last, 7,
    // 4, and the reversal gives 4, 7, last.
    for (std::string g = goal; reached.at(g).via >= 0; g = reached.at(g).from_ground) route.push_back(portals[reached.at(g).via].leg);
    std::reverse(route.begin(), route.end());
    return route;
}

Travel::Travel(GameServices& services) : services_(services), guard_(services) {
    // The guard asks `sees` at the moment of each look, so it may be set or changed after
    // construction. The lambda holds `this`, so the object must stay where it was built.
    guard_.sees = [this](const Area& area, int x, int y) { return !sees || sees(area, x, y); };
}

bool Travel::start(const std::string& area_id, int x, int y) {
    Player* p = services_.player();
    World* world = services_.world();
    if (!p || !world || !world->current_area() || !services_.movement_manager()) return false;
    // A journey under way ends silently before the new target is judged, so a refused start does
    // not bring the old one back.
    stop();
    const Area* to = world->get_live_area(area_id);
    auto refuse = [&](const char* line, const char* why) {
        services_.add_message(line);
        last_stop_ = why;
        return false;
    };
    if (!to || !to->is_explored(x, y)) return refuse(MSG_TRAVEL_UNKNOWN, "unknown");
    if (services_.in_combat()) return refuse("Not while you are fighting.", "fight");
    if (p->area_id == area_id && p->x == x && p->y == y) return refuse("You are already there.", "arrived");
    std::vector<TravelLeg> route = plan_travel_route(*world, p->area_id, static_cast<int>(p->x), static_cast<int>(p->y),
                                                     area_id, x, y);
    if (route.empty()) return refuse(MSG_TRAVEL_NO_ROUTE, "no_route");
    // Auto-explore gives way only once a route exists; a refusal above leaves it running.
    if (AutoExplore* explore = services_.auto_explore()) explore->stop();
    route_ = std::move(route);
    leg_ = 0;
    tries_ = 0;
    // Stock is taken before the first step, so what is already in view does not stop the walk at
    // the next check.
    guard_.arm();
    if (!walk_leg()) {
        route_.clear();
        return refuse(MSG_TRAVEL_NO_PATH, "no_path");
    }
    active_ = true;
    last_stop_.clear();
    std::vector<std::string> ways;
    for (const TravelLeg& leg : route_)
        if (leg.portal) ways.push_back("the " + to_lower(leg.name));
    std::string line = "You set off for " + to->name;
    if (!ways.empty()) line += ", by way of " + join_with_and(ways);
    services_.add_message(line + ".");
    return true;
}

// Does nothing when no journey is active, so callers need not ask first. An empty reason is
// recorded as "stopped" without a message.
void Travel::stop(const std::string& reason) {
    if (!active_) return;
    active_ = false;
    last_stop_ = reason.empty() ? "stopped" : reason;
    goal_.reset();
    if (MovementManager* feet = services_.movement_manager(); feet && feet->is_walking()) feet->stop_walk();
    if (!reason.empty()) services_.add_message("You stop: " + reason + ".");
}

void Travel::interrupt() {
    if (!active_) return;
    stop();
    // Set after `stop`, which has just written "stopped" here.
    last_stop_ = "key";
    services_.add_message(MSG_TRAVEL_KEY);
}

bool Travel::walk_leg() {
    Player* p = services_.player();
    World* world = services_.world();
    MovementManager* feet = services_.movement_manager();
    const TravelLeg& leg = route_[leg_];
    const Area* area = world->get_live_area(leg.area);
    if (!area) return false;
    // Remembers the arrival known before this walk, so that `update` can tell a new passage
    // through a portal from an old one.
    arrival_before_ = feet->just_arrived;
    guard_.reset_stuck();
    auto walk_to = [&](int x, int y) {
        if (p->area_id == leg.area && p->x == x && p->y == y) {
            goal_ = std::pair<int, int>{x, y};
            return true;  // already there: the next frame sees the leg done
        }
        // start_walk is given global tiles, unlike the local ones kept in `goal_`.
        if (!feet->start_walk(area->world_x * area->grid_size + x, area->world_y * area->grid_size + y)) return false;
        goal_ = std::pair<int, int>{x, y};
        return true;
    };
    if (walk_to(leg.x, leg.y)) return true;
    // A portal works from its own tile, so a neighbouring tile is no substitute.
    if (leg.portal) return false;
    // The chosen tile cannot be stood on or reached (a shrine's stone, a wall): the nearest open tile
    // beside it, within two steps, nearest the traveller first among equals.
    std::vector<std::pair<int, int>> beside;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if ((dx || dy) && area->in_bounds(leg.x + dx, leg.y + dy) &&
                feet->is_open_tile(*area, leg.x + dx, leg.y + dy, std::string()))
                beside.push_back({leg.x + dx, leg.y + dy});
    // Steps from the chosen tile, 1 or 2. This is compared before the distance to the traveller,
    // so a tile at ring 1 on the far side still beats one at ring 2 close by.
    auto ring = [&](const std::pair<int, int>& t) { return std::max(std::abs(t.first - leg.x), std::abs(t.second - leg.y)); };
    auto from_me = [&](const std::pair<int, int>& t) {
        // Local tiles of two areas cannot be compared, so from another area the candidates tie and
        // keep their scan order.
        return p->area_id == leg.area ? std::max(std::abs(t.first - p->x), std::abs(t.second - p->y)) : int64_t{0};
    };
    std::stable_sort(beside.begin(), beside.end(), [&](const auto& a, const auto& b) {
        return ring(a) != ring(b) ? ring(a) < ring(b) : from_me(a) < from_me(b);
    });
    // Each try is a path search; a handful is plenty.
    for (size_t i = 0; i < beside.size() && i < 6; ++i)
        if (walk_to(beside[i].first, beside[i].second)) return true;
    return false;
}

// Compares with `goal_` and not the leg's own tile, because the walk may have been sent to a tile
// beside it.
bool Travel::at_leg_end() const {
    const Player* p = services_.player();
    const TravelLeg& leg = route_[leg_];
    return goal_ && p->area_id == leg.area && p->x == goal_->first && p->y == goal_->second;
}

void Travel::arrive() {
    active_ = false;
    last_stop_ = "arrived";
    goal_.reset();
    services_.add_message(MSG_TRAVEL_ARRIVED);
}

void Travel::update(int64_t now_ms) {
    if (!active_) return;
    Player* p = services_.player();
    MovementManager* feet = services_.movement_manager();
    if (!p || !feet || !services_.world() || !services_.world()->current_area() || leg_ >= route_.size()) {
        stop();
        return;
    }
    if (std::string why = guard_.check(); !why.empty()) {
        stop(why);
        return;
    }
    // A portal's question is the player's to answer; travel waits for it.
    if (services_.holds_pause(PauseReason::transition_prompt)) {
        // Time spent on the question must not count as standing still.
        guard_.reset_stuck();
        return;
    }
    if (feet->is_walking()) {
        if (guard_.stuck(now_ms)) stop("the way is blocked");
        return;
    }
    const TravelLeg& leg = route_[leg_];
    if (leg.portal) {
        // Needs an arrival that is new since this leg began and that landed in the leg's own
        // destination, so an edge crossed on the way is not taken for the portal.
        bool through = feet->just_arrived && feet->just_arrived != arrival_before_ && feet->just_arrived->area == leg.dest_area;
        if (through) {
            ++leg_;
            // Each leg has its own two retries.
            tries_ = 0;
            if (!walk_leg()) stop("the way on is blocked");
            return;
        }
        // On the portal's tile and still this side: the player said no to its question.
        if (p->area_id == leg.area && p->x == leg.x && p->y == leg.y) {
            stop("you stay on this side");
            return;
        }
    } else if (at_leg_end()) {
        arrive();
        return;
    }
    // The walk ended short (something stepped into the way): try again, twice at most.
    if (++tries_ > 2 || !walk_leg()) stop("the way is blocked");
}

}  // namespace tw
