/*
 * Checks how the player moves through a small made-up game world: single steps, area edges,
 * portals and multi-tile walks. Areas and the two grid maps are written as files first, then
 * start() brings the game up on them, so fixed content has to be in place before that call. Tests
 * act at different levels: try_move takes a time and obeys the step delay, move_player steps at
 * once, and clicks or start_walk lay a path that game updates then follow. Results are read back
 * mostly as an "area x,y" string and the last message.
 */
#include "world/movement_manager.hpp"

#include <gtest/gtest.h>

#include "movement_fixture.hpp"
#include "shell/event_manager.hpp"
#include "services/game_services.hpp"
#include "shell/input_handler.hpp"
#include "ui/dialogs/transition_prompt.hpp"

namespace tw {
namespace {

// Row 20 grass, rows 25-26 road (speed 1.2), rows 30-31 mud (speed 0.5, natives "bogborn").
// A trapdoor at (10, 5) to the cellar, a portal with a question at (12, 12), a portal at (30, 5) into a
// walled place, a creature at (22, 13). The player starts at (20, 13).
std::vector<std::string> hub_picture() {
    // The picture is indexed row first, so rows[13][22] is tile (22, 13). Tests that place the
    // player rely on these rows, so moving a terrain band also shifts what the timing cases
    // measure.
    std::vector<std::string> rows(40, std::string(40, '.'));
    rows[13][22] = 'M';
    rows[25] = rows[26] = std::string(40, '=');
    rows[30] = rows[31] = std::string(40, '%');
    return rows;
}

// The two cellar portals write dest_file differently, with and without a directory, and both must
// lead to the same area. The second has no name, so its message falls back to "portal", and the
// spaces around its question must be trimmed before display.
constexpr const char* HUB_TRANSITIONS = R"({"transitions": [
  {"source_x": 10, "source_y": 5, "dest_file": "cellar.area", "dest_x": 5, "dest_y": 5, "name": "Trapdoor"},
  {"source_x": 12, "source_y": 12, "dest_file": "areas/cellar.area", "dest_x": 5, "dest_y": 5,
   "prompt": "  Climb down into the cellar?  "},
  {"source_x": 30, "source_y": 5, "dest_file": "sealed.area", "dest_x": 5, "dest_y": 5}
]})";

// GoogleTest builds a new fixture for each test, so a test may change terrain, add creatures or
// move the player without affecting the next one.
class MovementTest : public ::testing::Test {
protected:
    // Grid keys are "column,row" with rows growing downward, so "0,-1" lies above the hub and
    // "1,-1" above east. The hub's right edge therefore meets east's left edge: hub (39, 20) is
    // next to east (0, 20).
    void SetUp() override {
        w.world_file(R"({"areas": {"0,0": "test-hub", "1,0": "east", "0,-1": "north", "1,-1": "northeast"}})");
        w.limbo_file(R"({"areas": {"0,0": "cellar", "1,0": "sealed"}})");
        w.area("test-hub", hub_picture(), HUB_TRANSITIONS);
        w.area("east", {});
        w.area("northeast", {});
        // A large walled field (more tiles than the reachability probe floods).
        std::vector<std::string> north(40, std::string(40, '.'));
        // One pass draws the four sides of a square from 2 to 35. The open inside runs from 3 to
        // 34 both ways, 32 * 32 = 1024 tiles, while row 39 stays open for the corner test.
        for (int i = 2; i <= 35; ++i) north[2][i] = north[35][i] = north[i][2] = north[i][35] = '#';
        w.area("north", north);
        // The ladder stands on the very tile where the trapdoor lands, and leads back onto the
        // trapdoor's own tile. A crossing that fired the portal under the arriving player would
        // bounce back and forth.
        w.area("cellar", {}, R"({"transitions": [
          {"source_x": 5, "source_y": 5, "dest_file": "test-hub.area", "dest_x": 10, "dest_y": 5, "name": "Ladder"}]})");
        // Walls in rows 0 to 19 leave no footing near the destination (5, 5): nearest_open_tile
        // looks at most eight tiles out, which is row 13.
        w.area("sealed", std::vector<std::string>(20, std::string(40, '#')));
        w.area("vault", {});  // on neither grid: reached only by a portal
        w.start();
    }

    test::MovementWorld w;
};

// ---- Timing ----

struct TimingCase {
    // Used in failure messages and, after cleaning, as the test's name, so it must stay unique
    // within the suite.
    const char* name;
    int x, y;                  // start tile in the hub
    SDL_Scancode key;          // held key, or UNKNOWN for a walk ten tiles east
    std::vector<std::string> traits;
    double expected_ms;        // time between steps
};

class StepTiming : public MovementTest, public ::testing::WithParamInterface<TimingCase> {};

// Runs the game one millisecond at a time and notes when the position changes, then compares the
// gaps between steps with the expected delay. Calling update this finely keeps the rounding below
// one millisecond.
TEST_P(StepTiming, StepsFollowSpeedTerrainAndDirection) {
    const TimingCase& c = GetParam();
    for (const std::string& t : c.traits) w.player().add_trait(t);
    w.place("test-hub", c.x, c.y);
    InputHandler& input = *w.game->input_handler();
    if (c.key != SDL_SCANCODE_UNKNOWN) {
        input.set_virtual_key(c.key, true);
    } else {
        // start_walk takes world-wide coordinates rather than tiles of the current area, so the
        // target is offset from the player's global position.
        auto [gx, gy] = w.movement().player_global();
        ASSERT_TRUE(w.movement().start_walk(gx + 10, gy));
    }
    std::vector<int64_t> moves;
    int64_t last_x = w.player().x, last_y = w.player().y;
    // The window must suit the slowest case: at 500 ms a step, 2600 ms has room for five full
    // gaps, enough for the four moves required below.
    for (int64_t t = w.clock + 1; t <= w.clock + 2600; ++t) {
        w.game->update(t);
        if (w.player().x != last_x || w.player().y != last_y) {
            moves.push_back(t);
            last_x = w.player().x;
            last_y = w.player().y;
        }
    }
    // Four moves leave at least two gaps to check, because the loop starts with the one between
    // the second and third moves.
    ASSERT_GE(moves.size(), 4u) << c.name;
    // The first step may come at once; every later one waits the full delay (to the next millisecond).
    for (size_t i = 2; i < moves.size(); ++i) {
        // Updates come at whole milliseconds, so a delay of 353.5 shows up as 354 and one of
        // 208.33 as 209. Both fall within the one-millisecond allowance.
        double gap = static_cast<double>(moves[i] - moves[i - 1]);
        EXPECT_GE(gap, c.expected_ms) << c.name << " step " << i;
        EXPECT_LT(gap, c.expected_ms + 1.0) << c.name << " step " << i;
    }
}

// At speed 4 a straight step on grass takes 1000 / 4 = 250 ms. A diagonal takes about 1.414 times
// that, and mud doubles it (250 / 0.5) unless the player is a native or flies. Road shortens a
// walk to 250 / 1.2 = 208.3 ms but leaves key steps at 250. The diagonal starts on row 14 because
// its eight or fewer steps then end by row 22, before the road.
INSTANTIATE_TEST_SUITE_P(
    SpeedFour, StepTiming,
    ::testing::Values(TimingCase{"straight on grass", 2, 20, SDL_SCANCODE_RIGHT, {}, 250.0},
                      TimingCase{"diagonal on grass", 2, 14, SDL_SCANCODE_KP_3, {}, 353.5},
                      TimingCase{"straight on mud", 2, 30, SDL_SCANCODE_RIGHT, {}, 500.0},
                      TimingCase{"native on mud", 2, 30, SDL_SCANCODE_RIGHT, {"bogborn"}, 250.0},
                      TimingCase{"flier on mud", 2, 30, SDL_SCANCODE_RIGHT, {"flight"}, 250.0},
                      TimingCase{"key step on road", 2, 25, SDL_SCANCODE_RIGHT, {}, 250.0},
                      TimingCase{"walk on road", 2, 25, SDL_SCANCODE_UNKNOWN, {}, 1000.0 / 4.0 / 1.2}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "straight on grass"
        // becomes "straight_on_grass". The cast matters because isalnum is undefined for negative
        // char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// The second and third tries go down, away from the blocked tile, so only the delay can refuse the
// one at 1100. The step at 1250 succeeds exactly 250 ms after the refusal, so the limit itself
// counts as late enough.
TEST_F(MovementTest, ARefusedStepStillStartsTheDelay) {
    w.place("test-hub", 20, 20);
    w.game->world().current_area()->terrain_data[20][21] = "004";
    MovementManager& m = w.movement();
    EXPECT_FALSE(m.try_move(1, 0, 1000));
    EXPECT_EQ(w.last_message(), "You can't go that way.");
    EXPECT_FALSE(m.try_move(0, 1, 1100));  // too soon after the refused step
    EXPECT_EQ(w.where(), "test-hub 20,20");
    EXPECT_TRUE(m.try_move(0, 1, 1250));
    EXPECT_EQ(w.where(), "test-hub 20,21");
}

// Both tries use the same time, 5000, so the pause alone decides. The second succeeds, which also
// shows that a try made during a pause does not start the step delay.
TEST_F(MovementTest, KeyStepsWaitWhileTheClockIsPaused) {
    w.game->toggle_pause();
    EXPECT_FALSE(w.movement().try_move(1, 0, 5000));
    EXPECT_EQ(w.where(), "test-hub 20,13");
    w.game->toggle_pause();
    EXPECT_TRUE(w.movement().try_move(1, 0, 5000));
}

// ---- Edges ----

TEST_F(MovementTest, ACornerIsPassedByTwoStraightStepsNeverDiagonally) {
    // A diagonal from here would land on north (39, 39), an open tile, so it is the corner and not
    // the terrain that refuses it. Going up and then left reaches that same tile through
    // northeast.
    w.place("east", 0, 0);
    MovementManager& m = w.movement();
    EXPECT_FALSE(m.move_player(-1, -1));
    EXPECT_EQ(w.last_message(), "You can't go that way.");
    EXPECT_EQ(w.where(), "east 0,0");
    EXPECT_TRUE(m.move_player(0, -1));
    EXPECT_EQ(w.where(), "northeast 0,39");
    EXPECT_EQ(w.game->world().current_area_id(), "northeast");
    EXPECT_TRUE(m.move_player(-1, 0));
    EXPECT_EQ(w.where(), "north 39,39");
}

TEST_F(MovementTest, AnEdgeWithNoAreaBeyondIsRefused) {
    w.place("test-hub", 0, 20);
    EXPECT_FALSE(w.movement().move_player(-1, 0));
    EXPECT_EQ(w.last_message(), "You can't go that way.");
    EXPECT_EQ(w.where(), "test-hub 0,20");
}

// The tile is changed in the live copy of east, directly across from the player. Unlike a portal,
// an edge crossing does not look for another open tile nearby.
TEST_F(MovementTest, AnEntryTileThatIsBlockedRefusesTheCrossing) {
    w.place("test-hub", 39, 20);
    w.game->world().get_live_area("east")->terrain_data[20][0] = "004";
    EXPECT_FALSE(w.movement().move_player(1, 0));
    EXPECT_EQ(w.where(), "test-hub 39,20");
}

// ---- Portals ----

TEST_F(MovementTest, AWalkOntoAPortalFiresItOnceAndNotAgainOnArrival) {
    // The click starts a walk of two tiles that ends on the trapdoor. The authored name "Trapdoor"
    // appears in lower case in the message, and counting that message catches a second firing.
    w.place("test-hub", 8, 5);
    w.game->input_handler()->click_tile(10, 5);
    EXPECT_TRUE(w.movement().is_walking());
    w.run_until(w.clock + 3000, 16);
    EXPECT_EQ(w.where(), "cellar 5,5");
    EXPECT_FALSE(w.movement().is_walking());
    EXPECT_EQ(std::count(w.game->messages().begin(), w.game->messages().end(), "You step through the trapdoor."), 1);
    // Standing on the ladder back does nothing until the player steps off and on again.
    w.run_until(w.clock + 2000, 16);
    EXPECT_EQ(w.where(), "cellar 5,5");
    ASSERT_TRUE(w.movement().move_player(1, 0));
    EXPECT_EQ(w.where(), "cellar 6,5");
    ASSERT_TRUE(w.movement().move_player(-1, 0));
    EXPECT_EQ(w.where(), "test-hub 10,5");
    EXPECT_EQ(w.last_message(), "You step through the ladder.");
    // The ladder has put the player on the trapdoor's tile, and just_arrived must hold a value
    // there.
    ASSERT_TRUE(w.movement().just_arrived.has_value());
}

// The straight line along row 5 would cross the trapdoor at (10, 5) and drop the player into the
// cellar, so ending at (12, 5) proves a detour.
TEST_F(MovementTest, APathToATileBeyondAPortalGoesAroundIt) {
    w.place("test-hub", 8, 5);
    w.game->input_handler()->click_tile(12, 5);
    w.run_until(w.clock + 3000, 16);
    EXPECT_EQ(w.where(), "test-hub 12,5");
}

// The step onto the portal is completed before the question appears, so refusing leaves the player
// at (12, 12), not back at (11, 12). The later run checks that merely standing there does not ask
// again.
TEST_F(MovementTest, NoAtThePromptLeavesThePlayerOnThePortal) {
    w.place("test-hub", 11, 12);
    w.press(SDLK_RIGHT);
    TransitionPrompt* prompt = w.game->transition_prompt();
    ASSERT_TRUE(prompt->active);
    EXPECT_EQ(prompt->question, "Climb down into the cellar?");
    // The prompt stops the clock under a reason of its own, separate from the manual pause, which
    // is why manual_paused must still be false after the space key.
    EXPECT_EQ(w.game->tick_manager().pause_reason(), PauseReason::transition_prompt);
    EXPECT_TRUE(w.game->is_awaiting_choice());
    // Every other key is taken by the prompt: no step, no pause toggle.
    w.press(SDLK_LEFT);
    w.press(SDLK_SPACE);
    EXPECT_TRUE(prompt->active);
    EXPECT_FALSE(w.game->manual_paused);
    w.press(SDLK_n);
    EXPECT_FALSE(prompt->active);
    EXPECT_EQ(w.where(), "test-hub 12,12");
    w.run_until(w.clock + 1000, 16);
    EXPECT_FALSE(prompt->active);
    EXPECT_EQ(w.where(), "test-hub 12,12");
}

// Here the portal is reached by a walk, which must already be over when the question appears, so
// that no leftover path carries on after the answer.
TEST_F(MovementTest, YesAtThePromptCrosses) {
    w.place("test-hub", 10, 13);
    w.game->input_handler()->click_tile(12, 12);
    w.run_until(w.clock + 2000, 16);
    TransitionPrompt* prompt = w.game->transition_prompt();
    ASSERT_TRUE(prompt->active);
    EXPECT_FALSE(w.movement().is_walking());
    w.press(SDLK_RETURN);
    EXPECT_EQ(w.where(), "cellar 5,5");
    EXPECT_EQ(w.last_message(), "You step through the portal.");
}

// move_player reports success because the step onto the portal tile itself worked; only the
// crossing failed. The current area must then still be the hub, or the world and the player would
// disagree about where they are.
TEST_F(MovementTest, APortalWithNoFootingMovesNobody) {
    w.place("test-hub", 29, 5);
    EXPECT_TRUE(w.movement().move_player(1, 0));
    EXPECT_EQ(w.last_message(),
              "You cannot make your way through the portal -- there is no safe footing on the other side.");
    EXPECT_EQ(w.where(), "test-hub 30,5");
    EXPECT_EQ(w.game->world().current_area_id(), "test-hub");
}

TEST_F(MovementTest, APortalIntoAnAreaThatCannotLoadIsNoWay) {
    EXPECT_FALSE(w.movement().perform_transition("no-such-place", 5, 5, "stair"));
    EXPECT_EQ(w.last_message(), "You can't go that way.");
    EXPECT_EQ(w.game->world().current_area_id(), "test-hub");
}

TEST_F(MovementTest, LandingSkipsCreaturesAndClosedDoors) {
    // Loading the cellar ahead of the crossing gives a live area to put the rat and the closed
    // door in before the landing tile is chosen.
    Area* cellar = w.game->world().preload_area("cellar");
    cellar->mobs.push_back(std::make_shared<Json>(Json{{"id", "rat"}, {"grid_x", 5}, {"grid_y", 5}}));
    cellar->items.push_back(std::make_shared<Json>(
        Json{{"id", "d"}, {"item_type", "door"}, {"is_open", false}, {"grid_x", 4}, {"grid_y", 4}}));
    ASSERT_TRUE(w.movement().perform_transition("cellar", 5, 5, "Gate"));
    // The ring around (5, 5) is searched column by column from its west side: (4, 4) holds the door.
    EXPECT_EQ(w.where(), "cellar 4,5");
    EXPECT_EQ(w.last_message(), "You step through the gate.");
}

// The predicate decides which tiles count as open. From (5, 5), x = 13 is eight rings out and is
// found, while x = 14 is the ninth and gives nullopt. A predicate true only for negative
// coordinates also gives nullopt, since tiles off the grid are not offered as results.
TEST(NearestOpenTile, SearchesRingsInsideTheGrid) {
    auto only = [](int ox, int oy) { return [=](int x, int y) { return x == ox && y == oy; }; };
    EXPECT_EQ(nearest_open_tile(40, 5, 5, only(5, 5)), std::make_pair(5, 5));
    EXPECT_EQ(nearest_open_tile(40, 5, 5, only(13, 5)), std::make_pair(13, 5));
    EXPECT_EQ(nearest_open_tile(40, 5, 5, only(14, 5)), std::nullopt);
    EXPECT_EQ(nearest_open_tile(40, 0, 0, [](int x, int y) { return x < 0 || y < 0; }), std::nullopt);
    // Ties within a ring: the smaller dx first, then the smaller dy.
    EXPECT_EQ(nearest_open_tile(40, 5, 5, [](int x, int y) { return x != 5 || y != 5; }), std::make_pair(4, 4));
}

// ---- Walks ----

TEST_F(MovementTest, AWalkCrossesIntoTheNextArea) {
    w.place("test-hub", 36, 20);
    // Clicks use the current area's coordinates and may run past its edge: 43 in a 40-wide hub
    // means x = 3 in the area to the east.
    w.game->input_handler()->click_tile(43, 20);
    w.run_until(w.clock + 4000, 16);
    EXPECT_EQ(w.where(), "east 3,20");
    EXPECT_FALSE(w.movement().is_walking());
}

// No authored transition leads to the vault, so the test calls perform_transition itself.
TEST_F(MovementTest, AWalkInAnAreaOnNeitherGridStaysInIt) {
    // The vault is on no grid: its tiles are its own, never the hub's at the main grid's cell (0, 0).
    ASSERT_TRUE(w.movement().perform_transition("vault", 5, 5, "portal"));
    w.game->input_handler()->click_tile(9, 6);
    w.run_until(w.clock + 3000, 16);
    EXPECT_EQ(w.where(), "vault 9,6");
    // Its edge leads nowhere, by key or by click.
    w.place("vault", 0, 6);
    EXPECT_FALSE(w.movement().move_player(-1, 0));
    EXPECT_EQ(w.last_message(), "You can't go that way.");
    w.game->input_handler()->click_tile(-2, 6);
    w.run_until(w.clock + 2000, 16);
    EXPECT_EQ(w.where(), "vault 0,6");
}

TEST_F(MovementTest, AnythingElseThatMovesThePlayerEndsTheWalk) {
    w.place("test-hub", 39, 20);
    w.game->input_handler()->click_tile(30, 20);
    ASSERT_TRUE(w.movement().is_walking());
    // The walk's next tile is (38, 20), but this step puts the player at global x 40. A path left
    // in place would then ask for a move of 38 - 40 = -2, the error text checked below.
    ASSERT_TRUE(w.movement().move_player(1, 0));  // across the edge by key
    EXPECT_EQ(w.where(), "east 0,20");
    EXPECT_FALSE(w.movement().is_walking());
    w.run_until(w.clock + 2000, 16);
    EXPECT_EQ(w.where(), "east 0,20");
    EXPECT_FALSE(w.said("Path error - movement too large: dx=-2, dy=0"));

    w.game->input_handler()->click_tile(10, 20);
    ASSERT_TRUE(w.movement().is_walking());
    w.movement().perform_transition("cellar", 5, 5, "portal");
    EXPECT_FALSE(w.movement().is_walking());
    // Both stored paths must be emptied, since their tiles were planned from the area the player
    // has just left.
    EXPECT_TRUE(w.player().global_path.empty());
    EXPECT_TRUE(w.player().movement_path.empty());
}

// The fox is added after the path was laid, on the tile just ahead of wherever the player has got
// to. The walk is expected to stop with a message rather than go around.
TEST_F(MovementTest, ACreatureSteppingIntoTheWayStopsTheWalk) {
    w.place("test-hub", 2, 20);
    w.game->input_handler()->click_tile(10, 20);
    w.run_until(w.clock + 300, 16);
    Area* hub = w.game->world().current_area();
    hub->mobs.push_back(std::make_shared<Json>(Json{{"id", "fox"}, {"grid_x", w.player().x + 1}, {"grid_y", 20}}));
    w.run_until(w.clock + 1000, 16);
    EXPECT_FALSE(w.movement().is_walking());
    EXPECT_EQ(w.last_message(), "Path blocked, stopping.");
}

// A pause holds the walk without dropping it: the player stays put but is_walking remains true.
// Afterwards the eight tiles need about 2000 ms, well within the 3000 given.
TEST_F(MovementTest, WalksWaitWhileTheClockIsPaused) {
    w.place("test-hub", 2, 20);
    w.game->input_handler()->click_tile(10, 20);
    w.game->toggle_pause();
    w.run_until(w.clock + 1000, 16);
    EXPECT_EQ(w.where(), "test-hub 2,20");
    EXPECT_TRUE(w.movement().is_walking());
    w.game->toggle_pause();
    w.run_until(w.clock + 3000, 16);
    EXPECT_EQ(w.where(), "test-hub 10,20");
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Where the player is: a line on entering a differently named area (with its level band when authored),
// none for a crossing between two areas of one name, and a line naming the items on a tile stepped onto.
TEST(WhereYouAre, EnteringANewlyNamedAreaAndSteppingOntoItemsAreTold) {
    // This test builds its own world because it needs named areas, items and a third area in the
    // row, which the shared fixture does not have.
    test::MovementWorld w;
    w.world_file(R"({"areas": {"0,0": "test-hub", "1,0": "east", "2,0": "far"}})");
    w.limbo_file(R"({"areas": {}})");
    w.area("test-hub", {}, R"({"area_name": "Home", "items": [
      {"id": "coin1", "name": "copper coin", "item_type": "TREASURE", "grid_x": 21, "grid_y": 13},
      {"id": "cup1", "name": "tin cup", "item_type": "TREASURE", "grid_x": 21, "grid_y": 13}]})");
    w.area("east", {}, R"({"area_name": "Gorse Downs", "level_range": {"min_level": 4, "max_level": 7}})");
    w.area("far", {}, R"({"area_name": "Gorse Downs", "level_range": {"min_level": 4, "max_level": 7}})");
    w.start();
    size_t before = w.game->messages().size();
    ASSERT_TRUE(w.movement().move_player(1, 0));
    EXPECT_EQ(w.last_message(), "You see here: copper coin, tin cup.");
    ASSERT_TRUE(w.movement().move_player(1, 0));
    // Two steps have been taken but only one message added, so stepping onto the empty tile after
    // the items must say nothing.
    EXPECT_EQ(w.game->messages().size(), before + 1);

    w.place("test-hub", 39, 20);
    ASSERT_TRUE(w.movement().move_player(1, 0));
    EXPECT_EQ(w.last_message(), "<gold>You enter Gorse Downs (levels 4\u20137).</gold>");
    size_t entered = w.game->messages().size();
    // East and far are separate areas that share the name "Gorse Downs", so crossing between them
    // must leave the message count unchanged.
    w.place("east", 39, 20);
    ASSERT_TRUE(w.movement().move_player(1, 0));
    EXPECT_EQ(w.where(), "far 0,20");
    EXPECT_EQ(w.game->messages().size(), entered);
}

// The band depends on the range: no range gives the name alone, equal ends (9 and 9) give "level
// 9", and a minimum above the maximum (9 and 3) is left out as if no range were set.
TEST(WhereYouAre, TheEntryLineShowsOneLevelOrNoBand) {
    Area area;
    area.name = "Old Cellar";
    EXPECT_EQ(area_entry_line(area), "<gold>You enter Old Cellar.</gold>");
    area.level_range = Json{{"min_level", 9}, {"max_level", 9}};
    EXPECT_EQ(area_entry_line(area), "<gold>You enter Old Cellar (level 9).</gold>");
    area.level_range = Json{{"min_level", 9}, {"max_level", 3}};
    EXPECT_EQ(area_entry_line(area), "<gold>You enter Old Cellar.</gold>");
}

}  // namespace
}  // namespace tw
