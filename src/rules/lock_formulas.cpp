/*
 * Computes the two lock-picking odds as straight lines held within fixed bounds. The units differ:
 * the pick chance is a whole percentage, while the jam chance is a fraction.
 */
#include "rules/lock_formulas.hpp"

#include <algorithm>

#include "data/utilities.hpp"

namespace tw {

namespace {

constexpr double PICK_BASE_PCT = 60.0;
constexpr double PICK_PER_LEVEL_PCT = 9.0;      // per level the player stands above the lock
constexpr double PICK_PER_AGILITY_PCT = 1.5;    // per agility point above 10
constexpr double PICK_PER_PROFICIENCY_PCT = 0.3;
constexpr int64_t PICK_MIN_PCT = 1;
constexpr int64_t PICK_MAX_PCT = 95;
constexpr int64_t AGILITY_PAR = 10;

constexpr double JAM_BASE = 0.35;
constexpr double JAM_PER_LEVEL = 0.03;  // per level the lock stands above the player
constexpr double JAM_MAX = 0.75;

}  // namespace

int64_t lock_pick_chance(int64_t lock_level, int64_t player_level, int64_t agility, int64_t proficiency) {
    // For a level 5 lock, a level 3 player, agility 14 and proficiency 20: 60 - 18 + 6 + 6 = 54
    // percent.
    double value = PICK_BASE_PCT + PICK_PER_LEVEL_PCT * static_cast<double>(player_level - lock_level) +
                   PICK_PER_AGILITY_PCT * static_cast<double>(agility - AGILITY_PAR) +
                   PICK_PER_PROFICIENCY_PCT * static_cast<double>(proficiency);
    value = std::clamp(value, static_cast<double>(PICK_MIN_PCT), static_cast<double>(PICK_MAX_PCT));
    return truncate_to_int(value);
}

double lock_jam_chance(int64_t lock_level, int64_t player_level) {
    // A lock at or below the player's level keeps the base 0.35. Ten levels above gives 0.65, and
    // from 14 levels the 0.75 ceiling holds.
    int64_t gap = std::max<int64_t>(0, lock_level - player_level);
    return std::min(JAM_MAX, JAM_BASE + JAM_PER_LEVEL * static_cast<double>(gap));
}

}  // namespace tw
