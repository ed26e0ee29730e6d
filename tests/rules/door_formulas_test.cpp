/*
 * Checks how a door's material and level band become fitness, level and hit points. The fitness
 * found for the material feeds the hit point formula, which applies the same soft-capped stat
 * curve as characters.
 */
#include "rules/door_formulas.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tw {
namespace {

TEST(DoorFormulas, MaterialFitness) {
    struct Case { const char* material; int64_t fitness; } cases[] = {
        {"Steel", 30}, {"iron", 25}, {"wood", 20}, {"glass", 20}, {"", 20}};
    // A null table selects the built-in values, where a material without its own value gets 20.
    for (const Case& c : cases) EXPECT_EQ(door_fitness(c.material, nullptr), c.fitness) << c.material;
    Json tiers = Json::parse(R"({"wood": 12, "stone": 40})");
    EXPECT_EQ(door_fitness("STONE", tiers), 40);
    EXPECT_EQ(door_fitness("steel", tiers), 12);  // an unlisted material takes the table's wood
    // A table with no wood entry falls back to the built-in 20, not to steel's 30.
    EXPECT_EQ(door_fitness("steel", Json::parse(R"({"stone": 40})")), 20);
}

TEST(DoorFormulas, LevelForBand) {
    // The level is the band's midpoint with halves going to the even neighbour, so 10.5 gives 10
    // and 11.5 gives 12, and it is at least 1.
    struct Case { const char* band; int64_t level; } cases[] = {
        {R"({"min_level": 10, "max_level": 11})", 10},
        {R"({"min_level": 11, "max_level": 12})", 12},
        {R"({"max_level": 8})", 8},
        {R"({})", 1},
        {R"({"min_level": 0, "max_level": 0})", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(door_level_for_band(Json::parse(c.band)), c.level) << c.band;
}

TEST(DoorFormulas, MaxHpUsesMaterialFitness) {
    Json defs = Json::parse(R"({"fitness": {"per_point_bonuses": {"hp_max": 1.0}}})");
    // 10 + 5 x 4 + (power(30) - 10) x 1.0, where power(30) = 18 + 12 x 2 = 42
    EXPECT_EQ(door_max_hp("steel", 4, 5, defs, 10, nullptr), 62);
    EXPECT_EQ(door_max_hp("wood", 1, 5, Json::object(), 10, nullptr), 15);
}

}  // namespace
}  // namespace tw
