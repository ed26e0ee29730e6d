/*
 * Drives the help, map, journal, settings and menu overlays inside a running test game. Key and
 * mouse events go in through the event manager, and the results are read back from the panels'
 * visible flags, the pause reasons held by the services, the tick manager and the game's running
 * and exit_to_menu flags. Tables of cases cover the overlay keys and the menu entries. The later
 * tests lay out text and draw frames to check sizes, line limits and the kept picture beneath an
 * open overlay.
 */
#include "ui/overlays.hpp"
#include "ui/dialogs/save_prompts.hpp"

#include <gtest/gtest.h>

#include "movement_fixture.hpp"
#include "persistence/user_prefs.hpp"
#include "sdl_events.hpp"
#include "shell/display.hpp"
#include "shell/tick_manager.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/panels/game_menu.hpp"
#include "ui/panels/help_panel.hpp"
#include "ui/panels/journal_panel.hpp"
#include "ui/panels/map_panel.hpp"
#include "ui/panels/settings_panel.hpp"
#include "ui/text_cache.hpp"

namespace tw {
namespace {

using test::key_down;
using test::mouse_down;

// SetUp writes the world, limbo and area data before start, so the game begins with test-hub at
// 0,0 as its one area.
class OverlaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.world_file(R"({"areas": {"0,0": "test-hub"}})");
        w.limbo_file(R"({"areas": {}})");
        w.area("test-hub", {});
        w.start();
    }
    Overlays& overlays() { return *w.game->overlays(); }
    bool send(const SDL_Event& e) { return w.game->event_manager().pump_event(e); }
    bool paused_by(PauseReason reason) { return w.game->services().holds_pause(reason); }
    // Presses the menu button with this action.
    void press_menu(const std::string& action) {
        // Presses 5 pixels in from the button's corner. An action that no button has sends
        // nothing, so the menu stays open and the checks after the press fail.
        for (const Button& b : overlays().menu().buttons())
            if (b.action == action) send(mouse_down(b.rect.x + 5, b.rect.y + 5));
    }

    test::MovementWorld w;
};

TEST_F(OverlaysTest, EscapeWithNothingOpenShowsTheMenuAndPausesTheWorld) {
    EXPECT_FALSE(overlays().any_open());
    send(key_down(SDLK_ESCAPE));
    EXPECT_TRUE(overlays().menu().visible);
    EXPECT_TRUE(paused_by(PauseReason::game_menu));
    EXPECT_TRUE(w.game->tick_manager().is_paused());
    // Any other key is taken and ignored; Escape closes.
    EXPECT_TRUE(send(key_down(SDLK_UP)));
    EXPECT_EQ(w.where(), "test-hub 20,13");
    send(key_down(SDLK_ESCAPE));
    EXPECT_FALSE(overlays().menu().visible);
    EXPECT_FALSE(w.game->tick_manager().is_paused());
}

TEST_F(OverlaysTest, EscapeFirstStopsAWalkThenOpensTheMenu) {
    ASSERT_TRUE(w.movement().start_walk(30, 13));
    ASSERT_TRUE(w.movement().is_walking());
    // One Escape does one thing: it ends the walk and must not open the menu in the same press.
    send(key_down(SDLK_ESCAPE));
    EXPECT_FALSE(w.movement().is_walking());
    EXPECT_FALSE(overlays().menu().visible);
    send(key_down(SDLK_ESCAPE));
    EXPECT_TRUE(overlays().menu().visible);
}

// One overlay key: name becomes the test's suffix, and reason is the pause the overlay must hold
// while it is open.
struct KeyCase {
    const char* name;
    SDL_Keycode key;
    PauseReason reason;
};

class OverlayKey : public OverlaysTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(OverlayKey, OpensAndClosesItsOverlayAndHoldsTheClock) {
    const KeyCase& c = GetParam();
    int64_t heartbeat = w.game->tick_manager().get_current_heartbeat();
    EXPECT_TRUE(send(key_down(c.key)));
    EXPECT_TRUE(paused_by(c.reason));
    // The clock is run on by 3000 while the overlay is open; a tick count still at 0 shows that
    // the pause holds.
    w.run_until(w.clock + 3000, 250);
    EXPECT_EQ(w.game->tick_manager().get_current_tick(), 0);
    (void)heartbeat;
    EXPECT_TRUE(send(key_down(c.key)));
    EXPECT_FALSE(paused_by(c.reason));
    EXPECT_FALSE(overlays().any_open());
}

INSTANTIATE_TEST_SUITE_P(Keys, OverlayKey,
                         ::testing::Values(KeyCase{"Help", SDLK_h, PauseReason::help_panel},
                                           KeyCase{"Map", SDLK_m, PauseReason::map_panel},
                                           KeyCase{"Journal", SDLK_j, PauseReason::journal_panel}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlaysTest, OpeningOneOverlayClosesTheOthers) {
    send(key_down(SDLK_m));
    send(key_down(SDLK_j));
    EXPECT_FALSE(overlays().map().visible);
    EXPECT_TRUE(overlays().journal().visible);
    send(key_down(SDLK_h));
    EXPECT_FALSE(overlays().journal().visible);
    EXPECT_TRUE(overlays().help().visible);
}

TEST_F(OverlaysTest, ABlockingPromptKeepsTheOverlayKeysAway) {
    // A transition question is waiting for its answer, and while it is up neither key may open an
    // overlay.
    w.game->transition_prompt()->show("Go down?", [] {});
    send(key_down(SDLK_m));
    send(key_down(SDLK_h));
    EXPECT_FALSE(overlays().any_open());
}

TEST_F(OverlaysTest, TheMapAndJournalButtonsToggleTheirOverlays) {
    w.game->perform_action("map");
    EXPECT_TRUE(overlays().map().visible);
    w.game->perform_action("map");
    EXPECT_FALSE(overlays().map().visible);
    w.game->perform_action("journal");
    EXPECT_TRUE(overlays().journal().visible);
}

// What each menu entry does: which panel it opens, whether the game loop stops, whether the main loop
// goes back to the title, and how many manual saves it makes.
struct MenuCase {
    const char* name;
    const char* action;
    bool running;
    // Read together with running: when running is false, true here goes back to the title and
    // false ends the game.
    bool to_menu;
    int manual_saves;
    // Kept apart from manual_saves because the save entry asks for a label first and makes no
    // manual save itself.
    int save_prompts;
    bool help, settings;
};

class MenuAction : public OverlaysTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuAction, DoesWhatItSays) {
    const MenuCase& c = GetParam();
    int manual = 0, prompts = 0;
    // Replaces the real hook, counts the call and returns true, so the quit entries see a save
    // that succeeded.
    overlays().save_hooks.manual_save = [&] { return ++manual > 0; };
    overlays().save_hooks.open_save_prompt = [&] { ++prompts; };
    send(key_down(SDLK_ESCAPE));
    press_menu(c.action);
    EXPECT_FALSE(overlays().menu().visible);
    EXPECT_EQ(w.game->running, c.running);
    EXPECT_EQ(w.game->exit_to_menu, c.to_menu);
    EXPECT_EQ(manual, c.manual_saves);
    EXPECT_EQ(prompts, c.save_prompts);
    EXPECT_EQ(overlays().help().visible, c.help);
    EXPECT_EQ(overlays().settings().visible, c.settings);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, MenuAction,
    ::testing::Values(MenuCase{"Continue", "continue", true, false, 0, 0, false, false},
                      MenuCase{"Help", "help", true, false, 0, 0, true, false},
                      MenuCase{"Settings", "settings", true, false, 0, 0, false, true},
                      MenuCase{"SaveGame", "save", true, false, 0, 1, false, false},
                      MenuCase{"SaveAndQuitToMenu", "save_quit_menu", false, true, 1, 0, false, false},
                      MenuCase{"SaveAndQuitToDesktop", "save_quit_desktop", false, false, 1, 0, false, false},
                      MenuCase{"ExitGame", "exit", false, false, 0, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlaysTest, PressesOffTheMenuButtonsAreTakenAndTheMenuStays) {
    send(key_down(SDLK_ESCAPE));
    const GameMenuLayout& l = overlays().menu().layout();
    // Called on the menu itself to see its answer by name. A press 3 pixels inside the panel's
    // corner lands on its margin, not on a button.
    EXPECT_EQ(overlays().menu().handle_event(mouse_down(l.panel.x + 3, l.panel.y + 3)), "panel_click");
    EXPECT_EQ(overlays().menu().handle_event(mouse_down(2, 2)), "outside_click");
    EXPECT_TRUE(send(mouse_down(2, 2)));
    EXPECT_TRUE(overlays().menu().visible);
    EXPECT_TRUE(w.game->running);
}

TEST_F(OverlaysTest, SaveGameOpensTheSaveLabelPrompt) {
    send(key_down(SDLK_ESCAPE));
    // The save hooks are left as the game set them, unlike in MenuAction, so the press has to open
    // the actual prompt.
    press_menu("save");
    ASSERT_NE(w.game->save_name_prompt(), nullptr);
    EXPECT_TRUE(w.game->save_name_prompt()->active);
    // Escape closes the prompt without saving (and does not open the menu again).
    send(key_down(SDLK_ESCAPE));
    EXPECT_FALSE(w.game->save_name_prompt()->active);
}

TEST_F(OverlaysTest, WithTheStartUpPreferenceOffANewGameShowsNoHelpButHStillDoes) {
    w.game->prefs().set_pref("show_help_on_startup", false);
    // A second panel is built after the preference has changed, as a new game would do; the one
    // held by overlays was there before.
    HelpPanel fresh(&w.game->prefs());
    EXPECT_FALSE(fresh.show_on_startup());
    EXPECT_FALSE(fresh.visible);
    send(key_down(SDLK_h));
    EXPECT_TRUE(overlays().help().visible);
}

TEST_F(OverlaysTest, EveryOverlayDrawsAtTheSmallestAndALargeWindow) {
    ASSERT_NE(w.game->text(), nullptr);
    for (auto [width, height] : {std::pair{900, 640}, std::pair{1920, 1080}}) {
        w.game->set_screen_size(width, height);
        for (const char* which : {"help", "map", "journal", "menu", "settings"}) {
            overlays().toggle(which);
            ASSERT_TRUE(overlays().any_open()) << which;
            w.game->render();
            overlays().toggle(which);
        }
    }
    // The help text fits the window it was laid out for.
    overlays().toggle("help");
    w.game->render();
    EXPECT_GT(overlays().help().block().lines.size(), 20u);
    // The window is still 1920x1080 from the last pass, so the limit of 860 shows that the box
    // does not grow with the width.
    EXPECT_LE(overlays().help().layout().box.w, 860);
}

TEST_F(OverlaysTest, ATransitionQuestionOfThreeLinesShowsTwo) {
    ASSERT_NE(w.game->text(), nullptr);
    TransitionPrompt prompt;
    std::string question = "The stair winds down into the dark where the old kings sleep below the hill";
    prompt.show(question + " " + question + " " + question, [] {});
    // Lines past the second are dropped, and the first still begins with the question's opening 20
    // characters, "The stair winds down".
    std::vector<std::string> lines = prompt.question_lines(*w.game->text());
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 20), question.substr(0, 20));
}

// The game beneath an open overlay is drawn once and kept: the next frames look the same without it.
TEST_F(OverlaysTest, TheKeptBackdropDrawsTheSameFrame) {
    w.game->set_screen_size(1024, 768);
    SDL_Renderer* r = w.game->display()->renderer();
    // Draws a frame and copies it out as 32-bit pixels. The pitch is 1024 * 4 bytes to match the
    // buffer's width, so the screen size set above and these numbers must change together.
    auto frame = [&] {
        w.game->render();
        std::vector<uint32_t> px(1024 * 768);
        SDL_Rect all{0, 0, 1024, 768};
        SDL_RenderReadPixels(r, &all, SDL_PIXELFORMAT_ARGB8888, px.data(), 1024 * 4);
        return px;
    };
    overlays().toggle("map");
    std::vector<uint32_t> first = frame();
    std::vector<uint32_t> second = frame();
    // Two frames but one backdrop: the second reused the picture kept by the first.
    EXPECT_EQ(overlays().backdrops_kept(), 1);
    EXPECT_TRUE(first == second);
    // A preference changed while open (a settings row, a map filter) shows at once.
    w.game->prefs().set_pref("show_gridlines", true);
    // Drawn for the count alone: the changed preference makes the kept picture out of date, so a
    // second one is made.
    frame();
    EXPECT_EQ(overlays().backdrops_kept(), 2);
    overlays().toggle("map");
    // With no overlay open there is nothing to keep a backdrop for, so the count stays at 2.
    frame();
    EXPECT_EQ(overlays().backdrops_kept(), 2);
}

}  // namespace
}  // namespace tw
