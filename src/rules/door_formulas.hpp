#pragma once
// Door toughness: a door is as hard to batter down as a neutral combatant of its level whose fitness
// comes from the door's material.
#include <cstdint>
#include <string_view>

#include "data/json_types.hpp"

namespace tw {

// Built-in material fitness, used when the combat configuration gives no table.
inline constexpr int64_t DOOR_FITNESS_WOOD = 20;
inline constexpr int64_t DOOR_FITNESS_IRON = 25;
inline constexpr int64_t DOOR_FITNESS_STEEL = 30;
inline constexpr int64_t DOOR_BASE_HP = 10;

// Fitness of a material (lower-cased) from `tiers` (null: the built-in table); unknown takes wood's.
int64_t door_fitness(std::string_view material, const Json& tiers);
// The level of a door from its band's non-zero `min_level`/`max_level`: their mean, half to even, >= 1.
int64_t door_level_for_band(const Json& level_range);
int64_t door_max_hp(std::string_view material, int64_t level, double flat_per_level, const Json& stat_definitions,
                    double base_hp, const Json& fitness_tiers);

}  // namespace tw
