#include "world/explore_planner.hpp"

#include <gtest/gtest.h>

#include "world/world.hpp"
#include "world_fixture.hpp"

namespace tw {
namespace {

// Two areas side by side; home has a walled room with a door, a portal, and a pocket behind walls.
class ExplorePlannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("tarnwick.world", R"({"areas": {"0,0": "home", "1,0": "east"}})");
        dir.write("home.area", test::ascii_area({
            "........#.",
            "........#.",
            "#########.",
            "..#...#...",
            "..#...D...",
            "..#####...",
        }, R"({"transitions": [{"source_x": 5, "source_y": 8, "dest_file": "east.area", "dest_x": 1, "dest_y": 1, "name": "trapdoor"}]})",
            10));
        dir.write("east.area", test::ascii_area({}, "{}", 10));
        test::CaptureStdout quiet;
        world = std::make_unique<World>(dir.path());
        world->load_area("home");
        world->load_all_areas();
        planner = std::make_unique<ExplorePlanner>(*world, [](const std::string& t, const std::string&) {
            return test::ascii_passable(t, {});
        });
    }
    Area& home() { return *world->get_live_area("home"); }
    Area& east() { return *world->get_live_area("east"); }
    void see_all(Area& area) {
        for (int y = 0; y < area.grid_size; ++y)
            for (int x = 0; x < area.grid_size; ++x) area.remember_explored(x, y);
    }

    test::TempDir dir;
    std::unique_ptr<World> world;
    std::unique_ptr<ExplorePlanner> planner;
};

TEST_F(ExplorePlannerTest, TheNearestUnseenTileIsTheGoal) {
    // Everything seen but one far corner of the open ground.
    see_all(home());
    home().explored[static_cast<size_t>(9) * 10 + 0] = false;  // (0, 9)
    ExploreResult r = planner->plan("home", 9, 9, [](const Area& a) { return a.id == "home"; });
    ASSERT_TRUE(r.goal);
    EXPECT_EQ(r.goal->area, "home");
    EXPECT_EQ(r.goal->x, 0);
    EXPECT_EQ(r.goal->y, 9);
    EXPECT_EQ(r.goal->steps, 9);
}

TEST_F(ExplorePlannerTest, WallsDoorsAndPortalsBoundTheFlood) {
    // Only the room behind the closed door and the top pocket remain unseen: neither is reachable.
    see_all(home());
    for (int x = 3; x <= 5; ++x) home().explored[static_cast<size_t>(3) * 10 + x] = false;
    for (int x = 0; x <= 7; ++x) home().explored[static_cast<size_t>(0) * 10 + x] = false;
    ExploreResult r = planner->plan("home", 9, 9, [](const Area& a) { return a.id == "home"; }, {}, true);
    EXPECT_FALSE(r.goal);
    EXPECT_EQ(r.unexplored_reachable, 0);
    // The door, the portal and the way east are what is left.
    bool door = false, portal = false, edge = false;
    for (const WayOnward& w : r.ways) {
        if (w.kind == WayOnward::Kind::door) door = w.tile.x == 6 && w.tile.y == 4;
        if (w.kind == WayOnward::Kind::portal) portal = w.leads_to == "east" && w.name == "trapdoor";
        if (w.kind == WayOnward::Kind::edge) edge = w.leads_to == "east";
    }
    EXPECT_TRUE(door);
    EXPECT_TRUE(portal);
    EXPECT_TRUE(edge);
}

TEST_F(ExplorePlannerTest, CrossesSeamsIntoAllowedAreasOnly) {
    see_all(home());
    ExploreResult closed = planner->plan("home", 9, 9, [](const Area& a) { return a.id == "home"; });
    EXPECT_FALSE(closed.goal);
    ExploreResult open = planner->plan("home", 9, 9);
    ASSERT_TRUE(open.goal);
    EXPECT_EQ(open.goal->area, "east");
    EXPECT_EQ(open.goal->global_x, 10);
    // A skipped tile (one the walker failed to reach) is passed over for the next.
    ExploreResult skipped = planner->plan("home", 9, 9, {}, [&](const std::string& area, int x, int y) {
        return area == "east" && x == open.goal->x && y == open.goal->y;
    });
    ASSERT_TRUE(skipped.goal);
    EXPECT_FALSE(skipped.goal->x == open.goal->x && skipped.goal->y == open.goal->y);
}

TEST_F(ExplorePlannerTest, CountsEveryUnseenReachableTile) {
    // Nothing seen: the reachable open ground of home (100 tiles less walls, the door, the room, the
    // top pocket and the portal) and all of east.
    ExploreResult r = planner->plan("home", 9, 9, {}, {}, true);
    int walls = 19;                  // the '#' of the picture
    int sealed = 16 + 3 * 2 + 1 + 1;  // the top pocket, the room, the door and the portal tile
    EXPECT_EQ(r.unexplored_reachable, 100 - walls - sealed + 100);
    EXPECT_EQ(r.reachable, r.unexplored_reachable);
}

}  // namespace
}  // namespace tw
