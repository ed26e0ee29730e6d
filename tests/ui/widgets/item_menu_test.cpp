// The pick-up chooser: its geometry for a few or many items, the names as the player perceives them,
// and "Get All Items" finding each listed item again (some may be gone) and saying how many it took.
#include "ui/widgets/item_menu.hpp"

#include <gtest/gtest.h>

#include "commands/get_command.hpp"
#include "item_fixture.hpp"
#include "ui/ui.hpp"

namespace tw {
namespace {

using test::ItemWorld;

// Three items fit in one column. The panel is 440 + 40 = 480 wide, so its x is (1024 - 480) / 2 =
// 272, and it is 45 + 120 + 125 = 290 high. Rows are 40 apart and buttons 30 high, which leaves a
// gap of 10.
TEST(ItemMenuGeometry, OneColumnForAFewItemsMoreWhenTheWindowIsShort) {
    ItemMenuGeometry few = item_menu_geometry(3, 1024, 768);
    EXPECT_EQ(few.columns, 1);
    EXPECT_EQ(few.rows, 3);
    EXPECT_EQ(few.panel.w, 440 + 2 * 20);
    EXPECT_EQ(few.panel.h, 45 + 3 * 40 + 125);
    EXPECT_EQ(few.panel.x, (1024 - few.panel.w) / 2);
    ASSERT_EQ(few.buttons.size(), 3u);
    EXPECT_EQ(few.buttons[1].y - few.buttons[0].y, 40);
    EXPECT_EQ(few.buttons[0].h, 30);
    EXPECT_EQ(few.cancel.y - few.get_all.y, 45);
    EXPECT_EQ(few.get_all.y - few.divider_y, 7);
    EXPECT_EQ(few.get_all.w, few.panel.w - 40);

    ItemMenuGeometry many = item_menu_geometry(25, 900, 640);  // (640 - 230) / 40 = 10 rows at most
    // At no more than 10 rows, 25 items need 3 columns. Sharing them out over 3 columns then takes
    // 9 rows, not 10.
    EXPECT_EQ(many.columns, 3);
    EXPECT_EQ(many.rows, 9);
    EXPECT_LE(many.panel.x + many.panel.w, 900);
    EXPECT_GE(many.panel.y, 20);
    for (const SDL_Rect& b : many.buttons) EXPECT_LE(b.x + b.w, many.panel.x + many.panel.w);
}

TEST(ChooserLabel, MarksWhatThePlayerCanTellInTheirOrder) {
    Player p;
    Json item = Json::parse(R"({"id": "x", "name": "dull ring", "traits": ["magic", "cursed", "hidden"]})");
    // The item has all three traits, but a player without the matching detect traits sees none of
    // the marks.
    EXPECT_EQ(chooser_label(p, item), "Dull ring");
    for (const char* t : {"detect_magic", "detect_curse", "detect_hidden"}) p.add_trait(t);
    // Two of the marks wrap the name and are mirrored at its end, while (h) stands in front of it.
    EXPECT_EQ(chooser_label(p, item), "~*(h) Dull ring*~");
    // An item without a name falls back to its id, which keeps its small first letter.
    EXPECT_EQ(chooser_label(p, Json::parse(R"({"id": "bare-id"})")), "bare-id");
}

class Chooser : public ::testing::Test {
protected:
    void SetUp() override {
        w.start(R"([{"id": "a", "name": "apple", "item_type": "MISC", "grid_x": 21, "grid_y": 13},
                   {"id": "b", "name": "bread", "item_type": "MISC", "grid_x": 21, "grid_y": 13},
                   {"id": "c", "name": "cheese", "item_type": "MISC", "grid_x": 21, "grid_y": 13}])");
    }
    ItemWorld w;
};

TEST_F(Chooser, GetOnATileOfSeveralItemsOpensIt) {
    ASSERT_TRUE(w.game().get_command()->perform(21, 13));
    ItemMenu* menu = w.game().ui()->item_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->active);
    EXPECT_EQ(menu->items.size(), 3u);
}

TEST_F(Chooser, GetAllSaysHowManyItTookWhenSomeAreGone) {
    ItemMenu menu(&w.game().services());
    menu.activate(w.items().pickable_items_at(w.hub(), 21, 13));
    ASSERT_EQ(menu.items.size(), 3u);
    // One of them is taken away before the click.
    auto& ground = w.hub().items;
    // This shortens the level's list while the menu still holds three records, so get_all has to
    // look each one up again and finds just a and c.
    ground.erase(std::remove_if(ground.begin(), ground.end(), [](const RecordPtr& r) { return get_item_id(r) == "b"; }),
                 ground.end());
    menu.get_all();
    EXPECT_FALSE(menu.active);
    EXPECT_TRUE(w.said("You pick up 2 of 3 items.")) << w.last_message();
    EXPECT_TRUE(w.player().has_item("a"));
    EXPECT_TRUE(w.player().has_item("c"));

    // This record was never on the ground. Taking nothing has its own message instead of "0 of 1".
    menu.activate({std::make_shared<Json>(Json{{"id", "gone"}})});
    menu.get_all();
    EXPECT_EQ(w.last_message(), "Couldn't pick up any items.");
}

TEST_F(Chooser, OneButtonTakesOneItemAndAPressOutsideCloses) {
    ItemMenu menu(&w.game().services());
    menu.activate(w.items().pickable_items_at(w.hub(), 21, 13));
    ItemMenuGeometry g = menu.geometry();
    EXPECT_TRUE(menu.handle_click(g.buttons[1].x + 5, g.buttons[1].y + 5));
    EXPECT_FALSE(menu.active);
    EXPECT_EQ(w.player().get_inventory_ids().size(), 1u);
    // The tile is queried again because one of its items is now in the inventory.
    menu.activate(w.items().pickable_items_at(w.hub(), 21, 13));
    // Five pixels left of the panel is outside it, yet the click still counts as handled.
    EXPECT_TRUE(menu.handle_click(g.panel.x - 5, g.panel.y));
    EXPECT_FALSE(menu.active);
}

}  // namespace
}  // namespace tw
