#pragma once
// The sane ranges of numbers read from data (items, creatures, wares): a broken or hostile record
// must not give a ring of agility -9e18 or a billion-billion hit points. Readers clamp where they
// read; the content check names any shipped value outside these ranges.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tw {

// A stat, armour, to-hit or damage bonus.
inline constexpr int64_t MAX_DATA_BONUS = 1'000;
// A resistance, in percent.
inline constexpr int64_t MAX_DATA_RESISTANCE = 100;
// A level of a creature or an item.
inline constexpr int64_t MIN_DATA_LEVEL = 1;
inline constexpr int64_t MAX_DATA_LEVEL = 65;
// A cost, a price or an amount of gold.
inline constexpr int64_t MAX_DATA_GOLD = 1'000'000'000;
// Hit points or mana.
inline constexpr int64_t MAX_DATA_POOL = 10'000'000;

// A number that is not finite counts as nothing.
inline double clamp_data(double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0; }
inline double clamp_bonus(double v) {
    return clamp_data(v, -static_cast<double>(MAX_DATA_BONUS), static_cast<double>(MAX_DATA_BONUS));
}
inline double clamp_resistance(double v) {
    return clamp_data(v, -static_cast<double>(MAX_DATA_RESISTANCE), static_cast<double>(MAX_DATA_RESISTANCE));
}
inline double clamp_pool_bonus(double v) {
    return clamp_data(v, -static_cast<double>(MAX_DATA_POOL), static_cast<double>(MAX_DATA_POOL));
}
inline int64_t clamp_level(int64_t v) { return std::clamp(v, MIN_DATA_LEVEL, MAX_DATA_LEVEL); }
inline int64_t clamp_gold(int64_t v) { return std::clamp<int64_t>(v, 0, MAX_DATA_GOLD); }
inline int64_t clamp_pool(int64_t v) { return std::clamp<int64_t>(v, 0, MAX_DATA_POOL); }

}  // namespace tw
