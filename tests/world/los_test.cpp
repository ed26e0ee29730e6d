/*
 * Checks how far a viewer sees, from single rays up to the cached field of view of a loaded world.
 * The plain tests hand has_los and visible_set a lookup from tile to sight cost, plus a budget.
 * Costs of entered tiles add up, the start tile is free, and a wall as the target still counts as
 * seen. SightWorld loads two adjoining areas from a temporary folder to test FieldOfView with
 * doors, seams, caching and explored tiles.
 */
#include "world/los.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace tw {

namespace {

// A lookup over a small hand-drawn map: '.' open (1), 'f' forest (3), '#' wall (99); outside is 99.
SightLookup map_lookup(const std::vector<std::string>& rows) {
    // The rows are copied into the lambda, because callers pass a temporary vector that is gone
    // before the lookup runs.
    return [rows](int x, int y) {
        // The row test comes first, so rows[y] is read only for a valid y; x is held to that row's
        // own length.
        if (y < 0 || y >= static_cast<int>(rows.size()) || x < 0 || x >= static_cast<int>(rows[y].size())) return OPAQUE;
        char c = rows[y][x];
        return c == '#' ? OPAQUE : c == 'f' ? 3 : 1;
    };
}

SightLookup open_ground() {
    return [](int, int) { return 1; };
}

// Records every tile the ray pays for.
struct Trace {
    std::vector<std::pair<int, int>> tiles;
    SightLookup lookup() {
        // The lambda writes through this, so the Trace must stay alive and in place while its
        // lookup is in use.
        return [this](int x, int y) {
            tiles.emplace_back(x, y);
            return 1;
        };
    }
};

}  // namespace

TEST(LineOfSight, RayEntersTheBresenhamTiles) {
    Trace a;
    EXPECT_TRUE(has_los(a.lookup(), 0, 0, 2, 1, 12));
    // The start (0, 0) is not paid for but the target is. At x = 1 the line lies at y = 0.5, and
    // the tie stays on row 0.
    EXPECT_EQ(a.tiles, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}}));
    Trace b;
    EXPECT_TRUE(has_los(b.lookup(), 0, 0, 1, 2, 12));
    EXPECT_EQ(b.tiles, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
}

TEST(LineOfSight, WorksOnGlobalTilesBeyond32Bits) {
    // Five billion is past any 32-bit tile number: the ray and the scan keep every coordinate.
    const int64_t far = 5'000'000'000;
    std::vector<std::pair<int64_t, int64_t>> asked;
    SightLookup lookup = [&asked](int64_t x, int64_t y) {
        asked.emplace_back(x, y);
        return 1;
    };
    EXPECT_TRUE(has_los(lookup, far, far, far + 2, far + 1, 12));
    EXPECT_EQ(asked, (std::vector<std::pair<int64_t, int64_t>>{{far + 1, far}, {far + 2, far + 1}}));
    TileSet seen = visible_set(open_ground(), far, -far, 2);
    // Budget 2 reaches two tiles each way: 5 x 5 = 25. The corner checked below shows that a
    // diagonal step costs no more than a straight one.
    EXPECT_EQ(seen.size(), 25u);
    EXPECT_TRUE(seen.count({far + 2, -far - 2}));
}

TEST(LineOfSight, WallsAreSeenButNotSeenThrough) {
    SightLookup m = map_lookup({"..#.."});
    EXPECT_TRUE(has_los(m, 0, 0, 2, 0, 12));   // the wall's face
    EXPECT_FALSE(has_los(m, 0, 0, 3, 0, 12));  // behind it
    EXPECT_TRUE(has_los(m, 0, 0, 0, 0, 0));    // one's own tile, always
}

TEST(LineOfSight, ForestShortensTheViewAndItsSightTraitHelps) {
    // viewer, forest, forest, open target: 3 + 3 + 1 = 7.
    SightLookup forest = map_lookup({".ff."});
    EXPECT_TRUE(has_los(forest, 0, 0, 3, 0, 7));
    EXPECT_FALSE(has_los(forest, 0, 0, 3, 0, 6));

    // With the trait the forest costs 2: 2 + 2 + 1 = 5.
    Area a;
    a.id = "wood";
    a.grid_size = 4;
    a.terrain_data = {{"000", "003", "003", "000"}, {"000", "000", "000", "000"}, {"000", "000", "000", "000"},
                      {"000", "000", "000", "000"}};
    TerrainSightCost cost = [](const std::string& t, const std::vector<std::string>& traits) {
        if (t != "003") return 1;
        bool woodsight = std::find(traits.begin(), traits.end(), "woodsight") != traits.end();
        return woodsight ? 2 : 3;
    };
    EXPECT_TRUE(has_los(area_terrain_at(a, cost, {"woodsight"}), 0, 0, 3, 0, 5));
    EXPECT_FALSE(has_los(area_terrain_at(a, cost, {}), 0, 0, 3, 0, 5));
}

TEST(LineOfSight, OpenGroundShowsTheWholeSquare) {
    struct Case {
        bool blinded;
        // A budget of 12 gives 25 x 25 = 625 tiles; a blinded viewer keeps 3 x 3 = 9, the adjacent
        // tiles and the own one.
        size_t tiles;
    } cases[] = {{false, 625}, {true, 9}};
    for (const Case& c : cases) {
        int budget = effective_budget(c.blinded, 12);
        TileSet seen = visible_set(open_ground(), 0, 0, budget);
        EXPECT_EQ(seen.size(), c.tiles);
    }
    TileSet seen = visible_set(open_ground(), 0, 0, 12);
    EXPECT_TRUE(seen.count({12, 12}));
    EXPECT_FALSE(seen.count({13, 0}));
    // The bounds cut off negative coordinates, leaving 0 to 12 on both axes: 13 x 13 = 169.
    TileSet clamped = visible_set(open_ground(), 0, 0, 12, Bounds{0, 0, 40, 40});
    EXPECT_EQ(clamped.size(), 169u);
}

class SightWorld : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("tarnwick.world", R"({"areas": {"0,0": "home", "1,0": "east"}})");
        // A room in the west part of "home": walls on x = 5 with a door at (5, 5).
        Json rows = Json::array();
        for (int y = 0; y < 40; ++y) {
            Json row = Json::array();
            for (int x = 0; x < 40; ++x) row.push_back(x == 5 && y <= 10 && y != 5 ? "004" : "000");
            rows.push_back(row);
        }
        Json home_file = {{"terrain_data", rows},
                     {"items", Json::parse(R"([{"id": "door1", "item_type": "DOOR", "is_open": false,
                                               "grid_x": 5, "grid_y": 5}])")}};
        dir.write("home.area", home_file.dump());
        Json east_rows = Json::array();
        for (int y = 0; y < 40; ++y) {
            std::string row;
            // Here a row is one string of space-separated codes, while home's rows are arrays, so
            // both forms get loaded.
            for (int x = 0; x < 40; ++x) row += x ? " 000" : "000";
            east_rows.push_back(row);
        }
        dir.write("east.area", Json({{"terrain_data", east_rows}}).dump());
        test::CaptureStdout quiet;
        world = std::make_unique<World>(dir.path());
        home = world->load_area("home");
        world->load_all_areas();
    }
    TerrainSightCost cost = [](const std::string& t, const std::vector<std::string>&) { return t == "004" ? OPAQUE : 1; };
    test::TempDir dir;
    // Declared after dir, so it is destroyed first; home points to an area it holds and is not
    // owned here.
    std::unique_ptr<World> world;
    Area* home = nullptr;
};

TEST_F(SightWorld, ClosingADoorHidesTheRoomButItStaysExplored) {
    Json& door = *home->items[0];
    door["is_open"] = true;
    FieldOfView fov;
    fov.update(*world, *home, 8, 5, 12, {}, "fog", cost);
    EXPECT_TRUE(fov.is_seen(*home, 3, 5));  // through the open door
    EXPECT_TRUE(home->is_explored(3, 5));

    door["is_open"] = false;
    // Changing the door in place does not alter the cache key, so this call reuses the set
    // computed with the door open.
    fov.update(*world, *home, 8, 5, 12, {}, "fog", cost);
    EXPECT_TRUE(fov.is_seen(*home, 3, 5)) << "the cached set stands until invalidated";
    fov.invalidate();
    fov.update(*world, *home, 8, 5, 12, {}, "fog", cost);
    EXPECT_FALSE(fov.is_seen(*home, 3, 5));
    EXPECT_TRUE(fov.is_seen(*home, 5, 5));  // the door itself
    EXPECT_TRUE(home->is_explored(3, 5));   // memory only grows
}

TEST_F(SightWorld, LookingAcrossASeamRemembersTheNeighboursTiles) {
    FieldOfView fov;
    // Budget 12 from x = 38 reaches 50, which is x = 10 in east: (5, 20) is inside, (15, 20) is
    // not.
    fov.update(*world, *home, 38, 20, 12, {}, "fog", cost);
    Area* east = world->get_live_area("east");
    ASSERT_NE(east, nullptr);
    EXPECT_TRUE(fov.is_seen(*east, 5, 20));
    EXPECT_TRUE(east->is_explored(5, 20));
    EXPECT_FALSE(east->is_explored(15, 20));
    // Nothing lies north of the world: those tiles are never visible.
    EXPECT_FALSE(fov.visible()->count({38, -1}));

    int before = fov.recomputes();
    fov.update(*world, *home, 38, 20, 12, {}, "fog", cost);
    EXPECT_EQ(fov.recomputes(), before);  // same key: the cached set serves
    // In mode "all" there is no visible set, and is_seen accepts even (0, 39), 38 columns away.
    fov.update(*world, *home, 38, 20, 12, {}, "all", cost);
    EXPECT_FALSE(fov.visible().has_value());
    EXPECT_TRUE(fov.is_seen(*home, 0, 39));
}

}  // namespace tw
