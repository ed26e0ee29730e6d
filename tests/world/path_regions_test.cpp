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

// Home holds a room shut by a closed door at (4, 4), a pond at (20..24, 20..24) and a portal at
// (30, 10) inside a ring of wall; east is open grass.
class RegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("tarnwick.world", R"({"areas": {"0,0": "home", "1,0": "east"}})");
        std::vector<std::string> home(40, std::string(40, '.'));
        for (int i = 2; i <= 6; ++i) home[2][i] = home[6][i] = home[i][2] = home[i][6] = '#';
        home[4][6] = 'D';
        for (int y = 20; y < 25; ++y)
            for (int x = 20; x < 25; ++x) home[y][x] = '~';
        for (int y = 9; y <= 11; ++y)
            for (int x = 29; x <= 31; ++x)
                if (!(x == 30 && y == 10)) home[y][x] = '#';
        dir.write("home.area", test::ascii_area(home, R"({"transitions": [{"source_x": 30, "source_y": 10,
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
            if (get_str(*item, "id") == "door_6_4") return *item;
        throw std::runtime_error("no door");
    }

    test::TempDir dir;
    std::unique_ptr<World> world;
    std::unique_ptr<SimplePathfinder> finder;
    std::vector<std::string> traits;
};

}  // namespace

TEST_F(RegionTest, ARoomBehindAClosedDoorIsRefusedAtOnceAndOpensWithTheDoor) {
    EXPECT_TRUE(finder->find_path(10, 4, 4, 4).empty());
    EXPECT_TRUE(finder->last_refused_by_regions());
    EXPECT_EQ(finder->last_expansions(), 0);
    EXPECT_EQ(finder->last_probe_expansions(), 0);
    int builds = finder->region_builds();

    door()["is_open"] = true;
    auto path = finder->find_path(10, 4, 4, 4);
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(finder->last_refused_by_regions());
    EXPECT_EQ(path.back(), (GlobalTile{4, 4}));
    EXPECT_NE(std::find(path.begin(), path.end(), GlobalTile{6, 4}), path.end()) << "through the doorway";
    EXPECT_EQ(finder->region_builds(), builds + 1);

    door()["is_open"] = false;
    EXPECT_TRUE(finder->find_path(10, 4, 4, 4).empty());
    EXPECT_TRUE(finder->last_refused_by_regions());
    EXPECT_EQ(finder->region_builds(), builds + 2);
    // Nothing changed since: the regions are not drawn again.
    EXPECT_TRUE(finder->find_path(10, 4, 5, 5).empty());
    EXPECT_EQ(finder->region_builds(), builds + 2);
}

TEST_F(RegionTest, AWallKnockedOutInPlaceJoinsTheRoom) {
    EXPECT_TRUE(finder->find_path(10, 4, 4, 4).empty());
    world->get_live_area("home")->terrain_data[2][4] = "000";
    auto path = finder->find_path(10, 4, 4, 4);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), (GlobalTile{4, 4}));
}

TEST_F(RegionTest, WaterIsItsOwnRegionUntilTheWalkerSwims) {
    // The middle of the pond cannot be walked into: nothing to flood, refused at once.
    EXPECT_TRUE(finder->find_path(10, 22, 22, 22).empty());
    EXPECT_TRUE(finder->last_refused_by_regions());
    traits = {"swimming", "waterbreath"};
    auto path = finder->find_path(10, 22, 22, 22);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), (GlobalTile{22, 22}));
    // A swimmer stranded in the pond when the trait wears off may still walk out of it.
    traits.clear();
    auto out = finder->find_path(20, 22, 10, 22);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), (GlobalTile{10, 22}));
}

TEST_F(RegionTest, APortalIsAGoalAndAStartButNeverAWayThrough) {
    // The portal at (30, 10) sits in a ring of wall with no way in: a click on it cannot be walked.
    EXPECT_TRUE(finder->find_path(10, 10, 30, 10).empty());
    EXPECT_TRUE(finder->last_refused_by_regions());
    // Opened on one side, it is the end of a walk.
    world->get_live_area("home")->terrain_data[10][29] = "000";
    auto onto = finder->find_path(10, 10, 30, 10);
    ASSERT_FALSE(onto.empty());
    EXPECT_EQ(onto.back(), (GlobalTile{30, 10}));
    // From the portal tile (just arrived) the walk leaves by the opening.
    auto off = finder->find_path(30, 10, 10, 10);
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(off.front(), (GlobalTile{29, 10}));
    // Across a seam too: the region spans both areas.
    auto across = finder->find_path(30, 10, 60, 10);
    ASSERT_FALSE(across.empty());
    EXPECT_EQ(across.back(), (GlobalTile{60, 10}));
}

TEST(PathRegions, AreUnusedUntilEveryAreaOfTheGridIsLive) {
    // A world whose second area is not live yet: the search itself loads it, as it always did.
    test::TempDir dir;
    dir.write("tarnwick.world", R"({"areas": {"0,0": "home", "1,0": "east"}})");
    std::vector<std::string> home(40, std::string(40, '.'));
    for (int i = 0; i < 40; ++i) home[i][39] = '#';
    dir.write("home.area", test::ascii_area(home));
    dir.write("east.area", test::ascii_area({}));
    test::CaptureStdout quiet;
    World world(dir.path());
    world.load_area("home");
    PathRules rules;
    rules.passable = [](const std::string& t, const std::vector<std::string>& traits, const std::string&) {
        return test::ascii_passable(t, traits);
    };
    rules.speed = test::ascii_speed;
    SimplePathfinder finder(world, rules);
    ASSERT_EQ(world.get_live_area("east"), nullptr);
    EXPECT_TRUE(finder.find_path(5, 5, 45, 5).empty());
    EXPECT_FALSE(finder.last_refused_by_regions());
    EXPECT_NE(world.get_live_area("east"), nullptr) << "the search loaded the area it reached";
    // Now every area is live: the same click is refused at once.
    EXPECT_TRUE(finder.find_path(5, 5, 45, 5).empty());
    EXPECT_TRUE(finder.last_refused_by_regions());
}

}  // namespace tw
