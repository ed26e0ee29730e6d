#include "source_dir.hpp"
#include "shell/game.hpp"

#include <gtest/gtest.h>

#include "actors/player.hpp"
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

}  // namespace
}  // namespace tw
