#include "ui/text_cache.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "shell/display.hpp"
#include "shell/game.hpp"
#include "shell/paths.hpp"
#include "source_dir.hpp"
#include "test_support.hpp"

namespace tw {
namespace {

class TextCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::CaptureStdout quiet;
        game_ = std::make_unique<Game>(true);
        if (!game_->text()) GTEST_SKIP() << "no fonts on this machine";
    }
    TextCache& text() { return *game_->text(); }

    test::BaseDirGuard base_{std::filesystem::path(TW_FIXTURES_DIR) / "basic"};
    std::unique_ptr<Game> game_;  // after the guard: the game goes before the base is put back
};

TEST_F(TextCacheTest, AStringIsMeasuredOncePerSizeAndStyle) {
    uint64_t before = text().shaper_measures();
    SDL_Point first = text().measure("Bramble thicket", 16);
    EXPECT_EQ(text().measure("Bramble thicket", 16).x, first.x);
    EXPECT_EQ(text().shaper_measures(), before + 1);
    text().measure("Bramble thicket", 20);
    text().measure("Bramble thicket", 16, true);
    EXPECT_EQ(text().shaper_measures(), before + 3) << "another size or style is another measurement";
    EXPECT_GT(text().measure("Bramble thicket", 20).x, first.x);
}

// Once every string of a still frame is known, drawing the frame again asks the shaper nothing: the
// fitted labels of the button row, the wrapped log and centred texts all come from the cache.
TEST_F(TextCacheTest, ASteadyFrameMeasuresNothingNew) {
    for (int i = 0; i < 30; ++i) game_->add_message("<red>the wolf</red> snaps at <green>you</green> and misses");
    game_->render();
    uint64_t after_first = text().shaper_measures();
    size_t rendered = text().size();
    game_->render();
    game_->render();
    EXPECT_EQ(text().shaper_measures(), after_first);
    EXPECT_EQ(text().size(), rendered);
}

// A string is rendered once per colour it is drawn in (white needing no colour of its own), so a
// copy never has to tint it; the same colour again reuses the rendering.
TEST_F(TextCacheTest, EachColourIsRenderedOnce) {
    size_t before = text().size();
    text().draw("Mothlight", 0, 0, SDL_Color{255, 255, 255, 255});
    text().draw("Mothlight", 0, 0, SDL_Color{200, 40, 40, 255});
    text().draw("Mothlight", 0, 0, SDL_Color{200, 40, 40, 128});
    text().draw("Mothlight", 0, 0, SDL_Color{40, 200, 40, 255});
    EXPECT_EQ(text().size(), before + 3);
}

}  // namespace
}  // namespace tw
