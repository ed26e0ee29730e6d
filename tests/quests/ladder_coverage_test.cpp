#include "source_dir.hpp"
#include "quests/ladder_coverage.hpp"

#include <gtest/gtest.h>

#include "fixture_assets.hpp"
#include "quest_fixture.hpp"
#include "world/world.hpp"

namespace tw {
namespace {

TEST(LadderCoverage, CountsTargetsPerRungAndListsTheGaps) {
    test::QuestWorld qw;
    std::vector<RungCoverage> rungs = ladder_coverage(qw.world(), &qw.assets(), 5, 16);
    ASSERT_EQ(rungs.size(), 12u);
    EXPECT_EQ(rungs[0].level, 5);
    EXPECT_EQ(rungs[0].hunts, 3u);
    EXPECT_EQ(rungs[0].errands, 3u);
    EXPECT_FALSE(rungs[0].milestone);
    EXPECT_EQ(rungs[5].level, 10);
    EXPECT_TRUE(rungs[5].milestone);
    EXPECT_EQ(rungs[5].champion_hunts, 1u);
    EXPECT_EQ(rungs[5].champion_errands, 1u);
    EXPECT_EQ(ladder_gaps(rungs), (std::vector<std::string>{
                                      "no hunt target at levels 8-9, 11-16",
                                      "no errand target at levels 6, 8-9, 11-16",
                                      "no champion to hunt at milestone level 15",
                                      "no champion's object for an errand at milestone level 15",
                                  }));
    EXPECT_EQ(highest_quarry_level(qw.world(), &qw.assets()), 10);
    EXPECT_TRUE(qw.world().areas().empty());
}

// The shipped world: every rung from the first up to the highest creature level it holds has a hunt
// and an errand, and every milestone within that reach a champion for each.
TEST(LadderCoverage, TheShippedWorldServesEveryRungItReaches) {
    auto assets = test::load_assets(std::filesystem::path(TW_SOURCE_DIR) / "data");
    test::CaptureStdout quiet;
    World world(std::filesystem::path(TW_SOURCE_DIR) / "areas");
    int64_t top = highest_quarry_level(world, assets.get());
    ASSERT_GE(top, TRACK_START_LEVEL);
    std::vector<RungCoverage> rungs = ladder_coverage(world, assets.get(), TRACK_START_LEVEL, top);
    EXPECT_EQ(ladder_gaps(rungs), std::vector<std::string>{}) << "highest level " << top;
}

}  // namespace
}  // namespace tw
