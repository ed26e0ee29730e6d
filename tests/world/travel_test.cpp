// Travel in a small headless world of three areas in a row and a dungeon behind a portal: the route
// crosses two seams and the portal and reaches the chosen tile; each stop rule stops it with its line;
// a place with no known way or no path is refused with its line; a double click on the map sets off.
#include "world/travel.hpp"

#include <gtest/gtest.h>

#include "combat/combat_manager.hpp"
#include "movement_fixture.hpp"
#include "sdl_events.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/overlays.hpp"
#include "ui/panels/map_panel.hpp"

namespace tw {
namespace {

// Builds a fresh world for each test. The three areas in a row share the main grid, while dun is
// on the limbo grid and is joined to far only by the portals. Each portal lands beside the other
// one, not on it: (30, 20) leads to (5, 5) next to (4, 4), which leads back to (29, 20).
class TravelTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.world_file(R"({"areas": {"0,0": "test-hub", "1,0": "east", "2,0": "far"}})");
        w.limbo_file(R"({"areas": {"0,0": "dun"}})");
        std::vector<std::string> hub(40, std::string(40, '.'));
        // A walled pocket: seen over the wall, never reached.
        for (int i = 0; i < 5; ++i) hub[30][30 + i] = hub[34][30 + i] = hub[30 + i][30] = hub[30 + i][34] = '#';
        // The pocket's walls run along 30 and 34 on both axes, which leaves the nine tiles 31..33
        // inside; the refusal test aims at the middle one, (32, 32).
        w.area("test-hub", hub);
        w.area("east", {});
        w.area("far", {}, R"({"transitions": [{"source_x": 30, "source_y": 20, "dest_file": "dun.area", "dest_x": 5, "dest_y": 5, "name": "Barrow Mouth"}]})");
        w.area("dun", {}, R"({"transitions": [{"source_x": 4, "source_y": 4, "dest_file": "far.area", "dest_x": 29, "dest_y": 20, "name": "Stair Up"}]})");
        w.start();
        // Travel refuses a destination or a portal that was not seen, so everything is marked as
        // explored here. Tests that need an unknown place wipe an area's explored flags again.
        for (const char* id : {"test-hub", "east", "far", "dun"}) see_all(id);
        w.place("test-hub", 2, 20);
    }
    void see_all(const std::string& id) {
        Area* a = w.game->world().preload_area(id);
        // A failed ASSERT returns from this helper only; the calling test or SetUp carries on.
        ASSERT_NE(a, nullptr);
        for (int y = 0; y < a->grid_size; ++y)
            for (int x = 0; x < a->grid_size; ++x) a->remember_explored(x, y);
    }
    Travel& travel() { return *w.game->travel(); }
    // The time given is a ceiling in game time, not a wait: the loop ends as soon as travel does.
    // A journey that never ends therefore fails the caller's next check instead of hanging the
    // test.
    void run(int64_t ms) {
        int64_t end = w.clock + ms;
        while (travel().active() && w.clock < end) w.run_until(w.clock + 50, 50);
    }
    test::MovementWorld w;
};

TEST_F(TravelTest, CrossesTwoSeamsAndAPortalToTheTile) {
    std::vector<TravelLeg> route = plan_travel_route(w.game->world(), "test-hub", 2, 20, "dun", 20, 20);
    // Seams add no legs: the first leg is the whole walk from test-hub through east to the portal
    // in far, the second the walk inside dun.
    ASSERT_EQ(route.size(), 2u);
    EXPECT_TRUE(route[0].portal);
    EXPECT_EQ(route[0].area, "far");
    EXPECT_EQ(route[1].area, "dun");
    ASSERT_TRUE(travel().start("dun", 20, 20));
    EXPECT_TRUE(w.said("You set off for Test, by way of the barrow mouth.")) << w.last_message();
    run(10 * 60 * 1000);
    EXPECT_FALSE(travel().active());
    EXPECT_EQ(travel().last_stop(), "arrived");
    EXPECT_EQ(w.where(), "dun 20,20");
    EXPECT_EQ(w.last_message(), MSG_TRAVEL_ARRIVED);
    EXPECT_TRUE(w.said("You step through the barrow mouth."));
}

TEST_F(TravelTest, OnAGridTheWayIsOneWalkAndBackThroughThePortalIsTwoLegs) {
    EXPECT_EQ(plan_travel_route(w.game->world(), "test-hub", 2, 20, "far", 10, 10).size(), 1u);
    std::vector<TravelLeg> back = plan_travel_route(w.game->world(), "dun", 20, 20, "test-hub", 5, 5);
    ASSERT_EQ(back.size(), 2u);
    // A leg carries the name of the portal that ends it, here dun's own at (4, 4).
    EXPECT_EQ(back[0].name, "Stair Up");
    // A portal whose tile was never seen is not a way the player knows.
    w.game->world().get_live_area("dun")->explored.assign(40 * 40, false);
    see_all("dun");
    w.game->world().get_live_area("far")->explored.assign(40 * 40, false);
    // The destination dun is explored again by now, so the empty route comes from far alone, where
    // the portal's tile (30, 20) is unseen.
    EXPECT_TRUE(plan_travel_route(w.game->world(), "test-hub", 2, 20, "dun", 20, 20).empty());
}

TEST_F(TravelTest, ARefusedPlaceSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(test::MovementWorld&)> before;
        std::string area;
        int x, y;
        const char* line;
        const char* why;
    };
    // The cases run in order in one world and their wipes are not undone, so east is still unseen
    // in the third. There dun itself is explored; what is missing is the portal in far, hence
    // no_route and not unknown.
    const Case cases[] = {
        {"inside a sealed pocket", {}, "test-hub", 32, 32, MSG_TRAVEL_NO_PATH, "no_path"},
        {"a place not seen",
         [](test::MovementWorld& m) { m.game->world().get_live_area("east")->explored.assign(40 * 40, false); },
         "east", 10, 10, MSG_TRAVEL_UNKNOWN, "unknown"},
        {"behind a portal not seen",
         [](test::MovementWorld& m) { m.game->world().get_live_area("far")->explored.assign(40 * 40, false); },
         "dun", 20, 20, MSG_TRAVEL_NO_ROUTE, "no_route"},
    };
    for (const Case& c : cases) {
        // The first case has an empty function, and calling that would throw
        // std::bad_function_call.
        if (c.before) c.before(w);
        EXPECT_FALSE(travel().start(c.area, c.x, c.y)) << c.name;
        EXPECT_FALSE(travel().active()) << c.name;
        EXPECT_EQ(w.last_message(), c.line) << c.name;
        EXPECT_EQ(travel().last_stop(), c.why) << c.name;
        EXPECT_FALSE(w.movement().is_walking()) << c.name;
    }
}

TEST_F(TravelTest, EachStopRuleStopsItWithItsLine) {
    struct Case {
        const char* name;
        std::function<void(test::MovementWorld&)> happen;
        const char* line;
    };
    const Case cases[] = {
        {"a key", [](test::MovementWorld& m) { m.press(SDLK_g); }, MSG_TRAVEL_KEY},
        {"damage taken", [](test::MovementWorld& m) { m.player().current_hp -= 1; }, "You stop: you are hurt."},
        {"a hostile comes into view",
         [](test::MovementWorld& m) {
             // The scout is placed relative to the player, who has been walking for a while by
             // then, so it turns up nearby wherever the walk has got to.
             Area& here = *m.game->world().current_area();
             here.mobs.push_back(std::make_shared<Json>(Json{{"id", "scout"}, {"name", "goblin scout"}, {"behavior", "AGGRESSIVE"},
                                                             {"grid_x", m.player().x + 3}, {"grid_y", m.player().y + 3}, {"hp", 10}}));
         },
         "You stop: a goblin scout comes into view."},
        {"an item comes into view",
         [](test::MovementWorld& m) {
             Area& here = *m.game->world().current_area();
             here.items.push_back(std::make_shared<Json>(Json{{"id", "coin"}, {"name", "silver coin"}, {"item_type", "TREASURE"},
                                                              {"grid_x", m.player().x + 2}, {"grid_y", m.player().y + 2}}));
         },
         "You stop: a silver coin comes into view."},
    };
    for (const Case& c : cases) {
        // Every case sets off from the same tile with full hit points, since the one before left
        // the player partway along the road and may have hurt them.
        w.place("test-hub", 2, 20);
        w.player().current_hp = w.player().max_hp;
        ASSERT_TRUE(travel().start("far", 20, 20)) << c.name;
        w.run_until(w.clock + 600, 50);
        // Travel must still be running before the event; otherwise a journey that had ended by
        // itself would pass as one stopped by the rule.
        ASSERT_TRUE(travel().active()) << c.name;
        c.happen(w);
        w.run_until(w.clock + 100, 50);
        EXPECT_FALSE(travel().active()) << c.name;
        EXPECT_TRUE(w.said(c.line)) << c.name << ": " << w.last_message();
        EXPECT_FALSE(w.movement().is_walking()) << c.name;
        // The aggressive scout may have started a fight, which must not run on into the next case.
        if (CombatManager* combat = w.game->combat_manager(); combat->in_combat) combat->end_combat();
        // A scout left standing near the road could stop the coin's case with the wrong line.
        for (auto& [id, area] : w.game->world().areas()) {
            area->mobs.clear();
            area->items.clear();
        }
    }
}

TEST_F(TravelTest, APortalsQuestionIsThePlayersToAnswer) {
    w.game->world().get_live_area("far")->transitions[0]["prompt"] = "Go down into the barrow?";
    TransitionPrompt* prompt = w.game->transition_prompt();
    ASSERT_NE(prompt, nullptr);
    // Refusing comes first; the second round puts the player back in test-hub and makes the whole
    // journey again.
    for (bool yes : {false, true}) {
        w.place("test-hub", 2, 20);
        ASSERT_TRUE(travel().start("dun", 20, 20)) << yes;
        int64_t end = w.clock + 10 * 60 * 1000;
        while (!prompt->active && travel().active() && w.clock < end) w.run_until(w.clock + 50, 50);
        // The loop above also ends when travel stops or time runs out, so this tells those endings
        // from the question appearing.
        ASSERT_TRUE(prompt->active) << yes;
        w.run_until(w.clock + 500, 50);
        EXPECT_TRUE(travel().active()) << "travel waits for the answer";
        // A key press such as g stops travel in the test above, but while the question is open y
        // or n answers it, and after y the same journey goes on to its end.
        w.press(yes ? SDLK_y : SDLK_n);
        run(10 * 60 * 1000);
        EXPECT_FALSE(travel().active()) << yes;
        if (yes) {
            EXPECT_EQ(travel().last_stop(), "arrived");
            EXPECT_EQ(w.where(), "dun 20,20");
        } else {
            EXPECT_EQ(travel().last_stop(), "you stay on this side");
            EXPECT_TRUE(w.said("You stop: you stay on this side."));
            // The question comes up on the portal's own tile, so refusing leaves the player
            // standing there.
            EXPECT_EQ(w.where(), "far 30,20");
        }
    }
}

TEST_F(TravelTest, ADoubleClickOnTheMapTravelsAndASinglePressDrags) {
    w.game->set_screen_size(1280, 800);
    MapPanel& map = w.game->overlays()->map();
    map.set_screen(1280, 800);
    map.show();
    MapScene s = map.scene();
    // The player's tile is in the middle; eight tiles east at zoom 6 is 48 pixels right.
    int x = s.layout.content.x + s.layout.content.w / 2 + 48, y = s.layout.content.y + s.layout.content.h / 2;
    // Checks the pixel sum before any click: 48 / 6 = 8 tiles east of the player's (2, 20) is (10,
    // 20).
    ASSERT_EQ(map.target_at(x, y), (MapTarget{"test-hub", 10, 20}));
    SDL_Event press = test::mouse_down(x, y);
    press.button.clicks = 1;
    map.handle_event(press);
    EXPECT_TRUE(map.visible);
    EXPECT_FALSE(travel().active());
    // SDL counts successive clicks in this field. The same event is sent again with no release
    // between, so the count alone turns the press into a double click.
    press.button.clicks = 2;
    map.handle_event(press);
    EXPECT_FALSE(map.visible);
    ASSERT_TRUE(travel().active());
    run(60 * 1000);
    EXPECT_EQ(w.where(), "test-hub 10,20");
}

}  // namespace
}  // namespace tw
