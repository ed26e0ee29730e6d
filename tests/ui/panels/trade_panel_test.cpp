// The trading view: its layout inside the world view, the priced rows it lists, the footer that says
// what a click will cost before it is made, and clicks that buy and sell through the shop.
#include "ui/panels/trade_panel.hpp"

#include <gtest/gtest.h>

#include "registry_fixture.hpp"
#include "sdl_events.hpp"
#include "shell/event_manager.hpp"
#include "ui/ui.hpp"

namespace tw {
namespace {

using test::key_down;
using test::mouse_down;
using test::RegistryWorld;

// The centre of a list's row `index` (counted from the first row shown).
SDL_Point row_centre(const SDL_Rect& list, int index) {
    // For index 2 this gives list.y + 2 * TRADE_ROW_HEIGHT + TRADE_ROW_HEIGHT / 2. It matches an
    // index into the rows only while the list is not scrolled.
    return SDL_Point{list.x + list.w / 2, list.y + index * TRADE_ROW_HEIGHT + TRADE_ROW_HEIGHT / 2};
}

// The kind is part of the match because one id can stand for different rows: a sword is a pack row
// before its sale and a buyback row after it. Returns -1 when no row fits, so check for that
// before casting to size_t.
int row_index(const std::vector<TradeRow>& rows, const std::string& id, TradeRow::Kind kind) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id && rows[i].kind == kind) return static_cast<int>(i);
    return -1;
}

// ---- Layout ----

TEST(TradeLayout, TheWindowFitsTheWorldViewWithItsListsSideBySide) {
    // A mid-sized view, a large one and a small one at the origin, so the limits are checked both
    // with room to spare and when space is tight.
    for (SDL_Rect view : {SDL_Rect{200, 0, 564, 443}, SDL_Rect{200, 0, 1200, 900}, SDL_Rect{0, 0, 400, 300}}) {
        TradeLayout l = trade_layout(view);
        SDL_Rect inner{view.x + TRADE_MARGIN, view.y + TRADE_MARGIN, view.w - 2 * TRADE_MARGIN, view.h - 2 * TRADE_MARGIN};
        SDL_Rect clipped;
        // Clipping the window to the inner area must give the window back unchanged, which holds
        // only if it lies wholly inside the margins. The ASSERT matters because without an overlap
        // the clipped rectangle means nothing.
        ASSERT_TRUE(SDL_IntersectRect(&inner, &l.window, &clipped));
        EXPECT_TRUE(SDL_RectEquals(&clipped, &l.window)) << view.w << "x" << view.h;
        EXPECT_LE(l.window.w, TRADE_MAX_WIDTH);
        EXPECT_LE(l.shop_list.x + l.shop_list.w, l.pack_list.x) << "the columns do not overlap";
        EXPECT_LE(l.pack_list.x + l.pack_list.w, l.window.x + l.window.w);
        EXPECT_LE(l.shop_list.y + l.shop_list.h, l.footer.y);
        // The list is an exact number of rows high, so no row is cut off at the bottom.
        EXPECT_EQ(l.shop_list.h, l.visible_rows * TRADE_ROW_HEIGHT);
    }
}

// One case for trade_row_at. The name becomes part of the generated test's name, so it may hold
// only letters and digits and must differ from the others.
struct RowHit {
    const char* name;
    int first_row;
    int dy;  // below the list's top
    size_t rows;
    int expected;  // -1: none
};

class TradeRowAt : public ::testing::TestWithParam<RowHit> {};

TEST_P(TradeRowAt, MapsAPointToTheScrolledRow) {
    const RowHit& c = GetParam();
    // The list is ten rows high, more than the five rows the cases supply, which leaves empty
    // space below the last row to click in. The x of 150 lies within 100 to 300, so only y decides
    // the hit.
    SDL_Rect list{100, 50, 200, 10 * TRADE_ROW_HEIGHT};
    std::optional<size_t> hit = trade_row_at(list, c.first_row, c.rows, 150, list.y + c.dy);
    if (c.expected < 0) EXPECT_FALSE(hit);
    else EXPECT_EQ(hit, static_cast<size_t>(c.expected));
}

// ScrolledByTwo points at the first visible slot, and 2 + 0 gives row 2. PastTheLastRow falls in
// slot 5 of a list with rows 0 to 4: inside the rectangle, yet on no row. AboveTheList is one
// pixel too high, which must not round to row 0.
INSTANTIATE_TEST_SUITE_P(
    Points, TradeRowAt,
    ::testing::Values(RowHit{"FirstRow", 0, 1, 5, 0}, RowHit{"ThirdRow", 0, 2 * TRADE_ROW_HEIGHT + 3, 5, 2},
                      RowHit{"ScrolledByTwo", 2, 1, 5, 2}, RowHit{"PastTheLastRow", 0, 5 * TRADE_ROW_HEIGHT + 1, 5, -1},
                      RowHit{"AboveTheList", 0, -1, 5, -1}, RowHit{"EmptyList", 0, 1, 0, -1}),
    [](const ::testing::TestParamInfo<RowHit>& info) { return std::string(info.param.name); });

// ---- Rows and clicks ----

class TradeView : public ::testing::Test {
protected:
    // As in other fixtures over a started world, the UI pointer is taken after start() and is
    // owned by the game, not by the test.
    void SetUp() override {
        w.start();
        ui = w.game().ui();
        ASSERT_NE(ui, nullptr);
    }
    // Calls the UI's open_trade directly and returns the UI's own panel, so a later open() hands
    // back a panel that the UI still owns.
    TradePanel& open(const std::string& shop) {
        ui->open_trade(w.mob(shop));
        return *ui->trade_panel();
    }
    RegistryWorld w;
    UI* ui = nullptr;
};

TEST_F(TradeView, ListsWaresAndThePackWithTheirPrices) {
    w.player().money = 100;
    ASSERT_TRUE(w.pick_up("hub-sword"));
    TradePanel& view = open("trader");
    ASSERT_TRUE(view.active());
    std::vector<std::string> wares;
    // Joining id and price into one string lets a single comparison check which wares are listed,
    // in what order and at what price. The rag shows that a price of 0 does not drop a ware from
    // the list.
    for (const TradeRow& row : view.rows().shop) wares.push_back(row.id + " " + std::to_string(row.price));
    EXPECT_EQ(wares, (std::vector<std::string>{"ware-dagger 15", "ware-potion 20", "hub-lamp 10", "ware-rag 0"}));
    EXPECT_TRUE(w.player().is_item_identified("ware-potion")) << "shop wares are always known";
    ASSERT_EQ(view.rows().pack.size(), 1u);
    EXPECT_EQ(view.rows().pack[0].name, "Old sword");
    EXPECT_EQ(view.rows().pack[0].price, 20);
    // The same kind of number takes its suffix from the currency: g for gold, qp for points.
    EXPECT_EQ(trade_price_text(15, CURRENCY_GOLD), "15g");
    EXPECT_EQ(trade_price_text(5, CURRENCY_POINTS), "5qp");
}

// The player's side of the trade view names an unidentified item as the pack does, and no more: no
// traits, spell, bonuses or attached skills reach its rows or the footer.
TEST_F(TradeView, AnUnidentifiedItemShowsNoSecretsOnThePlayersSide) {
    // Every hidden property is given a distinctive word, so a leak of any one of them can be found
    // by searching the texts.
    auto item = std::make_shared<Json>(Json::parse(R"({"id": "rnd_00000000c0de", "name": "dull blade", "item_type": "WEAPON",
        "wear_location": "weapon", "cost": 40, "traits": ["magic", "keen_edge"], "bonus": {"brawn": 3},
        "spell_name": "Glimmer", "skills": [{"skill_id": "bolt", "charges": 2}]})"));
    w.player().add_item(item);
    // Even a player who can detect magic must not see the listed secrets. The word "magic" itself
    // is not among them, so a mark saying only that would pass.
    w.player().add_trait("detect_magic");
    TradePanel& view = open("trader");
    int row = row_index(view.rows().pack, "rnd_00000000c0de", TradeRow::Kind::pack);
    ASSERT_GE(row, 0);
    std::vector<std::string> texts{view.rows().pack[static_cast<size_t>(row)].name,
                                   view.rows().pack[static_cast<size_t>(row)].refusal};
    SDL_Point at = row_centre(view.layout().pack_list, row);
    // update() records what the pointer is over and hover_hint() then describes it, so the hint
    // must be read after the update.
    view.update(at.x, at.y);
    texts.push_back(view.hover_hint());
    for (const std::string& t : texts)
        for (const char* secret : {"Keen", "keen", "Glimmer", "Bolt", "bolt", "Brawn", "brawn", "+3", "Traits", "Spell"})
            EXPECT_EQ(t.find(secret), std::string::npos) << "'" << t << "' tells " << secret;
    // Guards against an empty name, which would pass the search above. Leaving off the first
    // letter accepts both "dull blade" and "Dull blade".
    EXPECT_NE(texts[0].find("ull blade"), std::string::npos) << texts[0];
}

TEST_F(TradeView, TheFooterNamesThePriceBeforeAClickBuysOrSellsForExactlyThat) {
    w.player().money = 100;
    ASSERT_TRUE(w.pick_up("hub-sword"));
    TradePanel& view = open("trader");
    // A copy taken once; the clicks below rely on the lists keeping their places while rows come
    // and go.
    TradeLayout l = view.layout();

    int dagger = row_index(view.rows().shop, "ware-dagger", TradeRow::Kind::ware);
    SDL_Point at = row_centre(l.shop_list, dagger);
    view.update(at.x, at.y);
    EXPECT_EQ(view.hover_hint(), "Buy Dagger for 15 gold.");
    // One click is enough here. The money runs 100 - 15 = 85, then 85 + 20 = 105 after the sale,
    // then 105 - 22 = 83 after buying back.
    ASSERT_TRUE(ui->handle_event(mouse_down(at.x, at.y), 0));
    EXPECT_EQ(w.player().money, 85);
    EXPECT_EQ(w.last_message(), "You buy dagger for 15 gold.");

    // Searched for after the purchase, because the dagger now shares the pack list and may come
    // before the sword.
    int sword = row_index(view.rows().pack, "hub-sword", TradeRow::Kind::pack);
    at = row_centre(l.pack_list, sword);
    view.update(at.x, at.y);
    EXPECT_EQ(view.hover_hint(), "Sell Old sword for 20 gold.");
    ASSERT_TRUE(ui->handle_event(mouse_down(at.x, at.y), 0));
    EXPECT_EQ(w.player().money, 105);

    // The sale now waits on the shop's side at its buyback price.
    int back = row_index(view.rows().shop, "hub-sword", TradeRow::Kind::buyback);
    ASSERT_GE(back, 0);
    // Two more than the 20 paid for it, so selling and buying back costs the player 2 gold.
    EXPECT_EQ(view.rows().shop[static_cast<size_t>(back)].price, 22);
    at = row_centre(l.shop_list, back);
    view.update(at.x, at.y);
    EXPECT_EQ(view.hover_hint(), "Buy back Old sword for 22 gold.");
    ASSERT_TRUE(ui->handle_event(mouse_down(at.x, at.y), 0));
    EXPECT_EQ(w.player().money, 83);
    EXPECT_TRUE(w.player().has_item("hub-sword"));
    // Once bought back, the sword must leave the shop's side, or it could be bought a second time.
    EXPECT_EQ(row_index(view.rows().shop, "hub-sword", TradeRow::Kind::buyback), -1);
}

TEST_F(TradeView, ASoldItemIsOfferedBackOnlyWhileItsWindowLasts) {
    ASSERT_TRUE(w.pick_up("hub-sword"));
    // Sold through the shop manager with no view open, so nothing holds the clock while the
    // buyback window runs down.
    ASSERT_TRUE(w.shops().sell_to_shopkeeper("trader", "hub-sword"));
    w.run(149);
    EXPECT_GE(row_index(open("trader").rows().shop, "hub-sword", TradeRow::Kind::buyback), 0);
    // The open view holds the clock, so it is closed before time moves on. The offer is still
    // there after 149 and gone after 149 + 1 = 150.
    ui->close_trade();
    w.run(1);
    EXPECT_EQ(row_index(open("trader").rows().shop, "hub-sword", TradeRow::Kind::buyback), -1);
}

TEST_F(TradeView, TheQuestGearTraderPricesInPointsAndSaysWhyItBuysNothing) {
    ASSERT_TRUE(w.pick_up("hub-sword"));
    TradePanel& view = open("quartermaster");
    ASSERT_EQ(view.rows().shop.size(), 2u);
    EXPECT_EQ(view.rows().shop[0].price, 5);
    ASSERT_EQ(view.rows().pack.size(), 1u);
    EXPECT_EQ(view.rows().pack[0].refusal, "\"I don't buy. Quest Points in, gear out. That's the trade.\"");
    SDL_Point at = row_centre(view.layout().pack_list, 0);
    view.update(at.x, at.y);
    // For an item the shop will not take, the footer repeats the row's refusal in place of a sell
    // price.
    EXPECT_EQ(view.hover_hint(), view.rows().pack[0].refusal);
    at = row_centre(view.layout().shop_list, 0);
    view.update(at.x, at.y);
    EXPECT_EQ(view.hover_hint(), "Buy Warden's helm for 5 Quest Points.");
}

TEST_F(TradeView, TheViewStopsTheClockAndClosesWithEscapeOrAClickOutside) {
    open("trader");
    EXPECT_EQ(w.game().tick_manager().pause_reason(), PauseReason::shop_ui);
    // Escape goes through the event manager, while the clicks below are handed straight to the UI.
    w.game().event_manager().pump_event(key_down(SDLK_ESCAPE));
    EXPECT_FALSE(ui->trade_open());

    TradePanel& view = open("trader");
    TradeLayout l = view.layout();
    // A right click inside the window's lower left corner is taken but neither trades nor closes
    // anything, so it cannot reach the world behind.
    ASSERT_TRUE(ui->handle_event(mouse_down(l.window.x + 5, l.window.y + l.window.h - 5, SDL_BUTTON_RIGHT), 0))
        << "the view takes every click while open";
    EXPECT_TRUE(ui->trade_open());
    // Five pixels left of and above the window's corner. The click counts as handled even though
    // all it does is close the view.
    ASSERT_TRUE(ui->handle_event(mouse_down(l.window.x - 5, l.window.y - 5), 0));
    EXPECT_FALSE(ui->trade_open());

    open("trader");
    ASSERT_TRUE(ui->handle_event(mouse_down(l.close_box.x + 2, l.close_box.y + 2), 0));
    EXPECT_FALSE(ui->trade_open());
    // With the view closed no pause reason may remain, or the game would stay stopped.
    EXPECT_FALSE(w.game().tick_manager().pause_reason().has_value());
}

// The world's hover card never shows through the trading view: with the pointer resting on a tile of
// the world view, the tile is hovered until the shop opens over it.
TEST_F(TradeView, NoWorldHoverWhileTheShopIsOpen) {
    Panel* view = ui->get_panel("world_view");
    ASSERT_NE(view, nullptr);
    w.game().set_virtual_pointer(SDL_Point{view->rect.x + view->rect.w / 2, view->rect.y + view->rect.h / 2});
    ASSERT_TRUE(w.game().hovered_tile().has_value());
    open("trader");
    EXPECT_FALSE(w.game().hovered_tile().has_value());
    // Closing alone must bring the hover back, since the pointer has stayed where it was.
    ui->close_trade();
    EXPECT_TRUE(w.game().hovered_tile().has_value());
}

}  // namespace
}  // namespace tw
