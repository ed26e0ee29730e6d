/*
 * Pins down the pure numbers behind the user interface: panel and button rectangles, shortcut and
 * click handling, colour tags, line wrapping, log scrolling, status colours, health bars and skill
 * slots. Text is measured by fixed-width functions, so expected values can be worked out by hand
 * and do not depend on a font. The log tests push strings into a deque and hand it to sync with a
 * running serial, then read back the wrapped lines and scroll state. Most tests build their own
 * objects, but the colour scheme is shared by the whole process, so the test that changes it has
 * to put it back.
 */
#include "ui/ui.hpp"

#include <gtest/gtest.h>

#include "ui/text_layout.hpp"
#include "ui/ui_style.hpp"
#include "ui/widgets/scrollable_text_area.hpp"

namespace tw {

namespace {

bool same(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool same(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Every character is 10 pixels wide and lines are 20 high: layouts become easy to reason about.
TextMetrics fixed_metrics() {
    // Both functions ignore the font size they are given, so a layout that tries several sizes
    // gets the same answer for each.
    TextMetrics m;
    m.width = [](std::string_view s, int) { return static_cast<int>(s.size()) * 10; };
    m.line_height = [](int) { return 18; };
    return m;
}

// The same 10 px rule without a size argument, which is the form wrap_message takes.
int fixed_width(std::string_view s) { return static_cast<int>(s.size()) * 10; }

}  // namespace

TEST(PanelLayout, RectanglesFollowTheWindow) {
    // The side panels take 200 px on the left and 260 on the right, and the three panels under the
    // world view take 50 + 50 + 225 = 325. At 1024 x 768 that leaves 1024 - 460 = 564 by 768 - 325
    // = 443. At 700 x 500 the remainder would be 240 x 175, so the floor applies: the lower panels
    // stack from y = 300, while the right panel stays tied to the window edge at 700 - 260 = 440.
    struct Case {
        int w, h;
        SDL_Rect world, right, buttons, skills, status;
    } cases[] = {
        {1024, 768, {200, 0, 564, 443}, {764, 0, 260, 768}, {200, 443, 564, 50}, {200, 493, 564, 50}, {200, 543, 564, 225}},
        {900, 640, {200, 0, 440, 315}, {640, 0, 260, 640}, {200, 315, 440, 50}, {200, 365, 440, 50}, {200, 415, 440, 225}},
        {1920, 800, {200, 0, 1460, 475}, {1660, 0, 260, 800}, {200, 475, 1460, 50}, {200, 525, 1460, 50}, {200, 575, 1460, 225}},
        // Below the minimum the world view keeps its floor of 400 x 300.
        {700, 500, {200, 0, 400, 300}, {440, 0, 260, 500}, {200, 300, 400, 50}, {200, 350, 400, 50}, {200, 400, 400, 225}},
    };
    for (const Case& c : cases) {
        PanelRects r = compute_panel_rects(c.w, c.h);
        EXPECT_TRUE(same(r.world_view, c.world)) << c.w << "x" << c.h;
        EXPECT_TRUE(same(r.right_panel, c.right)) << c.w << "x" << c.h;
        EXPECT_TRUE(same(r.left_panel, SDL_Rect{0, 0, 200, c.h})) << c.w << "x" << c.h;
        EXPECT_TRUE(same(r.button_panel, c.buttons)) << c.w << "x" << c.h;
        EXPECT_TRUE(same(r.skill_bar_panel, c.skills)) << c.w << "x" << c.h;
        EXPECT_TRUE(same(r.status_panel, c.status)) << c.w << "x" << c.h;
    }
}

TEST(PanelLayout, UiAnswersPanelsAndTheExpandedMenuAndFollowsResize) {
    UI ui(1024, 768);
    ASSERT_NE(ui.get_panel("world_view"), nullptr);
    EXPECT_EQ(ui.get_panel("nope"), nullptr);
    // The expanded menu covers the world view and the button row beneath it: 443 + 50 = 493 high.
    EXPECT_TRUE(same(ui.get_expanded_menu_rect(), SDL_Rect{200, 0, 564, 493}));
    ui.resize(900, 640);
    // The panel is looked up again after the resize, and its rectangle matches the 900 x 640 row
    // of the table above.
    EXPECT_TRUE(same(ui.get_panel("world_view")->rect, SDL_Rect{200, 0, 440, 315}));
    EXPECT_TRUE(same(ui.action_panel().rect, SDL_Rect{200, 315, 440, 50}));
}

TEST(ActionPanel, NineCentredButtonsFiredByClickOrLetter) {
    SDL_Rect panel{200, 443, 564, 50};
    std::vector<SDL_Rect> rects = ActionPanel::button_rects(panel);
    ASSERT_EQ(rects.size(), 9u);
    EXPECT_EQ(rects[0].w, 52);  // min(80, (564 - 90) / 9)
    EXPECT_EQ(rects[0].h, 30);
    // The step is one button plus a 10 px gap, 52 + 10. Nine buttons and eight gaps make 548 of
    // the 564 px, leaving 16 to share between the two ends; the check below allows one pixel for
    // an odd remainder.
    EXPECT_EQ(rects[1].x - rects[0].x, 62);
    int left_gap = rects[0].x - panel.x, right_gap = panel.x + panel.w - (rects[8].x + rects[8].w);
    EXPECT_LE(std::abs(left_gap - right_gap), 1);

    ActionPanel ap(panel);
    // The event is zeroed, so no modifier is held, and the key press alone fires the action.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_j;
    EXPECT_EQ(ap.handle_event(key).value_or(""), "journal");

    // A click takes two events: the press only arms the button and returns nothing, and the
    // release over the same button returns the action. Both events share one position here, 5 px
    // inside the third button.
    SDL_Event down{}, up{};
    down.type = SDL_MOUSEBUTTONDOWN;
    up.type = SDL_MOUSEBUTTONUP;
    down.button.button = up.button.button = SDL_BUTTON_LEFT;
    down.button.x = up.button.x = rects[2].x + 5;
    down.button.y = up.button.y = rects[2].y + 5;
    EXPECT_FALSE(ap.handle_event(down).has_value());
    EXPECT_EQ(ap.handle_event(up).value_or(""), "look");
    // Pressed inside, released outside the button: nothing fires.
    EXPECT_FALSE(ap.handle_event(down).has_value());
    // Five pixels left of the button lies in the 10 px gap, so the release is over no neighbour
    // either.
    up.button.x = rects[2].x - 5;
    EXPECT_FALSE(ap.handle_event(up).has_value());
}

// A shortcut is the typed letter alone: held with Ctrl, Alt or the system key it is another command.
TEST(ActionPanel, AHoveredButtonExplainsItselfAndNamesItsKey) {
    ActionPanel panel(SDL_Rect{0, 0, 800, 50});
    EXPECT_TRUE(panel.tooltip_lines().empty());
    // The rectangle comes from the panel's own button, so the hover point follows the layout if
    // the button widths change. Before the first update nothing is hovered and the tooltip is
    // empty.
    const SDL_Rect& look = panel.buttons[2].rect;
    panel.update(look.x + 2, look.y + 2);
    std::vector<std::string> tip = panel.tooltip_lines();
    ASSERT_EQ(tip.size(), 3u);
    EXPECT_EQ(tip[0], "Look");
    EXPECT_EQ(tip[2], "Key: L");
}

TEST(ActionPanel, ShortcutsAreTheLetterWithoutCommandModifiers) {
    // Shift and Caps Lock leave the shortcut working because SDL reports the same key symbol for a
    // and A and keeps the modifiers in a separate field. Ctrl, Alt and the system key suppress it,
    // and an unassigned letter fires nothing; an empty string in the table stands for no action.
    struct Case {
        const char* name;
        SDL_Keycode key;
        uint16_t mod;
        const char* fires;
    } cases[] = {
        {"letter", SDLK_a, KMOD_NONE, "attack"},     {"capital letter", SDLK_a, KMOD_LSHIFT, "attack"},
        {"caps lock", SDLK_u, KMOD_CAPS, "use"},      {"ctrl", SDLK_a, KMOD_LCTRL, ""},
        {"right ctrl", SDLK_j, KMOD_RCTRL, ""},       {"alt", SDLK_m, KMOD_LALT, ""},
        {"system key", SDLK_g, KMOD_LGUI, ""},        {"another letter", SDLK_z, KMOD_NONE, ""},
        {"explore", SDLK_x, KMOD_NONE, "explore"},
    };
    for (const Case& c : cases) {
        ActionPanel ap(SDL_Rect{200, 443, 564, 50});
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = c.key;
        key.key.keysym.mod = c.mod;
        EXPECT_EQ(ap.handle_event(key).value_or(""), c.fires) << c.name;
    }
}

TEST(ColorRuns, NestedAndUnbalancedTags) {
    using R = std::vector<ColorRun>;
    // A run carries the innermost open colour, and the outer one resumes when the inner tag
    // closes, as "!" does in the combat line. A tag without a partner is kept as literal text,
    // whether it is an opening or a closing one, and so is <Bold>. Neighbouring literal pieces end
    // up in one uncoloured run.
    struct Case {
        const char* line;
        R runs;
    } cases[] = {
        {"plain", R{{"plain", ""}}},
        {"<red>goblin</red> hits <green>you</green>", R{{"goblin", "red"}, {" hits ", ""}, {"you", "green"}}},
        {"<combat>You engage <red>the rat</red>!</combat>", R{{"You engage ", "combat"}, {"the rat", "red"}, {"!", "combat"}}},
        {"a <red>dangling tag", R{{"a <red>dangling tag", ""}}},
        {"<gold>10 gold</gold></red> <Bold>x</Bold>", R{{"10 gold", "gold"}, {"</red> <Bold>x</Bold>", ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_color_runs(c.line), c.runs) << c.line;
}

// Tags cost no width. In the wolf case "old " and "grey " make 40 + 50 = 90, and "wolf " would
// bring it to 140, over 110, so the line breaks there. The open red tag is closed at the break and
// opened again on the next line, where 50 + 60 = 110 just fits. A word wider than the limit gets a
// line to itself uncut, and empty text still yields one empty line.
TEST(WrapMessage, BreaksByWidthAndCarriesOpenTags) {
    // 10 px a character plus one blank per word: "aaa " is 40.
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"aaa bbb ccc", 80, {"aaa bbb", "ccc"}},
        {"aaa bbb ccc", 1000, {"aaa bbb ccc"}},
        {"<red>old grey wolf</red> bites", 110, {"<red>old grey</red>", "<red>wolf</red> bites"}},
        {"tiny enormouslylongword end", 60, {"tiny", "enormouslylongword", "end"}},
        {"", 100, {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap_message(c.text, c.width, fixed_width), c.lines) << c.text;
}

TEST(MessageLog, ScrollClampsAndStaysPutWhileScrolledBack) {
    // Room for 5 lines of 20 px.
    ScrollableTextArea log(SDL_Rect{0, 0, 400, 100}, 20, 2, 0);
    std::deque<std::string> messages;
    // Counts every message ever added. Once the deque is held at 500 its size stops changing, so
    // the serial is what tells sync that something new came in.
    uint64_t serial = 0;
    auto add = [&](const std::string& m) {
        messages.push_back(m);
        ++serial;
        while (messages.size() > 500) messages.pop_front();
    };
    for (int i = 0; i < 12; ++i) add("line " + std::to_string(i));
    log.sync(messages, serial, fixed_metrics());
    EXPECT_EQ(log.visible_line_count(), 4) << "the history note takes the top row";
    // Twelve lines less the four shown. The offset counts back from the newest line, so 0 is the
    // bottom of the log.
    EXPECT_EQ(log.max_scroll(), 8);
    log.scroll_by(-3);
    EXPECT_EQ(log.scroll_offset(), 0);
    log.scroll_by(100);
    EXPECT_EQ(log.scroll_offset(), 8);
    log.scroll_by(-5);
    ASSERT_EQ(log.scroll_offset(), 3);
    std::string shown = log.lines()[log.first_shown()];

    // New lines while scrolled back leave the screen as it was, also once the log is full.
    for (int i = 12; i < 700; ++i) {
        add("line " + std::to_string(i));
        log.sync(messages, serial, fixed_metrics());
        // At the maximum offset the remembered line may already have been dropped from the front,
        // so it is compared only while there is still older text above the view.
        if (log.scroll_offset() < log.max_scroll()) {
            ASSERT_EQ(log.lines()[log.first_shown()], shown) << i;
        }
    }
    // At the cap the oldest lines are gone and the view clamps to the oldest remaining.
    EXPECT_EQ(log.lines().size(), 500u);
    // The offset had to grow with each new line to hold the view still, until it met the limit of
    // 500 - 4 = 496.
    EXPECT_EQ(log.scroll_offset(), log.max_scroll());
    EXPECT_EQ(log.lines().front(), "line 200");
}

// The history note ("Scroll to see more", or the not-live warning) has a row of its own: once the
// lines overflow, the oldest line shown starts below the top row, never under the note; while every
// line fits, no note shows and every row holds text.
TEST(MessageLog, TheHistoryNoteHasItsOwnRow) {
    ScrollableTextArea log(SDL_Rect{0, 0, 400, 100}, 20, 2, 0);
    std::deque<std::string> messages;
    for (int i = 0; i < 5; ++i) messages.push_back("line " + std::to_string(i));
    log.sync(messages, 5, fixed_metrics());
    EXPECT_EQ(log.visible_line_count(), 5);
    EXPECT_EQ(log.max_scroll(), 0);
    messages.push_back("line 5");
    log.sync(messages, 6, fixed_metrics());
    int shown = log.visible_line_count();
    EXPECT_GE(log.rect.h - shown * log.line_height(), log.line_height()) << "a free row above the oldest line shown";
    EXPECT_EQ(log.lines()[log.first_shown()], "line 2");
    EXPECT_EQ(log.max_scroll(), 2);
}

// The arrows point where the hidden lines are: up at the newest view (older lines above), down once
// scrolled all the way back (newer lines below), both in between, none when everything fits.
TEST(MessageLog, ScrollArrowsPointAtTheHiddenLines) {
    ScrollableTextArea log(SDL_Rect{0, 0, 400, 100}, 20, 2, 0);
    std::deque<std::string> messages;
    for (int i = 0; i < 3; ++i) messages.push_back("line " + std::to_string(i));
    log.sync(messages, 3, fixed_metrics());
    EXPECT_FALSE(log.scroll_arrows().up);
    EXPECT_FALSE(log.scroll_arrows().down);
    for (int i = 3; i < 12; ++i) messages.push_back("line " + std::to_string(i));
    log.sync(messages, 12, fixed_metrics());
    EXPECT_TRUE(log.scroll_arrows().up);
    EXPECT_FALSE(log.scroll_arrows().down);
    // Offset 2 of a possible 8 leaves hidden lines on both sides; the later scroll by 100 clamps
    // to 8, the oldest view.
    log.scroll_by(2);
    EXPECT_TRUE(log.scroll_arrows().up);
    EXPECT_TRUE(log.scroll_arrows().down);
    log.scroll_by(100);
    EXPECT_FALSE(log.scroll_arrows().up);
    EXPECT_TRUE(log.scroll_arrows().down);
}

TEST(MessageLog, FullLogWrapsOnlyNewMessages) {
    ScrollableTextArea log(SDL_Rect{0, 0, 400, 100}, 20, 2, 0);
    std::deque<std::string> messages;
    uint64_t serial = 0;
    for (int i = 0; i < 500; ++i, ++serial) messages.push_back("message " + std::to_string(i));
    log.sync(messages, serial, fixed_metrics());
    uint64_t wraps = log.wraps_done();
    // Each call gets a freshly built TextMetrics, so the wrapped lines must be kept on the
    // strength of an unchanged serial rather than of the same metrics object.
    for (int frame = 0; frame < 10; ++frame) log.sync(messages, serial, fixed_metrics());
    EXPECT_EQ(log.wraps_done(), wraps);  // idle frames wrap nothing

    // One message leaves and one arrives, so the size stays at 500 and only the serial moves.
    // Exactly one more wrap is allowed, and the oldest line has to go without the rest being
    // wrapped again.
    messages.pop_front();
    messages.push_back("newest");
    ++serial;
    log.sync(messages, serial, fixed_metrics());
    EXPECT_EQ(log.wraps_done(), wraps + 1);
    EXPECT_EQ(log.lines().back(), "newest");
    EXPECT_EQ(log.lines().front(), "message 1");
    EXPECT_EQ(log.lines().size(), 500u);
}

TEST(StatusColors, ColourBlindSchemeChangesEverySemanticColour) {
    const StatusKind kinds[] = {StatusKind::good, StatusKind::warn, StatusKind::bad, StatusKind::info, StatusKind::bar_bg};
    // The standard colours are collected before the switch, since status_color answers for
    // whichever scheme is active at the time of the call.
    apply_color_scheme("standard");
    std::vector<Color> standard;
    for (StatusKind k : kinds) standard.push_back(status_color(k));
    EXPECT_TRUE(same(standard[0], rgb(0, 200, 0)));
    apply_color_scheme("colorblind");
    for (size_t i = 0; i < std::size(kinds); ++i) EXPECT_FALSE(same(status_color(kinds[i]), standard[i])) << i;
    EXPECT_TRUE(same(tag_color("red", colors::text), rgb(255, 120, 0)));
    // The white tag resolves to the fallback colour passed in, not to a fixed white.
    EXPECT_TRUE(same(tag_color("white", colors::text), colors::text));
    // An unknown name selects the standard scheme instead of keeping the previous one.
    apply_color_scheme("something else");
    EXPECT_EQ(active_color_scheme(), "standard");

    // The first read applies the stored preference.
    reset_color_scheme();
    // The source is installed after the reset and before any colour is read, because the next read
    // is what asks it.
    set_color_scheme_preference_source([] { return std::string("colorblind"); });
    EXPECT_TRUE(same(status_color(StatusKind::good), rgb(70, 140, 255)));
    // Both the source and the scheme are global, so they are put back for the tests that run later
    // in this process.
    set_color_scheme_preference_source(nullptr);
    apply_color_scheme("standard");
}

TEST(HealthBar, BandEdgesAndGeometry) {
    // Each band excludes its lower edge: exactly 0.5 is already warn and exactly 0.25 already bad.
    // The filled width is truncated, 0.51 x 64 = 32.64 giving 32, and fractions outside 0 to 1 are
    // clamped first.
    struct Case {
        double frac;
        StatusKind kind;
        int filled;
    } cases[] = {{1.0, StatusKind::good, 64}, {0.51, StatusKind::good, 32}, {0.5, StatusKind::warn, 32},
                 {0.26, StatusKind::warn, 16}, {0.25, StatusKind::bad, 16}, {0.0, StatusKind::bad, 0},
                 {1.7, StatusKind::good, 64}, {-1, StatusKind::bad, 0}};
    for (const Case& c : cases) {
        HpBarLayout l = hp_bar_layout(10, 20, 64, c.frac);
        EXPECT_EQ(l.fill_kind, c.kind) << c.frac;
        EXPECT_EQ(l.filled.w, c.filled) << c.frac;
        EXPECT_EQ(l.background.h, 7);  // 12 % of 64, truncated
        // The bar sits on the bottom edge of the 64 px tile that starts at y = 20.
        EXPECT_EQ(l.background.y, 20 + 64 - 7);
    }
    // 12 % of 16 would truncate to 1, so a minimum height of 3 takes over.
    EXPECT_EQ(hp_bar_layout(0, 0, 16, 1).background.h, 3);
}

TEST(SkillBarSlots, FifteenSlotsWithNumberKeys) {
    std::vector<SDL_Rect> slots = skill_bar_slot_rects(SDL_Rect{200, 493, 564, 50});
    ASSERT_EQ(slots.size(), 15u);
    EXPECT_EQ(slots[0].x, 205);
    // 564 less 5 px at each end is 554, and the 14 gaps between 15 slots take 42, which leaves 512
    // / 15 = 34 px for a slot.
    EXPECT_EQ(slots[0].w, (554 - 42) / 15);
    EXPECT_EQ(slots[0].h, 42);
    EXPECT_EQ(skill_bar_hotkey(0), "1");
    EXPECT_EQ(skill_bar_hotkey(9), "0");
    // Keys 1 to 9 and then 0 cover the first ten slots; the eleventh has no key and answers an
    // empty string.
    EXPECT_EQ(skill_bar_hotkey(10), "");
}

}  // namespace tw
