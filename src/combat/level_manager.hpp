#pragma once
// Levelling: turns the player's experience into levels, each with the hit points and mana that come with
// it, a trait refresh and a proficiency sync; and lets the player reclaim the experience left on its
// grave. The services facade calls the level check after every experience award. A level that brings
// new skills names them in the log and offers each to the skill bar (through the facade), which takes
// it only while the player has not arranged the bar. It holds no state but the latest level-up (its
// time, the level and the skills it brought), which the world view reads for its flourish and banner;
// it never draws.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
    // The level the latest level-up reached, and the names of the skills it brought (several levels
    // raised by one award gather theirs).
    int64_t last_level_reached() const { return last_level_reached_; }
    const std::vector<std::string>& last_learned() const { return last_learned_; }

private:
    // One level, without the check that follows.
    void raise_one_level();

    GameServices& services_;
    // Names the skills the new level brings and offers them to the skill bar.
    void announce_new_skills(int64_t previous_level);

    int64_t last_level_up_ms_ = -1;
    int64_t last_level_reached_ = 0;
    std::vector<std::string> last_learned_;
};

}  // namespace tw
