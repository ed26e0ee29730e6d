// The priced rows of a trade, which the shop window and the driver both list: wares, sales waiting to be
// bought back, the pack with the shop's offer or its refusal, and nothing an unidentified item hides.
#include "trade/trade_rows.hpp"

#include <gtest/gtest.h>

#include "registry_fixture.hpp"
#include "trade/shopkeeper_manager.hpp"

namespace tw {
namespace {

using test::RegistryWorld;

// Both the id and the kind must match, since the same item can be looked for as a pack row or as a
// buyback row. The first match wins, and -1 means there is none, so callers check for a result of
// at least 0 before casting it to an index.
int row_index(const std::vector<TradeRow>& rows, const std::string& id, TradeRow::Kind kind) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id && rows[i].kind == kind) return static_cast<int>(i);
    return -1;
}

class TradeRowsTest : public ::testing::Test {
protected:
    void SetUp() override { w.start(); }
    // Opens the shop first and then builds the lists afresh, so a test that changes the world
    // calls this again instead of keeping an older TradeRows.
    TradeRows rows(const std::string& shop) {
        w.open_shop(shop);
        return list_trade_rows(w.shops(), shop, w.player(), &w.game().assets());
    }
    RegistryWorld w;
};

TEST_F(TradeRowsTest, ListsWaresAndThePackWithTheirPrices) {
    w.player().money = 100;
    ASSERT_TRUE(w.pick_up("hub-sword"));
    TradeRows r = rows("trader");
    std::vector<std::string> wares;
    // Joining id and price into one string lets a single comparison pin the order, the number and
    // the prices of the wares.
    for (const TradeRow& row : r.shop) wares.push_back(row.id + " " + std::to_string(row.price));
    EXPECT_EQ(wares, (std::vector<std::string>{"ware-dagger 15", "ware-potion 20", "hub-lamp 10", "ware-rag 0"}));
    EXPECT_TRUE(w.player().is_item_identified("ware-potion")) << "shop wares are always known";
    ASSERT_EQ(r.pack.size(), 1u);
    EXPECT_EQ(r.pack[0].name, "Old sword");
    EXPECT_EQ(r.pack[0].price, 20);
    EXPECT_EQ(trade_price_text(15, CURRENCY_GOLD), "15g");
    EXPECT_EQ(trade_price_text(5, CURRENCY_POINTS), "5qp");
}

// The player's side names an unidentified item as the pack does, and no more: no traits, spell,
// bonuses or attached skills reach its row.
TEST_F(TradeRowsTest, AnUnidentifiedItemShowsNoSecretsOnThePlayersSide) {
    auto item = std::make_shared<Json>(Json::parse(R"({"id": "rnd_00000000c0de", "name": "dull blade", "item_type": "WEAPON",
        "wear_location": "weapon", "cost": 40, "traits": ["magic", "keen_edge"], "bonus": {"brawn": 3},
        "spell_name": "Glimmer", "skills": [{"skill_id": "bolt", "charges": 2}]})"));
    // The item goes straight to the player, and the added trait gives its "magic" trait a chance
    // to leak into the row.
    w.player().add_item(item);
    w.player().add_trait("detect_magic");
    TradeRows r = rows("trader");
    int row = row_index(r.pack, "rnd_00000000c0de", TradeRow::Kind::pack);
    ASSERT_GE(row, 0);
    const TradeRow& blade = r.pack[static_cast<size_t>(row)];
    // The search is case-sensitive, so several words are listed in both forms.
    for (const std::string& t : {blade.name, blade.refusal})
        for (const char* secret : {"Keen", "keen", "Glimmer", "Bolt", "bolt", "Brawn", "brawn", "+3", "Traits", "Spell"})
            EXPECT_EQ(t.find(secret), std::string::npos) << "'" << t << "' tells " << secret;
    // Leaving out the first letter lets the name pass whether it is capitalised or has something
    // put before it.
    EXPECT_NE(blade.name.find("ull blade"), std::string::npos) << blade.name;
}

TEST_F(TradeRowsTest, ASoldItemIsOfferedBackOnlyWhileItsWindowLasts) {
    ASSERT_TRUE(w.pick_up("hub-sword"));
    w.open_shop("trader");
    ASSERT_TRUE(w.shops().sell_to_shopkeeper("trader", "hub-sword"));
    // Together with the single step below, this pins both sides of the limit: after 149 the row is
    // still there, after 150 it is gone.
    w.run(149);
    TradeRows r = rows("trader");
    int back = row_index(r.shop, "hub-sword", TradeRow::Kind::buyback);
    ASSERT_GE(back, 0);
    // The shop offers 20 for this sword in the first test and asks 22 to give it back.
    EXPECT_EQ(r.shop[static_cast<size_t>(back)].price, 22);
    w.run(1);
    EXPECT_EQ(row_index(rows("trader").shop, "hub-sword", TradeRow::Kind::buyback), -1);
}

TEST_F(TradeRowsTest, TheQuestGearTraderPricesInPointsAndSaysWhyItBuysNothing) {
    ASSERT_TRUE(w.pick_up("hub-sword"));
    TradeRows r = rows("quartermaster");
    ASSERT_EQ(r.shop.size(), 2u);
    EXPECT_EQ(r.shop[0].price, 5);
    // An item the shop will not buy keeps its row in the pack list, with the trader's words as the
    // refusal.
    ASSERT_EQ(r.pack.size(), 1u);
    EXPECT_EQ(r.pack[0].refusal, "\"I don't buy. Quest Points in, gear out. That's the trade.\"");
}

}  // namespace
}  // namespace tw
