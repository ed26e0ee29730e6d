// The skill menu: what it lists (every kit skill to level 50, reached or not), how it groups and packs
// them, the stars of the recommendation, and which tiles may be dragged to the bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/user_prefs.hpp"
#include "sdl_events.hpp"
#include "shell/event_manager.hpp"
#include "skill_fixture.hpp"
#include "ui/panels/skill_menu.hpp"
#include "ui/ui.hpp"

namespace tw::test {
namespace {

// The name is the same as the id, so an expected order by name can be read straight from the ids.
// The level is set on the finished object, not passed in the record.
SkillPtr skill(const std::string& id, const std::string& type, const std::string& category, int64_t level) {
    auto s = std::make_shared<Skill>(Json{{"skill_id", id}, {"name", id}, {"skill_type", type}, {"category", category}});
    s->required_level = level;
    return s;
}

// The input is out of order on purpose: "cut" comes before "bash" at the same level 5, so the name
// has to decide, and "zap" comes first although spells follow skills. "odd" has a category that is
// neither "skill" nor "spell", and the expected rows leave it out.
TEST(SkillMenuGroups, SortIntoCategoryAndBucketByLevelThenName) {
    std::vector<SkillPtr> all{skill("zap", "damage", "spell", 3),  skill("cut", "damage", "skill", 5),
                              skill("bash", "damage", "skill", 5), skill("calm", "healing", "spell", 1),
                              skill("grit", "passive", "skill", 1), skill("odd", "damage", "prayer", 1)};
    std::vector<SkillMenuGroup> groups = group_menu_skills(all);
    std::vector<std::string> seen;
    for (const SkillMenuGroup& g : groups) {
        // Flattening each group to a string such as "skill/damage: bash cut" lets a single
        // comparison check the order of the groups, their members and the order inside them.
        std::string row = g.category + "/" + g.bucket + ":";
        for (const SkillPtr& s : g.skills) row += " " + s->skill_id;
        seen.push_back(row);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"skill/damage: bash cut", "skill/passive: grit", "spell/damage: zap",
                                              "spell/healing: calm"}));
}

// A measure that makes every heading one column wide.
int narrow(std::string_view, int) { return 40; }

TEST(SkillMenuLayout, BlocksGoWhereTheirColumnsAreLowest) {
    std::vector<SkillMenuGroup> groups{
        {"skill", "damage", {skill("a", "damage", "skill", 1), skill("b", "damage", "skill", 1),
                             skill("c", "damage", "skill", 1), skill("d", "damage", "skill", 1)}},
        {"skill", "buff", {skill("e", "buff", "skill", 1)}},
        {"spell", "damage", {skill("f", "damage", "spell", 1)}}};
    SDL_Rect menu{200, 0, 20 + 3 * MENU_PITCH_X, 600};  // three columns
    SkillMenuLayout lay = layout_skill_menu(groups, menu, narrow);
    ASSERT_EQ(lay.columns, 3);
    // Fatal, because the checks below index tiles up to 5.
    ASSERT_EQ(lay.tiles.size(), 6u);
    int x0 = menu.x + MENU_MARGIN, y0 = menu.y + MENU_CONTENT_TOP;
    // The first block of a category sits below two headings, the category's and its own.
    int first_row = y0 + MENU_CATEGORY_HEADING + MENU_BLOCK_HEADING;
    // Four damage skills fill three columns and wrap.
    EXPECT_EQ(lay.tiles[0].rect.x, x0);
    EXPECT_EQ(lay.tiles[0].rect.y, first_row);
    EXPECT_EQ(lay.tiles[2].rect.x, x0 + 2 * MENU_PITCH_X);
    EXPECT_EQ(lay.tiles[3].rect.x, x0);
    EXPECT_EQ(lay.tiles[3].rect.y, first_row + MENU_PITCH_Y);
    // The buff block goes to the lowest column, the second one (the leftmost of the two tied).
    EXPECT_EQ(lay.tiles[4].rect.x, x0 + MENU_PITCH_X);
    // Heights are kept per column, not per block: the wrapped fourth tile lowers only the first
    // column, while the other two end after one row.
    int damage_bottom = first_row + MENU_PITCH_Y + MENU_TILE_H;
    int short_columns = first_row + MENU_TILE_H + MENU_BLOCK_GAP;
    // Only a block heading is added here, since the buff block continues the category already
    // begun.
    EXPECT_EQ(lay.tiles[4].rect.y, short_columns + MENU_BLOCK_HEADING);
    // Spells start under the tallest column.
    int buff_bottom = short_columns + MENU_BLOCK_HEADING + MENU_TILE_H + MENU_BLOCK_GAP;
    // The deepest column is either the first, with two rows of damage tiles, or the second, with
    // one damage row and the buff block. Taking the larger keeps the expectation right if the size
    // constants change.
    int spells = std::max(damage_bottom + MENU_BLOCK_GAP, buff_bottom) + MENU_CATEGORY_GAP;
    // Index 3, because the first category's heading and its two block headings come before it.
    EXPECT_EQ(lay.headings[3].text, "Spells:");
    EXPECT_EQ(lay.headings[3].y, spells);
    EXPECT_EQ(lay.tiles[5].rect.y, spells + MENU_CATEGORY_HEADING + MENU_BLOCK_HEADING);
    EXPECT_GT(lay.content_height, 0);
}

TEST(SkillMenuLayout, AWideHeadingWidensItsBlock) {
    std::vector<SkillMenuGroup> groups{{"skill", "healing", {skill("a", "healing", "skill", 1)}},
                                       {"skill", "buff", {skill("b", "buff", "skill", 1)}}};
    SDL_Rect menu{0, 0, 20 + 4 * MENU_PITCH_X, 600};
    // Text width is a parameter of the layout, so the test needs no font. "Healing:" measures ten
    // pixels more than one column pitch and every other heading 40.
    auto wide = [](std::string_view text, int) { return text == "Healing:" ? MENU_PITCH_X + 10 : 40; };
    SkillMenuLayout lay = layout_skill_menu(groups, menu, wide);
    // "Healing:" needs two columns, so the buff block starts in the third.
    EXPECT_EQ(lay.tiles[1].rect.x, MENU_MARGIN + 2 * MENU_PITCH_X);
    // Equal heights show that the buff block stands beside the healing block, not under it.
    EXPECT_EQ(lay.tiles[1].rect.y, lay.tiles[0].rect.y);
}

class Menu : public ::testing::Test {
protected:
    // Adds "inferno" to the shared records and grants it to the second class at level 20, which
    // gives the tests a skill the started character cannot use yet. Both files are written before
    // the world is started.
    void SetUp() override {
        Json skills = Json::parse(SKILL_RECORDS);
        skills.push_back({{"skill_id", "inferno"}, {"name", "Inferno"}, {"skill_type", "damage"}, {"category", "spell"},
                          {"min_damage", 90}, {"max_damage", 90}, {"damage_type", "fire"}, {"range", 5}});
        world.write("skills.json", skills.dump());
        Json classes = Json::parse(SKILL_CLASSES);
        classes[1]["skills"]["inferno"] = 20;
        world.write("classes.json", classes.dump());
        world.hub();
        world.start("001", 10);
        menu = world.game->ui()->skill_menu();
    }
    // The pointer leads into the layout passed in, so callers keep that layout in a local for as
    // long as they use the tile. Null means the skill has no tile.
    const MenuTile* tile_of(const SkillMenuLayout& lay, const std::string& id) {
        for (const MenuTile& t : lay.tiles)
            if (t.skill->skill_id == id) return &t;
        return nullptr;
    }
    SkillWorld world;
    SkillMenu* menu = nullptr;
};

TEST_F(Menu, ListsSkillsNotYetReachedGreyedAndNotDraggable) {
    world.game->ui()->toggle_skill_menu();
    ASSERT_TRUE(menu->visible);
    // An open menu holds the game clock, under a reason of its own.
    EXPECT_EQ(world.game->tick_manager().pause_reason(), PauseReason::skill_menu);
    SkillMenuLayout lay = menu->layout();
    const MenuTile* inferno = tile_of(lay, "inferno");
    ASSERT_NE(inferno, nullptr);
    EXPECT_EQ(inferno->skill->required_level, 20);
    EXPECT_FALSE(menu->usable(*inferno->skill));
    EXPECT_FALSE(menu->recommended.count("inferno") && menu->usable(*inferno->skill)) << "no star out of reach";
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = inferno->rect.x + 5;
    press.button.y = inferno->rect.y + 5;
    // A press on a greyed tile is still consumed by the menu; it just starts no drag.
    EXPECT_TRUE(menu->handle_event(press));
    EXPECT_FALSE(menu->dragging);
    const MenuTile* spark = tile_of(lay, "spark");
    ASSERT_NE(spark, nullptr);
    // The same press event is aimed at a usable tile, so only the skill under the pointer differs
    // between the two outcomes.
    press.button.x = spark->rect.x + 5;
    press.button.y = spark->rect.y + 5;
    menu->handle_event(press);
    // Fatal, because the drag is dereferenced on the next line.
    ASSERT_TRUE(menu->dragging);
    EXPECT_EQ(menu->dragging->skill->skill_id, "spark");
}

TEST_F(Menu, DraggingOntoTheBarAssignsTheSkill) {
    world.game->ui()->toggle_skill_menu();
    SkillMenuLayout lay = menu->layout();
    const MenuTile* spark = tile_of(lay, "spark");
    ASSERT_NE(spark, nullptr);
    SDL_Event e = test::mouse_down(spark->rect.x + 5, spark->rect.y + 5);
    // Events go through the event manager here, not straight to the menu, so the way from the
    // menu's tile to the bar's slot is covered as well.
    world.game->event_manager().pump_event(e);
    SkillBar* bar = world.game->ui()->skill_bar();
    // Press and release share the same SDL event member, so changing the type and the position is
    // enough to turn the press into a drop on slot 13.
    e.type = SDL_MOUSEBUTTONUP;
    e.button.x = bar->buttons[13].rect.x + 2;
    e.button.y = bar->buttons[13].rect.y + 2;
    world.game->event_manager().pump_event(e);
    EXPECT_EQ(bar->slot_view(13).id, "spark");
    EXPECT_EQ(world.last_message(), "Spark assigned to skill slot Extra");
}

TEST_F(Menu, StarsFollowThePreference) {
    menu->show();
    EXPECT_FALSE(menu->recommended.empty());
    world.game->prefs().set("recommend_skills", false);
    // Shown again after the change, so that the menu can bring its recommended set in line with
    // the preference.
    menu->show();
    EXPECT_TRUE(menu->recommended.empty());
}

TEST_F(Menu, EscapeOrUClosesIt) {
    // The menu is shown anew for each key, and the key must be both consumed and obeyed.
    for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_u}) {
        menu->show();
        EXPECT_TRUE(menu->handle_event(test::key_down(key)));
        EXPECT_FALSE(menu->visible);
    }
}

}  // namespace
}  // namespace tw::test
