#include "ui/panels/use_panel.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>

#include "actors/player.hpp"
#include "shell/display.hpp"
#include "shell/game.hpp"
#include "shell/game_services.hpp"
#include "shell/paths.hpp"
#include "source_dir.hpp"
#include "test_support.hpp"
#include "ui/ui.hpp"

namespace tw {
namespace {

// A headless game over the small fixture: a human warrior who knows Bash (and the passive Thick Hide).
class UsePanelTest : public ::testing::Test {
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
    UseList listed() {
        GameServices& s = game_->services();
        return usable_now(game_->player(), s.skill_manager(), s.item_skill_manager());
    }
    // Pixels of the right panel that differ between two renders.
    static int changed_pixels(SDL_Surface* a, SDL_Surface* b) {
        int n = 0;
        for (int y = 0; y < a->h; ++y)
            for (int x = 0; x < a->w; ++x)
                n += static_cast<const uint32_t*>(a->pixels)[y * a->pitch / 4 + x] !=
                     static_cast<const uint32_t*>(b->pixels)[y * b->pitch / 4 + x];
        return n;
    }
    std::filesystem::path old_base_;
    std::unique_ptr<Game> game_;
};

TEST_F(UsePanelTest, ListsActiveSkillsAndItemsWithSkills) {
    game_->player().add_item(std::make_shared<Json>(Json::parse(
        R"({"id": "wand_1", "name": "oak wand", "item_type": "WAND", "skills": [{"skill_id": "bolt", "charges": 3}]})")));
    game_->player().add_item(std::make_shared<Json>(Json::parse(R"({"id": "rock", "name": "rock", "item_type": "MISC"})")));
    UseList list = listed();
    ASSERT_EQ(list.skills.size(), 1u);  // the passive is not something to use
    EXPECT_EQ(list.skills[0].name, "Bash");
    ASSERT_EQ(list.items.size(), 1u);  // the rock has no use
    EXPECT_EQ(list.items[0].name, "Oak wand");
    EXPECT_EQ(list.items[0].note, "3 uses");
    std::vector<std::string> lines = use_panel_lines(list);
    EXPECT_EQ(lines.front(), USE_PANEL_TITLE);
    EXPECT_EQ(lines.back(), USE_CLOSE_LINE);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Bash"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Oak wand (3 uses)"), lines.end());
}

TEST_F(UsePanelTest, SaysSoWhenThereIsNothingToUse) {
    UseList none;
    EXPECT_EQ(use_panel_lines(none),
              (std::vector<std::string>{USE_PANEL_TITLE, USE_NOTHING_LINE, USE_CLOSE_LINE}));
    // Without the managers nothing is listed, and nothing breaks.
    EXPECT_TRUE(usable_now(game_->player(), nullptr, nullptr).empty());
}

// (U)se pauses the clock; the screen must show why: the use panel stands where the equipment was.
TEST_F(UsePanelTest, PressingUseChangesTheRightPanel) {
    SDL_Rect right = game_->ui()->get_panel("right_panel")->rect;
    game_->render();
    SDL_Surface* before = game_->display()->read_pixels(right.x, right.y, right.w, right.h);
    ASSERT_NE(before, nullptr);
    game_->services().perform_action("use");
    ASSERT_TRUE(game_->ui()->showing_use_panel);
    game_->render();
    SDL_Surface* during = game_->display()->read_pixels(right.x, right.y, right.w, right.h);
    ASSERT_NE(during, nullptr);
    EXPECT_GT(changed_pixels(before, during), 200);
    game_->services().perform_action("use");
    game_->render();
    SDL_Surface* after = game_->display()->read_pixels(right.x, right.y, right.w, right.h);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(changed_pixels(before, after), 0);
    for (SDL_Surface* s : {before, during, after}) SDL_FreeSurface(s);
}

}  // namespace
}  // namespace tw
