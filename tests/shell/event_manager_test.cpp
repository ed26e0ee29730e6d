/*
 * Drives a small running game through its input paths and checks what the player would notice:
 * position, messages, pause state, window size and zoom. Keys go through the fixture's press,
 * window and wheel events are built by hand and passed to pump_event, and several tests call
 * perform_action directly as a button would. Many checks compare the length of the message log
 * before and after a step, so the point where that count is taken matters.
 */
#include "shell/event_manager.hpp"

#include <gtest/gtest.h>

#include "movement_fixture.hpp"
#include "persistence/user_prefs.hpp"
#include "shell/action_manager.hpp"
#include "services/game_services.hpp"
#include "shell/input_handler.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/ui.hpp"

namespace tw {
namespace {

// Each test gets a fresh world of one area, so panels, pauses and zoom changed in one test do not
// carry over to the next.
class EventTest : public ::testing::Test {
protected:
    // The map and its area are set up before start. The tests rely on the player then standing at
    // 20,13.
    void SetUp() override {
        w.world_file(R"({"areas": {"0,0": "test-hub"}})");
        w.area("test-hub", {});
        w.start();
    }
    EventManager& events() { return w.game->event_manager(); }
    // For a size change, a and b are the new width and height. The event goes straight to
    // pump_event, whose result is returned, without passing through SDL's queue.
    bool window_event(Uint8 kind, int a = 0, int b = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = kind;
        e.window.data1 = a;
        e.window.data2 = b;
        return events().pump_event(e);
    }

    test::MovementWorld w;
};

TEST_F(EventTest, EscapeStopsAWalkFirst) {
    w.game->input_handler()->click_tile(30, 13);
    ASSERT_TRUE(w.movement().is_walking());
    w.press(SDLK_ESCAPE);
    EXPECT_FALSE(w.movement().is_walking());
    EXPECT_EQ(w.last_message(), "Movement cancelled.");
    // Counted after the cancel message, so the second Escape must add nothing at all.
    size_t before = w.game->messages().size();
    w.press(SDLK_ESCAPE);  // nothing left for Escape to stop
    EXPECT_EQ(w.game->messages().size(), before);
    // A further second of game time shows that the walk is really dropped and does not resume: the
    // player is still on the starting tile.
    w.run_until(w.clock + 1000, 16);
    EXPECT_EQ(w.where(), "test-hub 20,13");
}

TEST_F(EventTest, ResizingBelowTheMinimumKeepsTheMinimum) {
    struct Case {
        int w, h, want_w, want_h;
    };
    // Width and height are clamped separately: 800x600 is raised on both sides to 900x640,
    // 1200x500 only in height, and 1100x800 is kept.
    for (const Case& c : {Case{800, 600, 900, 640}, Case{1200, 500, 1200, 640}, Case{1100, 800, 1100, 800}}) {
        EXPECT_TRUE(window_event(SDL_WINDOWEVENT_SIZE_CHANGED, c.w, c.h));
        EXPECT_EQ(w.game->screen_width, c.want_w);
        EXPECT_EQ(w.game->screen_height, c.want_h);
        // The layout must get the clamped width as well, not the raw one from the event.
        EXPECT_EQ(w.game->ui()->width(), c.want_w);
    }
}

TEST_F(EventTest, ClosingTheWindowEndsTheRun) {
    EXPECT_TRUE(window_event(SDL_WINDOWEVENT_CLOSE));
    EXPECT_FALSE(w.game->running);
}

TEST_F(EventTest, KeysStepPauseAndToggleAdminMode) {
    // Keypad 3 is the diagonal down and to the right, so one press takes 20,13 to 21,14.
    w.press(SDLK_KP_3);
    EXPECT_EQ(w.where(), "test-hub 21,14");
    w.press(SDLK_SPACE);
    EXPECT_TRUE(w.game->manual_paused);
    EXPECT_EQ(w.last_message(), "Game paused");
    w.press(SDLK_SPACE);
    EXPECT_FALSE(w.game->manual_paused);
    w.press(SDLK_BACKQUOTE);
    EXPECT_TRUE(w.game->admin_mode);
}

TEST_F(EventTest, WorldCommandsWaitWhileTheClockIsStopped) {
    ActionManager& actions = *w.game->action_manager();
    w.game->toggle_pause();
    // Taken after pausing, so that a message about the pause itself is not counted. The refused
    // command must return false and stay silent.
    size_t before = w.game->messages().size();
    EXPECT_FALSE(actions.perform_action("get"));
    EXPECT_EQ(w.game->messages().size(), before);
    w.game->toggle_pause();
    EXPECT_TRUE(actions.perform_action("get"));
    EXPECT_EQ(w.last_message(), "Click on a tile to pick up items.");
}

TEST_F(EventTest, UsingAnItem) {
    ActionManager& actions = *w.game->action_manager();
    actions.perform_action("use_item:nothing");
    EXPECT_EQ(w.last_message(), "You don't have that item.");
    // The rock has neither a type nor skills: it is found in the pack but refused, with a
    // different message from that for an unknown id.
    w.player().add_item(std::make_shared<Json>(Json{{"id", "rock"}, {"name", "rock"}}));
    actions.perform_action("use_item:rock");
    EXPECT_EQ(w.last_message(), "You can't use rock.");
}

TEST_F(EventTest, ExitStopsTheGame) {
    w.game->perform_action("exit");
    EXPECT_EQ(w.last_message(), "Exiting game...");
    EXPECT_FALSE(w.game->running);
}

TEST_F(EventTest, TheUsePanelStopsTheClock) {
    w.game->perform_action("use");
    // The pause carries its own reason, which tells it apart from a pause by the player; closing
    // the panel with the same action clears it.
    EXPECT_EQ(w.game->tick_manager().pause_reason(), PauseReason::use_panel);
    w.game->perform_action("use");
    EXPECT_FALSE(w.game->tick_manager().is_paused());
}

TEST_F(EventTest, EscapeRestoresTheEquipmentPanelAndTheButtonSwitchesSilently) {
    w.game->perform_action("use");
    ASSERT_TRUE(w.game->ui()->showing_use_panel);
    size_t before = w.game->messages().size();
    w.press(SDLK_l);  // other keys are swallowed while the panel is open
    EXPECT_EQ(w.game->messages().size(), before);
    w.press(SDLK_ESCAPE);
    EXPECT_FALSE(w.game->ui()->showing_use_panel);
    EXPECT_EQ(w.last_message(), "Equipment panel restored.");

    w.game->perform_action("use");
    w.game->perform_action("use");  // the button both ways: no message
    EXPECT_FALSE(w.game->ui()->showing_use_panel);
    // The single extra message is the one Escape gave above; opening and closing by the button
    // added none.
    EXPECT_EQ(w.game->messages().size(), before + 1);
}

TEST_F(EventTest, AResizeReachesTheLayoutWhileAPromptIsOpen) {
    // The prompt must still be active at the end, so a resize neither answers nor dismisses it.
    w.game->transition_prompt()->show("Go down into the dark?", [] {});
    EXPECT_TRUE(window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 1300, 900));
    EXPECT_EQ(w.game->screen_width, 1300);
    EXPECT_EQ(w.game->ui()->width(), 1300);
    EXPECT_TRUE(w.game->transition_prompt()->active);
}

// Zoom steps through far, normal and close with the keys and the wheel over the world view, held at the
// ends; a wheel over another panel leaves it alone.
TEST_F(EventTest, KeysAndTheWheelOverTheWorldViewStepTheZoom) {
    // Reads the stored preference afresh on each call. The fallback of 0 is not a zoom step, so a
    // missing preference fails the checks.
    auto zoom = [&] { return w.game->prefs().get_double("zoom", 0); };
    ASSERT_DOUBLE_EQ(zoom(), 0.7);
    w.press(SDLK_EQUALS);
    EXPECT_DOUBLE_EQ(zoom(), 0.9);
    w.press(SDLK_KP_PLUS);
    EXPECT_DOUBLE_EQ(zoom(), 0.9);
    // Two steps down from 0.9 pass through 0.7 and end at 0.5.
    w.press(SDLK_MINUS);
    w.press(SDLK_KP_MINUS);
    EXPECT_DOUBLE_EQ(zoom(), 0.5);

    auto wheel = [&](const char* panel, int y) {
        // The pointer is placed at the middle of the named panel, since its position decides
        // whether the wheel zooms.
        const SDL_Rect& r = w.game->ui()->get_panel(panel)->rect;
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        e.wheel.mouseX = r.x + r.w / 2;
        e.wheel.mouseY = r.y + r.h / 2;
        events().pump_event(e);
    };
    wheel("world_view", 1);
    EXPECT_DOUBLE_EQ(zoom(), 0.7);
    wheel("left_panel", 1);
    EXPECT_DOUBLE_EQ(zoom(), 0.7);
    wheel("world_view", -1);
    EXPECT_DOUBLE_EQ(zoom(), 0.5);
}

TEST(StepZoom, CountsFromTheNearestOfferedValue) {
    // 0.72 is nearest to 0.7, so one step up gives 0.9. Values outside the range start from the
    // end step and are held there, and a step of 0 just snaps 0.55 to 0.5.
    EXPECT_DOUBLE_EQ(step_zoom(0.72, 1), 0.9);
    EXPECT_DOUBLE_EQ(step_zoom(0.1, -1), 0.5);
    EXPECT_DOUBLE_EQ(step_zoom(5.0, 1), 0.9);
    EXPECT_DOUBLE_EQ(step_zoom(0.55, 0), 0.5);
}

}  // namespace
}  // namespace tw
