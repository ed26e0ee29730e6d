/*
 * Bakes level-dependent stats, armour and hit and damage bonuses into creature records and checks
 * the numbers. The tests parse small JSON records, run the bake against the fixture assets, then
 * look at both the returned block and the record itself, because the bake writes into the JSON it
 * is given. A record marked hand_tuned is the exception: its numbers stay, and the block only
 * reports them.
 */
#include "actors/mob_authoring.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "fixture_assets.hpp"

namespace tw {
namespace {

class MobAuthoring : public ::testing::Test {
protected:
    // Runs before each test, so no case sees assets that another one has touched.
    void SetUp() override { assets_ = test::load_assets(test::basic_data_dir()); }
    std::unique_ptr<AssetManager> assets_;
};

// A human warrior of level 10 in the fixture: baseline brawn 14, fitness 14, smarts 8, the rest 10; a
// budget of 14 goes twice round all seven stats, brawn and fitness first.
const char* const WARRIOR = R"({"id": "w", "race": "000", "class_type": "000", "level": 10, "hp": 40, "mp": 3,
                                "resistances": {"fire": 10}})";

TEST_F(MobAuthoring, BakesStatsArmourHitAndDamageForTheLevel) {
    Json mob = Json::parse(WARRIOR);
    Json block = bake_gear_offset(*assets_, mob);
    Json expected = Json::parse(R"({"stats": {"brawn": 16, "agility": 12, "fitness": 16, "smarts": 10, "sense": 12,
                                              "presence": 12, "fortune": 12},
                                    "armor": 29, "hit_bonus": 2, "damage_bonus": 2})");
    EXPECT_EQ(block, expected);
    // The block is returned and also written into the record, so both copies have to agree key by
    // key.
    for (auto it = expected.begin(); it != expected.end(); ++it) EXPECT_EQ(mob[it.key()], it.value()) << it.key();
    // Hit points, mana and resistances are authored and stay as they were.
    EXPECT_EQ(mob["hp"], 40);
    EXPECT_EQ(mob["mp"], 3);
    EXPECT_EQ(mob["resistances"], Json::parse(R"({"fire": 10})"));
}

TEST_F(MobAuthoring, BakingTwiceChangesNothingAndOldNumbersAreReplaced) {
    Json mob = Json::parse(WARRIOR);
    // Stale numbers on purpose: the bake starts again from the baseline, so brawn 40 becomes 14 +
    // 2 = 16, not 42.
    mob["stats"] = Json::parse(R"({"brawn": 40})");
    mob["armor"] = 3;
    bake_gear_offset(*assets_, mob);
    std::string once = mob.dump();
    bake_gear_offset(*assets_, mob);
    EXPECT_EQ(mob.dump(), once);
    EXPECT_EQ(mob["stats"]["brawn"], 16);
    EXPECT_EQ(mob["armor"], 29);
}

TEST_F(MobAuthoring, EliteStatusDoesNotChangeTheBake) {
    Json plain = Json::parse(WARRIOR);
    Json elite = Json::parse(WARRIOR);
    elite["elite"] = true;
    EXPECT_EQ(bake_gear_offset(*assets_, plain), bake_gear_offset(*assets_, elite));
}

TEST_F(MobAuthoring, HandTunedCreaturesKeepEveryAuthoredNumber) {
    Json mob = Json::parse(R"({"id": "boss", "race": "000", "class_type": "000", "level": 30, "hand_tuned": true,
                               "hp": 500, "stats": {"brawn": 22}, "armor": 5, "damage_bonus": 9})");
    const std::string authored = mob.dump();
    Json block = bake_gear_offset(*assets_, mob);
    EXPECT_EQ(mob.dump(), authored);
    // What it carries is what the bake reports (the absent hit bonus stays absent).
    EXPECT_EQ(block, Json::parse(R"({"stats": {"brawn": 22}, "armor": 5, "damage_bonus": 9})"));
    // For a hand-tuned record the expected block is simply what the record carries.
    EXPECT_EQ(expected_gear_offset(*assets_, mob), block);
}

TEST_F(MobAuthoring, ALevelOneCreatureGetsOnePoint) {
    // Without a level key the record counts as level 1. Its single point goes to brawn, first in
    // the order, so 14 becomes 15 while fitness stays at 14.
    Json mob = Json::parse(R"({"id": "w", "race": "000", "class_type": "000"})");
    bake_gear_offset(*assets_, mob);
    EXPECT_EQ(mob["stats"]["brawn"], 15);
    EXPECT_EQ(mob["stats"]["fitness"], 14);
    EXPECT_EQ(mob["armor"], 26);
}

TEST_F(MobAuthoring, AreaBakeCoversEveryCreatureAndIgnoresOtherRecords) {
    Json area = Json::parse(R"({"mobs": [{"id": "a", "race": "000", "class_type": "000", "level": 10},
                                         {"id": "b", "race": "100", "class_type": "001", "level": 1, "hand_tuned": true}]})");
    bake_area_mobs(*assets_, area);
    EXPECT_EQ(area["mobs"][0]["armor"], 29);
    // The hand-tuned creature had no armor key, and the area bake must not add one.
    EXPECT_FALSE(area["mobs"][1].contains("armor"));
    EXPECT_TRUE(expected_gear_offset(*assets_, Json("not a creature")).is_null());
    // Here mobs is a string instead of an array; the bake has to leave it alone.
    Json no_mobs = Json::parse(R"({"mobs": "none"})");
    bake_area_mobs(*assets_, no_mobs);
    EXPECT_EQ(no_mobs["mobs"], "none");
}

}  // namespace
}  // namespace tw
