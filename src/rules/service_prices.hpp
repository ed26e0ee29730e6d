#pragma once
// Prices of the service characters (Lorekeeper, Trainer, Healer), as pure functions of plain numbers and
// the creature's authored fields. An authored price or rate that is missing, not a number, or negative
// falls back to its default, so no service ever pays the player. The Witch's prices are the item
// manager's curse prices.
#include <cstdint>

#include "data/json_types.hpp"

namespace tw {

// Identification takes this share of an item's value, never less than MIN_IDENTIFY_COST (gold).
inline constexpr double IDENTIFY_VALUE_SHARE = 0.3;
inline constexpr int64_t MIN_IDENTIFY_COST = 1;
// Restoration: gold per missing point by default, and the least a restoration costs.
inline constexpr double HP_GOLD_PER_POINT = 1.0;
inline constexpr double MP_GOLD_PER_POINT = 2.0;
inline constexpr int64_t MIN_SERVICE_COST = 10;
inline constexpr int64_t DEFAULT_BLESSING_COST = 250;

// max(1, whole part of 0.3 × value); a negative value counts as 0.
int64_t identify_price(double value);
// 0 when nothing is missing, else max(MIN_SERVICE_COST, ceil(missing × rate)).
int64_t restore_price(int64_t missing, double rate);

// The Healer's authored rates and blessing price, with their defaults.
double heal_hp_rate(const Json& mob);
double heal_mp_rate(const Json& mob);
// A positive number (whole part), else DEFAULT_BLESSING_COST (also for 0, "", text and negatives).
int64_t blessing_price(const Json& mob);
// The Trainer's flat price: a whole number, 0 when absent, not a number or negative.
int64_t train_price(const Json& mob);

}  // namespace tw
