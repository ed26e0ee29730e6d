/*
 * Tests the in-game help: its fixed text, the copy of the controls table in the README, the box
 * geometry, and the panel that scrolls and closes. The panel tests give a HelpPanel a screen size,
 * show it or lay it out, feed it SDL events and read its state back. Text is measured with fixed
 * sizes, so line breaks do not depend on a font. The scroll limit comes from the laid out block,
 * so the scrolling test lays out before it sends events.
 */
#include "ui/panels/help_panel.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "persistence/user_prefs.hpp"
#include "sdl_events.hpp"
#include "shell/paths.hpp"

namespace tw {
namespace {

using test::key_down;
using test::mouse_down;

// Every character 10 pixels wide, every line 20 tall.
StyledMeasure fixed_measure() {
    StyledMeasure m;
    m.width = [](std::string_view s, int, bool) { return static_cast<int>(s.size()) * 10; };
    m.line_height = [](int, bool) { return 20; };
    return m;
}

// Positive notches mean the wheel turned away from the user, which scrolls up, so wheel(-1) moves
// the view down the text.
SDL_Event wheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    return e;
}

TEST(HelpPanelTest, TheContentStartsWithTheTitleAndEndsWithTheHighlightedLine) {
    const std::vector<HelpItem>& items = help_content();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().kind, HelpKind::title);
    EXPECT_EQ(items.front().text, "Welcome to Tarnwick - and thanks for testing!");
    EXPECT_EQ(items.back().kind, HelpKind::highlight);
    EXPECT_EQ(items.back().text,
              "Press H (or Esc -> Help) to reopen this. Scroll with the mouse wheel or the arrow keys. Have fun!");
    std::vector<std::string> headings;
    for (const HelpItem& i : items)
        if (i.kind == HelpKind::heading) headings.push_back(i.text);
    EXPECT_EQ(headings, (std::vector<std::string>{"Keys & Mouse", "Getting Around", "The World", "Skills & the Hotbar",
                                                  "Use & Inventory", "Items, Loot & Respawns", "Your First Area",
                                                  "Death & Shrines", "Quests & Your Journal", "Saving & Loading",
                                                  "The Long Climb"}));
}

// The README's "Playing" section shows the very table the help window shows.
TEST(HelpPanelTest, TheReadmeCarriesTheControlsTable) {
    std::ifstream in(paths::get_base_dir() / "README.md");
    ASSERT_TRUE(in) << "README.md not found";
    std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The table must appear as one unbroken run of text, so a changed space or line break in
    // either copy fails the test.
    EXPECT_NE(readme.find(controls_markdown()), std::string::npos)
        << "README.md's Playing section must carry this table exactly:\n" << controls_markdown();
}

TEST(HelpPanelTest, TheBoxIsCentredAndHeldInsideTheWindow) {
    HelpLayout big = help_layout(1920, 1080);
    EXPECT_EQ(big.box.w, 860);
    EXPECT_EQ(big.box.h, 700);
    EXPECT_EQ(big.box.x, (1920 - 860) / 2);
    HelpLayout small = help_layout(900, 640);
    // 640 less 40 leaves 600, below the 700 used on the large screen. The width stays at 860,
    // which 900 less 40 just allows.
    EXPECT_EQ(small.box.w, 860);
    EXPECT_EQ(small.box.h, 600);
    EXPECT_EQ(small.text.y + small.text.h, small.box.y + small.box.h - 56);
}

TEST(HelpPanelTest, ScrollingStaysWithinTheContent) {
    HelpPanel help(nullptr);
    help.set_screen(900, 640);
    help.show();
    help.ensure_layout(fixed_measure());
    int view = help.layout().text.h;
    int limit = help.block().height - view;
    // The next checks expect exact sums of steps, so the text must be long enough that a wheel
    // step plus a key step does not reach the end.
    ASSERT_GT(limit, 300);
    help.handle_event(wheel(-1));
    EXPECT_EQ(help.scroll, HelpPanel::WHEEL_STEP);
    help.handle_event(key_down(SDLK_DOWN));
    EXPECT_EQ(help.scroll, HelpPanel::WHEEL_STEP + HelpPanel::KEY_STEP);
    // A hundred pages run far past the end. The scroll must stop at the limit and not store the
    // excess, or the single page up that follows would not land one PAGE_STEP above it.
    for (int i = 0; i < 100; ++i) help.handle_event(key_down(SDLK_PAGEDOWN));
    EXPECT_EQ(help.scroll, limit);
    help.handle_event(key_down(SDLK_PAGEUP));
    EXPECT_EQ(help.scroll, limit - HelpPanel::PAGE_STEP);
    for (int i = 0; i < 100; ++i) help.handle_event(wheel(3));
    EXPECT_EQ(help.scroll, 0);
    // Reopened, it starts at the top.
    help.handle_event(key_down(SDLK_PAGEDOWN));
    help.show();
    EXPECT_EQ(help.scroll, 0);
}

TEST(HelpPanelTest, TheLayoutIsMadeAgainOnlyForANewWidth) {
    HelpPanel help(nullptr);
    help.set_screen(1024, 768);
    help.ensure_layout(fixed_measure());
    help.ensure_layout(fixed_measure());
    help.set_screen(1024, 700);  // same width
    help.ensure_layout(fixed_measure());
    // Three calls but one layout: the second repeats the first, and the third changes only the
    // height, which does not move the line breaks.
    EXPECT_EQ(help.layouts(), 1);
    help.set_screen(800, 640);  // a narrower box
    help.ensure_layout(fixed_measure());
    EXPECT_EQ(help.layouts(), 2);
    for (const TextLine& line : help.block().lines)
        EXPECT_LE(static_cast<int>(line.text.size()) * 10, help.layout().text.w - 12) << line.text;
}

TEST(HelpPanelTest, TheCheckBoxFlipsTheStartUpPreferenceAtOnce) {
    UserPrefs prefs;
    HelpPanel help(&prefs);
    help.set_screen(1024, 768);
    EXPECT_TRUE(help.show_on_startup());
    const SDL_Rect& box = help.layout().checkbox;
    help.handle_event(mouse_down(box.x + 4, box.y + 4));
    // The fallback is true, so false can only come from a value that the click stored.
    EXPECT_FALSE(prefs.get_bool("show_help_on_startup", true));
    EXPECT_TRUE(help.visible);
    help.hide();
    EXPECT_FALSE(help.show_on_startup());
    help.show();  // H and the menu still open it
    EXPECT_TRUE(help.visible);
}

TEST(HelpPanelTest, EscapeHOrAClickOutsideCloseAndEveryClickIsTaken) {
    HelpPanel help(nullptr);
    help.set_screen(1024, 768);
    const SDL_Rect& box = help.layout().box;
    // Each closer gets a panel that was just shown. The inside click goes first, to prove that it
    // is taken yet leaves the panel open.
    for (const SDL_Event& closer : {key_down(SDLK_ESCAPE), key_down(SDLK_h), mouse_down(box.x - 5, box.y - 5)}) {
        help.show();
        EXPECT_TRUE(help.handle_event(mouse_down(box.x + 40, box.y + 40)));
        EXPECT_TRUE(help.visible);
        EXPECT_TRUE(help.handle_event(closer));
        EXPECT_FALSE(help.visible);
    }
}

}  // namespace
}  // namespace tw
