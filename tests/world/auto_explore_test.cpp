// Auto-explore in a small headless world: it sees every reachable tile of the area and says so, points
// to the way onward, and each stop rule stops it with its line.
#include "world/auto_explore.hpp"

#include <gtest/gtest.h>

#include "combat/combat_manager.hpp"
#include "movement_fixture.hpp"

namespace tw {
namespace {

// A hub of open ground with a walled pocket no one can reach, a room behind a closed door, and a portal
// in the far corner; an area east of it. The sight budget of the fixture world is the game's.
class AutoExploreTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.world_file(R"({"areas": {"0,0": "test-hub", "1,0": "east"}})");
        std::vector<std::string> hub(40, std::string(40, '.'));
        for (int i = 0; i < 5; ++i) hub[30][30 + i] = hub[34][30 + i] = hub[30 + i][30] = hub[30 + i][34] = '#';
        // A room behind a closed door: auto-explore opens it when nothing else is left.
        for (int i = 0; i < 5; ++i) hub[30][10 + i] = hub[34][10 + i] = hub[30 + i][10] = hub[30 + i][14] = '#';
        hub[30][12] = 'D';
        w.area("test-hub", hub,
               R"({"transitions": [{"source_x": 2, "source_y": 38, "dest_file": "east.area", "dest_x": 5, "dest_y": 5, "name": "Old Well"}]})");
        w.area("east", {});
        w.start();
        w.place("test-hub", 5, 5);
    }
    AutoExplore& explore() { return *w.game->auto_explore(); }
    // Runs the game until auto-explore stops (or the time runs out).
    void run(int64_t ms) {
        int64_t end = w.clock + ms;
        while (explore().active() && w.clock < end) w.run_until(w.clock + 50, 50);
    }
    test::MovementWorld w;
};

TEST_F(AutoExploreTest, SeesEveryReachableTileThenSaysSo) {
    w.press(SDLK_x);
    ASSERT_TRUE(explore().active());
    run(20 * 60 * 1000);
    ASSERT_FALSE(explore().active());
    EXPECT_EQ(explore().last_stop(), "done");
    Area& hub = *w.game->world().get_live_area("test-hub");
    // Every tile outside the pocket's inside (3 x 3) has been seen, the room behind the door too.
    int unseen = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (!hub.is_explored(x, y) && !(x > 30 && x < 34 && y > 30 && y < 34)) ++unseen;
    EXPECT_EQ(unseen, 0);
    EXPECT_EQ(w.player().area_id, "test-hub");  // it never wandered into the next area
    const std::string& line = w.last_message();
    EXPECT_EQ(line.rfind("Done exploring.", 0), 0u) << line;
    // The way onward: the well's portal, or the edge into the area east.
    EXPECT_TRUE(line.find("the old well (") != std::string::npos || line.find(", into Test.") != std::string::npos) << line;
}

TEST_F(AutoExploreTest, EachStopRuleStopsItWithItsLine) {
    struct Case {
        const char* name;
        std::function<void(test::MovementWorld&)> happen;
        const char* line;
    };
    const Case cases[] = {
        {"a key", [](test::MovementWorld& m) { m.press(SDLK_g); }, "You stop exploring."},
        {"damage taken", [](test::MovementWorld& m) { m.player().current_hp -= 1; }, "You stop: you are hurt."},
        {"a hostile comes into view",
         [](test::MovementWorld& m) {
             Area& hub = *m.game->world().get_live_area("test-hub");
             auto mob = std::make_shared<Json>(Json{{"id", "scout"}, {"name", "goblin scout"}, {"behavior", "AGGRESSIVE"},
                                                    {"grid_x", m.player().x + 3}, {"grid_y", m.player().y}, {"hp", 10}});
             hub.mobs.push_back(mob);
         },
         "You stop: a goblin scout comes into view."},
        {"an item comes into view",
         [](test::MovementWorld& m) {
             Area& hub = *m.game->world().get_live_area("test-hub");
             hub.items.push_back(std::make_shared<Json>(Json{{"id", "coin"}, {"name", "silver coin"}, {"item_type", "TREASURE"},
                                                             {"grid_x", m.player().x + 2}, {"grid_y", m.player().y}}));
         },
         "You stop: a silver coin comes into view."},
    };
    for (const Case& c : cases) {
        w.place("test-hub", 5, 5);
        w.player().current_hp = w.player().max_hp;
        explore().start();
        w.run_until(w.clock + 500, 50);
        ASSERT_TRUE(explore().active()) << c.name;
        c.happen(w);
        w.run_until(w.clock + 100, 50);
        EXPECT_FALSE(explore().active()) << c.name;
        EXPECT_TRUE(w.said(c.line)) << c.name << ": " << w.last_message();
        EXPECT_FALSE(w.movement().is_walking()) << c.name;
        // Clear what the case left (the scout starts a fight as soon as it sees the player).
        if (CombatManager* combat = w.game->combat_manager(); combat->in_combat) combat->end_combat();
        Area& hub = *w.game->world().get_live_area("test-hub");
        hub.mobs.clear();
        hub.items.clear();
    }
}

}  // namespace
}  // namespace tw
