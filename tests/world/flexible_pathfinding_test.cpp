#include "world/flexible_pathfinding.hpp"

#include <gtest/gtest.h>

#include "world/doors.hpp"
#include "world/world.hpp"
#include "world_fixture.hpp"

namespace tw {

namespace {

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("tarnwick.world", R"({"areas": {"0,0": "home", "1,0": "east", "0,1": "south", "1,1": "far"}})");
        dir.write("home.area", test::ascii_area({
            "..........",
            "..#####...",
            "..#...#...",
            "..#...#...",
            "..#####...",
            "..........",
            "....D.....",
            "....M.....",
        }, R"({"transitions": [{"source_x": 8, "source_y": 8, "dest_file": "east.area", "dest_x": 1, "dest_y": 1}]})"));
        dir.write("east.area", test::ascii_area({}));
        dir.write("south.area", test::ascii_area({}));
        dir.write("far.area", test::ascii_area({}));
        test::CaptureStdout quiet;
        world = std::make_unique<World>(dir.path());
        world->load_area("home");
        PathRules rules;
        rules.passable = [](const std::string& t, const std::vector<std::string>& traits, const std::string&) {
            return test::ascii_passable(t, traits);
        };
        rules.speed = test::ascii_speed;
        finder = std::make_unique<SimplePathfinder>(*world, rules);
    }

    test::TempDir dir;
    std::unique_ptr<World> world;
    std::unique_ptr<SimplePathfinder> finder;
};

bool adjacent(GlobalTile a, GlobalTile b) { return std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1; }

}  // namespace

TEST_F(PathTest, StraightAndDiagonalPaths) {
    auto path = finder->find_path(0, 0, 3, 0);
    EXPECT_EQ(path, (std::vector<GlobalTile>{{1, 0}, {2, 0}, {3, 0}}));
    EXPECT_TRUE(finder->find_path(5, 5, 5, 5).empty());
}

TEST_F(PathTest, AWalledPocketIsAnsweredByTheProbe) {
    // The room at (3..5, 2..3) is sealed: a small pocket, so the probe proves it at once.
    auto path = finder->find_path(0, 0, 4, 3);
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(finder->last_probe_proved_unreachable());
    EXPECT_EQ(finder->last_expansions(), 0);
    EXPECT_LT(finder->last_probe_expansions(), 2 * SimplePathfinder::PROBE_EXPANSIONS);
}

TEST_F(PathTest, PathsCrossSeamsButNeverCutCorners) {
    // From home (38, 38) to far (41, 41): the path must go through east or south, never diagonally
    // from (39, 39) straight into (40, 40).
    auto path = finder->find_path(38, 38, 41, 41);
    ASSERT_FALSE(path.empty());
    GlobalTile prev{38, 38};
    for (const GlobalTile& t : path) {
        ASSERT_TRUE(adjacent(prev, t));
        bool cx = (prev.first < 40) != (t.first < 40);
        bool cy = (prev.second < 40) != (t.second < 40);
        EXPECT_FALSE(cx && cy) << "corner cut at " << t.first << "," << t.second;
        prev = t;
    }
    EXPECT_EQ(path.back(), (GlobalTile{41, 41}));
}

TEST_F(PathTest, PortalsOnlyAsTheGoalAndDoorsAndCreaturesBlock) {
    // Walking past the portal at (8, 8) goes around it.
    auto around = finder->find_path(7, 8, 9, 8);
    ASSERT_FALSE(around.empty());
    for (const GlobalTile& t : around) EXPECT_NE(t, (GlobalTile{8, 8}));
    auto onto = finder->find_path(6, 8, 8, 8);
    EXPECT_EQ(onto.back(), (GlobalTile{8, 8}));
    // The closed door at (4, 6) and the creature at (4, 7) are never stepped on.
    auto path = finder->find_path(4, 5, 4, 9);
    ASSERT_FALSE(path.empty());
    for (const GlobalTile& t : path) {
        EXPECT_NE(t, (GlobalTile{4, 6}));
        EXPECT_NE(t, (GlobalTile{4, 7}));
    }
}

TEST_F(PathTest, AnEmptyCellBlocksAndTheSearchGivesUpAtItsLimit) {
    EXPECT_TRUE(finder->find_path(0, 0, 0, -3).empty());  // nothing north of home
    auto path = finder->find_path(0, 10, 75, 75, 50);
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(finder->last_gave_up());
}

TEST(Doors, HintsAndLookTexts) {
    struct Case {
        int current, max;
        const char* hint;
    } cases[] = {{60, 60, "It looks solid and undamaged."},
                 {45, 60, "It's scuffed and dented from blows."},
                 {30, 60, "It's cracked and splintering -- battered hard."},
                 {15, 60, "It's barely holding together; a few more hits will break it."}};
    for (const Case& c : cases) {
        Json door = {{"item_type", "door"}, {"current_hp", c.current}, {"max_hp", c.max}};
        EXPECT_EQ(damage_hint(door), c.hint) << c.current;
    }
    EXPECT_EQ(damage_hint(Json{{"item_type", "DOOR"}}), "It looks solid and undamaged.");
    Json door = {{"item_type", "Door"}, {"name", "oak door"}, {"is_locked", true}};
    EXPECT_TRUE(is_door(door));
    EXPECT_TRUE(is_blocking(door));
    EXPECT_EQ(look_text(door), "The oak door is shut and locked. It looks solid and undamaged.");
    door["is_open"] = true;
    EXPECT_EQ(look_text(door), "The oak door stands open.");
    EXPECT_EQ(look_text(Json{{"item_type", "DOOR"}}), "The door is shut. It looks solid and undamaged.");
}

}  // namespace tw
