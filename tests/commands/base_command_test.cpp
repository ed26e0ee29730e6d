/*
 * Covers what the commands share once armed through perform_action: they wait for a choice, and
 * Look and Talk also pause the tick manager meanwhile. Arming ends by Escape, by arming another
 * command, by closing the world panels, or by a click on the world view that carries the command
 * out.
 */
#include "commands/base_command.hpp"

#include <gtest/gtest.h>

#include "command_fixture.hpp"
#include "sdl_events.hpp"
#include "shell/tick_manager.hpp"
#include "ui/ui.hpp"

namespace tw {
namespace {

using test::CommandWorld;

struct ArmCase {
    const char* action;
    bool clock_stops;
    const char* prompt;  // the line arming adds, "" for none
};

class ArmingACommand : public ::testing::TestWithParam<ArmCase> {};

// Anything unlisted falls through to attack, so a new action in the table needs its own branch
// here.
BaseCommand* command_for(CommandWorld& w, const std::string& action) {
    if (action == "look") return &w.look();
    if (action == "talk") return &w.talk();
    if (action == "get") return &w.get();
    if (action == "open") return &w.open();
    return &w.attack();
}

TEST_P(ArmingACommand, WaitsForAChoiceAndStopsTheClockOnlyForLookAndTalk) {
    const ArmCase& c = GetParam();
    CommandWorld w;
    w.start();
    // Counted before arming, so a command without a prompt can be shown to have added no message.
    size_t before = w.game().messages().size();
    ASSERT_TRUE(w.game().perform_action(c.action));
    BaseCommand* command = command_for(w, c.action);
    EXPECT_TRUE(command->active);
    EXPECT_EQ(w.game().services().armed_command(), command);
    EXPECT_TRUE(w.game().is_awaiting_choice());
    EXPECT_EQ(w.game().tick_manager().is_paused(), c.clock_stops);
    if (*c.prompt) EXPECT_EQ(w.last_message(), c.prompt);
    else EXPECT_EQ(w.game().messages().size(), before);

    // While Look or Talk waits, no round passes however long the player ponders.
    int64_t round = w.game().tick_manager().get_current_tick();
    w.w.run_until(w.w.clock + 10000, 250);
    if (c.clock_stops) {
        EXPECT_EQ(w.game().tick_manager().get_current_tick(), round);
    }

    // Escape must both disarm the command and let the clock run again if arming had stopped it.
    w.w.press(SDLK_ESCAPE);
    EXPECT_FALSE(command->active);
    EXPECT_FALSE(w.game().is_awaiting_choice());
    EXPECT_FALSE(w.game().tick_manager().is_paused());
}

// The action doubles as the test name, so each must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryCommand, ArmingACommand,
                         ::testing::Values(ArmCase{"look", true, ""}, ArmCase{"talk", true, "You try to talk to someone."},
                                           ArmCase{"get", false, "Click on a tile to pick up items."},
                                           ArmCase{"open", false, "Click on a container to open it."},
                                           ArmCase{"attack", false, "Click on a target to attack."}),
                         [](const ::testing::TestParamInfo<ArmCase>& info) { return std::string(info.param.action); });

// Arming attack has to disarm get first, or two commands would compete for the next click.
TEST(ArmingACommand, OnlyOneCommandIsArmedAtATime) {
    CommandWorld w;
    w.start();
    w.game().perform_action("get");
    w.game().perform_action("attack");
    EXPECT_FALSE(w.get().active);
    EXPECT_TRUE(w.attack().active);
    w.game().close_all_world_panels();
    EXPECT_FALSE(w.attack().active);
}

TEST(ArmingACommand, AClickOnTheWorldViewGoesToTheArmedCommandAndDisarmsIt) {
    CommandWorld w;
    // The coin lies on the player's own tile, so reach cannot make the pickup fail.
    w.start(R"({"items": [{"id": "coin1", "name": "coin", "item_type": "MISC", "grid_x": 20, "grid_y": 13}]})");
    w.game().perform_action("get");
    Panel* view = w.game().ui()->get_panel("world_view");
    ASSERT_NE(view, nullptr);
    // Holds the first point of a 4-pixel grid that maps to the tile, not its true middle. Both
    // loops test it, so the scan stops at the first hit.
    std::optional<SDL_Point> centre;
    // Find the screen point of the player's own tile through the same conversion a click uses.
    for (int y = view->rect.y; y < view->rect.y + view->rect.h && !centre; y += 4)
        for (int x = view->rect.x; x < view->rect.x + view->rect.w && !centre; x += 4)
            if (auto t = w.game().input_handler()->screen_tile(x, y); t && t->x == 20 && t->y == 13) centre = SDL_Point{x, y};
    // An empty result would mean the tile is not on screen, and the click below reads through it.
    ASSERT_TRUE(centre);
    w.game().event_manager().pump_event(test::mouse_down(centre->x, centre->y));
    EXPECT_FALSE(w.get().active);
    EXPECT_EQ(w.last_message(), "You pick up coin.");
}

}  // namespace
}  // namespace tw
