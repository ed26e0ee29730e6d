/*
 * Drives the small widgets with invented times, pointer positions and hand-built events, so no
 * clock or mouse is involved. The event handlers return whether they took the event, and the tests
 * check that answer along with the state it leaves behind. Each widget keeps its state from one
 * step to the next, so the steps within a test depend on their order.
 */
#include <gtest/gtest.h>

#include "sdl_events.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/overlay.hpp"
#include "ui/widgets/tooltip.hpp"

namespace tw {

namespace {

TextMetrics fixed_metrics() {
    TextMetrics m;
    // Seven pixels a character whatever the font size, so box sizes can be worked out by hand.
    m.width = [](std::string_view s, int) { return static_cast<int>(s.size()) * 7; };
    m.line_height = [](int) { return 16; };
    return m;
}

}  // namespace

// The wait runs from the first update that names a target: 1400 is 400 ms in and too early, 1500
// is exactly 500 and enough. An empty name means nothing is hovered and ends the wait.
TEST(HoverTimer, WaitsHalfASecondAndRestartsOnANewTarget) {
    HoverTimer t;
    EXPECT_FALSE(t.update("sword", 1000));
    EXPECT_FALSE(t.update("sword", 1400));
    EXPECT_TRUE(t.waiting()) << "the tooltip will show with time alone";
    EXPECT_TRUE(t.update("sword", 1500));
    EXPECT_FALSE(t.waiting());
    EXPECT_FALSE(t.update("shield", 1600));  // moving on restarts the wait
    EXPECT_TRUE(t.update("shield", 2100));
    EXPECT_FALSE(t.update("", 2200));
    EXPECT_FALSE(t.waiting()) << "nothing hovered, nothing to wait for";
    // With a delay of 0 the first update already shows.
    HoverTimer immediate(0);
    EXPECT_TRUE(immediate.update("row", 5));
}

TEST(TooltipBox, StaysOnScreen) {
    // The longest line has 11 characters: 77 plus 20 of padding is 97. Three lines of 16 plus 16
    // make 64, with the blank line counted at full height.
    std::vector<TooltipLine> lines{{"Rusty sword", std::nullopt}, {"", std::nullopt}, {"Damage: 2-5", std::nullopt}};
    struct Case {
        SDL_Point pointer;
        SDL_Rect expect;
    } cases[] = {
        {{100, 100}, {115, 90, 97, 64}},     // right of and above the pointer
        {{1000, 100}, {888, 90, 97, 64}},    // would pass the right edge: to the pointer's left
        {{100, 760}, {115, 694, 97, 64}},    // would pass the bottom: 10 px above it
        {{100, 5}, {115, 10, 97, 64}},       // would pass the top
    };
    for (const Case& c : cases) {
        SDL_Rect r = tooltip_box(lines, fixed_metrics(), c.pointer, 1024, 768);
        EXPECT_EQ(r.x, c.expect.x) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(r.y, c.expect.y) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(r.w, c.expect.w);
        EXPECT_EQ(r.h, c.expect.h);
    }
}

TEST(ScrollBar, ThumbWheelAndPaging) {
    ScrollBar bar(SDL_Rect{590, 0, 10, 200}, 1000, 200);
    EXPECT_EQ(bar.max_offset(), 800);
    // The thumb's share of the track is the view's share of the content: 200 * 200 / 1000.
    EXPECT_EQ(bar.thumb().h, 40);
    SDL_Rect view{0, 0, 590, 200};
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;  // down two notches
    EXPECT_TRUE(bar.handle_event(wheel, view, 50, 50));
    // 30 pixels a notch; SDL's negative wheel values scroll down.
    EXPECT_EQ(bar.offset, 60);
    wheel.wheel.y = 10;
    bar.handle_event(wheel, view, 50, 50);
    EXPECT_EQ(bar.offset, 0);  // clamped at the top
    EXPECT_FALSE(bar.handle_event(wheel, view, 700, 50));  // wheel elsewhere is not ours
    // A click uses the event's own position, so the pointer arguments can be 0 here. The wheel is
    // judged by those arguments instead.
    EXPECT_TRUE(bar.handle_event(test::mouse_down(595, 190), view, 0, 0));  // below the thumb: a page down
    EXPECT_EQ(bar.offset, 200);
    bar.set_offset(5000);
    EXPECT_EQ(bar.offset, 800);
    EXPECT_EQ(bar.thumb().y + bar.thumb().h, 200);
    ScrollBar fits(SDL_Rect{0, 0, 10, 100}, 50, 100);
    EXPECT_FALSE(fits.needed());
    EXPECT_EQ(fits.max_offset(), 0);
}

TEST(Controls, CheckBoxTogglesOnBoxOrLabelAndCloseBoxCloses) {
    CheckBox box(SDL_Rect{10, 10, 20, 20}, "Show at start", true);
    EXPECT_TRUE(box.handle_event(test::mouse_down(15, 15), 90));
    EXPECT_FALSE(box.checked);
    // The 90 is the label's width, which the caller supplies; it puts x = 100 on the label and x =
    // 200 beyond it.
    EXPECT_TRUE(box.handle_event(test::mouse_down(100, 15), 90));  // on the label
    EXPECT_TRUE(box.checked);
    EXPECT_FALSE(box.handle_event(test::mouse_down(200, 15), 90));

    CloseBox close(CloseBox::corner_of(SDL_Rect{100, 100, 300, 200}));
    EXPECT_EQ(close.rect.x, 100 + 300 - 22 - 8);
    EXPECT_TRUE(close.handle_event(test::mouse_down(close.rect.x + 3, close.rect.y + 3)));
    EXPECT_FALSE(close.handle_event(test::mouse_down(0, 0)));
}

TEST(Overlay, ModalTakesEveryEventAndEscapeCloses) {
    // 800 does not fit in the 564 wide area, so the box shrinks to leave 20 pixels on each side.
    EXPECT_EQ(centered_box(SDL_Rect{200, 0, 564, 443}, 1024, 768, 800, 300).w, 524);
    SDL_Rect small = centered_box(SDL_Rect{200, 0, 564, 443}, 1024, 768, 300, 200);
    EXPECT_EQ(small.x, 200 + (564 - 300) / 2);
    EXPECT_EQ(small.y, (443 - 200) / 2);
    // With an empty area the box is centred in the window instead: (1000 - 400) / 2.
    EXPECT_EQ(centered_box(SDL_Rect{}, 1000, 800, 400, 200).x, 300);

    Overlay o("Help");
    EXPECT_FALSE(o.handle_event(test::mouse_down(5, 5)));  // closed: takes nothing
    o.open(small);
    EXPECT_TRUE(o.handle_event(test::mouse_down(5, 5)));   // open: takes even clicks far away
    EXPECT_TRUE(o.active);
    EXPECT_TRUE(o.handle_event(test::key_down(SDLK_ESCAPE)));
    EXPECT_FALSE(o.active);
}

}  // namespace tw
