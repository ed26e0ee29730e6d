#pragma once
// Auto-explore: the player's own walk to the nearest unseen reachable ground of the current area, again
// and again, on the explore planner the automated player uses. It picks up nothing. It stops at once
// when a hostile creature or an item on the ground comes into view, when the player is hurt or a fight
// starts, when the walk makes no progress, or when the player presses a key, and says why ("You stop: a
// goblin scout comes into view."). When the area has nothing left it says "Done exploring." and points
// to the nearest way onward. It walks only through the movement manager's click-to-move walk, and opens
// the closed doors it comes to (the Open command's work) when the ground behind them is all that is left.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "world/walk_guard.hpp"

namespace tw {

class GameServices;
struct Area;
struct ExploreResult;

inline constexpr const char* MSG_DONE_EXPLORING = "Done exploring.";

class AutoExplore {
public:
    // What auto-explore asks of the rest of the game; each defaults to the live game through the facade.
    struct Hooks {
        // Whether the player sees a tile of an area right now.
        std::function<bool(const Area& area, int x, int y)> sees;
    };
    Hooks hooks;

    explicit AutoExplore(GameServices& services);

    bool active() const { return active_; }
    // Starts (or, when running, stops) exploring: the X key and the action bar's button.
    void toggle();
    void start();
    // Stops; with a reason, says "You stop: {reason}."; with none, says nothing.
    void stop(const std::string& reason = {});
    // The player pressed a key: "You stop exploring."
    void interrupt();
    // Every frame while active: the stop rules, then the next walk when the last one ended.
    void update(int64_t now_ms);
    // Why it last stopped ("" while running or before the first stop), for the driver and tests.
    const std::string& last_stop() const { return last_stop_; }

private:
    bool next_walk();
    bool open_a_door(const ExploreResult& r);
    void finish();

    GameServices& services_;
    bool active_ = false;
    // The stop rules shared with travel.
    WalkGuard guard_;
    std::string last_stop_;
    std::set<std::tuple<std::string, int, int>> unreachable_;
    std::set<std::tuple<std::string, int, int>> doors_tried_;
    std::optional<std::pair<int64_t, int64_t>> goal_;
};

}  // namespace tw
