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

struct RendererCase {
    const char* name;
    RendererFacts facts;
    RendererKind expected;
};

class RendererChoice : public ::testing::TestWithParam<RendererCase> {};

TEST_P(RendererChoice, AcceleratesOnlyOnGraphicsHardware) {
    EXPECT_EQ(choose_renderer(GetParam().facts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, RendererChoice,
    ::testing::Values(
        RendererCase{"NoDeviceNodeGoesStraightToSoftware", {false, false, ""}, RendererKind::software},
        RendererCase{"UnknownMachineTriesAcceleration", {false, std::nullopt, ""}, RendererKind::accelerated},
        RendererCase{"DeviceFoundTriesAcceleration", {false, true, ""}, RendererKind::accelerated},
        RendererCase{"LlvmpipeFallsBack", {false, true, "llvmpipe (LLVM 15.0.6, 256 bits)"}, RendererKind::software},
        RendererCase{"SoftpipeFallsBack", {false, std::nullopt, "softpipe"}, RendererKind::software},
        RendererCase{"OldSoftwareRasterizerFallsBack", {false, std::nullopt, "Mesa X11 Software Rasterizer"},
                     RendererKind::software},
        RendererCase{"RealGraphicsKept", {false, true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"},
                     RendererKind::accelerated},
        RendererCase{"UserNamedDriverWinsEvenWithoutHardware", {true, false, "llvmpipe"}, RendererKind::named}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace tw
