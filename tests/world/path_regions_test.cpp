// The path finder's connected regions: what they refuse at once, and that they follow doors, terrain
// written in place, the walker's traits and areas coming live.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/utilities.hpp"
#include "world/flexible_pathfinding.hpp"
#include "world/world.hpp"
#include "world_fixture.hpp"

namespace tw {

namespace {

// Home holds a room of 25 x 25 tiles in its north-west corner (the world's edge on two sides, wall on
// the others) shut by a closed door at (25, 12), a pond at (30..34, 30..34) and a portal at (34, 3)
// inside a ring of wall; east is open grass. The room and the ground outside are both larger than the
// reachability probe's floods, so only the regions can tell them apart at once.
class RegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("tarnwick.world", R"({"areas": {"0,0": "home", "1,0": "east"}})");
        std::vector<std::string> home(40, std::string(40, '.'));
        for (int i = 0; i <= 25; ++i) home[25][i] = home[i][25] = '#';
        home[12][25] = 'D';
        for (int y = 30; y < 35; ++y)
            for (int x = 30; x < 35; ++x) home[y][x] = '~';
        for (int y = 2; y <= 4; ++y)
            for (int x = 33; x <= 35; ++x)
                if (!(x == 34 && y == 3)) home[y][x] = '#';
        dir.write("home.area", test::ascii_area(home, R"({"transitions": [{"source_x": 34, "source_y": 3,
            "dest_file": "east.area", "dest_x": 5, "dest_y": 5}]})"));
        dir.write("east.area", test::ascii_area({}));
        test::CaptureStdout quiet;
        world = std::make_unique<World>(dir.path());
        world->load_area("home");
        world->preload_area("east");
        PathRules rules;
        rules.passable = [](const std::string& t, const std::vector<std::string>& traits, const std::string&) {
            return test::ascii_passable(t, traits);
        };
        rules.speed = test::ascii_speed;
        rules.traits = [this] { return traits; };
        finder = std::make_unique<SimplePathfinder>(*world, rules);
    }

    Json& door() {
        for (const RecordPtr& item : world->get_live_area("home")->items)
            if (get_str(*item, "id") == "door_25_12") return *item;
        throw std::runtime_error("no door");
    }

    test::TempDir dir;
    std::unique_ptr<World> world;
    std::unique_ptr<SimplePathfinder> finder;
    std::vector<std::string> traits;
};

}  // namespace

TEST_F(RegionTest, ARoomBehindAClosedDoorIsRefusedAtOnceAndOpensWithTheDoor) {
    EXPECT_TRUE(finder->find_path(30, 12, 12, 12).empty());
    EXPECT_TRUE(finder->last_refused_by_regions());
    EXPECT_EQ(finder->last_expansions(), 0);
    EXPECT_EQ(finder->last_probe_expansions(), 2 * SimplePathfinder::PROBE_EXPANSIONS) << "both floods ran out";
    int builds = finder->region_builds();

    door()["is_open"] = true;
    auto path = finder->find_path(30, 12, 12, 12);
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(finder->last_refused_by_regions());
    EXPECT_EQ(path.back(), (GlobalTile{12, 12}));
    EXPECT_NE(std::find(path.begin(), path.end(), GlobalTile{25, 12}), path.end()) << "through the doorway";
    EXPECT_EQ(finder->region_builds(), builds + 1);

    door()["is_open"] = false;
    EXPECT_TRUE(finder->find_path(30, 12, 12, 12).empty());
    EXPECT_TRUE(finder->last_refused_by_regions());
    EXPECT_EQ(finder->region_builds(), builds + 2);
    // Nothing changed since: the regions are not drawn again.
    EXPECT_TRUE(finder->find_path(30, 12, 5, 20).empty());
    EXPECT_TRUE(finder->last_refused_by_regions());
    EXPECT_EQ(finder->region_builds(), builds + 2);
}

TEST_F(RegionTest, TerrainWrittenInPlaceIsSeen) {
    // A wall knocked out joins the room at once.
    EXPECT_TRUE(finder->find_path(30, 12, 12, 12).empty());
    world->get_live_area("home")->terrain_data[5][25] = "000";
    auto path = finder->find_path(30, 12, 12, 12);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), (GlobalTile{12, 12}));
    // Walled up again: the regions still join the two sides, so the search runs and finds nothing; that
    // has the next click check them in full, and it is refused at once.
    world->get_live_area("home")->terrain_data[5][25] = "004";
    EXPECT_TRUE(finder->find_path(30, 12, 12, 12).empty());
    EXPECT_FALSE(finder->last_refused_by_regions());
    EXPECT_GT(finder->last_expansions(), 0);
    EXPECT_TRUE(finder->find_path(30, 12, 12, 12).empty());
    EXPECT_TRUE(finder->last_refused_by_regions());
}

TEST_F(RegionTest, WaterIsOutOfReachUntilTheWalkerSwims) {
    EXPECT_TRUE(finder->find_path(28, 32, 32, 32).empty());
    EXPECT_TRUE(finder->last_probe_proved_unreachable());
    traits = {"swimming", "waterbreath"};
    auto path = finder->find_path(28, 32, 32, 32);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), (GlobalTile{32, 32}));
    // A swimmer stranded in the pond when the trait wears off may still walk out of it, here to the far
    // side of the seam (beyond both probes' reach, so the regions are asked).
    traits.clear();
    auto out = finder->find_path(30, 32, 75, 5);
    ASSERT_FALSE(out.empty());
    EXPECT_FALSE(finder->last_refused_by_regions());
    EXPECT_EQ(out.back(), (GlobalTile{75, 5}));
}

TEST_F(RegionTest, APortalIsAGoalAndAStartButNeverAWayThrough) {
    // The portal at (34, 3) sits in a ring of wall with no way in: a click on it cannot be walked.
    EXPECT_TRUE(finder->find_path(30, 12, 34, 3).empty());
    EXPECT_TRUE(finder->last_probe_proved_unreachable());
    // Opened on one side, it is the end of a walk.
    world->get_live_area("home")->terrain_data[3][33] = "000";
    auto onto = finder->find_path(30, 12, 34, 3);
    ASSERT_FALSE(onto.empty());
    EXPECT_EQ(onto.back(), (GlobalTile{34, 3}));
    // From the portal tile (just arrived) a far walk leaves by the opening, across the seam: the
    // regions hold the portal in the region around it.
    auto off = finder->find_path(34, 3, 75, 30);
    ASSERT_FALSE(off.empty());
    EXPECT_FALSE(finder->last_refused_by_regions());
    EXPECT_EQ(off.front(), (GlobalTile{33, 3}));
    EXPECT_EQ(off.back(), (GlobalTile{75, 30}));
    // And from it, the room is still out of reach.
    EXPECT_TRUE(finder->find_path(34, 3, 12, 12).empty());
    EXPECT_TRUE(finder->last_refused_by_regions());
}

TEST(PathRegions, AreUnusedUntilEveryAreaOfTheGridIsLive) {
    // A world whose third area is not live yet (the search never reaches it): a click the regions could
    // refuse is searched in full until that area is live too.
    test::TempDir dir;
    dir.write("tarnwick.world", R"({"areas": {"0,0": "home", "1,0": "east", "2,0": "far"}})");
    std::vector<std::string> home(40, std::string(40, '.'));
    for (int i = 0; i < 40; ++i) home[i][39] = '#';
    dir.write("home.area", test::ascii_area(home));
    dir.write("east.area", test::ascii_area({}));
    dir.write("far.area", test::ascii_area({}));
    test::CaptureStdout quiet;
    World world(dir.path());
    world.load_area("home");
    PathRules rules;
    rules.passable = [](const std::string& t, const std::vector<std::string>& traits, const std::string&) {
        return test::ascii_passable(t, traits);
    };
    rules.speed = test::ascii_speed;
    SimplePathfinder finder(world, rules);
    EXPECT_TRUE(finder.find_path(5, 5, 45, 5).empty());
    EXPECT_FALSE(finder.last_refused_by_regions());
    EXPECT_GT(finder.last_expansions(), 1000) << "the whole of home was searched";
    EXPECT_NE(world.get_live_area("east"), nullptr) << "the search loaded the area of its goal";
    EXPECT_EQ(world.get_live_area("far"), nullptr) << "and nothing else";
    world.preload_area("far");
    // Now every area is live: the same click is refused at once.
    EXPECT_TRUE(finder.find_path(5, 5, 45, 5).empty());
    EXPECT_TRUE(finder.last_refused_by_regions());
}

}  // namespace tw
