#pragma once
// Lock picking odds: how likely a pick opens a lock, and how likely a failed one jams it. Pure
// numbers from plain inputs; the item actions roll them and say what happened.
#include <cstdint>

namespace tw {

// The proficiency record key of the lock-picking skill, and its ceiling.
inline constexpr const char* PICK_LOCK_SKILL_ID = "0024";
inline constexpr const char* PICK_LOCK_SKILL_NAME = "Pick Lock";
inline constexpr int64_t PICK_LOCK_PROFICIENCY_CAP = 100;
// Proficiency gained by every attempt, before its roll.
inline constexpr int64_t PICK_LOCK_PRACTICE = 2;

// Percent chance (1..95) that a pick opens a lock of `lock_level` for a player of `player_level` with
// capped `agility` and lock-picking `proficiency`.
int64_t lock_pick_chance(int64_t lock_level, int64_t player_level, int64_t agility, int64_t proficiency);
// Chance in [0, 0.75] that a failed pick jams the lock: harder for locks above the player's level.
double lock_jam_chance(int64_t lock_level, int64_t player_level);

}  // namespace tw
