#include "rules/mob_power.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tw {
namespace {

struct OffsetCase {
    int64_t level;
    GearOffset expected;
};

class GearOffsetTable : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(GearOffsetTable, MatchesThePeerTable) {
    const OffsetCase& c = GetParam();
    EXPECT_EQ(gear_offset(c.level), c.expected);
}

// Level 10's hit of 1.5 and level 30's of 4.5 round to the even neighbour (2 and 4); 57 starts the
// pinnacle boost, which is full from 65 on and does not grow further.
INSTANTIATE_TEST_SUITE_P(MobPower, GearOffsetTable,
                         ::testing::Values(OffsetCase{1, {1, 26, 0, 0}}, OffsetCase{10, {14, 29, 2, 2}},
                                           OffsetCase{30, {42, 36, 4, 7}}, OffsetCase{50, {70, 43, 8, 11}},
                                           OffsetCase{57, {80, 45, 9, 13}}, OffsetCase{65, {109, 58, 12, 17}},
                                           OffsetCase{73, {123, 61, 13, 19}}, OffsetCase{0, {1, 26, 0, 0}},
                                           OffsetCase{-4, {1, 26, 0, 0}}),
                         [](const ::testing::TestParamInfo<OffsetCase>& info) {
                             int64_t l = info.param.level;
                             return l < 0 ? "LevelMinus" + std::to_string(-l) : "Level" + std::to_string(l);
                         });

StatMap seven(int64_t brawn, int64_t agility, int64_t fitness, int64_t smarts, int64_t sense, int64_t presence,
              int64_t fortune) {
    return {{"brawn", brawn}, {"agility", agility}, {"fitness", fitness}, {"smarts", smarts},
            {"sense", sense}, {"presence", presence}, {"fortune", fortune}};
}

TEST(MobPower, RolePriorityByModifierThenBaselineThenListedOrder) {
    Json mods = Json::parse(R"({"brawn": 3, "fitness": 2, "agility": -1, "smarts": -2})");
    StatMap base = seven(10, 10, 10, 10, 12, 11, 11);
    // Modifiers first (brawn 3, fitness 2); among the zeros sense (12) beats presence and fortune (11,
    // listed order between them), then agility -1, smarts -2.
    std::vector<std::string> expected = {"brawn", "fitness", "sense", "presence", "fortune", "agility", "smarts"};
    EXPECT_EQ(role_priority(mods, base), expected);
    // With no modifiers and an even baseline the listed order stands.
    std::vector<std::string> listed(STAT_NAMES.begin(), STAT_NAMES.end());
    EXPECT_EQ(role_priority(Json::object(), seven(10, 10, 10, 10, 10, 10, 10)), listed);
}

TEST(MobPower, DistributeSpreadsOnePointPerStatPerWalk) {
    StatMap base = seven(10, 10, 10, 10, 10, 10, 10);
    std::vector<std::string> priority = {"brawn", "fitness", "agility", "smarts", "sense", "presence", "fortune"};
    // A budget of 1 goes to the first stat; of 3 to the first three; of 9 round the whole list once
    // and then to the first two again.
    EXPECT_EQ(distribute_stats(base, {}, 1, priority), seven(11, 10, 10, 10, 10, 10, 10));
    EXPECT_EQ(distribute_stats(base, {}, 3, priority), seven(11, 11, 11, 10, 10, 10, 10));
    EXPECT_EQ(distribute_stats(base, {}, 9, priority), seven(12, 11, 12, 11, 11, 11, 11));
    // The baseline itself is never changed.
    EXPECT_EQ(base, seven(10, 10, 10, 10, 10, 10, 10));
}

TEST(MobPower, DistributeRespectsCapsAndDropsWhatCannotBePlaced) {
    StatMap base = {{"brawn", 24}, {"agility", 10}};
    StatMap caps = {{"brawn", 25}, {"agility", 12}};
    std::vector<std::string> priority = {"brawn", "agility", "fitness"};
    // brawn takes one point to its cap, agility two; the other 97 points have nowhere to go.
    StatMap out = distribute_stats(base, caps, 100, priority);
    EXPECT_EQ(out, (StatMap{{"brawn", 25}, {"agility", 12}}));
    // A stat without a cap stops at 25; a stat already above its cap keeps its value.
    EXPECT_EQ(distribute_stats({{"sense", 23}}, {}, 10, {"sense"}), (StatMap{{"sense", 25}}));
    EXPECT_EQ(distribute_stats({{"sense", 30}}, {{"sense", 20}}, 10, {"sense"}), (StatMap{{"sense", 30}}));
    // Nothing to spend, or a negative budget: the baseline unchanged.
    EXPECT_EQ(distribute_stats(base, caps, 0, priority), base);
    EXPECT_EQ(distribute_stats(base, caps, -5, priority), base);
}

TEST(MobPower, DistributeFallsBackToTheBaselineOrderWhenThePriorityNamesNoneOfItsStats) {
    StatMap base = {{"agility", 10}, {"brawn", 10}};
    EXPECT_EQ(distribute_stats(base, {}, 3, {"luck", "charm"}), (StatMap{{"agility", 12}, {"brawn", 11}}));
}

TEST(MobPower, ApplyGearOffsetFillsTheRoleFirst) {
    Json mods = Json::parse(R"({"brawn": 3})");
    BakedPower p = apply_gear_offset(seven(10, 10, 10, 10, 10, 10, 10), {}, mods, 1);
    EXPECT_EQ(p.stats, seven(11, 10, 10, 10, 10, 10, 10));
    EXPECT_EQ(p.armor, 26);
    EXPECT_EQ(p.hit, 0);
    EXPECT_EQ(p.damage, 0);
}

TEST(MobPower, EliteValuesAndHitPoints) {
    Json none = Json::object();
    EXPECT_DOUBLE_EQ(elite_value(none, "hp_mult"), 1.5);
    EXPECT_DOUBLE_EQ(elite_value(none, "damage_mult"), 1.3);
    EXPECT_DOUBLE_EQ(elite_value(none, "bonus_random_items"), 1.0);
    // 41 x 1.5 = 61.5, to the even 62; a creature that is not elite, or an unknown base, is unchanged.
    EXPECT_EQ(apply_elite_hp(41, true, none), 62);
    EXPECT_EQ(apply_elite_hp(41, false, none), 41);
    EXPECT_EQ(apply_elite_hp(std::nullopt, true, none), std::nullopt);

    Json tuned = Json::parse(R"({"elite": {"hp_mult": 2, "bonus_random_items": 2.9}})");
    EXPECT_EQ(apply_elite_hp(41, true, tuned), 82);
    EXPECT_EQ(elite_bonus_items(tuned), 2);
    // Unsound values fall back to the defaults: a zero multiplier would spawn elites dead.
    Json bad = Json::parse(R"({"elite": {"hp_mult": 0, "damage_mult": "lots", "bonus_random_items": -1}})");
    EXPECT_DOUBLE_EQ(elite_value(bad, "hp_mult"), 1.5);
    EXPECT_DOUBLE_EQ(elite_value(bad, "damage_mult"), 1.3);
    EXPECT_EQ(elite_bonus_items(bad), 1);
    EXPECT_EQ(elite_bonus_items(Json::parse(R"({"elite": {"bonus_random_items": 0}})")), 0);
    EXPECT_EQ(elite_bonus_items(Json::parse(R"({"elite": {"bonus_random_items": 1e9}})")), MAX_BONUS_RANDOM_ITEMS);
}

}  // namespace
}  // namespace tw
