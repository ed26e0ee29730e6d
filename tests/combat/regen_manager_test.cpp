#include "combat/regen_manager.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "combat_fixture.hpp"
#include "data/utilities.hpp"
#include "world/world.hpp"

namespace tw {
namespace {

using test::CombatWorld;

// Stats at the par of 10, so no stat speeds regeneration.
void at_par(Player& p) {
    for (const char* stat : {"brawn", "agility", "fitness", "smarts", "sense", "presence", "fortune"}) p.stats[stat] = 10;
}

// One percent of 32 is 0.32 a round. The carry runs 0.32, 0.64, 0.96, then 1.28, which pays a
// point and keeps 0.28. That remainder brings the second point after only three more rounds, at
// 1.24, and the eighth round ends on 0.56.
TEST(Regen, OnePercentOfThirtyTwoRestoresAPointEveryFourthRound) {
    CombatWorld w;
    w.begin();
    Player& p = w.player();
    at_par(p);
    p.max_hp = 32;
    p.current_hp = 10;
    RegenManager& regen = *w.game->regen_manager();
    std::vector<int64_t> gained;
    for (int round = 0; round < 8; ++round) {
        int64_t before = p.current_hp;
        regen.regenerate(Entity(&p), 0.01, 0.0, false);
        gained.push_back(p.current_hp - before);
    }
    EXPECT_EQ(gained, (std::vector<int64_t>{0, 0, 0, 1, 0, 0, 1, 0}));
    EXPECT_NEAR(as_double(get_field(Entity(&p), "_regen_hp_carry")), 0.56, 1e-9);
}

TEST(Regen, AFallenPlayerRegainsManaButNoHitPoints) {
    CombatWorld w;
    w.begin();
    Player& p = w.player();
    at_par(p);
    p.max_hp = 100;
    p.current_hp = 0;
    p.max_mp = 100;
    p.current_mp = 0;
    // Both rates are worth 5 whole points of 100 in one call, so hit points staying at 0 cannot be
    // blamed on an unpaid fraction.
    w.game->regen_manager()->regenerate(Entity(&p), 0.05, 0.05, false);
    EXPECT_EQ(p.current_hp, 0);
    EXPECT_EQ(p.current_mp, 5);
}

// Pools at the top of the 64-bit range (a record from a save or a tool, not held at read): the gain
// saturates instead of wrapping the creature's hit points round to a large negative number.
TEST(Regen, PoolsAtTheTopOfTheRangeSaturate) {
    CombatWorld w;
    w.begin();
    constexpr int64_t TOP = std::numeric_limits<int64_t>::max();
    RecordPtr giant = w.mob(R"({"name": "giant", "hp": 9223372036854775800, "max_hp": 9223372036854775807,
        "mp": 9223372036854775800, "max_mp": 9223372036854775807, "stats": {"fitness": 10, "smarts": 10, "sense": 10}})");
    w.game->regen_manager()->regenerate(Entity(giant), 0.5, 0.5, false);
    EXPECT_EQ(get_int(*giant, "hp"), TOP);
    EXPECT_EQ(get_int(*giant, "mp"), TOP);
}

struct TraitCase {
    const char* name;
    bool in_fight;
    double rate;
    int64_t expected;
};

class RegenTrait : public ::testing::TestWithParam<TraitCase> {};

// A creature of 100 hit points with the "regeneration" trait; the trait's fight rate is 0.005 and its
// resting multiplier 2 by default.
TEST_P(RegenTrait, BoostsTheCreature) {
    const TraitCase& k = GetParam();
    CombatWorld w;
    w.begin();
    RecordPtr troll = w.mob(R"({"name": "troll", "hp": 50, "max_hp": 100, "traits": ["Regeneration"],
        "stats": {"fitness": 10, "smarts": 10, "sense": 10}})");
    for (int i = 0; i < 4; ++i) w.game->regen_manager()->regenerate(Entity(troll), k.rate, 0.0, k.in_fight);
    EXPECT_EQ(get_int(*troll, "hp"), 50 + k.expected);
}

// In a fight the trait yields 0.005 of 100, or 0.5 a call, even at a base rate of 0: 2 points over
// four calls. At rest 0.01 doubles to 2 points a call, 8 in total.
INSTANTIATE_TEST_SUITE_P(Table, RegenTrait,
                         ::testing::Values(TraitCase{"InAFightTheTraitRateStandsAlone", true, 0.0, 2},
                                           TraitCase{"AtRestTheRateDoubles", false, 0.01, 8}),
                         [](const ::testing::TestParamInfo<TraitCase>& info) { return std::string(info.param.name); });

TEST(RegenRound, BothFightRatesAtZeroMeanNobodyRegeneratesInAFight) {
    CombatWorld w;
    w.write("combat_config.json", std::string(R"({"regen": {"combat_hp_per_tick_pct": 0.0, "combat_mp_per_tick_pct": 0.0,
        "ooc_hp_per_tick_pct": 0.5, "ooc_mp_per_tick_pct": 0.5}})"));
    w.begin();
    Player& p = w.player();
    p.traits.push_back("regeneration");
    p.current_hp = 1;
    RecordPtr rat = w.add_mob(11, 10, R"({"hp": 10, "max_hp": 50, "traits": ["regeneration"]})");
    RecordPtr idle = w.add_mob(30, 30, R"({"hp": 10, "max_hp": 50})");
    w.combat().initiate_combat(w.hero(), rat, true, std::nullopt, true);
    w.game->regen_manager()->on_tick(1);
    EXPECT_EQ(p.current_hp, 1);
    EXPECT_EQ(get_int(*rat, "hp"), 10);
    EXPECT_GT(get_int(*idle, "hp"), 10);  // a creature outside the fight rests as usual
}

}  // namespace
}  // namespace tw
