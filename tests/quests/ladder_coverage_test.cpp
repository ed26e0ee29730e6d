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

// A world that stops short of the top of the ladder is a content problem, named by its missing rungs,
// not a warning to scroll past.
TEST(LadderCoverage, AGapAnywhereOnTheLadderIsAProblem) {
    test::QuestWorld qw;
    std::vector<std::string> problems = ladder_problems(qw.world(), &qw.assets());
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "contract ladder: no hunt target at levels 8-9, 11-65",
                            "contract ladder: no errand target at levels 6, 8-9, 11-65",
                            "contract ladder: no champion to hunt at milestone levels 15-65",
                            "contract ladder: no champion's object for an errand at milestone levels 15-65",
                        }));
}

// A creature authored far outside its area (x = 2^40, which a narrowing read wrapped onto the map) is
// one no player can reach: it is left out as the area loads, so it never covers a rung.
TEST(LadderCoverage, ACreatureNoOneCanReachCoversNoRung) {
    test::QuestWorld qw;
    qw.dir.write("areas/wilds.area", test::quest_area("Wilds", R"([
        {"id": "wilds-wyrm", "name": "far wyrm", "race": "100", "class_type": "000", "level": 12,
         "behavior": "NORMAL", "movement": "WANDER", "grid_x": 1099511627776, "grid_y": 5}])"));
    std::vector<RungCoverage> rungs = ladder_coverage(qw.world(), &qw.assets(), 12, 12);
    ASSERT_EQ(rungs.size(), 1u);
    EXPECT_EQ(rungs[0].hunts, 0u);
    EXPECT_EQ(rungs[0].errands, 0u);
}

// The shipped world: every rung of the ladder, up to the last, has a hunt and an errand, and every
// milestone a champion for each.
TEST(LadderCoverage, TheShippedWorldServesTheWholeLadder) {
    auto assets = test::load_assets(std::filesystem::path(TW_SOURCE_DIR) / "data");
    test::CaptureStdout quiet;
    World world(std::filesystem::path(TW_SOURCE_DIR) / "areas");
    EXPECT_EQ(highest_quarry_level(world, assets.get()), MAX_TRACK_LEVEL);
    EXPECT_EQ(ladder_problems(world, assets.get()), std::vector<std::string>{});
}

}  // namespace
}  // namespace tw
