/*
 * Checks when the level-up banner shows, what its words say and where its box lies, with fixed
 * times and a made-up text width so that no font is needed.
 */
#include "ui/level_banner.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Ten pixels a character at any size: enough to see the box grow with the words.
int ten_a_char(const std::string& text, int) { return static_cast<int>(text.size()) * 10; }

TEST(LevelBanner, ShowsForItsTimeOnlyCentredInTheView) {
    SDL_Rect view{100, 50, 600, 480};
    EXPECT_FALSE(level_banner(5000, -1, 4, {}, view, ten_a_char)) << "no level-up yet";
    EXPECT_FALSE(level_banner(4999, 5000, 4, {}, view, ten_a_char)) << "a clock that went back";
    // The banner's time is half-open: it still shows LEVEL_BANNER_MS - 1 after the level-up and is
    // gone at exactly LEVEL_BANNER_MS.
    EXPECT_FALSE(level_banner(5000 + LEVEL_BANNER_MS, 5000, 4, {}, view, ten_a_char));
    std::optional<LevelBanner> b = level_banner(5000 + LEVEL_BANNER_MS - 1, 5000, 4, {}, view, ten_a_char);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->title, "Level 4!");
    EXPECT_EQ(b->detail, "");
    EXPECT_EQ(b->box.x + b->box.w / 2, view.x + view.w / 2);
    EXPECT_GE(b->box.y, view.y);
    EXPECT_LT(b->box.y + b->box.h, view.y + view.h / 2);
}

TEST(LevelBanner, NamesTheSkillsTheLevelBroughtAndStaysInsideANarrowView) {
    EXPECT_EQ(level_banner_words(5, {"ember bolt"}).second, "New skill: Ember bolt");
    EXPECT_EQ(level_banner_words(5, {"Ember Bolt", "Ward"}).second, "New skills: Ember Bolt and Ward");
    // The detail line below has 40 characters and would measure 400 pixels, so the box has to be
    // held to the view's 120.
    SDL_Rect narrow{0, 0, 120, 400};
    std::optional<LevelBanner> b = level_banner(10, 0, 12, {"A very long skill name indeed"}, narrow, ten_a_char);
    ASSERT_TRUE(b);
    EXPECT_LE(b->box.w, narrow.w);
    EXPECT_GE(b->box.x, narrow.x);
}

}  // namespace
}  // namespace tw
