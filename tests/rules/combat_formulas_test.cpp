/*
 * Pins the arithmetic that turns stats, race and class records, gear and skills into derived
 * numbers. One shared table, DEFS, feeds the hit point, mana, bonus, creation and cap tests, so
 * changing a value in it shifts expectations in several of them. Stat bonuses count from a
 * starting value of 10, which the tests rely on even for agility and sense, whose entries leave it
 * out.
 */
#include "rules/combat_formulas.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tw {
namespace {

// Fitness grows hit points per point and per level; agility feeds a _pct bonus.
const Json DEFS = Json::parse(R"({
  "fitness": {"starting_value": 10, "soft_cap": 18, "cap": 25,
              "per_point_bonuses": {"hp_max": 1.0}, "per_level_bonuses": {"hp_max": 0.5}},
  "agility": {"per_point_bonuses": {"hit_chance_pct": 1.5}},
  "sense":   {"per_point_bonuses": {"mp_max": 2.0}}
})");

// Each point above 18 counts twice: 22 gives 18 + 4 x 2 = 26, and 25 gives 18 + 7 x 2 = 32.
TEST(StatPower, SoftCapDoublesAbove) {
    struct Case { double in, out; } cases[] = {{18, 18}, {25, 32}, {22, 26}, {3, 3}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(stat_power(c.in), c.out) << c.in;
}

TEST(MaxHp, StatPartsTruncateSeparately) {
    // At fitness 10 the curve alone gives 10 + (5 + 1 + 2) x 3 = 34. Fitness 14 adds 4 and 4 x 0.5
    // x 3 = 6. Fitness 7 takes away 3, then 4.5 cut towards zero to 4, leaving 27; rounding down
    // would give 26.
    struct Case { int64_t fitness; int64_t expected; } cases[] = {{14, 44}, {7, 27}, {10, 34}};
    for (const Case& c : cases) {
        StatMap stats{{"fitness", c.fitness}};
        EXPECT_EQ(compute_max_hp(10, 5, 1, 2, 3, stats, DEFS, 1), c.expected) << c.fitness;
    }
    // The minimum holds however low the curve falls.
    EXPECT_EQ(compute_max_hp(-50, 0, 0, 0, 1, {}, DEFS, 1), 1);
}

TEST(StatBonusTotal, PctBonusKeepsFractionsAndUndefinedStatsCountZero) {
    StatMap stats{{"agility", 12}, {"mystery", 40}};
    EXPECT_DOUBLE_EQ(stat_bonus_total(stats, DEFS, "hit_chance_pct", 1), 3.0);
    // One point above 10 is worth 1.5; truncating here, as hit points do, would lose the half.
    StatMap odd{{"agility", 11}};
    EXPECT_DOUBLE_EQ(stat_bonus_total(odd, DEFS, "hit_chance_pct", 1), 1.5);
}

TEST(MaxMp, NoManaIsZeroEvenAboveMinimum) {
    StatMap stats{{"sense", 12}};
    // Without mana the minimum of 10 does not lift the result.
    EXPECT_EQ(compute_max_mp(false, 20, 5, 0, 0, 3, stats, DEFS, 10), 0);
    EXPECT_EQ(compute_max_mp(true, 20, 5, 0, 0, 3, stats, DEFS, 0), 20 + 15 + 4);
}

TEST(CreationStats, ClampedToOneAndSoftCap) {
    // A race value replaces the starting value, a class value is added, and a roll counts by its
    // distance from 10.
    struct Case {
        const char* race;
        const char* cls;
        Json roll;
        int64_t expected;
    } cases[] = {
        {R"({"fitness": 12})", R"({"fitness": 3})", 18, 18},  // 12 + 3 + 8 = 23 -> 18
        {R"({"fitness": 8})", R"({"fitness": -1})", 3, 1},    // 8 - 1 - 7 = 0 -> 1
        {R"({})", R"({})", nullptr, 10},                      // bare baseline: the starting value
        {R"({"fitness": 12})", R"({})", Json::parse(R"({"agility": 18})"), 12},  // per-stat roll, fitness absent
    };
    for (const Case& c : cases) {
        StatMap s = compute_creation_stats(Json::parse(c.race), Json::parse(c.cls), c.roll, DEFS);
        EXPECT_EQ(s["fitness"], c.expected) << c.race << " " << c.cls << " " << c.roll.dump();
        EXPECT_EQ(s.size(), 3u);  // one entry per defined stat
    }
}

TEST(StatCap, ShiftedByRaceAndClass) {
    // The race shifts the cap by its distance from 10, the class by its own value: 25 + 2 - 2 =
    // 25.
    EXPECT_EQ(compute_stat_cap(Json::parse(R"({"fitness": 12})"), Json::parse(R"({"fitness": -2})"), "fitness", DEFS), 25);
    EXPECT_EQ(compute_stat_cap(Json::parse(R"({"fitness": 14})"), Json::object(), "fitness", DEFS), 29);
    EXPECT_EQ(compute_stat_cap(Json::object(), Json::object(), "unknown", DEFS), 25);
}

TEST(CritChance, ClampedBetweenBaseAndMax) {
    // 5 + 14 x 0.5 + 12 x 0.15 = 13.8, compared with a tolerance because 0.15 has no exact binary
    // form.
    EXPECT_NEAR(crit_chance_pct(5, 50, 14, 0.5, 12, 0.15), 13.8, 1e-9);
    EXPECT_DOUBLE_EQ(crit_chance_pct(5, 50, 200, 0.5, 12, 0.15), 50.0);
    EXPECT_DOUBLE_EQ(crit_chance_pct(5, 50, -40, 0.5, 0, 0.15), 5.0);
}

TEST(GearBonuses, SummedWithLowerCaseKeys) {
    // Keys differing only in case must merge, 2 + 1 = 3, and a null entry adds nothing.
    Json sum = sum_gear_bonuses({Json::parse(R"({"Brawn": 2, "hp": 5})"), Json::parse(R"({"brawn": 1, "fire_resist": 2.5})"),
                                 Json(nullptr)});
    EXPECT_EQ(sum["brawn"], 3);
    EXPECT_EQ(sum["hp"], 5);
    EXPECT_DOUBLE_EQ(sum["fire_resist"].get<double>(), 2.5);
}

TEST(ManaSkills, OnlyPaidManaSkillsCount) {
    Json skills = Json::parse(R"([
      {"skill_id": "bolt", "resource_type": "MP", "resource_cost": 4},
      {"skill_id": "free", "resource_type": "mp", "resource_cost": 0},
      {"id": "old", "resource_type": "mp", "resource_cost": 1},
      {"skill_id": "rage", "resource_type": "stamina", "resource_cost": 3}
    ])");
    // The resource type matches in either case, a cost of 0 disqualifies, and id stands in for a
    // lacking skill_id.
    std::set<std::string> ids = mana_skill_ids(skills);
    EXPECT_EQ(ids, (std::set<std::string>{"bolt", "old"}));
    // A class may hold its skills as an object keyed by id or as a list; one paid mana skill is
    // enough.
    struct Case { const char* cls; bool uses; } cases[] = {
        {R"({"skills": {"bolt": 1}})", true},
        {R"({"skills": ["rage", "old"]})", true},
        {R"({"skills": {"free": null}})", false},
        {R"({})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(class_uses_mana(Json::parse(c.cls), ids), c.uses) << c.cls;
}

TEST(ClassOfRecord, ClassTypeBeforeCharClass) {
    EXPECT_EQ(record_class_id(Json::parse(R"({"class_type": "101", "char_class": "000"})")), "101");
    EXPECT_EQ(record_class_id(Json::parse(R"({"char_class": "000"})")), "000");
    EXPECT_FALSE(record_class_id(Json::object()).has_value());
}

}  // namespace
}  // namespace tw
