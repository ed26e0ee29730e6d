#pragma once
// Names and tuning of creature life: the behaviour and movement ids the rules act on, the record keys
// the creature manager reads and writes, and its tuning constants with their units. Light on purpose,
// so anything that only needs a name includes this and not the manager.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace tw {

// Behaviour ids (a creature's `behavior`).
inline constexpr std::string_view BEHAVIOR_NORMAL = "NORMAL";
inline constexpr std::string_view BEHAVIOR_AGGRESSIVE = "AGGRESSIVE";
inline constexpr std::string_view BEHAVIOR_GUARD = "GUARD";
inline constexpr std::string_view BEHAVIOR_LEADER = "LEADER";
inline constexpr std::string_view BEHAVIOR_HELPFUL = "HELPFUL";
inline constexpr std::string_view BEHAVIOR_WIMPY = "WIMPY";

// Movement types (a creature's `movement`): resting kinds, then the combat states.
inline constexpr std::string_view MOVE_STATIC = "STATIC";
inline constexpr std::string_view MOVE_WANDER = "WANDER";
inline constexpr std::string_view MOVE_EXPLORE = "EXPLORE";
inline constexpr std::string_view MOVE_SWIMMER = "SWIMMER";
inline constexpr std::string_view MOVE_AQUATIC = "AQUATIC";
inline constexpr std::string_view MOVE_SLOW = "SLOW";
inline constexpr std::string_view MOVE_CHASE = "CHASE";
inline constexpr std::string_view MOVE_FLEE = "FLEE";
inline constexpr std::string_view MOVE_RETURNING = "RETURNING";

// Terrain ids an aquatic creature may stand on (open water and deep water).
inline constexpr std::array<std::string_view, 2> AQUATIC_TERRAIN = {"006", "017"};

// Sight, reach and patience, in tiles or clock beats.
inline constexpr int64_t AGGRO_RANGE = 4;                    // tiles, without `aggression_range`
inline constexpr int64_t CHASE_GIVE_UP_HEARTBEATS = 24;      // heartbeats without sight
inline constexpr int64_t SUMMONED_GIVE_UP_HEARTBEATS = 96;   // the same for a guard that answered a call
inline constexpr int64_t NEIGHBOR_PERCEPTION_RADIUS = 12;    // world tiles, for the border pass
inline constexpr int64_t RETURN_STALL_LIMIT = 30;            // rounds without homeward progress
inline constexpr int64_t GUARD_SIGHT = 5;                    // tiles
inline constexpr int64_t LEADER_SIGHT = 6;                   // tiles
inline constexpr int64_t HELPFUL_SIGHT = 6;                  // tiles
inline constexpr int64_t GUARD_CALL_RADIUS = 10;             // tiles a guard's whistle carries
inline constexpr double WOUNDED_CALL_FRAC = 0.5;             // health fraction
inline constexpr double GUARD_SNEAK_DETECT_MULT = 1.75;
inline constexpr double GUARD_SNEAK_NOTICE_MAX = 60.0;       // percent
inline constexpr double STEALTH_NOTICE_BASE = 30.0;          // percent
inline constexpr double STEALTH_LEARN_WEIGHT = 0.25;         // percent per proficiency point
inline constexpr double STEALTH_NOTICE_MIN = 2.0;            // percent
inline constexpr double STEALTH_NOTICE_MAX = 45.0;           // percent
inline constexpr int64_t STEALTH_RANGE = 4;                  // tiles
inline constexpr double KITE_BACKOFF_CHANCE = 0.25;
inline constexpr double KITE_MISTAKE_CHANCE = 0.1;
inline constexpr int64_t KITE_MIN_REACH = 3;                 // tiles; shorter reach never kites
inline constexpr int MAX_STEPS_PER_HEARTBEAT = 2;
inline constexpr double DEFAULT_CHASE_SPEED = 2.0;           // tiles per second
inline constexpr int64_t DEFAULT_ENGAGEMENT_DISTANCE = 5;    // tiles
inline constexpr double MIN_TERRAIN_TOLL = 0.05;

// Explorer headings: N, NE, E, SE, S, SW, W, NW.
inline constexpr std::array<std::pair<int, int>, 8> WANDER_HEADINGS = {
    std::pair{0, -1}, std::pair{1, -1}, std::pair{1, 0},  std::pair{1, 1},
    std::pair{0, 1},  std::pair{-1, 1}, std::pair{-1, 0}, std::pair{-1, -1}};
inline constexpr double WANDER_LEAN = 0.65;      // chance a step follows the heading
inline constexpr int64_t WANDER_PATIENCE_MIN = 10;  // steps before a new heading
inline constexpr int64_t WANDER_PATIENCE_MAX = 30;
inline constexpr double WANDER_ROADWISE = 0.75;  // chance a new heading leads out of the area

// Carry ranges of ambient lines (tiles, Manhattan) when the constants file leaves them out.
inline constexpr int64_t DEFAULT_WHISPER_RANGE = 3;
inline constexpr int64_t DEFAULT_TALK_RANGE = 7;
inline constexpr int64_t DEFAULT_EMOTE_RANGE = 7;
inline constexpr int64_t DEFAULT_ACTION_CHANCE = 5;  // percent per round

}  // namespace tw
