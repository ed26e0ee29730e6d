// The headless driver's loot commands on the shipped world: a generated record for a level and a seed,
// and what a creature carries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_support.hpp"
#include "twdrive_runner.hpp"

namespace tw {
namespace {

TEST(TwdriveLoot, GeneratedItemsAndACreaturesLoot) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    auto answers = test::run_twdrive_script(
        "gen_item 30 7 weapon\n"
        "gen_item 30 7 weapon\n"
        "gen_item 12 3 consumable\n"
        "gen_item 0 1\n"
        "gen_item 5 1 pottery\n"
        "teleport blackpine 10 18\n"
        "loot 10 16\n"
        "loot 0 0\n");
    ASSERT_EQ(answers.size(), 8u);
    const auto& weapon = answers[0];
    ASSERT_TRUE(weapon.value("ok", false)) << weapon.dump();
    EXPECT_EQ(weapon["item"]["item_type"], "WEAPON");
    EXPECT_EQ(weapon["item"]["item_level"], 30);
    EXPECT_FALSE(weapon["item"].contains("id"));
    EXPECT_EQ(answers[1]["item"], weapon["item"]) << "the same seed gives the same item";
    EXPECT_EQ(answers[2]["item"]["skills"][0]["skill_level"], 12);
    EXPECT_FALSE(answers[3].value("ok", true));
    EXPECT_FALSE(answers[4].value("ok", true));

    // The bramble sow: an elite of a race that wears no gear carries its bonus piece beside its comb.
    const auto& sow = answers[6];
    ASSERT_TRUE(sow.value("ok", false)) << sow.dump();
    EXPECT_EQ(sow["id"], "blackpine-bramble-sow");
    EXPECT_TRUE(sow["elite"].get<bool>());
    EXPECT_TRUE(sow["random_rolled"].get<bool>());
    EXPECT_EQ(sow["equipment"], nlohmann::json::object());
    ASSERT_GE(sow["inventory"].size(), 2u);
    EXPECT_EQ(sow["inventory"][0], "blackpine-hive-comb");
    EXPECT_EQ(sow["inventory"][1]["id"].get<std::string>().rfind("rnd_", 0), 0u);
    EXPECT_EQ(sow["power"]["armor"], 29);  // baked for level 10
    EXPECT_FALSE(answers[7].value("ok", true));
}

}  // namespace
}  // namespace tw
