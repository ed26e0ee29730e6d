#pragma once
// Travel: the player's own walk to a chosen tile they have seen (a double click on the world map or a
// shrine's star), across area seams and, where the way leads through portals the player knows, as a
// route of legs each ending on a portal. Each leg is a click-to-move walk; stepping on the portal takes
// it as usual (its prompt, its autosave), and the next leg sets off from where it lands. It stops on
// the rules it shares with auto-explore (a fight, being hurt, a hostile creature or an item newly in
// view, a walk that stands still) and on any key, and says why ("You stop: a goblin scout comes into
// view.").
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "world/movement_manager.hpp"
#include "world/walk_guard.hpp"

namespace tw {

class GameServices;
class World;
struct Area;

inline constexpr const char* MSG_TRAVEL_ARRIVED = "You have arrived.";
inline constexpr const char* MSG_TRAVEL_NO_ROUTE = "You know of no way there.";
inline constexpr const char* MSG_TRAVEL_NO_PATH = "Cannot find a path to that location.";
inline constexpr const char* MSG_TRAVEL_UNKNOWN = "You have not seen that place.";
inline constexpr const char* MSG_TRAVEL_KEY = "You stop travelling.";

// One leg: a walk to a portal tile (which leads on to `dest_area`) or, last, to the chosen tile.
struct TravelLeg {
    std::string area;
    int x = 0;
    int y = 0;
    bool portal = false;
    std::string dest_area;  // a portal's destination
    std::string name;       // a portal's name
};

// The route from a tile to a tile: the fewest known portals, the nearest first where several lead on
// from the same ground. Ground is one stretch a walk can cross: the main grid, one dungeon of the limbo
// grid, or an area on neither grid. A portal is known when the player has seen its tile and been to
// the area it leads to. Empty when no known way leads there.
std::vector<TravelLeg> plan_travel_route(const World& world, const std::string& from_area, int from_x, int from_y,
                                         const std::string& to_area, int to_x, int to_y);

class Travel {
public:
    explicit Travel(GameServices& services);

    // Whether the player sees a tile of an area right now (everything when unset).
    std::function<bool(const Area& area, int x, int y)> sees;

    bool active() const { return active_; }
    // Plans the route and sets off; false, with the reason in the log, when the tile is unknown, no
    // known way leads there or the first leg has no path.
    bool start(const std::string& area_id, int x, int y);
    // Stops; with a reason, says "You stop: {reason}."; with none, says nothing.
    void stop(const std::string& reason = {});
    // The player pressed a key: "You stop travelling."
    void interrupt();
    // Every frame while active: the stop rules, then the next leg when the last one ended.
    void update(int64_t now_ms);

    // Why it last stopped: "arrived", "key", "no_route", "no_path", the stop rule's words ("" while running).
    const std::string& last_stop() const { return last_stop_; }
    const std::vector<TravelLeg>& route() const { return route_; }
    size_t leg() const { return leg_; }

private:
    // Starts the walk of the current leg; false when there is no path to it (nor beside it, for the last).
    bool walk_leg();
    bool at_leg_end() const;
    void arrive();

    GameServices& services_;
    WalkGuard guard_;
    bool active_ = false;
    std::string last_stop_;
    std::vector<TravelLeg> route_;
    size_t leg_ = 0;
    // The tile the last leg's walk heads for (the chosen tile or, when it cannot be stood on, one beside it).
    std::optional<std::pair<int, int>> goal_;
    int tries_ = 0;
    std::optional<ArrivalMarker> arrival_before_;
};

}  // namespace tw
