#include "shell/input_handler.hpp"

#include <gtest/gtest.h>

#include "combat/combat_manager.hpp"

#include "movement_fixture.hpp"
#include "services/game_services.hpp"
#include "persistence/user_prefs.hpp"
#include "shell/constants.hpp"
#include "ui/camera.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/ui.hpp"

namespace tw {
namespace {

// The player starts at (20, 13) of the hub; a creature stands at (22, 13).
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.world_file(R"({"areas": {"0,0": "test-hub", "1,0": "east"}})");
        w.limbo_file(R"({"areas": {"0,0": "cave"}})");
        std::vector<std::string> hub(40, std::string(40, '.'));
        hub[13][22] = 'M';
        hub[5][30] = 'S';
        // A walled garden of 9 tiles: unreachable.
        for (int i = 0; i < 5; ++i) hub[30][10 + i] = hub[34][10 + i] = hub[30 + i][10] = hub[30 + i][14] = '#';
        w.area("test-hub", hub);
        w.area("east", {});
        w.area("cave", {});
        w.start();
    }
    InputHandler& input() { return *w.game->input_handler(); }
    TransitionPrompt& prompt() { return *w.game->transition_prompt(); }
    // The creature standing on (x, y) of the hub.
    RecordPtr mob_at(int x, int y) {
        for (const RecordPtr& mob : w.game->world().current_area()->mobs)
            if (mob && get_int(*mob, "grid_x") == x && get_int(*mob, "grid_y") == y) return mob;
        return nullptr;
    }
    // A plain click on a creature that is not hostile asks first; these tests say yes.
    void confirm_attack() {
        ASSERT_TRUE(prompt().active);
        prompt().answer(true);
    }

    test::MovementWorld w;
};

TEST_F(InputTest, ClickingACreatureTwoTilesEastWalksToTheTileWestOfIt) {
    // Tough enough that the opening swing never ends the fight before it can be looked at.
    for (const RecordPtr& mob : w.game->world().current_area()->mobs)
        if (mob && get_str(*mob, "id") == "mob_22_13") {
            (*mob)["hp"] = 100000;
            (*mob)["max_hp"] = 100000;
        }
    input().click_tile(22, 13);
    confirm_attack();
    ASSERT_TRUE(w.movement().is_walking());
    w.run_until(w.clock + 2000, 16);
    EXPECT_EQ(w.where(), "test-hub 21,13");
    // Beside it, the fight opens with the clicked creature as its target.
    const CombatManager* combat = w.game->combat_manager();
    ASSERT_TRUE(combat && combat->in_combat);
    ASSERT_TRUE(combat->target);
    EXPECT_EQ(get_str(*combat->target, "id"), "mob_22_13");
}

TEST_F(InputTest, ClickingAnAdjacentCreatureTargetsItWithoutMoving) {
    w.place("test-hub", 23, 14);
    size_t before = w.game->messages().size();
    input().click_tile(22, 13);
    confirm_attack();
    EXPECT_FALSE(w.movement().is_walking());
    EXPECT_EQ(w.where(), "test-hub 23,14");
    EXPECT_TRUE(input().attack_target);
    EXPECT_EQ(w.game->messages().size(), before);
}

// A plain click that would start a fight with a creature that is not hostile asks first, under a
// pause reason of its own; only a yes goes on. A hostile creature, and any creature while a fight
// runs, is never asked about.
TEST_F(InputTest, APeacefulCreatureIsOnlyAttackedAfterAYes) {
    RecordPtr mob = mob_at(22, 13);
    ASSERT_TRUE(mob);
    (*mob)["name"] = "farmhand";
    (*mob)["behavior"] = "NORMAL";
    input().click_tile(22, 13);
    ASSERT_TRUE(prompt().active);
    EXPECT_EQ(prompt().question, "Attack the farmhand? (Y/N)");
    EXPECT_FALSE(input().attack_target);
    EXPECT_FALSE(w.movement().is_walking());
    std::optional<PauseReason> reason = w.game->tick_manager().pause_reason();
    ASSERT_TRUE(reason);
    EXPECT_EQ(pause_reason_name(*reason), "attack_confirm_prompt");
    w.press(SDLK_n);
    EXPECT_FALSE(prompt().active);
    EXPECT_FALSE(input().attack_target);
    EXPECT_FALSE(w.movement().is_walking());

    input().click_tile(22, 13);
    w.press(SDLK_y);
    EXPECT_FALSE(prompt().active);
    EXPECT_EQ(input().attack_target, mob);

    // Hostile: no question.
    input().attack_target = nullptr;
    w.movement().stop_walk();
    (*mob)["behavior"] = "AGGRESSIVE";
    input().click_tile(22, 13);
    EXPECT_FALSE(prompt().active);
    EXPECT_EQ(input().attack_target, mob);
}

TEST_F(InputTest, NoQuestionWhileAFightRuns) {
    RecordPtr mob = mob_at(22, 13);
    ASSERT_TRUE(mob);
    (*mob)["hp"] = (*mob)["max_hp"] = 100000;
    Area* hub = w.game->world().current_area();
    auto foe = std::make_shared<Json>(Json{{"id", "wolf"}, {"name", "wolf"}, {"grid_x", 21}, {"grid_y", 14}, {"hp", 100000},
                                           {"max_hp", 100000}});
    hub->mobs.push_back(foe);
    ASSERT_TRUE(w.game->combat_manager()->initiate_combat(Entity(&w.player()), foe));
    input().click_tile(22, 13);
    EXPECT_FALSE(prompt().active);
    EXPECT_EQ(input().attack_target, mob);
}

TEST_F(InputTest, ACreatureWithNoWayToItIsNamed) {
    Area* hub = w.game->world().current_area();
    hub->mobs.push_back(std::make_shared<Json>(Json{{"id", "hermit"}, {"name", "hermit"}, {"grid_x", 12}, {"grid_y", 32}}));
    input().click_tile(12, 32);
    confirm_attack();
    EXPECT_FALSE(w.movement().is_walking());
    EXPECT_EQ(w.last_message(), "You can't find a way to reach the hermit.");
}

TEST_F(InputTest, ClickMessagesForPlacesThatCannotBeReached) {
    struct Case {
        int x, y;
        const char* message;
    };
    const Case cases[] = {
        {12, 32, "Cannot find a path to that location."},                // inside the walled garden
        {10, 30, "Cannot find a path to that location."},                // the wall itself
        {-3, 13, "You can't move there - no area exists at that location."},  // west of the hub: no area
    };
    for (const Case& c : cases) {
        input().click_tile(c.x, c.y);
        EXPECT_FALSE(w.movement().is_walking()) << c.x << "," << c.y;
        EXPECT_EQ(w.last_message(), c.message) << c.x << "," << c.y;
    }
}

TEST_F(InputTest, ClickingBeyondALimboAreasEdgeFindsNoArea) {
    // The limbo grid holds the cave alone, so x 41 lies past its last column with no neighbour to
    // the east, unlike the hub, which has one.
    w.place("cave", 39, 10);
    input().click_tile(41, 10);
    EXPECT_EQ(w.last_message(), "You can't move there - no area exists at that location.");
}

TEST_F(InputTest, AScreenClickGoesThroughTheSharedCamera) {
    Panel* view = w.game->ui()->get_panel("world_view");
    ASSERT_TRUE(view);
    // This rebuilds the view the handler is expected to use: the same centre, panel, tile size and
    // zoom. If the handler used another camera, the pixel below would map to a different tile.
    Camera cam = Camera::centred_on(20, 13, view->rect, TILE_SIZE, w.game->prefs().get_double("zoom", 0.7));
    SDL_Point p = cam.tile_origin(25, 13);
    // Half a tile is added to aim at the middle of the tile, since its origin lies on the border
    // where rounding could pick a neighbour.
    input().handle_world_click(p.x + cam.tile / 2, p.y + cam.tile / 2);
    ASSERT_TRUE(w.movement().is_walking());
    EXPECT_EQ(w.player().global_movement_target, Json::array({25, 13}));
}

TEST_F(InputTest, AShrineClickWalksBesideItAndArrives) {
    std::vector<PendingShrine> reached;
    input().on_shrine_reached = [&](const PendingShrine& s) { reached.push_back(s); };
    input().click_tile(30, 5);
    ASSERT_TRUE(input().pending_shrine);
    w.run_until(w.clock + 5000, 16);
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_EQ(reached[0].x, 30);
    EXPECT_FALSE(input().pending_shrine);
    EXPECT_FALSE(w.movement().is_walking());
    // Any tile around the shrine will do, so the test does not depend on the side from which the
    // path arrives.
    EXPECT_LE(std::abs(w.player().x - 30), 1);
    EXPECT_LE(std::abs(w.player().y - 5), 1);
}

TEST_F(InputTest, HeldKeysFollowTheGamesClock) {
    input().set_virtual_key(SDL_SCANCODE_DOWN, true);
    w.run_until(w.clock + 1000, 250);
    input().set_virtual_key(SDL_SCANCODE_DOWN, false);
    w.run_until(w.clock + 1000, 250);
    // One second with the key held covers four tiles, from y 13 to 17. The second run, after the
    // release, must add nothing.
    EXPECT_EQ(w.where(), "test-hub 20,17");
}

}  // namespace
}  // namespace tw
