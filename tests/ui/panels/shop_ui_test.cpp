// The shop window: opened from Talk's shop entry, it holds the clock; a double click inside 400 ms
// trades and a slower one does not; a drag trades only onto the other side; every trade moves the gold
// by exactly the price the cell showed; the right-click menu buys; Escape closes.
#include "ui/panels/shop_ui.hpp"

#include <gtest/gtest.h>

#include "registry_fixture.hpp"
#include "sdl_events.hpp"
#include "shell/event_manager.hpp"
#include "shell/tick_manager.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "trade/trade_rows.hpp"
#include "ui/ui.hpp"

namespace tw {
namespace {

// Fixture that owns a started world and borrows its UI. Each test opens a shop through open(),
// then feeds the ShopUI presses with explicit times, so the double-click rule is tested without
// waiting on a real clock.
class ShopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The UI pointer is fetched only after start(). A failed ASSERT in SetUp keeps the test
        // body from running, so tests may use ui without checking it.
        w.start();
        ui = w.game().ui();
        ASSERT_NE(ui, nullptr);
    }
    // Opens through the game's services instead of calling the UI directly, then returns a
    // reference to the UI's own ShopUI. The object belongs to the UI, so a test can keep the
    // reference after the window closes and still read active.
    ShopUI& open(const std::string& shop) {
        w.game().services().open_trade(w.mob(shop));
        return *ui->shop_ui();
    }
    // The centre of entry `index` of a side.
    static SDL_Point centre(const ShopUI& shop, ShopSide side, size_t index) {
        const ShopSideLayout& l = side == ShopSide::shop ? shop.layout().shop : shop.layout().player;
        std::optional<SDL_Rect> r = shop_cell_rect(l, index, 0);
        // An entry that has no cell rectangle gives (-1, -1), which lies above and to the left of
        // anything on screen, so a press there cannot hit a cell by accident.
        return r ? SDL_Point{r->x + r->w / 2, r->y + r->h / 2} : SDL_Point{-1, -1};
    }
    static size_t index_of(const std::vector<ShopEntry>& entries, const std::string& id) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].id == id) return i;
        // Not found is reported as size(), one past the last entry. A result must be below size()
        // before it is used as an index.
        return entries.size();
    }

    test::RegistryWorld w;
    UI* ui = nullptr;
};

TEST_F(ShopWindow, OpensHoldsTheClockAndClosesWithEscape) {
    ShopUI& shop = open("trader");
    ASSERT_TRUE(shop.active);
    EXPECT_EQ(w.game().tick_manager().pause_reason(), PauseReason::shop_ui);
    EXPECT_FALSE(shop.shop_side().empty());
    // The buyback filter is expected last in the list, which is why back() is compared and not a
    // search made.
    EXPECT_EQ(shop.filters(ShopSide::shop).back(), "buyback");
    // The key goes through the event manager, so this covers the whole route from an SDL event to
    // the window; true means the event was taken.
    EXPECT_TRUE(w.game().event_manager().pump_event(test::key_down(SDLK_ESCAPE)));
    EXPECT_FALSE(shop.active);
}

TEST_F(ShopWindow, ADoubleClickInsideTheWindowBuysAtTheShownPrice) {
    w.player().money = 100;
    ShopUI& shop = open("trader");
    size_t i = index_of(shop.shop_side(), "ware-dagger");
    ASSERT_LT(i, shop.shop_side().size());
    // The price is copied before any trade, because a purchase can change the entries it is read
    // from.
    const int64_t price = shop.shop_side()[i].price;
    SDL_Point p = centre(shop, ShopSide::shop, i);
    shop.left_press(p.x, p.y, 10000);
    shop.left_release(p.x, p.y);
    // 10500 - 10000 = 500 ms, over the 400 ms limit, so this press does not trade. It does become
    // the new starting point for the next comparison.
    shop.left_press(p.x, p.y, 10500);
    shop.left_release(p.x, p.y);
    EXPECT_EQ(w.player().money, 100) << "500 ms apart: two presses, no trade";
    // 10899 - 10500 = 399 ms, just inside the limit, although 899 ms have passed since the first
    // press. The trade happens on the press itself; no release follows.
    shop.left_press(p.x, p.y, 10899);
    EXPECT_EQ(w.player().money, 100 - price) << "399 ms after the last press: bought";
    size_t pack_before = w.player().inventory.size();
    EXPECT_GE(pack_before, 1u);
}

TEST_F(ShopWindow, DragsTradeOnlyOntoTheOtherSideForTheShownPrice) {
    w.player().money = 100;
    ASSERT_TRUE(w.pick_up("hub-sword"));
    ShopUI& shop = open("trader");
    size_t ware = index_of(shop.shop_side(), "ware-dagger");
    SDL_Point from = centre(shop, ShopSide::shop, ware);
    const int64_t price = shop.shop_side()[ware].price;
    shop.left_press(from.x, from.y, 1000);
    // Three pixels from the press is still on the shop side, so the drag ends where it began and
    // nothing is bought.
    shop.left_release(from.x + 3, from.y + 3);
    EXPECT_EQ(w.player().money, 100) << "dropped back on the shop side";
    // 4000 ms after the previous press, so a purchase here can only come from the drag and not
    // from a double click on the same cell.
    shop.left_press(from.x, from.y, 5000);
    const SDL_Rect& pack = shop.layout().player.panel;
    // The middle of the whole player panel is enough as a drop point; it need not be an item's
    // cell.
    shop.left_release(pack.x + pack.w / 2, pack.y + pack.h / 2);
    EXPECT_EQ(w.player().money, 100 - price);

    // Looked up only now, since the dagger just bought has joined the player's side and may have
    // moved the sword's index.
    size_t sword = index_of(shop.player_side(), "hub-sword");
    ASSERT_LT(sword, shop.player_side().size());
    const int64_t offer = shop.player_side()[sword].price;
    SDL_Point own = centre(shop, ShopSide::player, sword);
    shop.left_press(own.x, own.y, 9000);
    const SDL_Rect& wares = shop.layout().shop.panel;
    shop.left_release(wares.x + wares.w / 2, wares.y + wares.h / 2);
    // Both trades add up: the starting 100, less the dagger's shown price, plus the sword's shown
    // offer.
    EXPECT_EQ(w.player().money, 100 - price + offer);
    EXPECT_LT(index_of(shop.shop_side(), "hub-sword"), shop.shop_side().size()) << "offered back at once";
}

TEST_F(ShopWindow, TheRightClickMenuBuysAndTheSortButtonsFlip) {
    w.player().money = 100;
    ShopUI& shop = open("trader");
    size_t i = index_of(shop.shop_side(), "ware-potion");
    SDL_Point p = centre(shop, ShopSide::shop, i);
    const int64_t price = shop.shop_side()[i].price;
    shop.right_press(p.x, p.y);
    ASSERT_TRUE(shop.context_menu().active);
    EXPECT_EQ(shop.context_menu().options, (std::vector<std::string>{"View", "Buy"}));
    const SDL_Rect& m = shop.context_menu().rect;
    // The 5 skips the menu's top edge, ROW skips "View", and the last 10 lands inside the second
    // row, "Buy".
    EXPECT_TRUE(shop.handle_event(test::mouse_down(m.x + 10, m.y + 5 + ShopContextMenu::ROW + 10)));
    EXPECT_FALSE(shop.context_menu().active);
    EXPECT_EQ(w.player().money, 100 - price);

    const SDL_Rect& by_price = shop.layout().player.sort_price;
    shop.left_press(by_price.x + 2, by_price.y + 2, 0);
    EXPECT_EQ(shop.sort_key(), ShopSortKey::price);
    // The first press only selects the price key and leaves the order unreversed; a second press
    // on the same button reverses it.
    EXPECT_FALSE(shop.sort_reversed());
    shop.left_press(by_price.x + 2, by_price.y + 2, 1000);
    EXPECT_TRUE(shop.sort_reversed()) << "pressing the active key flips the order";
    const SDL_Rect& outside = shop.layout().window;
    shop.left_press(outside.x - 5, outside.y - 5, 2000);
    EXPECT_FALSE(shop.active) << "a click outside the window closes it";
    EXPECT_EQ(open("trader").sort_key(), ShopSortKey::price) << "the sort persists between openings";
}

TEST_F(ShopWindow, OpeningClosesTheInventoryGrid) {
    ui->toggle_inventory();
    // Checked first, because the later check would prove nothing if the grid had never been shown.
    ASSERT_TRUE(ui->inventory_visible());
    open("trader");
    EXPECT_FALSE(ui->inventory_visible());
}

TEST_F(ShopWindow, TheQuestGearTraderRefusesASaleAndBothSidesStay) {
    ASSERT_TRUE(w.pick_up("hub-sword"));
    w.player().money = 50;
    ShopUI& shop = open("quartermaster");
    ASSERT_EQ(shop.shop_side().size(), 2u);
    // The price is a bare number; the currency looked up from the shop's id is what makes 5 read
    // as "5qp" and not "5g".
    EXPECT_EQ(trade_price_text(shop.shop_side()[0].price, w.shops().currency_for(shop.shop_id())), "5qp");
    // Sizes are copied before the attempt so that a refused sale can be shown to leave both lists
    // alone.
    const size_t wares = shop.shop_side().size(), pack = shop.player_side().size();
    EXPECT_FALSE(shop.sell("hub-sword"));
    EXPECT_EQ(w.game().messages().back(), "\"I don't buy. Quest Points in, gear out. That's the trade.\"");
    EXPECT_EQ(shop.shop_side().size(), wares);
    EXPECT_EQ(shop.player_side().size(), pack);
    EXPECT_EQ(w.player().money, 50);
}

// The world's hover card never shows through the shop window: with the pointer resting on a tile of
// the world view, the tile is hovered until the shop opens over it.
TEST_F(ShopWindow, NoWorldHoverWhileTheShopIsOpen) {
    Panel* view = ui->get_panel("world_view");
    ASSERT_NE(view, nullptr);
    w.game().set_virtual_pointer(SDL_Point{view->rect.x + view->rect.w / 2, view->rect.y + view->rect.h / 2});
    ASSERT_TRUE(w.game().hovered_tile().has_value());
    open("trader");
    EXPECT_FALSE(w.game().hovered_tile().has_value());
    // The pointer is not moved again, so the hover returning shows that the open shop alone was
    // holding it back.
    ui->close_trade();
    EXPECT_TRUE(w.game().hovered_tile().has_value());
}

}  // namespace
}  // namespace tw
