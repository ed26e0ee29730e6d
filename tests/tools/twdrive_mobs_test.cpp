// The creature commands of the headless driver, on the shipped world.
#include <gtest/gtest.h>

#include "twdrive_runner.hpp"

namespace tw {
namespace {

TEST(TwdriveMobs, TheHubListsItsCreaturesWithTheirStates) {
    auto answers = test::run_twdrive_script("mobs\nmobs nowhere\n");
    ASSERT_EQ(answers.size(), 2u);
    const auto& list = answers[0];
    ASSERT_TRUE(list.value("ok", false));
    EXPECT_EQ(list["area"], "test-hub");
    ASSERT_FALSE(list["mobs"].empty());
    for (const auto& mob : list["mobs"]) {
        EXPECT_FALSE(mob["id"].get<std::string>().empty());
        EXPECT_EQ(mob["state"], "idle");
        EXPECT_GT(mob["hp"].get<int64_t>(), 0);
    }
    EXPECT_FALSE(answers[1].value("ok", true));
}

// A long run of the whole live world: creatures roam, cross seams, follow portals and walk home, and
// none ends on a tile it may not stand on, on another's tile, or standing at 0 hit points.
TEST(TwdriveMobs, TenThousandRoundsLeaveEveryCreatureOnAValidTileOfItsOwn) {
    auto answers = test::run_twdrive_script("rounds 10000\n");
    ASSERT_EQ(answers.size(), 1u);
    const auto& run = answers[0];
    ASSERT_TRUE(run.value("ok", false)) << run.dump();
    EXPECT_EQ(run["rounds"], 10000);
    EXPECT_GT(run["creatures"].get<int64_t>(), 100);
    EXPECT_TRUE(run["problems"].empty()) << run["problems"].dump(1);
}

}  // namespace
}  // namespace tw
