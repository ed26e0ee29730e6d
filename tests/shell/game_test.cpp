#include "source_dir.hpp"
#include "shell/game.hpp"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <functional>

#include "actors/player.hpp"
#include "shell/display.hpp"
#include "persistence/user_prefs.hpp"
#include "shell/constants.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui.hpp"
#include "ui/ui_style.hpp"
#include "world/world.hpp"
#include "data/assets.hpp"
#include "shell/paths.hpp"
#include "test_support.hpp"

namespace tw {
namespace {

// A headless game over the small fixture data folder.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_base_ = paths::get_base_dir();
        paths::set_base_dir(std::filesystem::path(TW_FIXTURES_DIR) / "basic");
        test::CaptureStdout quiet;
        game_ = std::make_unique<Game>(true);
    }
    void TearDown() override {
        game_.reset();
        paths::set_base_dir(old_base_);
    }
    std::filesystem::path old_base_;
    std::unique_ptr<Game> game_;
};

TEST_F(GameTest, BuildsAssetsAndPlayer) {
    Player& p = game_->player();
    EXPECT_EQ(p.assets, &game_->assets());
    EXPECT_GT(p.max_hp, 0);
    EXPECT_EQ(p.current_hp, p.max_hp);
    EXPECT_EQ(game_->services().player(), &p);
    EXPECT_EQ(game_->assets().races.size(), 4u);
}

TEST_F(GameTest, GoldAndExperienceIncome) {
    GameServices& s = game_->services();
    Player& p = game_->player();
    EXPECT_EQ(s.credit_gold(0), 0);
    EXPECT_EQ(s.credit_gold(-5), 0);
    EXPECT_EQ(s.credit_gold(40), 40);
    EXPECT_EQ(p.money, 40);
    EXPECT_EQ(s.award_xp(-5), 0);
    EXPECT_EQ(s.award_xp(0), 0);
    EXPECT_EQ(s.award_xp(120), 120);
    EXPECT_EQ(p.experience, 120);
    auto helper = std::make_shared<Json>(Json::parse(R"({"name": "squire", "experience": 5})"));
    EXPECT_EQ(s.award_xp(10, Entity(helper)), 10);
    EXPECT_EQ((*helper)["experience"], 15);
}

TEST_F(GameTest, ItemLookupReachesHeldItems) {
    auto kit = std::make_shared<Json>(Json::parse(R"({"id": "kit_weapon", "name": "worn sword"})"));
    game_->player().add_item(kit);
    EXPECT_EQ(game_->services().get_item_data("kit_weapon"), kit);
    EXPECT_EQ(game_->services().get_item_data("missing"), nullptr);
}

TEST_F(GameTest, AdminModeGrantsAndWithdrawsDetection) {
    Player& p = game_->player();
    p.add_trait("detect_magic");
    game_->toggle_admin_mode();
    for (const char* t : {"detect_magic", "detect_curse", "detect_invisible", "detect_hidden"}) EXPECT_TRUE(p.has_trait(t)) << t;
    EXPECT_EQ(std::count(p.traits.begin(), p.traits.end(), "detect_magic"), 1);
    EXPECT_EQ(game_->messages().back(), "Admin mode ENABLED - All detection abilities active");
    game_->toggle_admin_mode();
    for (const char* t : {"detect_magic", "detect_curse", "detect_invisible", "detect_hidden"}) EXPECT_FALSE(p.has_trait(t)) << t;
    EXPECT_EQ(game_->messages().back(), "Admin mode DISABLED - All detection abilities deactivated");
}

// Pixels of a rectangle of the screen whose colour passes `test`.
int count_pixels(const SDL_Surface* surface, const std::function<bool(uint8_t r, uint8_t g, uint8_t b)>& test) {
    int n = 0;
    for (int y = 0; y < surface->h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            uint32_t p = row[x];  // ARGB8888
            if (test(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p))) ++n;
        }
    }
    return n;
}

bool white(uint8_t r, uint8_t g, uint8_t b) { return r > 240 && g > 240 && b > 240; }
bool yellow(uint8_t r, uint8_t g, uint8_t b) { return r > 240 && g > 240 && b < 40; }

TEST_F(GameTest, WithoutACurrentAreaTheWorldViewSaysSo) {
    // The small fixture has no areas at all, so no area is current.
    ASSERT_EQ(game_->world().current_area(), nullptr);
    game_->render();
    SDL_Rect view = game_->ui()->get_panel("world_view")->rect;
    SDL_Surface* shot = game_->display()->read_pixels(view.x, view.y, view.w, view.h);
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(count_pixels(shot, white), 100);  // "No area loaded!" in white, centred
    SDL_FreeSurface(shot);
}

TEST_F(GameTest, TheSavePictureIsTheWorldViewAloneAt320By200) {
    // "PAUSED" is drawn over the world view on screen; the picture draws the world view alone.
    game_->toggle_pause();
    game_->render();
    std::optional<std::string> png = game_->save_picture_png();
    ASSERT_TRUE(png.has_value());
    SDL_RWops* rw = SDL_RWFromConstMem(png->data(), static_cast<int>(png->size()));
    SDL_Surface* picture = IMG_Load_RW(rw, 1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->w, 320);
    EXPECT_EQ(picture->h, 200);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(picture);
    ASSERT_NE(argb, nullptr);
    EXPECT_EQ(count_pixels(argb, yellow), 0);
    SDL_FreeSurface(argb);
    // The screen keeps what it showed.
    SDL_Rect view = game_->ui()->get_panel("world_view")->rect;
    SDL_Surface* screen = game_->display()->read_pixels(view.x, view.y, view.w, view.h);
    ASSERT_NE(screen, nullptr);
    EXPECT_GT(count_pixels(screen, yellow), 50);
    SDL_FreeSurface(screen);
}

TEST_F(GameTest, AColourSchemeChosenAfterTheFirstFrameTakesEffect) {
    game_->render();  // the first frame applies the stored preference
    EXPECT_EQ(active_color_scheme(), "standard");
    game_->prefs().set("color_scheme", "colorblind");
    EXPECT_EQ(active_color_scheme(), "colorblind");
    game_->prefs().set("color_scheme", "standard");
    EXPECT_EQ(active_color_scheme(), "standard");
}

// A game that goes away takes its preference reader with it: the next scheme read (a panel drawn by a
// later game, or a test without one) falls back to "standard" instead of reading freed preferences.
TEST_F(GameTest, AGameGoneLeavesNoReaderOfItsPreferencesBehind) {
    game_->prefs().set("color_scheme", "colorblind");
    game_.reset();
    reset_color_scheme();
    status_color(StatusKind::good);
    EXPECT_EQ(active_color_scheme(), "standard");
}

// Every action button's label stays inside its border at every window width from the smallest up
// (narrow rows switch to short labels and one smaller size).
TEST_F(GameTest, ActionLabelsFitTheirButtonsAtEveryWidth) {
    ASSERT_NE(game_->text(), nullptr);
    TextCache& text = *game_->text();
    for (int width = MIN_WIDTH; width <= 1600; width += 25) {
        game_->set_screen_size(width, MIN_HEIGHT);
        ActionPanel& row = game_->ui()->action_panel();
        const int size = row.label_size(text);
        for (const Button& b : row.buttons) {
            SDL_Point extent = text.measure(b.label(text), size);
            EXPECT_LE(extent.x, b.label_room()) << width << " px: " << b.label(text) << " at size " << size;
            EXPECT_LE(extent.y, b.rect.h) << width << " px: " << b.label(text);
        }
    }
    // The whole words come back once there is room.
    game_->set_screen_size(1400, 800);
    for (const Button& b : game_->ui()->action_panel().buttons) EXPECT_EQ(b.label(text), b.text);
}

}  // namespace
}  // namespace tw
