#pragma once
// Levelling: turns the player's experience into levels, each with the hit points and mana that come with
// it, a trait refresh and a proficiency sync; and lets the player reclaim the experience left on its
// grave. The services facade calls the level check after every experience award. It holds no state but
// the time of the latest level-up, which the world view reads for its flourish; it never draws.
#include <cstdint>
#include <utility>

namespace tw {

class GameServices;

class LevelManager {
public:
    explicit LevelManager(GameServices& services);

    // Raises as many levels as the experience pays for (a loop, never past `max_level`), each with
    // its own messages.
    void check_level_up();
    // One level up (with its messages), then the check again; nothing at the cap.
    void level_up_player();
    // The player stands at `max_level` (or above it); false when no cap is set.
    bool at_level_cap() const;
    // Adds the hit points and mana the current level brings over the one below, to the maximum and the
    // current value; returns (hit points gained, mana gained).
    std::pair<int64_t, int64_t> update_health_and_mana();
    int64_t calculate_xp_for_level(int64_t level) const;
    // The experience on the player's grave when the player stands on or beside it in its area; 0 otherwise.
    int64_t reclaim_grave();

    // The game clock (ms) of the latest level-up, or -1: the world view's rising ring reads it.
    int64_t last_level_up_ms() const { return last_level_up_ms_; }

private:
    // One level, without the check that follows.
    void raise_one_level();

    GameServices& services_;
    int64_t last_level_up_ms_ = -1;
};

}  // namespace tw
