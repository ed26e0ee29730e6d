/*
 * Checks the cheap paths of the creature pass against the plain ones. The first part parses small
 * records and compares the view from read_mob_hot, field by field, with what the record helpers
 * return for the same record. The second drives the tile counter through begin, add and remove.
 * The last runs whole worlds through on_tick: one yard is played twice from the same seed, with
 * the player in its area and then elsewhere, and the final tiles must agree.
 */
#include "actors/mob_hot.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/mob_manager_internal.hpp"
#include "actors/mob_types.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "mob_fixture.hpp"

namespace tw {

namespace {

// ---- The one-walk view reads each field exactly as the record helpers do ----

struct ViewCase {
    const char* name;
    const char* record;
};

class MobHotReads : public ::testing::TestWithParam<ViewCase> {};

// The helpers themselves are the yardstick: both sides read the same parsed record, so a case
// needs no expected values, and a changed default in a helper must be matched in read_mob_hot.
TEST_P(MobHotReads, AsTheRecordHelpersDo) {
    Json mob = Json::parse(GetParam().record);
    MobHot hot = read_mob_hot(mob);
    EXPECT_EQ(hot.has_id, !get_str(mob, "id").empty());
    EXPECT_EQ(hot.in_combat, get_bool(mob, "in_combat"));
    EXPECT_EQ(hot.movement_name, get_str(mob, "movement", MOVE_STATIC));
    // Either key is enough, so a creature whose movement is RETURNING still counts as aquatic when
    // its original_movement is AQUATIC.
    EXPECT_EQ(hot.aquatic, get_str(mob, "movement") == MOVE_AQUATIC || get_str(mob, "original_movement") == MOVE_AQUATIC);
    EXPECT_EQ(hot.raw_x, get_int(mob, "grid_x", 0));
    EXPECT_EQ(hot.raw_y, get_int(mob, "grid_y", 0));
    auto [x, y] = mobs::tile_of(mob);
    EXPECT_EQ(hot.x, x);
    EXPECT_EQ(hot.y, y);
    std::string movement = get_str(mob, "movement", MOVE_STATIC);
    // A record without a movement reads as MOVE_STATIC and so ends at NONE, as does CHASE. A newly
    // added roaming movement has to be entered here as well as in the view.
    IdleKind want = movement == MOVE_RETURNING ? IdleKind::RETURNING
                    : movement == MOVE_EXPLORE ? IdleKind::EXPLORE
                    : (movement == MOVE_WANDER || movement == MOVE_SWIMMER || movement == MOVE_AQUATIC || movement == MOVE_SLOW)
                        ? IdleKind::STEP
                        : IdleKind::NONE;
    EXPECT_EQ(hot.kind, want);
}

// Most rows probe keys that are absent, of the wrong type or out of range. HugeUnsigned holds the
// largest unsigned 64-bit number, which no signed 64-bit integer can represent, and NotAnObject
// has no keys to find at all.
const ViewCase VIEW_CASES[] = {
    {"Plain", R"({"id": "wolf_1", "grid_x": 4, "grid_y": 9, "movement": "WANDER", "hp": 5})"},
    {"InAFight", R"({"id": "wolf_1", "movement": "CHASE", "in_combat": true, "grid_x": 1, "grid_y": 2})"},
    {"FightFlagAsNumber", R"({"id": "a", "in_combat": 1, "movement": "SLOW"})"},
    {"FightFlagZeroFloat", R"({"id": "a", "in_combat": 0.0})"},
    {"FightFlagText", R"({"id": "a", "in_combat": "yes"})"},
    {"FightFlagNull", R"({"id": "a", "in_combat": null})"},
    {"EmptyId", R"({"id": "", "movement": "WANDER"})"},
    {"NumberId", R"({"id": 7, "movement": "WANDER"})"},
    {"NoMovement", R"({"id": "a", "grid_x": 3})"},
    {"MovementNotText", R"({"id": "a", "movement": 3})"},
    {"Aquatic", R"({"id": "eel", "movement": "AQUATIC"})"},
    {"AquaticAtRest", R"({"id": "eel", "movement": "RETURNING", "original_movement": "AQUATIC"})"},
    {"Explorer", R"({"id": "scout", "movement": "EXPLORE", "grid_x": 39, "grid_y": 0})"},
    {"FractionalTile", R"({"id": "a", "grid_x": 3.7, "grid_y": -2.5})"},
    {"FarBeyondTheGrid", R"({"id": "a", "grid_x": 1000000000000, "grid_y": -1000000000000})"},
    {"HugeUnsigned", R"({"id": "a", "grid_x": 18446744073709551615})"},
    {"TileAsText", R"({"id": "a", "grid_x": "5", "grid_y": [1]})"},
    {"NoTile", R"({"id": "a", "movement": "SWIMMER"})"},
    {"NotAnObject", R"([1, 2, 3])"},
};

INSTANTIATE_TEST_SUITE_P(Records, MobHotReads, ::testing::ValuesIn(VIEW_CASES),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// ---- The pass's tile counts ----

TEST(Occupancy, CountsTilesAndForgetsThemWhenAPassBegins) {
    Occupancy grid;
    // The argument is the side length, so 0 to 9 are on the grid and (10, 0) is the first column
    // outside it.
    grid.begin(10);
    EXPECT_FALSE(grid.taken(3, 3));
    grid.add(3, 3);
    grid.add(3, 3);
    grid.add(-1, 4);  // beyond the grid: never counted
    grid.add(10, 0);
    EXPECT_TRUE(grid.taken(3, 3));
    grid.remove(3, 3);
    EXPECT_TRUE(grid.taken(3, 3)) << "two stood there";
    grid.remove(3, 3);
    EXPECT_FALSE(grid.taken(3, 3));
    // The count is already zero here. Had this call taken it to -1, the next add would only bring
    // it back to zero and the tile would wrongly read as free.
    grid.remove(3, 3);  // never below nothing
    grid.add(3, 3);
    EXPECT_TRUE(grid.taken(3, 3));
    EXPECT_FALSE(grid.taken(-1, 4));
    EXPECT_FALSE(grid.taken(10, 0));
    grid.begin(10);
    EXPECT_FALSE(grid.taken(3, 3)) << "a new pass starts empty";
    // A pass may begin with another size; (3, 3) is the last tile of this smaller grid and must
    // not keep an old count.
    grid.begin(4);
    grid.add(1, 1);
    EXPECT_TRUE(grid.taken(1, 1));
    EXPECT_FALSE(grid.taken(3, 3));
}

// ---- The pass over an area the player is not in moves creatures exactly as the full pass does ----

// Creatures of every roaming kind in a walled yard with water, a closed door and a one-tile gap.
void populate(test::MobWorld& m, Area& area) {
    // The ring runs along rows and columns 0 and 11, leaving 1 to 10 inside. The inner wall on
    // column 6 is open only at row 6.
    for (int x = 0; x < 12; ++x) {
        m.wall(area, x, 0);
        m.wall(area, x, 11);
        m.wall(area, 0, x);
        m.wall(area, 11, x);
    }
    for (int y = 1; y < 11; ++y)
        if (y != 6) m.wall(area, 6, y);
    for (int y = 7; y < 10; ++y)
        for (int x = 7; x < 10; ++x) area.terrain_data[y][x] = "006";
    area.items.push_back(std::make_shared<Json>(Json{{"id", "yard_door"}, {"item_type", "door"}, {"grid_x", 3}, {"grid_y", 11},
                                                      {"is_open", false}}));
    // The far corner, walled off, where the player waits in the first game.
    m.wall(area, 37, 37);
    m.wall(area, 37, 38);
    m.wall(area, 37, 39);
    m.wall(area, 38, 37);
    m.wall(area, 39, 37);
    const char* kinds[] = {"WANDER", "WANDER", "SWIMMER", "EXPLORE", "WANDER", "STATIC", "WANDER"};
    int i = 0;
    for (const char* kind : kinds) {
        // Seven kinds give x = 1, 3, 5, 2, 4, 1, 3 on rows 1 to 7, so they start on separate
        // tiles, all west of the inner wall.
        int x = 1 + (i * 2) % 5, y = 1 + i;
        m.add(area, x, y, {{"movement", kind}, {"original_movement", kind}});
        ++i;
    }
    m.add(area, 8, 8, {{"movement", "AQUATIC"}, {"original_movement", "AQUATIC"}});
    m.add(area, 9, 8, {{"movement", "WANDER"}, {"in_combat", true}});
}

std::vector<std::pair<int64_t, int64_t>> tiles_after(bool player_there, int rounds) {
    test::MobWorld m;
    m.start();
    Area& east = m.east();
    populate(m, east);
    if (player_there) m.w.place("east", 38, 38);
    else m.w.place("test-hub", 2, 2);
    // Seeding comes after the setup, so dice rolled while building or placing cannot make the two
    // runs differ.
    m.w.game->rng().seed(99);
    for (int r = 0; r < rounds; ++r) m.mobs().on_tick(r + 1);
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const RecordPtr& mob : east.mobs) out.push_back(test::MobWorld::tile(mob));
    return out;
}

}  // namespace

TEST(MobIdlePass, CreaturesAwayFromThePlayerTakeTheSameStepsAsNearIt) {
    // Nothing near the player acts for these creatures (no aggression, no lines, no watch), so both
    // passes roll the same dice: the same seed gives the same tiles.
    auto near = tiles_after(true, 150);
    auto away = tiles_after(false, 150);
    // Seven creatures from the list and two in the water; a smaller number would mean that one had
    // left the area.
    ASSERT_EQ(near.size(), 9u);
    EXPECT_EQ(near, away);
    // And they did move, without ever sharing a tile.
    std::set<std::pair<int64_t, int64_t>> distinct(away.begin(), away.end());
    EXPECT_EQ(distinct.size(), away.size());
}

TEST(MobIdlePass, AWandererNeverStepsOntoATileAnotherTookThisRound) {
    // Two wanderers in a pocket of three tiles: whichever moves first, the other sees it there.
    test::MobWorld m;
    m.start();
    m.w.place("test-hub", 2, 2);
    Area& east = m.east();
    // Only (1, 2), (2, 2) and (3, 2) stay open, so the wanderers at both ends compete for the
    // single middle tile.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (!(y == 2 && x >= 1 && x <= 3)) m.wall(east, x, y);
    RecordPtr a = m.add(east, 1, 2, {{"movement", "WANDER"}});
    RecordPtr b = m.add(east, 3, 2, {{"movement", "WANDER"}});
    // Without this the test would also pass if neither creature ever took a step.
    bool moved = false;
    for (int r = 0; r < 200; ++r) {
        m.mobs().on_tick(r + 1);
        ASSERT_NE(test::MobWorld::tile(a), test::MobWorld::tile(b)) << "round " << r;
        moved = moved || test::MobWorld::tile(a) != std::pair<int64_t, int64_t>{1, 2};
    }
    EXPECT_TRUE(moved);
}

}  // namespace tw
