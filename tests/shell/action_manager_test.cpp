#include "shell/action_manager.hpp"

#include <gtest/gtest.h>

#include "combat/combat_manager.hpp"

#include "commands/get_command.hpp"
#include "commands/open_command.hpp"
#include "data/utilities.hpp"
#include "item_fixture.hpp"
#include "shell/input_handler.hpp"
#include "skills/skill_targeting.hpp"

namespace tw {
namespace {

// Get and Open arm their commands, which act on the next tile; Escape lets a click walk again.
TEST(ActionManagerItems, GetAndOpenArmTheirCommands) {
    test::ItemWorld w;
    w.start(R"([{"id": "box", "name": "tool box", "item_type": "CONTAINER", "grid_x": 21, "grid_y": 13},
                {"id": "nail", "name": "iron nail", "item_type": "MISC", "container_id": "box", "grid_x": 21, "grid_y": 13}])");
    InputHandler& input = *w.game().input_handler();
    ASSERT_TRUE(w.game().perform_action("open"));
    EXPECT_EQ(w.last_message(), "Click on a container to open it.");
    BaseCommand* open = w.game().services().armed_command();
    ASSERT_EQ(open, w.game().services().open_command());
    open->perform(21, 13);
    EXPECT_EQ(w.last_message(), "Inside you find an iron nail.");
    ASSERT_TRUE(w.game().perform_action("get"));
    ASSERT_EQ(w.game().services().armed_command(), w.game().services().get_command());
    w.game().services().get_command()->perform(21, 13);
    EXPECT_EQ(w.last_message(), "You pick up iron nail.");

    w.game().perform_action("get");
    w.w.press(SDLK_ESCAPE);
    EXPECT_EQ(w.game().services().armed_command(), nullptr);
    input.click_tile(25, 13);
    EXPECT_TRUE(w.w.movement().is_walking());  // an ordinary click walks again
}

TEST(ActionManagerItems, UsingAnItemFromThePack) {
    test::ItemWorld w;
    w.start();
    std::vector<std::string> fired;
    w.item_skills().hooks.fire = [&fired](const ItemCast& cast) {
        fired.push_back(get_str(cast.skill, "skill_id"));
        return true;
    };
    w.game().world().current_area()->mobs.push_back(
        std::make_shared<Json>(Json{{"id", "crow"}, {"name", "crow"}, {"grid_x", 21}, {"grid_y", 13}, {"hp", 3}}));
    w.give(R"({"id": "tonic", "name": "mint tonic", "item_type": "POTION", "skills": [{"skill_id": "mend", "charges": 2}]})");
    w.give(R"({"id": "rod", "name": "spark rod", "item_type": "WAND", "skills": [{"skill_id": "bolt", "charges": 2, "target_type": "TARGET"}]})");

    ASSERT_TRUE(w.game().perform_action("use_item:tonic"));
    EXPECT_EQ(fired, std::vector<std::string>{"mend"});
    EXPECT_FALSE(w.game().perform_action("use_item:tonic"));
    EXPECT_EQ(w.last_message(), "You just drank a potion -- give it a moment to settle before the next!");

    // A targeted item waits for the aim's click on its target.
    ASSERT_TRUE(w.game().perform_action("use_item:rod"));
    EXPECT_EQ(w.last_message(), "Click on a target to use spark rod.");
    EXPECT_EQ(fired.size(), 1u);
    ASSERT_TRUE(w.game().skill_targeting()->active);
    w.game().skill_targeting()->handle_tile(21, 13);
    EXPECT_EQ(fired.back(), "bolt");

    // The rod's target fights back now; the rest of the test is out of a fight.
    if (CombatManager* combat = w.game().combat_manager()) combat->end_combat();

    // Without a skill system to fire it, nothing is spent.
    w.item_skills().hooks.fire = [](const ItemCast&) { return false; };
    for (int i = 0; i < 3; ++i) w.item_skills().on_tick(i);
    EXPECT_FALSE(w.game().perform_action("use_item:tonic"));
    EXPECT_EQ(w.last_message(), "Could not use mint tonic.");
    EXPECT_EQ(w.item_skills().get_current_charges("tonic", 0), 1);
}

}  // namespace
}  // namespace tw
