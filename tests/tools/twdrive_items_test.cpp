// Runs the headless driver on the shipped world: the player opens the graduate's footlocker by the hub's
// north road, takes the kit out, wears it, and the character sheet's numbers follow.
#include <gtest/gtest.h>

#include "twdrive_runner.hpp"

namespace tw {
namespace {

using test::run_twdrive_script;

TEST(TwdriveItems, TheKitFromTheFootlockerIsWornAndTheSheetFollows) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    auto answers = run_twdrive_script(
        "place test-hub 21 13\n"
        "player\n"
        "open 22 13\n"
        "take hub-locker-blade 22 13\n"
        "take hub-locker-vest 22 13\n"
        "get 22 13 hub-locker-buckler\n"
        "wear hub-locker-blade\n"
        "wear hub-locker-vest\n"
        "wear hub-locker-buckler\n"
        "player\n"
        "remove torso\n"
        "player\n"
        "pack\n");
    ASSERT_EQ(answers.size(), 13u);
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_TRUE(answers[i].value("ok", false)) << i << ": " << answers[i].dump();
    EXPECT_EQ(answers[2]["messages"][0], "You open the graduate's footlocker.");

    const auto& before = answers[1]["stats"];
    const auto& worn = answers[9];
    EXPECT_EQ(worn["stats"]["brawn"], before["brawn"].get<int>() + 1);
    EXPECT_EQ(worn["stats"]["fitness"], before["fitness"].get<int>() + 1);
    EXPECT_GT(worn["hp"]["max"].get<int>(), answers[1]["hp"]["max"].get<int>());  // fitness feeds hit points
    EXPECT_EQ(worn["worn"]["mainhand"]["id"], "hub-locker-blade");
    EXPECT_EQ(worn["worn"]["offhand"]["id"], "hub-locker-buckler");
    EXPECT_EQ(worn["worn"]["torso"]["id"], "hub-locker-vest");

    // Off again, the vest's fitness goes with it.
    EXPECT_EQ(answers[11]["stats"]["fitness"], before["fitness"]);
    EXPECT_EQ(answers[11]["hp"]["max"], answers[1]["hp"]["max"]);
    ASSERT_EQ(answers[12]["pack"].size(), 1u);
    EXPECT_EQ(answers[12]["pack"][0]["id"], "hub-locker-vest");
}

}  // namespace
}  // namespace tw
