#include "rules/lock_formulas.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(LockFormulas, PickChance) {
    struct Case { int64_t lock, level, agility, proficiency, chance; } cases[] = {
        {10, 5, 10, 0, 15},    // a lock five levels above the player
        {10, 5, 10, 2, 15},    // 15.6: the whole part
        {10, 5, 10, 4, 16},
        {1, 1, 10, 0, 60},
        {1, 1, 14, 0, 66},     // 1.5 per agility point above 10
        {1, 1, 7, 0, 55},      // 55.5 below par
        {1, 10, 20, 100, 95},  // never certain
        {40, 1, 10, 0, 1},     // never hopeless
    };
    for (const Case& c : cases)
        EXPECT_EQ(lock_pick_chance(c.lock, c.level, c.agility, c.proficiency), c.chance)
            << "lock " << c.lock << " level " << c.level << " agility " << c.agility << " proficiency " << c.proficiency;
}

TEST(LockFormulas, JamChance) {
    struct Case { int64_t lock, level; double jam; } cases[] = {
        {10, 5, 0.50}, {5, 5, 0.35}, {3, 9, 0.35}, {30, 5, 0.75}, {18, 5, 0.74},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(lock_jam_chance(c.lock, c.level), c.jam) << c.lock << " vs " << c.level;
}

}  // namespace
}  // namespace tw
