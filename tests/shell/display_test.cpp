#include "shell/display.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include "shell/constants.hpp"

namespace tw {

// A real (not headless) window, here on SDL's dummy driver. Window managers take the minimum size as
// a hint only, so a window can end up smaller than the layout needs; the event path hands the display
// the clamped size, and the display must compare with the window's own size to put it back.
TEST(Display, AWindowShrunkBelowTheMinimumIsEnlargedAgain) {
    std::unique_ptr<Display> display = Display::open(false, INITIAL_WIDTH, INITIAL_HEIGHT);
    if (!display) GTEST_SKIP() << "no window on this machine";
    SDL_SetWindowMinimumSize(display->window(), 1, 1);  // a window manager that ignores the hint
    SDL_SetWindowSize(display->window(), 600, 400);
    display->resized(MIN_WIDTH, MIN_HEIGHT);  // what the event manager passes on after clamping
    int w = 0, h = 0;
    SDL_GetWindowSize(display->window(), &w, &h);
    EXPECT_EQ(w, MIN_WIDTH);
    EXPECT_EQ(h, MIN_HEIGHT);
    EXPECT_EQ(display->width(), MIN_WIDTH);

    // A size the user chose above the minimum is left alone.
    SDL_SetWindowSize(display->window(), 1200, 800);
    display->resized(1200, 800);
    SDL_GetWindowSize(display->window(), &w, &h);
    EXPECT_EQ(w, 1200);
    EXPECT_EQ(h, 800);
}

}  // namespace tw
