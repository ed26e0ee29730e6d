/*
 * Builds areas from small JSON recipes and checks the tile grid, the error and warning lists and
 * the area record that come back. Every build uses the one rule set from rules(), so a terrain
 * code in a recipe behaves as terrain_table() says. The RECIPES list drives the parameterised
 * tests, which flood the grid from an entrance and compare file texts, and a few plain tests pick
 * single recipes out of it by position. The remaining tests carry their own recipe, cut down to
 * the one rule they look at.
 */
#include "area_generation.hpp"

#include <gtest/gtest.h>

#include "data/utilities.hpp"

namespace tw::areagen {
namespace {

// A small terrain table with the kinds the builder treats differently: ground, road, forest,
// walls and rock, water that only swimmers cross, a hazard, floors and the shrine.
const Json& terrain_table() {
    // The table is parsed on the first call and lives until the program ends, so the returned
    // reference stays valid. Codes 006 and 017 name the same two traits, once with a space after
    // the comma and once without, so both spellings go through the rules.
    static const Json t = Json::parse(R"([
        {"id": "000", "passable": "Yes"}, {"id": "001", "passable": "Yes"}, {"id": "002", "passable": "Yes"},
        {"id": "003", "passable": "Yes", "speed": 0.8}, {"id": "004", "passable": "No"},
        {"id": "006", "passable": "No", "trait_pass": "swimming, waterbreath"}, {"id": "007", "passable": "Yes"},
        {"id": "008", "passable": "Yes"}, {"id": "010", "passable": "No"}, {"id": "013", "passable": "Yes"},
        {"id": "014", "passable": "Yes"}, {"id": "015", "passable": "No"}, {"id": "016", "passable": "Yes"},
        {"id": "017", "passable": "No", "trait_pass": "swimming,waterbreath"}, {"id": "018", "passable": "No"},
        {"id": "020", "passable": "No", "trait_pass": "woodland_stride"}, {"id": "021", "passable": "Yes", "hazard_damage": 6},
        {"id": "022", "passable": "Yes"}, {"id": "026", "passable": "Yes"}
    ])");
    return t;
}

// Calls terrain_table() while building its own static, so the table is complete before the rules
// read it, whichever test runs first.
const TerrainRules& rules() {
    static const TerrainRules r(terrain_table());
    return r;
}

// Recipes that stress the joining rules: rock and thicket cut the ground into pieces, a river
// splits the area in two, town walls shut everything out but their gates, a cave is mostly rock.
struct RecipeCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    const char* recipe;
};

// Later tests take entries 0, 1 and 2 by index (thickets, river, town) and check fixed tiles or
// terrain codes in them. Add new recipes at the end, or those tests will build the wrong area.
const RecipeCase RECIPES[] = {
    {"thickets_and_rock", R"({"id": "a", "seed": 7, "base": "003",
        "blobs": [{"terrain": "020", "density": 0.5, "smooth": 3}, {"terrain": "010", "density": 0.45, "smooth": 2}],
        "exits": {"north": [5], "south": [33], "east": [20], "west": [12]}, "roads": {"terrain": "002"}})"},
    {"river_with_bridge", R"({"id": "b", "seed": 11, "base": "000",
        "rivers": [{"from": [20, 0], "to": [18, 39], "width": 3, "bank": 1}],
        "exits": {"west": [20], "east": [10]}, "roads": {"terrain": "002", "bridge": "013"}})"},
    {"walled_town", R"({"id": "c", "seed": 3, "base": "000", "blobs": [{"terrain": "022", "density": 0.45}],
        "town_walls": {"rect": [3, 3, 36, 36], "gates": [{"side": "north", "at": 20}, {"side": "west", "at": 20}]},
        "buildings": [{"rect": [6, 6, 12, 11], "door": {"side": "south", "at": 9}},
                      {"rect": [25, 25, 33, 33], "door": {"side": "north", "at": 29}}],
        "shrine": {"rect": [19, 16, 21, 17]}, "require_passable": [[20, 20], [20, 13]],
        "exits": {"north": [20], "west": [20]}, "roads": {"terrain": "008", "width": 3, "hub": [20, 20]}})"},
    {"cave_with_portals", R"({"id": "d", "seed": 5, "base": "015",
        "cave": {"rect": [1, 1, 38, 38], "density": 0.52, "smooth": 4},
        "portals": [{"at": [3, 3], "dest_file": "x.area", "dest_x": 1, "dest_y": 1},
                    {"at": [36, 35], "dest_file": "y.area", "dest_x": 1, "dest_y": 1, "prompt": "Go?"}],
        "roads": {"terrain": "014", "costs": {"015": 5}}, "pockets": {"carve": "014", "fill": "015"}})"},
    {"maze_with_rooms", R"({"id": "e", "seed": 9, "base": "018",
        "maze": {"rect": [0, 0, 38, 38], "wall": "018", "floor": "016", "corridor": 1, "loops": 0.05},
        "rooms": [{"rect": [16, 16, 22, 22], "floor": "026"}],
        "portals": [{"at": [1, 1], "dest_file": "x.area", "dest_x": 1, "dest_y": 1}],
        "exits": {"east": [20]}, "roads": {"terrain": "016", "costs": {"018": 8}}, "pockets": {"carve": "016", "fill": "018"}})"},
    {"wide_maze_corridors", R"({"id": "f", "seed": 21, "base": "015",
        "maze": {"rect": [2, 2, 37, 37], "wall": "015", "floor": "014", "corridor": 2, "loops": 0.3},
        "exits": {"north": [20], "south": [12]}, "roads": {"terrain": "014"}, "pockets": {"carve": "014", "fill": "015"}})"},
    {"rock_veins_across_hills", R"({"id": "g", "seed": 13, "base": "000",
        "veins": [{"terrain": "010", "count": 6, "length": 40, "width": 2, "turn": 0.35},
                  {"terrain": "021", "count": 3, "length": 15, "rect": [5, 5, 34, 34]}],
        "exits": {"north": [10], "south": [30], "east": [20], "west": [20]}, "roads": {"terrain": "002"}})"},
};

class RecipeBuild : public ::testing::TestWithParam<RecipeCase> {};

// Floods from the first entrance and asks that every other entrance, required tile and shrine tile
// lies in that flood. The region count at the end is the stricter check: a closed pocket with no
// entrance or required tile in it would pass the loops but makes a second region.
TEST_P(RecipeBuild, JoinsEveryEntranceAndLeavesNoPocket) {
    AreaBuild b = build_area(Json::parse(GetParam().recipe), rules());
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(b.errors.empty()) << b.errors.front() << "\n" << ascii_preview(b.grid);
    // Has to stop the test here, because the next line takes the first entrance.
    ASSERT_FALSE(b.entrances.empty());
    std::set<Tile> main = reachable_from(b.grid, rules(), {b.entrances.front()});
    for (Tile e : b.entrances) EXPECT_TRUE(main.count(e)) << "entrance " << e.x << "," << e.y;
    for (Tile t : b.required) EXPECT_TRUE(main.count(t)) << "required " << t.x << "," << t.y;
    for (Tile t : b.shrine_tiles) EXPECT_TRUE(main.count(t)) << "shrine " << t.x << "," << t.y;
    EXPECT_EQ(passable_regions(b.grid, rules()).size(), 1u) << ascii_preview(b.grid);
}

// Compares whole file texts, so any difference in tiles or records counts. The comparison sits
// inside EXPECT_TRUE so that a failure prints the short message and not two complete area files.
TEST_P(RecipeBuild, SameSeedGivesTheSameFile) {
    Json recipe = Json::parse(GetParam().recipe);
    std::string first = area_file_text(build_area(recipe, rules()).area);
    EXPECT_TRUE(first == area_file_text(build_area(recipe, rules()).area)) << "the same seed built another area";
    // Moves the seed well away from the first one, 7 to 1007 for example. The rest of the recipe
    // is unchanged, so a differing text can only come from the seed.
    recipe["seed"] = get_int(recipe, "seed") + 1000;
    EXPECT_TRUE(first != area_file_text(build_area(recipe, rules()).area)) << "another seed changed nothing";
}

INSTANTIATE_TEST_SUITE_P(Recipes, RecipeBuild, ::testing::ValuesIn(RECIPES),
                         [](const auto& info) { return std::string(info.param.name); });

// A maze with no loops is a spanning tree of its cells: every corridor tile joins every other, and
// the walls take the rest of its rectangle.
TEST(AreaBuild, MazeJoinsEveryCorridorInsideItsRectangle) {
    // The base is rock, which nobody can walk on, so the flood below cannot leave the maze and
    // pick up tiles outside it.
    AreaBuild b = build_area(Json::parse(R"({"id": "m", "seed": 4, "base": "010",
        "maze": {"rect": [5, 5, 25, 25], "wall": "018", "floor": "016", "loops": 0}})"), rules());
    std::vector<Tile> floor;
    int walls = 0;
    for (int y = 5; y <= 25; ++y)
        for (int x = 5; x <= 25; ++x) {
            if (b.grid.at(x, y) == "016") floor.push_back({x, y});
            // The comparison adds 1 for a wall tile and 0 for anything else.
            walls += b.grid.at(x, y) == "018";
        }
    ASSERT_FALSE(floor.empty());
    // Both corners belong to the rectangle, so a side is 25 - 5 + 1 = 21 tiles and floor plus
    // walls must make 441. A smaller sum means some tile in the maze was left as base rock or got
    // another terrain.
    EXPECT_EQ(floor.size() + static_cast<size_t>(walls), 21u * 21u) << ascii_preview(b.grid);
    // Equal sizes mean that the flood from one floor tile reached all of them.
    EXPECT_EQ(reachable_from(b.grid, rules(), {floor.front()}).size(), floor.size()) << ascii_preview(b.grid);
    EXPECT_EQ(b.grid.at(4, 4), "010") << "the maze painted outside its rectangle";
}

TEST(AreaBuild, MazeTooSmallForItsCorridorsIsSkippedWithANote) {
    // The rectangle is 2 by 2 tiles, too small for even one corridor 3 wide.
    AreaBuild b = build_area(Json::parse(R"({"id": "m", "seed": 4, "base": "000",
        "maze": {"rect": [5, 5, 6, 6], "corridor": 3}})"), rules());
    // The ground must still be the base, so a skipped maze leaves no half-painted walls behind.
    EXPECT_EQ(b.grid.at(5, 5), "000");
    ASSERT_FALSE(b.warnings.empty());
    EXPECT_NE(b.warnings.front().find("maze"), std::string::npos);
}

TEST(AreaBuild, VeinsStayInsideTheirRectangleAndOnTheirGround) {
    // The patch turns rows 0 to 19 into 003 and the vein may only replace 000, so of its rectangle
    // (10 to 29 both ways) only rows 20 to 29 are left to paint. That is where the bounds in the
    // loop come from.
    AreaBuild b = build_area(Json::parse(R"({"id": "v", "seed": 8, "base": "000",
        "patches": [{"rect": [0, 0, 39, 19], "terrain": "003"}],
        "veins": [{"terrain": "021", "count": 8, "length": 60, "width": 3, "rect": [10, 10, 29, 29], "only_on": ["000"]}]})"),
                              rules());
    int painted = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            if (b.grid.at(x, y) != "021") continue;
            ++painted;
            EXPECT_TRUE(x >= 10 && x <= 29 && y >= 20 && y <= 29) << x << "," << y;
        }
    // Without this the test would also pass if no vein had been painted at all.
    EXPECT_GT(painted, 0);
}

TEST(AreaBuild, WalledTownKeepsShrineAndHomeTilesPassable) {
    // Entry 2 is the walled town. The tiles checked below follow from its rectangles, so they have
    // to change together with the recipe.
    AreaBuild b = build_area(Json::parse(RECIPES[2].recipe), rules());
    // Two tiles of the shrine rectangle, which spans (19, 16) to (21, 17).
    EXPECT_EQ(b.grid.at(20, 16), "001");
    EXPECT_EQ(b.grid.at(21, 17), "001");
    // This tile and the next are the two that the recipe lists under require_passable.
    EXPECT_TRUE(rules().passable(b.grid.at(20, 20)));
    EXPECT_TRUE(rules().passable(b.grid.at(20, 13)));
    // Gates are open and the wall around them is whole.
    EXPECT_TRUE(rules().passable(b.grid.at(20, 3)));
    // Row 3 is the north wall. Its only gate is at x = 20, so x = 10 must still be wall.
    EXPECT_EQ(b.grid.at(10, 3), "004");
    // Each building keeps its door gap and nothing else of its wall opens.
    EXPECT_EQ(b.grid.at(9, 11), "007");
    // One step west of the door in the same south wall, row 11.
    EXPECT_EQ(b.grid.at(8, 11), "004");
}

TEST(AreaBuild, RoadCrossesARiverOnABridge) {
    // The river runs from the top edge to the bottom one, while the exits lie on the west and east
    // edges, so the road joining them has to cross it. Only the road's bridge setting names 013 in
    // this recipe.
    AreaBuild b = build_area(Json::parse(RECIPES[1].recipe), rules());
    int bridges = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) bridges += b.grid.at(x, y) == "013";
    EXPECT_GT(bridges, 0) << ascii_preview(b.grid);
}

TEST(AreaBuild, AskedForPocketIsKeptOthersAreMended) {
    // A closed ring of wall: its inside is a pocket the recipe asks to keep.
    const char* recipe = R"({"id": "p", "seed": 2, "base": "000",
        "town_walls": {"rect": [10, 10, 20, 20]}, "exits": {"north": [3]}, "pockets": {"allow": [[15, 15]]}})";
    // The ring has no gates, so the ground inside and outside it makes two regions.
    AreaBuild kept = build_area(Json::parse(recipe), rules());
    EXPECT_EQ(passable_regions(kept.grid, rules()).size(), 2u);
    Json mended = Json::parse(recipe);
    // With the permission gone the same ring must end as one region. The count does not say
    // whether the pocket was opened or filled, as either gives 1.
    mended.erase("pockets");
    AreaBuild b = build_area(mended, rules());
    EXPECT_EQ(passable_regions(b.grid, rules()).size(), 1u) << ascii_preview(b.grid);
}

TEST(AreaBuild, PlacesCreaturesWhereTheyCanLive) {
    // The wolves ask for a place within 4 tiles of the centre of a lake whose radii are 7 and 6,
    // yet must come out on dry ground, while the eels must stay in the water.
    const char* recipe = R"({"id": "m", "seed": 9, "base": "000",
        "lakes": [{"center": [20, 20], "radius": [7, 6], "beach": ""}], "exits": {"west": [5]},
        "mobs": [{"id": "eel", "count": 3, "movement": "AQUATIC", "place": {"near": [20, 20], "radius": 6}},
                 {"id": "wolf", "count": 4, "movement": "WANDER", "place": {"near": [20, 20], "radius": 4}, "equipment": {"mainhand": "fang-{n}"}}],
        "items": [{"id": "fang", "count": 4, "item_type": "WEAPON"},
                  {"id": "box", "item_type": "CONTAINER", "grid_x": 2, "grid_y": 2}, {"id": "coin", "container_id": "box"}]})";
    AreaBuild b = build_area(Json::parse(recipe), rules());
    ASSERT_TRUE(b.errors.empty()) << b.errors.front();
    std::set<std::pair<int, int>> tiles;
    for (const Json& m : b.area["mobs"]) {
        int x = static_cast<int>(get_int(m, "grid_x")), y = static_cast<int>(get_int(m, "grid_y"));
        // insert reports false in second when the pair is already in the set, which is how a
        // shared tile shows up.
        EXPECT_TRUE(tiles.insert({x, y}).second) << "two creatures on one tile";
        bool wet = rules().water(b.grid.at(x, y));
        // Holds both ways: an aquatic creature on land fails, and so does a wolf in water.
        EXPECT_EQ(wet, get_str(m, "movement") == "AQUATIC") << get_str(m, "id");
    }
    // The three eels take indices 0 to 2, so index 3 is the first wolf, and {n} in its equipment
    // has become 1.
    EXPECT_EQ(b.area["mobs"][3]["equipment"]["mainhand"], "fang-1");
    const Json& coin = b.area["items"].back();
    // The recipe gives the coin no position, only its box, so it must take the box's tile (2, 2).
    EXPECT_EQ(get_int(coin, "grid_x"), 2);
    EXPECT_EQ(get_int(coin, "grid_y"), 2);
}

// Each recipe holds a mistake the builder can only report. The expected text may sit in any of the
// errors, since the search runs through the whole list and other errors are allowed beside it.
TEST(AreaBuild, ReportsWhatItCannotMend) {
    struct Case {
        const char* recipe;
        const char* error;
    };
    const Case cases[] = {
        {R"({"id": "e1", "exits": {"west": [5]}, "mobs": [{"id": "m", "equipment": {"mainhand": "ghost-item"}, "place": {"near": [5, 5]}}]})",
         "unknown item"},
        {R"({"id": "e2", "exits": {"west": [5]}, "mobs": [{"template": "nobody", "id": "m"}]})", "template"},
        {R"({"id": "e3", "base": "999", "exits": {"west": [5]}})", "unknown terrain"},
        {R"({"id": "e4", "exits": {"west": [5]}, "items": [{"id": "i", "container_id": "nowhere"}]})", "unknown container"},
    };
    for (const Case& c : cases) {
        AreaBuild b = build_area(Json::parse(c.recipe), rules());
        bool found = false;
        for (const std::string& e : b.errors) found = found || e.find(c.error) != std::string::npos;
        EXPECT_TRUE(found) << c.recipe;
    }
}

TEST(AreaFileText, RowsAreStringsAndTheTextParsesBack) {
    AreaBuild b = build_area(Json::parse(RECIPES[0].recipe), rules());
    Json back = Json::parse(area_file_text(b.area));
    EXPECT_EQ(back, b.area);
    ASSERT_EQ(back["terrain_data"].size(), 40u);
    // A row is one string of 40 three-character codes with a single separator between neighbours:
    // 40 * 3 + 39 = 159, which is 40 * 4 - 1.
    EXPECT_EQ(back["terrain_data"][0].get<std::string>().size(), 40u * 4 - 1);
    // The preview gives each of the 40 rows 40 tile characters and one more.
    EXPECT_EQ(ascii_preview(b.grid).size(), 40u * 41);
}

}  // namespace
}  // namespace tw::areagen
