#pragma once
// The shared numeric rules of every combatant: stat power, stat bonuses, creation stats, stat caps,
// critical chance, and the hit-point and mana curves. Pure functions: callers read their own data and
// pass plain values in, so the player and every creature go through exactly the same arithmetic.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

// Raw stat values by stat id.
using StatMap = std::map<std::string, int64_t, std::less<>>;

// The seven stats, in their fixed display order.
inline constexpr std::array<std::string_view, 7> STAT_NAMES = {"brawn",    "agility",  "fitness", "smarts",
                                                               "sense",    "presence", "fortune"};
// Weight of each stat point above the soft cap.
inline constexpr double STAT_HIGH_MULT = 2.0;
// Stat-definition defaults when a record lacks the key.
inline constexpr int64_t DEFAULT_STAT_STARTING = 10;
inline constexpr int64_t DEFAULT_STAT_SOFT_CAP = 18;
inline constexpr int64_t DEFAULT_STAT_CAP = 25;
// Any one stat number read from data (a race's base, a class modifier, a roll, a creature's stats, a
// cap) is kept within this many points of zero, so sums of a few of them stay far from the 64-bit ends.
inline constexpr int64_t MAX_STAT_NUMBER = 1'000'000;

// A stat map read from a record's `stats` object (numbers only; other values are skipped).
StatMap stats_from_json(const Json& stats);
Json stats_to_json(const StatMap& stats);

// Combat value of a raw stat: itself up to the soft cap, each point above it counting `high_mult`.
double stat_power(double value, double soft_cap = DEFAULT_STAT_SOFT_CAP, double high_mult = STAT_HIGH_MULT);

// Total of one named bonus over every stat that has a definition. A bonus ending in "_pct" keeps
// fractions; any other bonus truncates its per-point and per-level parts separately.
double stat_bonus_total(const StatMap& stats, const Json& stat_definitions, std::string_view bonus_name,
                        int64_t level);

// The class id of a creature record: `class_type`, else `char_class`.
std::optional<std::string> record_class_id(const Json& creature);

// Bonus records summed key by key (keys lower-cased; numbers only).
Json sum_gear_bonuses(const std::vector<Json>& bonuses);

// A creation stat block for every defined stat (the seven stats on the defaults when no definitions
// loaded): race base (starting value when absent) + class modifier, shifted by the roll (null: none; a
// number: the same roll for every stat; an object: a roll per stat), clamped to 1..soft cap.
StatMap compute_creation_stats(const Json& race_base_stats, const Json& class_modifiers, const Json& roll,
                               const Json& stat_definitions);

// One stat's hard cap: its `cap`, shifted by the race's distance from par and the class modifier.
int64_t compute_stat_cap(const Json& race_base_stats, const Json& class_modifiers, std::string_view stat_id,
                         const Json& stat_definitions);

// Critical chance in percent, clamped to [base, max].
double crit_chance_pct(double base_crit, double max_crit, double main_stat, double main_per_point, double fortune,
                       double fortune_per_point, double gap_bonus = 0.0);

// Hit-point and mana maxima, truncated and never below `minimum`. Mana is 0 without `uses_mana`.
int64_t compute_max_hp(double base_hp, double flat_per_level, double race_hp_per_level, double class_hp_per_level,
                       int64_t level, const StatMap& stats, const Json& stat_definitions, int64_t minimum);
int64_t compute_max_mp(bool uses_mana, double base_mp, double flat_per_level, double race_mp_per_level,
                       double class_mp_per_level, int64_t level, const StatMap& stats, const Json& stat_definitions,
                       int64_t minimum);

// Ids of the skills that cost mana (`resource_type` "mp" in any case and `resource_cost` above 0).
// `skills` is a list of skill records or an object of them keyed by id.
std::set<std::string> mana_skill_ids(const Json& skills);
// The skill ids a class or race lists: the keys of its `skills` map, or the entries of its `skills` list.
std::vector<std::string> kit_skill_ids(const Json& record);
bool class_uses_mana(const Json& class_record, const std::set<std::string>& mana_ids);

}  // namespace tw
