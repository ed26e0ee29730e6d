/*
 * Checks the use panel at three levels: the pixels the player sees, the model of skills and items
 * behind them, and the layout that places its rows. The pixel test renders a headless game before,
 * during and after the panel is shown and compares the right panel each time. The other tests
 * build a model from the game's services, then either use its entries and look at the outcome or
 * lay it out in a fixed rectangle. A model is a snapshot, so items must be given to the player
 * before it is built.
 */
#include "ui/panels/use_panel.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>

#include "actors/player.hpp"
#include "shell/display.hpp"
#include "shell/game.hpp"
#include "services/game_services.hpp"
#include "shell/paths.hpp"
#include "source_dir.hpp"
#include "test_support.hpp"
#include "item_fixture.hpp"
#include "skills/skill.hpp"
#include "skills/skill_targeting.hpp"
#include "ui/ui.hpp"

namespace tw {
namespace {

// A headless game over the small fixture: a human warrior who knows Bash (and the passive Thick Hide).
class UsePanelTest : public ::testing::Test {
protected:
    // The base directory is a global setting, so the old one is saved first. It must point at the
    // fixture before Game is built, or the game would load from another folder. Output printed
    // during construction is captured until the end of this scope.
    void SetUp() override {
        old_base_ = paths::get_base_dir();
        paths::set_base_dir(std::filesystem::path(TW_FIXTURES_DIR) / "basic");
        test::CaptureStdout quiet;
        game_ = std::make_unique<Game>(true);
    }
    void TearDown() override {
        // The game goes first, while the fixture folder is still the base directory; only then is
        // the global setting put back for the next test.
        game_.reset();
        paths::set_base_dir(old_base_);
    }
    // Pixels of the right panel that differ between two renders.
    static int changed_pixels(SDL_Surface* a, SDL_Surface* b) {
        // Both surfaces must have the same size and 32-bit pixels, because the loop runs over a's
        // width and height only. Pitch is in bytes, so dividing by 4 gives the step between rows,
        // and each surface uses its own.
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

// (U)se pauses the clock; the screen must show why: the use panel stands where the equipment was.
TEST_F(UsePanelTest, PressingUseChangesTheRightPanel) {
    SDL_Rect right = game_->ui()->get_panel("right_panel")->rect;
    game_->render();
    SDL_Surface* before = game_->display()->read_pixels(right.x, right.y, right.w, right.h);
    ASSERT_NE(before, nullptr);
    // The same action shows the panel and, when performed again below, hides it.
    game_->services().perform_action("use");
    ASSERT_TRUE(game_->ui()->showing_use_panel);
    game_->render();
    SDL_Surface* during = game_->display()->read_pixels(right.x, right.y, right.w, right.h);
    ASSERT_NE(during, nullptr);
    // A threshold well above zero, so that a few stray pixels do not pass for a new panel.
    EXPECT_GT(changed_pixels(before, during), 200);
    game_->services().perform_action("use");
    game_->render();
    SDL_Surface* after = game_->display()->read_pixels(right.x, right.y, right.w, right.h);
    ASSERT_NE(after, nullptr);
    // Not one pixel may differ: closing the panel has to restore the equipment view exactly.
    EXPECT_EQ(changed_pixels(before, after), 0);
    // The test owns the surfaces that read_pixels returned and must free each of them.
    for (SDL_Surface* s : {before, during, after}) SDL_FreeSurface(s);
}

// ---- The model and what a use does ----

std::vector<std::string> labels(const std::vector<UseSection>& sections) {
    // Flattens sections into "title: label" strings, so one comparison covers grouping, labels and
    // order. A section without entries leaves no trace.
    std::vector<std::string> out;
    for (const UseSection& s : sections)
        for (const UseEntry& e : s.entries) out.push_back(s.title + ": " + e.label);
    return out;
}

// A count of 1 adds no suffix, while 3 adds "x3". The "scroll of" prefix goes only when the type
// is SCROLL; the last case keeps it because the item is a potion.
TEST(UseItemLabel, NamesLevelCountAndDropsTheScrollPrefix) {
    EXPECT_EQ(use_item_label("red salve", "POTION", 2, 1), "Red salve L2");
    EXPECT_EQ(use_item_label("red salve", "POTION", 2, 3), "Red salve L2 x3");
    EXPECT_EQ(use_item_label("Scroll of Sparks", "SCROLL", 1, 1), "Sparks L1");
    EXPECT_EQ(use_item_label("scroll of sparks", "POTION", 1, 1), "Scroll of sparks L1");
}

class UseModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.start();
        // The starting items are removed so that the expected lists hold only what each test
        // gives.
        w.player().inventory.clear();
    }
    test::ItemWorld w;
};

TEST_F(UseModelTest, ListsSkillsByKindAndUsableItemsStackedBySection) {
    // The raw string is broken to insert i, giving ids p0, p1 and p2. Name, type and level are
    // alike, so the three become one row marked x3.
    for (int i = 0; i < 3; ++i)
        w.give(R"({"id": "p)" + std::to_string(i) + R"(", "name": "red salve", "item_type": "POTION", "skills": [{"skill_id": "mend", "skill_level": 2}]})");
    w.give(R"({"id": "s1", "name": "scroll of sparks", "item_type": "SCROLL", "skills": [{"skill_id": "bolt"}]})");
    w.give(R"({"id": "w1", "name": "oak wand", "item_type": "WAND", "skills": [{"skill_id": "bolt", "charges": 3}]})");
    // The invisible potion must be missing from the result, and so must the lamp below, which has
    // no skill to use.
    w.give(R"({"id": "h1", "name": "ghost draught", "item_type": "POTION", "traits": ["invisible"], "skills": [{"skill_id": "mend"}]})");
    w.give(R"({"id": "x1", "name": "lamp", "item_type": "MISC"})");
    UseModel m = use_panel_model(w.game().services());
    // The scroll and the wand name no skill_level and are shown as L1.
    EXPECT_EQ(labels(m.items), (std::vector<std::string>{"Potions: Red salve L2 x3", "Scrolls: Sparks L1", "Wands: Oak wand L1"}));
    std::vector<std::string> skills = labels(m.skills);
    EXPECT_NE(std::find(skills.begin(), skills.end(), "Damage: Bolt"), skills.end()) << ::testing::PrintToString(skills);
}

TEST_F(UseModelTest, ATargetedSpellKeepsThePanelOpenAndAPotionClosesIt) {
    w.give(R"({"id": "p1", "name": "red salve", "item_type": "POTION", "skills": [{"skill_id": "mend"}]})");
    UseModel m = use_panel_model(w.game().services());
    // Points into m.skills, so m must stay alive and unchanged for as long as bolt is used.
    const UseEntry* bolt = nullptr;
    for (const UseSection& s : m.skills)
        for (const UseEntry& e : s.entries)
            if (e.label == "Bolt") bolt = &e;
    ASSERT_NE(bolt, nullptr);
    // A skill that needs a target is not finished by this call: it starts targeting and asks for a
    // click.
    EXPECT_EQ(use_panel_entry(w.game().services(), *bolt), UseOutcome::stays);
    EXPECT_TRUE(w.said("Click on a target to use Bolt."));
    ASSERT_NE(w.game().services().skill_targeting(), nullptr);
    EXPECT_TRUE(w.game().services().skill_targeting()->active);
    // Cancels the targeting, so that the potion and the second use of Bolt start from a clean
    // state.
    w.game().services().skill_targeting()->handle_escape();
    ASSERT_FALSE(m.items.empty());
    EXPECT_EQ(use_panel_entry(w.game().services(), m.items[0].entries[0]), UseOutcome::closes);
    // Sets the cooldown by hand on the skill the entry points to. The next use is refused with a
    // message, and the panel stays open.
    bolt->skill->ticks_remaining = 2;
    EXPECT_EQ(use_panel_entry(w.game().services(), *bolt), UseOutcome::stays);
    EXPECT_EQ(w.last_message(), "Bolt is on cooldown (2 ticks remaining).");
}

TEST_F(UseModelTest, TheLayoutStacksHeadingsAndEntriesAndScrollsWithinTheContent) {
    // Forty different names and levels, 1 to 40, keep the potions from stacking, so there are
    // enough rows to overflow the panel.
    for (int i = 0; i < 40; ++i)
        w.give(R"({"id": "p)" + std::to_string(i) + R"(", "name": "salve )" + std::to_string(i) +
               R"(", "item_type": "POTION", "skills": [{"skill_id": "mend", "skill_level": )" + std::to_string(i + 1) + "}]}");
    UseModel m = use_panel_model(w.game().services());
    // With this panel the content starts at (774, 35) and is 640 - 85 = 555 high, and the cancel
    // button ends at y 630.
    SDL_Rect panel{764, 0, 260, 640};
    UseLayout lay = layout_use_panel(m, panel);
    EXPECT_EQ(lay.content.x, panel.x + 10);
    EXPECT_EQ(lay.content.y, panel.y + 35);
    EXPECT_EQ(lay.content.h, panel.h - 85);
    EXPECT_EQ(lay.cancel.y + lay.cancel.h, panel.y + panel.h - 10);
    EXPECT_GT(max_use_scroll(lay), 0);
    // Starts below any valid y, so the first row passes. After that each row must lie strictly
    // lower than the one before.
    int last_y = -1;
    for (const UseRow& row : lay.rows) {
        EXPECT_GT(row.rect.y, last_y);
        last_y = row.rect.y;
        if (row.kind == UseRow::Kind::entry) {
            // Entries are indented by 15 and stop 10 short of the content's right edge; headings
            // are left out of this check.
            EXPECT_EQ(row.rect.x, lay.content.x + 15);
            EXPECT_EQ(row.rect.x + row.rect.w, lay.content.x + lay.content.w - 10);
        }
    }
}

}  // namespace
}  // namespace tw
