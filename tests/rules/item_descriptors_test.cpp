/*
 * Checks how bonus names map to descriptor names, whatever their case: the three weapon
 * resistances collapse into physical_resist, hit is renamed, and the other names listed, even a
 * bare _resist, pass through.
 */
#include "rules/item_descriptors.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(ItemDescriptors, DescriptorKeys) {
    struct Case {
        const char* bonus;
        const char* descriptor;
    };
    const Case cases[] = {
        {"damage", "damage"}, {"hp", "hp"}, {"mp", "mp"}, {"hit", "hit_bonus"}, {"HIT", "hit_bonus"},
        {"brawn", "brawn"}, {"slash_resist", "physical_resist"}, {"Blunt_Resist", "physical_resist"},
        {"chop_resist", "physical_resist"}, {"fire_resist", "fire_resist"}, {"physical_resist", "physical_resist"},
        {"_resist", "_resist"},
    };
    for (const Case& c : cases) EXPECT_EQ(descriptor_key(c.bonus), c.descriptor) << c.bonus;
}

}  // namespace
}  // namespace tw
