// The shop window's model: the order of both sides, the player side's sort table, the filters and
// their strip, the window's geometry, and what presses, double clicks and drops mean.
#include "ui/panels/shop_model.hpp"

#include <gtest/gtest.h>

#include "registry_fixture.hpp"

namespace tw {
namespace {

// Makes an entry for the player's side. With the level left at 0, items of one category differ
// only in id, name and price.
ShopEntry entry(const std::string& id, const std::string& type, int64_t price, const std::string& name,
                int64_t level = 0) {
    ShopEntry e;
    e.id = id;
    e.price = price;
    e.type = ShopEntry::Type::player_item;
    e.data = std::make_shared<Json>(Json{{"id", id}, {"item_type", type}, {"name", name}, {"level", level}});
    return e;
}

std::vector<std::string> ids(const std::vector<ShopEntry>& entries) {
    std::vector<std::string> out;
    for (const ShopEntry& e : entries) out.push_back(e.id);
    return out;
}

TEST(ShopModel, CategoryRanksAndFilterTexts) {
    // The case of the letters does not matter: armor in small letters still ranks 1. Rings,
    // amulets and jewelry share rank 2, and a key or an empty type gets 99, which puts it behind
    // the other categories.
    const std::vector<std::pair<std::string, int>> ranks = {
        {"WEAPON", 0}, {"armor", 1}, {"RING", 2}, {"AMULET", 2}, {"JEWELRY", 2}, {"TREASURE", 3},
        {"POTION", 4}, {"SCROLL", 5}, {"WAND", 6}, {"STAFF", 7}, {"ORB", 8}, {"KEY", 99}, {"", 99}};
    for (const auto& [type, rank] : ranks) EXPECT_EQ(category_rank(type), rank) << type;
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"all", "All"}, {"magic", "M"}, {"weapon", "W"}, {"armor", "A"}, {"jewelry", "J"}, {"treasure", "T"},
        {"potion", "P"}, {"scroll", "S"}, {"wand", "Wd"}, {"staff", "Sf"}, {"orb", "O"}, {"unidentified", "U"},
        {"misc", "Mc"}, {"buyback", "Buy"}, {"keys", "K"}};
    for (const auto& [filter, text] : texts) EXPECT_EQ(filter_button_text(filter), text) << filter;
}

struct SortCase {
    const char* name;
    ShopSortKey key;
    bool reversed;
    std::vector<std::string> expected;
};

// The order weapon, armor, potion holds in each case. By price the weapons run sword 10, axe 25
// and the potions tonic 5, elixir 30. Reversing swaps the items inside each pair but does not lift
// a potion above the mail.
const SortCase SORT_CASES[] = {
    {"name", ShopSortKey::name, false, {"axe", "sword", "mail", "elixir", "tonic"}},
    {"name_reversed", ShopSortKey::name, true, {"sword", "axe", "mail", "tonic", "elixir"}},
    {"price", ShopSortKey::price, false, {"sword", "axe", "mail", "tonic", "elixir"}},
    {"price_reversed", ShopSortKey::price, true, {"axe", "sword", "mail", "elixir", "tonic"}},
};

class ShopSortTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(ShopSortTest, GroupsStayInRankOrderAndTheKeyOrdersWithinThem) {
    std::vector<ShopEntry> pack = {entry("tonic", "POTION", 5, "tonic"), entry("sword", "WEAPON", 10, "sword"),
                                   entry("mail", "ARMOR", 40, "mail"), entry("elixir", "POTION", 30, "elixir"),
                                   entry("axe", "WEAPON", 25, "axe")};
    sort_player_side(pack, GetParam().key, GetParam().reversed);
    EXPECT_EQ(ids(pack), GetParam().expected);
}

// The name column becomes the test's suffix, so the names in the table must be unique.
INSTANTIATE_TEST_SUITE_P(Table, ShopSortTest, ::testing::ValuesIn(SORT_CASES),
                         [](const ::testing::TestParamInfo<SortCase>& info) { return info.param.name; });

// The window is the view less 40 pixels each way, and two panels of 247 leave 30 of its 524 pixels
// for the spaces. Eight filter buttons fill a row at this width, so the ninth, index 8, starts a
// second row 22 pixels lower, and the grid moves down by 20. The columns are (247 - 22) / 72,
// which is 3 in whole numbers.
TEST(ShopModel, FourteenFiltersTakeTwoRowsAtTheInitialSizeAndMoveTheGridDown) {
    // The world view of the 1024 x 768 window.
    const SDL_Rect view{0, 0, 564, 443};
    ShopLayout one_row = layout_shop(view, 8, 13);
    ShopLayout l = layout_shop(view, 14, 13);
    EXPECT_EQ(l.window.w, 524);
    EXPECT_EQ(l.window.h, 403);
    EXPECT_EQ(l.shop.panel.w, 247);
    EXPECT_EQ(l.shop.filter_rows, 2);
    EXPECT_EQ(one_row.shop.filter_rows, 1) << "eight buttons fit one row";
    EXPECT_EQ(l.shop.filters[8].x, l.shop.panel.x + 60);
    EXPECT_EQ(l.shop.filters[8].y, l.shop.filters[0].y + 22);
    EXPECT_EQ(l.shop.grid_y, one_row.shop.grid_y + 20);
    EXPECT_EQ(l.shop.grid_y, l.shop.panel.y + 35 + 20);
    EXPECT_EQ(l.shop.columns, (247 - 22) / 72);
    // At the largest size the panels are side by side, 10 px apart.
    ShopLayout big = layout_shop(SDL_Rect{0, 0, 1500, 900}, 14, 13);
    // Taking 40 from 1500 would leave 1460, so the width is held at 800. The panels are then wide
    // enough for the 14 filters to fit in one row.
    EXPECT_EQ(big.window.w, 800);
    EXPECT_EQ(big.player.panel.x - (big.shop.panel.x + big.shop.panel.w), 10);
    EXPECT_EQ(big.shop.filter_rows, 1);
    EXPECT_EQ(big.player.sort_price.x - big.player.sort_name.x, 65);
}

// The scroll counts rows and not pixels: with a scroll of 1, the top left cell holds the entry
// whose index equals the number of columns. A point in the gap between cells hits nothing, and the
// first index past the visible rows has no rectangle.
TEST(ShopModel, CellsAndHitsFollowTheScroll) {
    ShopLayout l = layout_shop(SDL_Rect{0, 0, 1500, 900}, 14, 13);
    const ShopSideLayout& side = l.shop;
    std::optional<SDL_Rect> first = shop_cell_rect(side, 0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->w, SHOP_CELL);
    EXPECT_EQ(shop_entry_at(side, 30, 0, first->x + 5, first->y + 5), 0u);
    EXPECT_EQ(shop_entry_at(side, 30, 1, first->x + 5, first->y + 5), static_cast<size_t>(side.columns));
    EXPECT_EQ(shop_entry_at(side, 30, 0, first->x + SHOP_CELL + 1, first->y + 5), std::nullopt) << "the gap";
    EXPECT_FALSE(shop_cell_rect(side, static_cast<size_t>(side.columns * side.visible_rows), 0));
}

// The time in second_press_ms is counted from the first press, which the test makes at 1000.
struct ClickCase {
    const char* name;
    int64_t second_press_ms;
    bool same_item;
    ShopAction expected;
};

// The limit is strict: 399 ms after the first press still trades and 400 does not. A press on
// another item does not trade even after 100 ms, since the two presses must name the same item.
const ClickCase CLICK_CASES[] = {
    {"within_399_ms_trades", 399, true, ShopAction::buy},
    {"at_400_ms_is_two_presses", 400, true, ShopAction::none},
    {"at_500_ms_is_two_presses", 500, true, ShopAction::none},
    {"another_item_is_a_new_press", 100, false, ShopAction::none},
};

class ShopDoubleClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ShopDoubleClick, TradesOnlyForTheSameItemInsideTheWindow) {
    ShopPointer pointer;
    EXPECT_EQ(pointer.press(ShopSide::shop, "dagger", 1000), ShopAction::none);
    EXPECT_EQ(pointer.press(ShopSide::shop, GetParam().same_item ? "dagger" : "potion", 1000 + GetParam().second_press_ms),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ShopDoubleClick, ::testing::ValuesIn(CLICK_CASES),
                         [](const ::testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

// Presses on the same item are 1000 ms apart, beyond the 400 ms limit of a double click, so a
// trade here comes from the release and not from a second press.
TEST(ShopModel, DropsTradeOnlyOnTheOtherSide) {
    ShopPointer pointer;
    pointer.press(ShopSide::shop, "dagger", 0);
    EXPECT_EQ(pointer.release(ShopSide::shop), ShopAction::none) << "dropped back on its own side";
    EXPECT_EQ(pointer.release(ShopSide::player), ShopAction::none) << "the drag ended with the first release";
    pointer.press(ShopSide::shop, "dagger", 1000);
    EXPECT_EQ(pointer.release(ShopSide::player), ShopAction::buy);
    pointer.press(ShopSide::player, "sword", 2000);
    EXPECT_EQ(pointer.release(std::nullopt), ShopAction::none) << "dropped outside both panels";
    pointer.press(ShopSide::player, "sword", 3000);
    EXPECT_EQ(pointer.release(ShopSide::shop), ShopAction::sell);
}

class ShopLists : public ::testing::Test {
protected:
    void SetUp() override { w.start(); }
    test::RegistryWorld w;
};

TEST_F(ShopLists, TheShopSideIsOrderedAndASaleWithoutBuybackIsHidden) {
    w.player().money = 100;
    w.shops().initialize_shopkeeper("trader", w.mob("trader").get());
    ASSERT_TRUE(w.pick_up("hub-sword"));
    ASSERT_TRUE(w.shops().sell_to_shopkeeper("trader", "hub-sword"));
    std::vector<ShopEntry> shop = shop_side_entries(w.shops(), "trader", w.player(), &w.game().assets());
    std::vector<std::string> order;
    // The star marks a buyback entry, so the count below finds the sold sword only if it is listed
    // as one.
    for (const ShopEntry& e : shop) order.push_back(e.id + (e.type == ShopEntry::Type::buyback ? "*" : ""));
    // (rank, level, name, id): the weapons first, the sold sword among them as a buyback entry.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(std::count(order.begin(), order.end(), "hub-sword*"), 1);
    // Compares neighbours by rank alone, so level, name and id are not checked here. Equal ranks
    // pass, as several weapons may stand together.
    for (size_t i = 1; i < shop.size(); ++i)
        EXPECT_LE(category_rank(get_str(*shop[i - 1].data, "item_type")), category_rank(get_str(*shop[i].data, "item_type")));
    EXPECT_EQ(ids(filter_shop_entries(shop, "buyback", w.player(), &w.game().assets())),
              (std::vector<std::string>{"hub-sword"}));
    // The list in shop was made before the time passed, so it has to be built again after the run
    // to show that the sale can no longer be bought back.
    w.run(150);
    shop = shop_side_entries(w.shops(), "trader", w.player(), &w.game().assets());
    for (const ShopEntry& e : shop) EXPECT_NE(e.type, ShopEntry::Type::buyback) << "the buyback window is over";
}

}  // namespace
}  // namespace tw
