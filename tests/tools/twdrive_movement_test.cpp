// Runs the headless driver on the shipped world with a short script: the player stands on the hub's
// shrine and clicks the far side of the eastern neighbour; the walk must arrive.
#include <gtest/gtest.h>

#include "twdrive_runner.hpp"

namespace tw {
namespace {

using test::twdrive_path;

std::vector<nlohmann::json> run_script(const std::string& script) { return test::run_twdrive_script(script); }

TEST(TwdriveMovement, AWalkFromTheHubShrineReachesTheFarSideOfTheNextArea) {
    ASSERT_TRUE(std::filesystem::exists(twdrive_path())) << twdrive_path();
    auto answers = run_script(
        "place test-hub 20 20\n"
        "walk 77 20\n"
        "position\n");
    ASSERT_EQ(answers.size(), 3u);
    const auto& walk = answers[1];
    ASSERT_TRUE(walk.value("ok", false)) << walk.dump();
    EXPECT_TRUE(walk.value("started", false)) << walk.dump();
    EXPECT_EQ(walk.value("area", ""), "wendle-crossing") << walk.dump();
    EXPECT_EQ(walk.value("x", -1), 37);
    EXPECT_EQ(walk.value("y", -1), 20);
    EXPECT_FALSE(walk.value("walking", true));
    // About 57 steps at 4 tiles a second, sped up on the road and slowed on rough ground.
    EXPECT_GT(walk.value("time_ms", 0), 5000);
    EXPECT_LT(walk.value("time_ms", 0), 60000);
    EXPECT_EQ(answers[2].value("area", ""), "wendle-crossing");
}

TEST(TwdriveMovement, KeysAndHeldKeysStepOnTheVirtualClock) {
    auto answers = run_script(
        "place test-hub 20 20\n"
        "key right\n"
        "hold left 1000\n"
        "answer yes\n");
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[1].value("x", -1), 21);
    // The press steps at once, then the held key every 250 ms: four more steps in a second.
    EXPECT_EQ(answers[2].value("x", -1), 21 - 4);
    EXPECT_FALSE(answers[3].value("ok", true));  // no prompt open
}

}  // namespace
}  // namespace tw
