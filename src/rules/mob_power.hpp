#pragma once
// Creature peer power: what gear of its own level is worth to a creature that wears no full kit, turned
// into a stat budget, a flat armour value and flat hit and damage bonuses; how that budget spreads over
// the stats; and the elite multipliers. Pure arithmetic on plain values: reading a creature's race and
// class and writing the result into its record is the authoring step's job (actors/mob_authoring).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/json_types.hpp"
#include "rules/combat_formulas.hpp"

namespace tw {

// Stat points per level of a peer's gear.
inline constexpr double STAT_BUDGET_PER_LEVEL = 1.4;
// Flat armour of a peer's gear: a base plus so much per level.
inline constexpr double ARMOR_BASE = 26.0;
inline constexpr double ARMOR_PER_LEVEL = 0.34;
// Flat hit and damage bonuses per level.
inline constexpr double HIT_PER_LEVEL = 0.15;
inline constexpr double DAMAGE_PER_LEVEL = 0.22;
// From this level on the top tier's gear outgrows the straight line, up to this much more at full boost
// (reached eight levels later).
inline constexpr int64_t PINNACLE_START = 57;
inline constexpr double PINNACLE_BOOST_MAX = 0.2;
inline constexpr double PINNACLE_RAMP_LEVELS = 8.0;
// A stat's cap when the caller gives none.
inline constexpr int64_t DISTRIBUTE_DEFAULT_CAP = 25;

// Elite defaults, each overridable by the combat configuration's `elite` section under the same key.
inline constexpr double ELITE_HP_MULT = 1.5;
inline constexpr double ELITE_DAMAGE_MULT = 1.3;
inline constexpr double ELITE_BONUS_RANDOM_ITEMS = 1;

// What a peer's gear adds at one level.
struct GearOffset {
    int64_t stat_budget = 0;
    int64_t armor = 0;
    int64_t hit = 0;
    int64_t damage = 0;
    bool operator==(const GearOffset&) const = default;
};

// The baked block of a creature: distributed stats plus the offset's armour, hit and damage.
struct BakedPower {
    StatMap stats;
    int64_t armor = 0;
    int64_t hit = 0;
    int64_t damage = 0;
};

// The peer offset for a level (below 1 counts as 1); halves round to the even neighbour.
GearOffset gear_offset(int64_t level);

// The seven stats in the order the budget fills them: by the class modifier, highest first, then by the
// baseline value, highest first; stats equal on both keep their listed order.
std::vector<std::string> role_priority(const Json& class_modifiers, const StatMap& baseline);

// Spreads `budget` points over a copy of `baseline`, one point per stat per walk of `priority` (only
// stats the baseline has; every baseline stat when none of the priority list is there), never above a
// stat's cap (DISTRIBUTE_DEFAULT_CAP when `caps` lacks it). What cannot be placed is dropped.
StatMap distribute_stats(const StatMap& baseline, const StatMap& caps, int64_t budget,
                         const std::vector<std::string>& priority);

// The whole bake for one level: the offset, with its budget distributed by the class's role.
BakedPower apply_gear_offset(const StatMap& baseline, const StatMap& caps, const Json& class_modifiers, int64_t level);

// An elite value from the combat configuration's `elite` section, else its default (`hp_mult`,
// `damage_mult`, `bonus_random_items`); a value that is not a finite number, a multiplier that is not above 0
// or a negative count is ignored.
double elite_value(const Json& combat_config, std::string_view key);
// An elite's hit-point maximum: the base times `hp_mult`, halves to even; the base unchanged for a
// creature that is not elite or a base that is not known.
std::optional<int64_t> apply_elite_hp(std::optional<int64_t> base_hp, bool elite, const Json& combat_config);
// How many extra gear pieces an elite's loot carries (a whole number, 0..MAX_BONUS_RANDOM_ITEMS).
int64_t elite_bonus_items(const Json& combat_config);
inline constexpr int64_t MAX_BONUS_RANDOM_ITEMS = 10;

}  // namespace tw
