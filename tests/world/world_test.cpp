#include "source_dir.hpp"
#include "world/world.hpp"

#include <gtest/gtest.h>

#include "data/json_reader.hpp"
#include "data/utilities.hpp"
#include "test_support.hpp"
#include "world/los.hpp"

namespace tw {

namespace {

// A 40 x 40 area of grass ("000"), with an optional list of creatures and items.
std::string area_text(const std::string& name, const std::string& mobs = "[]", const std::string& items = "[]",
                      const std::string& transitions = "[]") {
    Json rows = Json::array();
    for (int y = 0; y < 40; ++y) {
        std::string row;
        for (int x = 0; x < 40; ++x) row += (x ? " 000" : "000");
        rows.push_back(row);
    }
    Json a = {{"area_name", name}, {"grid_size", 40}, {"terrain_data", rows}};
    a["mobs"] = Json::parse(mobs);
    a["items"] = Json::parse(items);
    a["transitions"] = Json::parse(transitions);
    return a.dump();
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("tarnwick.world", R"({"areas": {"0,0": "hub", "-1,0": "west", "1,1": "southeast",
                                                 "-1,-1": "northwest", "0,1": "missing"}})");
        dir.write("limbo.world", R"({"areas": {"0,0": "crypt", "1,0": "crypt_deep"}})");
        dir.write("hub.area", area_text("The Hub",
            R"([{"id": "guard", "grid_x": 5, "grid_y": 5, "equipment": {"mainhand": "spear1"},
                 "inventory": ["bread1"]},
                {"id": "smith", "grid_x": 6, "grid_y": 5, "shopkeeper_inventory": ["axe1"]},
                {"name": "no id", "grid_x": 7, "grid_y": 5}])",
            R"([{"id": "spear1"}, {"id": "bread1"}, {"id": "axe1"}, {"id": "rock", "grid_x": 3, "grid_y": 4},
                {"id": "box", "item_type": "CONTAINER", "is_locked": true, "grid_x": 1, "grid_y": 1},
                {"id": "coin", "container_id": "box"}])",
            R"([{"source_x": 10, "source_y": 10, "dest_file": "maps\\old\\crypt.area", "dest_x": 2, "dest_y": 3},
                {"source_x": 11, "source_y": 10, "dest_file": "notes.txt"},
                {"source_x": 12, "source_y": 10, "dest_file": "../../etc/passwd.area"}])"));
        dir.write("west.area", area_text("West"));
        dir.write("southeast.area", area_text("South-east"));
        dir.write("northwest.area", area_text("North-west"));
        dir.write("crypt.area", area_text("Crypt"));
        dir.write("crypt_deep.area", area_text("Deep crypt"));
    }

    World make_world() {
        WorldHooks hooks;
        hooks.stamp_mob = [this](Json& mob, const std::string& area) {
            ++stamps;
            mob["original_area"] = area;
        };
        hooks.terrain_passable = [](const std::string& t, const std::vector<std::string>&) { return t == "000"; };
        return World(dir.path(), hooks);
    }

    test::TempDir dir;
    int stamps = 0;
};

}  // namespace

TEST_F(WorldTest, SeamsResolveAcrossTheMainGridOnly) {
    test::CaptureStdout quiet;
    World w = make_world();
    Area* hub = w.load_area("hub");
    ASSERT_NE(hub, nullptr);
    struct Case {
        int x, y;
        const char* area;  // nullptr: nothing there
        int lx, ly;
    } cases[] = {
        {5, 5, "hub", 5, 5},
        {-1, 5, "west", 39, 5},
        {40, 40, "southeast", 0, 0},
        {-1, -1, "northwest", 39, 39},
        {40, 0, nullptr, 0, 0},   // empty cell
        {0, 45, nullptr, 0, 0},   // the cell's area file is missing
    };
    for (const Case& c : cases) {
        auto t = w.resolve_local_tile(hub, c.x, c.y);
        if (!c.area) {
            EXPECT_FALSE(t.has_value()) << c.x << "," << c.y;
            continue;
        }
        ASSERT_TRUE(t.has_value()) << c.x << "," << c.y;
        EXPECT_EQ(t->area->id, c.area);
        EXPECT_EQ(t->x, c.lx);
        EXPECT_EQ(t->y, c.ly);
    }
    // A limbo area at cell (0, 0) never reaches the main world's (-1, 0).
    Area* crypt = w.preload_area("crypt");
    ASSERT_NE(crypt, nullptr);
    EXPECT_FALSE(w.resolve_local_tile(crypt, -1, 5).has_value());
    auto deep = w.resolve_local_tile(crypt, 40, 5);
    ASSERT_TRUE(deep.has_value());
    EXPECT_EQ(deep->area->id, "crypt_deep");
    EXPECT_TRUE(w.is_limbo_area("crypt"));
    EXPECT_FALSE(w.is_limbo_area("hub"));
}

TEST_F(WorldTest, EdgeCrossingsAndTransitions) {
    test::CaptureStdout quiet;
    World w = make_world();
    w.load_area("hub");
    auto west = w.get_area_at_player_position(-1, 10);
    ASSERT_TRUE(west.has_value());
    EXPECT_EQ(west->dest_area, "west");
    EXPECT_EQ(*west->dest_x, 39);
    EXPECT_EQ(*west->dest_y, 10);
    auto nw = w.get_area_at_player_position(-1, -1);
    ASSERT_TRUE(nw.has_value());
    EXPECT_EQ(nw->dest_area, "northwest");
    EXPECT_EQ(*nw->dest_x, 39);
    EXPECT_EQ(*nw->dest_y, 39);
    EXPECT_FALSE(w.get_area_at_player_position(20, -1).has_value());  // nothing north

    auto portal = w.find_transition("hub", 10, 10);
    ASSERT_TRUE(portal.has_value());
    EXPECT_EQ(portal->dest_area, "crypt");  // only the last component of a backslash path counts
    EXPECT_EQ(portal->name, "portal");
    EXPECT_EQ(*portal->dest_x, 2);
    EXPECT_FALSE(w.find_transition("hub", 11, 10).has_value());  // not an .area file
    // A path that climbs out of the folder counts only by its last component.
    EXPECT_EQ(w.find_transition("hub", 12, 10)->dest_area, "passwd");
    EXPECT_FALSE(w.find_transition("hub", 5, 5).has_value());
    EXPECT_TRUE(w.find_transition("hub", -1, 3).has_value());

    struct DestCase {
        const char* dest;
        std::optional<std::string> id;
    } dests[] = {{"crypt.area", "crypt"}, {"a/b\\crypt.area", "crypt"}, {"crypt.are", std::nullopt},
                 {"..area", std::nullopt}, {"x/.area", std::nullopt}, {"we ird.area", std::nullopt}};
    for (const DestCase& d : dests) EXPECT_EQ(World::area_id_from_dest_file(d.dest), d.id) << d.dest;
}

TEST_F(WorldTest, ItemsAreTaggedWithTheirHome) {
    test::CaptureStdout quiet;
    World w = make_world();
    Area* hub = w.load_area("hub");
    ASSERT_NE(hub, nullptr);
    std::map<std::string, Json> items;
    for (const RecordPtr& it : hub->items) items[(*it)["id"].get<std::string>()] = *it;
    EXPECT_EQ(items["spear1"]["source_type"], "mob");
    EXPECT_EQ(items["spear1"]["source_mob"], "guard");
    EXPECT_EQ(items["bread1"]["source_type"], "mob");
    EXPECT_EQ(items["axe1"]["source_type"], "shopkeeper");
    EXPECT_EQ(items["axe1"]["source_shopkeeper"], "smith");
    EXPECT_EQ(items["rock"]["source_type"], "world");
    EXPECT_EQ(items["rock"]["home_x"], 3);
    EXPECT_FALSE(items["spear1"].contains("home_x"));
    EXPECT_EQ(items["box"]["is_open"], false);
    EXPECT_EQ(items["box"]["home_is_locked"], true);
    EXPECT_EQ(items["coin"]["home_container"], "box");
    EXPECT_EQ(hub->mob_definitions.size(), 2u);  // the creature without an id is no definition
    EXPECT_EQ(stamps, 2);                        // ... and is not stamped
    EXPECT_FALSE(hub->mob_definitions["guard"].contains("original_area"));  // definitions stay untouched
}

TEST_F(WorldTest, LoadingTwiceAndPeekingParseOnce) {
    test::CaptureStdout quiet;
    World w = make_world();
    Area* a = w.load_area("hub");
    EXPECT_EQ(w.load_area("hub"), a);
    EXPECT_EQ(stamps, 2);
    int parsed = w.files_parsed();
    EXPECT_EQ(w.peek_mob_definitions("crypt").size(), 0u);
    w.peek_items("crypt");
    EXPECT_EQ(w.files_parsed(), parsed + 1);
    EXPECT_EQ(w.get_live_area("crypt"), nullptr);  // peeking brings nothing to life
    EXPECT_EQ(w.peek_mob_definitions("hub").size(), 2u);  // a live area answers from its live data
    EXPECT_EQ(w.files_parsed(), parsed + 1);
}

TEST_F(WorldTest, FailedLoadsAreRememberedAndHostileIdsRefused) {
    World w = [&] {
        test::CaptureStdout quiet;
        return make_world();
    }();
    {
        test::CaptureStdout out;
        EXPECT_EQ(w.preload_area("missing"), nullptr);
        EXPECT_EQ(w.preload_area("missing"), nullptr);
        std::string text = out.text();
        EXPECT_NE(text.find("Warning: could not load area 'missing'"), std::string::npos);
        EXPECT_EQ(text.find("Warning", text.find("Warning") + 1), std::string::npos);  // once
    }
    {
        test::CaptureStdout out;
        EXPECT_EQ(w.preload_area("../hub"), nullptr);
        EXPECT_EQ(w.preload_area("/etc/passwd"), nullptr);
    }
}

TEST_F(WorldTest, LandingSearchGoesRingByRingAndReportsNoRoom) {
    test::CaptureStdout quiet;
    World w = make_world();
    w.load_area("hub");
    // The guard stands on (5, 5): west (4, 5) and north-west (4, 4) are both open; north-west comes first.
    auto land = w.find_open_tile_near("hub", 5, 5, {});
    ASSERT_TRUE(land.has_value());
    EXPECT_EQ(*land, std::make_pair(4, 4));
    EXPECT_EQ(*w.find_open_tile_near("hub", 20, 20, {}), std::make_pair(20, 20));

    // A world where nothing is passable has no landing place to offer.
    WorldHooks walls;
    walls.terrain_passable = [](const std::string&, const std::vector<std::string>&) { return false; };
    World blocked(dir.path(), walls);
    EXPECT_FALSE(blocked.find_open_tile_near("hub", 5, 5, {}).has_value());
}

TEST_F(WorldTest, RaggedTerrainIsNormalisedOnce) {
    dir.write("crypt.area", R"({"grid_size": 4, "terrain_data": ["000 000 000", ["000", "000", "000", "000", "000"]]})");
    test::CaptureStdout out;
    World w = make_world();
    Area* west = w.preload_area("crypt");  // a limbo place may have its own size
    ASSERT_NE(west, nullptr);
    EXPECT_NE(out.text().find("terrain is not 4 x 4"), std::string::npos);
    ASSERT_EQ(west->terrain_data.size(), 4u);
    for (const auto& row : west->terrain_data) EXPECT_EQ(row.size(), 4u);
    EXPECT_EQ(*west->terrain_at(2, 0), "000");
    EXPECT_EQ(*west->terrain_at(3, 0), "");  // missing tile: a wall
    EXPECT_EQ(west->terrain_at(4, 0), nullptr);
    EXPECT_EQ(west->name, "Unknown Area");
}

TEST_F(WorldTest, BrokenWorldFileLeavesTheHubAlone) {
    dir.write("tarnwick.world", R"({"areas": {"0,0": "hub", "zero": "west"}})");
    test::CaptureStdout out;
    World w = make_world();
    EXPECT_NE(out.text().find("Warning: World config load failed - "), std::string::npos);
    EXPECT_EQ(w.world_grid().size(), 1u);
    EXPECT_EQ(w.world_grid().at({0, 0}), "test-hub");
    EXPECT_EQ(w.limbo_grid().size(), 2u);
}

TEST_F(WorldTest, AnAreaOnNeitherGridStandsAloneWithoutNeighbours) {
    // "vault" is reached only by a portal: it is on neither grid. Nothing in it may resolve into the
    // main world's cell (0, 0) (the hub) or the hub's neighbours.
    dir.write("vault.area", area_text("Vault"));
    test::CaptureStdout quiet;
    World w = make_world();
    w.load_area("hub");
    Area* vault = w.load_area("vault");
    ASSERT_NE(vault, nullptr);
    EXPECT_FALSE(w.grid_position_of("vault").has_value());
    EXPECT_EQ(vault->world_x, 0);
    EXPECT_EQ(vault->world_y, 0);
    auto inside = w.resolve_local_tile(vault, 5, 5);
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->area, vault);
    EXPECT_FALSE(w.resolve_local_tile(vault, -1, 5).has_value());  // the hub's west neighbour is not next door
    EXPECT_FALSE(w.get_area_at_player_position(-1, 5).has_value());
    EXPECT_FALSE(w.find_transition("vault", 40, 5).has_value());
    EXPECT_EQ(w.grid_for_area("vault").size(), 1u);
    // Sight and memory stay in the vault: nothing of the hub is remembered from there.
    TileSet seen = reveal_and_remember(w, *vault, 1, 1, 6, nullptr, {});
    EXPECT_GT(seen.size(), 9u);
    EXPECT_TRUE(w.get_live_area("hub")->explored.empty());
    EXPECT_TRUE(vault->is_explored(1, 1));
}

TEST_F(WorldTest, CellsFarOutAreRefusedAndWorldCoordinatesAre64Bit) {
    // A cell near 60,000,000 would put tile coordinates beyond 32 bits: the cell is refused with a
    // warning, the rest of the grid stands, and the area behaves as one on neither grid.
    dir.write("tarnwick.world", R"({"areas": {"0,0": "hub", "60000000,0": "west", "-99999999999999999999,0": "southeast",
                                             "100000,-100000": "northwest"}})");
    test::CaptureStdout out;
    World w = make_world();
    EXPECT_NE(out.text().find("Warning: ignoring cell 60000000,0"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("Warning: ignoring cell -99999999999999999999,0"), std::string::npos);
    EXPECT_EQ(w.world_grid().size(), 2u);
    EXPECT_EQ(w.grid_position_of("northwest"), (Cell{100000, -100000}));
    EXPECT_FALSE(w.grid_position_of("west").has_value());
    Area* west = w.load_area("west");
    ASSERT_NE(west, nullptr);
    TileSet seen = reveal_and_remember(w, *west, 20, 20, 5, nullptr, {});
    EXPECT_GT(seen.size(), 9u);  // sight reaches past the tiles around the player
    // At the bound itself, global tiles are whole cells times the grid size, worked out in 64 bits.
    Area* far = w.load_area("northwest");
    ASSERT_NE(far, nullptr);
    TileSet far_seen = reveal_and_remember(w, *far, 39, 0, 3, nullptr, {});
    EXPECT_TRUE(far_seen.count({int64_t{100000} * 40 + 39, int64_t{-100000} * 40}));
}

TEST_F(WorldTest, AMainGridAreaOfAnotherSizeIsRefused) {
    Json small = Json::parse(area_text("Small West"));
    small["grid_size"] = 30;
    dir.write("west.area", small.dump());
    Json small_crypt = Json::parse(area_text("Small Crypt"));
    small_crypt["grid_size"] = 30;
    dir.write("crypt.area", small_crypt.dump());
    test::CaptureStdout out;
    World w = make_world();
    ASSERT_NE(w.load_area("hub"), nullptr);
    EXPECT_EQ(w.preload_area("west"), nullptr);
    EXPECT_NE(out.text().find("Warning: could not load area 'west': grid_size 30 differs from the main grid's 40"),
              std::string::npos)
        << out.text();
    EXPECT_FALSE(w.resolve_local_tile(w.current_area(), -1, 5).has_value());  // a refused area is no area
    EXPECT_NE(w.preload_area("crypt"), nullptr);  // a place of the limbo grid keeps its own size
}

TEST_F(WorldTest, ADeeplyNestedAreaFileIsRefusedNotFollowed) {
    // 100,000 levels in one creature record: refused by the reader with the area's usual warning.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    Json hub = Json::parse(area_text("The Hub"));
    std::string text = hub.dump();
    text.insert(text.size() - 1, R"(, "notes": )" + deep);
    dir.write("west.area", text);
    test::CaptureStdout out;
    World w = make_world();
    EXPECT_EQ(w.preload_area("west"), nullptr);
    EXPECT_NE(out.text().find("Warning: could not load area 'west': the document is nested deeper than"),
              std::string::npos)
        << out.text().substr(0, 300);
    EXPECT_NE(w.load_area("hub"), nullptr);
}

struct AuthoredMobCase {
    const char* name;
    const char* mob;       // one creature record of the hub
    const char* warning;   // what the loader says (after "Warning: in area 'hub': ")
    bool kept;
    const char* key;       // a field to read back from the kept record ("" for none)
    int64_t value;
};

class AuthoredMobTest : public WorldTest, public ::testing::WithParamInterface<AuthoredMobCase> {};

// Creature records that once overflowed a step or the regeneration pass, or vanished or were taken
// without a word: each is now held to its limits or left out, with a line naming the area and the creature.
TEST_P(AuthoredMobTest, IsHeldToItsLimitsWithAWarning) {
    const AuthoredMobCase& c = GetParam();
    dir.write("hub.area", area_text("The Hub", std::string("[") + c.mob + "]"));
    test::CaptureStdout out;
    World w = make_world();
    Area* hub = w.load_area("hub");
    ASSERT_NE(hub, nullptr);
    EXPECT_NE(out.text().find(std::string("Warning: in area 'hub': ") + c.warning), std::string::npos) << out.text();
    ASSERT_EQ(hub->mobs.size(), c.kept ? 1u : 0u);
    EXPECT_EQ(w.peek_mob_definitions("hub").size(), c.kept ? 1u : 0u) << "the pristine definition matches";
    if (c.kept && *c.key) {
        EXPECT_EQ(get_int(*hub->mobs[0], c.key, -1), c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, AuthoredMobTest,
    ::testing::Values(
        AuthoredMobCase{"NotARecord", R"("wolf")", "creature 0 is string, not a creature record; left out", false, "", 0},
        AuthoredMobCase{"FarWest", R"({"id": "w", "grid_x": -2147483649, "grid_y": 3})",
                        "creature 0 ('w') stands at (-2147483649, 3), outside the area's tiles 0..39; left out", false, "", 0},
        AuthoredMobCase{"FarEast", R"({"id": "e", "grid_x": 1099511627776, "grid_y": 3})",
                        "creature 0 ('e') stands at (1099511627776, 3), outside", false, "", 0},
        AuthoredMobCase{"HugeLevel", R"({"id": "l", "grid_x": 3, "grid_y": 3, "level": 9223372036854775807})",
                        "creature 0 ('l'): level 9223372036854775807 is outside 0..1000; held to 1000", true, "level", 1000},
        AuthoredMobCase{"HugeHitPoints", R"({"id": "h", "grid_x": 3, "grid_y": 3, "max_hp": 9223372036854775807})",
                        "creature 0 ('h'): max_hp 9223372036854775807 is outside 0..1000000000; held to 1000000000", true,
                        "max_hp", 1000000000},
        AuthoredMobCase{"LevelTrue", R"({"id": "t", "grid_x": 3, "grid_y": 3, "level": true})",
                        "creature 0 ('t'): level is true, not a number; the default is used", true, "level", -1}),
    [](const ::testing::TestParamInfo<AuthoredMobCase>& info) { return std::string(info.param.name); });

TEST_F(WorldTest, ALevelRangeThatIsNotARecordIsReported) {
    Json hub = Json::parse(area_text("The Hub"));
    hub["level_range"] = "high";
    dir.write("hub.area", hub.dump());
    test::CaptureStdout out;
    World w = make_world();
    ASSERT_NE(w.load_area("hub"), nullptr);
    EXPECT_NE(out.text().find("Warning: in area 'hub': level_range is \"high\", not a record; ignored"), std::string::npos)
        << out.text();
}

TEST_F(WorldTest, ReversedGridExtentsAreReported) {
    dir.write("tarnwick.world", R"({"areas": {"0,0": "hub"}, "grid_extents": {"min_x": 9, "max_x": -9, "min_y": -9, "max_y": 9}})");
    test::CaptureStdout out;
    World w = make_world();
    EXPECT_NE(out.text().find("Warning: tarnwick.world grid_extents min_x 9, max_x -9 are not two whole numbers, low first"),
              std::string::npos)
        << out.text();
    EXPECT_EQ(out.text().find("min_y"), std::string::npos) << "the sound pair is taken";
}

}  // namespace tw

namespace tw {

TEST(ShippedWorld, LoadsEveryAreaWithoutWarnings) {
    test::CaptureStdout out;
    World w(std::filesystem::path(TW_SOURCE_DIR) / "areas");
    ASSERT_NE(w.load_area("test-hub"), nullptr);
    w.load_all_areas();
    for (const std::string& id : w.all_area_ids()) EXPECT_NE(w.preload_area(id), nullptr) << id;
    EXPECT_EQ(out.text().find("Warning"), std::string::npos) << out.text();
    EXPECT_TRUE(w.is_limbo_area("barrow-upper"));
    Area* hub = w.get_live_area("test-hub");
    EXPECT_NE(*hub->terrain_at(20, 20), "");
}

}  // namespace tw
