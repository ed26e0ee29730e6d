#pragma once
// The stop rules every walk the game takes on the player's behalf shares (auto-explore, travel): a
// fight, the player hurt, a hostile creature or an item on the ground newly in view, and a walk that
// stands still too long. The walker takes stock when it sets off (`arm`) and asks `check` each frame;
// only what comes into view after that stops it, so a coin the player already saw does not.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "data/json_types.hpp"
#include "world/stuck_detector.hpp"

namespace tw {

class GameServices;
struct Area;

class WalkGuard {
public:
    // How far the guard looks for what comes into view (the sight budget's reach), in tiles.
    static constexpr int64_t WATCH_TILES = 12;
    // A walk that stands still this long (ms) is given up.
    static constexpr int64_t STUCK_MS = 8000;

    explicit WalkGuard(GameServices& services) : services_(services) {}

    // Whether the player sees a tile of an area right now (everything when unset).
    std::function<bool(const Area& area, int x, int y)> sees;

    // Takes stock as a walk sets off: the hit points and what is in view now.
    void arm();
    // Why the walk must stop now, as the log's "You stop: {reason}." words ("" to go on): a fight,
    // hit points lower than at the last check, a hostile creature or an item newly in view.
    std::string check();
    // Whether the player has stood on one tile for STUCK_MS while walking.
    bool stuck(int64_t now_ms);
    void reset_stuck() { stuck_.reset(); }

private:
    // What is in view now; returns the first newcomer's words ("a goblin scout comes into view").
    std::string look_around();

    GameServices& services_;
    int64_t last_hp_ = 0;
    std::set<const Json*> seen_mobs_;
    std::set<const Json*> seen_items_;
    StuckDetector stuck_{STUCK_MS};
};

}  // namespace tw
