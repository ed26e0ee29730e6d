/*
 * Drives a shop through its whole trade: opening with its wares, selling to the player, buying
 * from the player, buying back and restocking. Each test builds its own world and opens the shop
 * before trading, and the results are read from the purse, the pack, the shop's stock, the item
 * registry and the last message. The stock mixes two kinds of entry, wares that stay and items the
 * player sold, and they may share an id. Several tests exist to keep those two apart, and others
 * move the clock because buyback, respawn and restock depend on ticks.
 */
#include "trade/shopkeeper_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/assets.hpp"
#include "quests/journal.hpp"
#include "trade/trade_rows.hpp"
#include "registry_fixture.hpp"

namespace tw {
namespace {

using test::RegistryWorld;

// A ware and a sold item can stand in the same stock under one id, so the id alone is not enough
// to find an entry and the flag picks the kind. The result is null when the shop has no entry of
// that kind, so a caller that dereferences it must know the entry is there.
RecordPtr stock_entry(ShopkeeperManager& shops, const std::string& shop, const std::string& id, bool ware) {
    for (const RecordPtr& entry : shops.get_shopkeeper_inventory(shop))
        if (get_str(*entry, "id") == id && (ware ? ShopkeeperManager::is_ware(*entry) : ShopkeeperManager::is_sold(*entry)))
            return entry;
    return nullptr;
}

// ---- Opening ----

TEST(ShopkeeperManager, OpeningStocksTheWaresTheCacheKnowsAndReadsThePersonality) {
    RegistryWorld w;
    w.start();
    // Four shops are opened because they differ in what is checked below: the trader keeps plain
    // prices, the smith and the grocer each have a multiplier of their own, and the quartermaster
    // takes points.
    for (const char* shop : {"trader", "smith", "grocer", "quartermaster"}) w.open_shop(shop);
    std::vector<std::string> ids;
    for (const RecordPtr& entry : w.shops().get_shopkeeper_inventory("trader")) {
        ids.push_back(get_str(*entry, "id"));
        EXPECT_EQ(get_str(*entry, "status"), STOCK_WARE);
    }
    // The comparison is exact, so it fixes the order of the wares as well as which of them were
    // stocked.
    EXPECT_EQ(ids, (std::vector<std::string>{"ware-dagger", "ware-potion", "hub-lamp", "ware-rag"}));
    // buy scales what the player pays and sell scales what the shop pays out, so a buy of 1.2
    // makes the smith dearer than the trader at 1.0.
    EXPECT_DOUBLE_EQ(w.shops().shopkeeper_pricing["smith"].buy, 1.2);
    EXPECT_DOUBLE_EQ(w.shops().shopkeeper_pricing["grocer"].sell, 0.6);
    EXPECT_DOUBLE_EQ(w.shops().shopkeeper_pricing["trader"].buy, 1.0);
    EXPECT_EQ(w.shops().currency_for("quartermaster"), CURRENCY_POINTS);
    EXPECT_EQ(w.shops().currency_for("trader"), CURRENCY_GOLD);
    EXPECT_EQ(w.shops().currency_name("quartermaster", 1), "Quest Point");
    EXPECT_EQ(w.shops().currency_name("quartermaster", 5), "Quest Points");
}

// ---- Buying ----

TEST(ShopkeeperManager, BuyingAWareHandsOverACopyOfItsOwnAndTheWareStays) {
    RegistryWorld w;
    w.start();
    w.open_shop("trader");
    w.player().money = 100;
    ASSERT_TRUE(w.shops().buy_from_shopkeeper("trader", "ware-dagger"));
    // The copy gets a new id at purchase, so last_bought_id must be read before another purchase
    // is made. Every later check on the bought dagger goes through this id, not the ware's.
    std::string copy = w.shops().last_bought_id();
    EXPECT_EQ(w.player().money, 85);
    EXPECT_EQ(w.last_message(), "You buy dagger for 15 gold.");
    ASSERT_TRUE(w.player().has_item(copy));
    const Json& bought = *w.player().get_inventory_item(copy);
    EXPECT_NE(copy, "ware-dagger");
    EXPECT_EQ(get_str(bought, "bought_from_shop"), "trader");
    EXPECT_EQ(get_str(bought, "graphic_file"), "dagger.png") << "the copy keeps the ware's picture";
    EXPECT_TRUE(w.player().is_item_identified(copy));
    EXPECT_TRUE(w.game().assets().items.count(copy)) << "the copy is in the item cache";
    EXPECT_EQ(w.state_of(copy), "player");
    // The registry marks the copy as ephemeral, unlike an authored item, which has a place in the
    // world to return to.
    EXPECT_TRUE(w.registry().record(copy)->ephemeral());
    EXPECT_NE(stock_entry(w.shops(), "trader", "ware-dagger", true), nullptr) << "wares never run out";
}

// The trader's lamp and the lamp lying in the hub have the same id. If the purchase handed over
// that id, the registry would take the world's lamp to be in the pack; a fresh id keeps it
// in_world with its one placement.
TEST(ShopkeeperManager, AWareSharingAWorldItemsIdLeavesTheWorldItemAlone) {
    RegistryWorld w;
    w.start();
    w.open_shop("trader");
    w.player().money = 100;
    ASSERT_TRUE(w.shops().buy_from_shopkeeper("trader", "hub-lamp"));
    EXPECT_NE(w.shops().last_bought_id(), "hub-lamp");
    EXPECT_EQ(w.state_of("hub-lamp"), "in_world");
    EXPECT_EQ(w.placed("hub-lamp").size(), 1u) << "the lamp on the ground is untouched";
}

TEST(ShopkeeperManager, TooLittleMoneyRefusesAndChangesNothing) {
    RegistryWorld w;
    w.start();
    w.open_shop("trader");
    // One gold below the price of 15, the nearest amount that must still be refused.
    w.player().money = 14;
    size_t pack = w.player().inventory.size();
    EXPECT_FALSE(w.shops().buy_from_shopkeeper("trader", "ware-dagger"));
    EXPECT_EQ(w.last_message(), "You don't have enough gold. The item costs 15.");
    EXPECT_EQ(w.player().money, 14);
    EXPECT_EQ(w.player().inventory.size(), pack);
    EXPECT_FALSE(w.shops().buy_from_shopkeeper("trader", "no-such-ware"));
    EXPECT_EQ(w.last_message(), "That item is not available.");
}

TEST(ShopkeeperManager, TheQuestGearTraderSellsForPointsAndBuysNothing) {
    RegistryWorld w;
    w.start();
    w.open_shop("quartermaster");
    // The points live in the journal's quest log and not on the player, so a purchase here has to
    // change the log and leave the purse of 1000 alone.
    QuestLog& log = w.game().journal()->quests();
    log.add_points(3);
    w.player().money = 1000;
    // The helm costs 5 points and only 3 are held, so it is refused. The tonic at 2 is then
    // affordable and leaves 1.
    EXPECT_EQ(w.shops().calc_buy_price("quartermaster", *stock_entry(w.shops(), "quartermaster", "qg-helm", true)), 5);
    EXPECT_FALSE(w.shops().buy_from_shopkeeper("quartermaster", "qg-helm"));
    EXPECT_EQ(w.last_message(), "You don't have enough Quest Points. The item costs 5.");
    EXPECT_EQ(log.quest_points(), 3);
    ASSERT_TRUE(w.shops().buy_from_shopkeeper("quartermaster", "qg-tonic"));
    EXPECT_EQ(w.last_message(), "You buy tonic for 2 Quest Points.");
    EXPECT_EQ(log.quest_points(), 1);
    EXPECT_EQ(w.player().money, 1000) << "gold is no use here";

    // The sword is one the trader would pay gold for, so the refusal comes from the shop and not
    // from the item.
    ASSERT_TRUE(w.pick_up("hub-sword"));
    EXPECT_FALSE(w.shops().sell_to_shopkeeper("quartermaster", "hub-sword"));
    EXPECT_EQ(w.last_message(), "\"I don't buy. Quest Points in, gear out. That's the trade.\"");
    EXPECT_TRUE(w.player().has_item("hub-sword"));
}

// ---- Selling and buying back ----

TEST(ShopkeeperManager, SellingThenBuyingBackWithinTheWindowCostsATenthMore) {
    RegistryWorld w;
    w.start();
    w.open_shop("trader");
    // An empty purse makes the amount after the sale equal to the sale price itself, 20 gold.
    w.player().money = 0;
    ASSERT_TRUE(w.pick_up("hub-sword"));
    ASSERT_TRUE(w.shops().sell_to_shopkeeper("trader", "hub-sword"));
    EXPECT_EQ(w.player().money, 20);
    EXPECT_EQ(w.last_message(), "You sell old sword for 20 gold.");
    EXPECT_FALSE(w.player().has_item("hub-sword"));
    RecordPtr sold = stock_entry(w.shops(), "trader", "hub-sword", false);
    ASSERT_NE(sold, nullptr);
    EXPECT_EQ(get_str(*sold, "sold_to"), "trader");
    // The buyback price is the amount paid plus a tenth: 20 + 2 = 22.
    EXPECT_EQ(w.shops().calc_buy_price("trader", *sold), 22);
    EXPECT_EQ(w.game().journal()->gold_earned(), 20) << "sales are income";

    // The clock moves on a little but stays inside the buyback window; past it the sword would no
    // longer be waiting. The purse then goes from 100 to 78.
    w.run(100);
    w.player().money = 100;
    ASSERT_TRUE(w.shops().buy_back("trader", "hub-sword"));
    EXPECT_EQ(w.player().money, 78);
    EXPECT_TRUE(w.player().has_item("hub-sword")) << "a bought-back item keeps its own id";
    EXPECT_EQ(w.state_of("hub-sword"), "player");
    // Both traces of the sale must go, the buyback record and the sold entry in the stock. If one
    // were left, the sword could be offered again while the player holds it.
    EXPECT_EQ(w.shops().buyback_for("hub-sword", "trader"), nullptr);
    EXPECT_EQ(stock_entry(w.shops(), "trader", "hub-sword", false), nullptr);
}

TEST(ShopkeeperManager, AFailedBuybackPaymentKeepsTheBuybackWaiting) {
    RegistryWorld w;
    w.start();
    w.open_shop("trader");
    ASSERT_TRUE(w.pick_up("hub-sword"));
    ASSERT_TRUE(w.shops().sell_to_shopkeeper("trader", "hub-sword"));
    // One gold short of the 22 asked. The failed payment must not use up the waiting record, so
    // its quantity is still 1 afterwards and the player can come back with more money.
    w.player().money = 21;
    EXPECT_FALSE(w.shops().buy_back("trader", "hub-sword"));
    EXPECT_EQ(w.last_message(), "You don't have enough gold. The item costs 22.");
    ASSERT_NE(w.shops().buyback_for("hub-sword", "trader"), nullptr);
    EXPECT_EQ(w.shops().buyback_for("hub-sword", "trader")->quantity, 1);
    EXPECT_EQ(w.player().money, 21);
}

TEST(ShopkeeperManager, TheBuybackPriceIsForTheSoldItemNeverForAWareSharingItsId) {
    RegistryWorld w;
    w.start();
    w.open_shop("trader");
    w.player().money = 100;
    ASSERT_TRUE(w.pick_up("hub-lamp"));
    ASSERT_TRUE(w.shops().sell_to_shopkeeper("trader", "hub-lamp"));  // 10 x 0.5 = 5, buyback 6 (5.5 to even)
    EXPECT_EQ(w.shops().calc_buy_price("trader", *stock_entry(w.shops(), "trader", "hub-lamp", false)), 6);
    EXPECT_EQ(w.shops().calc_buy_price("trader", *stock_entry(w.shops(), "trader", "hub-lamp", true)), 10);
    int64_t before = w.player().money;
    // With both lamps in stock, buying by id takes the ware at 10 and not the sold one at 6. The
    // sold lamp is reached through buy_back.
    ASSERT_TRUE(w.shops().buy_from_shopkeeper("trader", "hub-lamp")) << "the ware, at its own price";
    EXPECT_EQ(w.player().money, before - 10);
    EXPECT_EQ(w.shops().buyback_for("hub-lamp", "trader")->quantity, 1) << "the sold lamp still waits";
}

// The sale itself succeeds, but no buyback record is made for a copy that came from the shop,
// whose ware is still there to buy again.
TEST(ShopkeeperManager, ABoughtCopySoldBackIsNotKeptForBuyback) {
    RegistryWorld w;
    w.start();
    w.open_shop("trader");
    w.player().money = 100;
    ASSERT_TRUE(w.shops().buy_from_shopkeeper("trader", "ware-dagger"));
    std::string copy = w.shops().last_bought_id();
    ASSERT_TRUE(w.shops().sell_to_shopkeeper("trader", copy));
    EXPECT_EQ(w.shops().buyback_for(copy, "trader"), nullptr);
}

// An authored world item comes home after its shop time and can be picked up again; the shop buys it
// once only, or it would be an endless source of gold. The refusal shows in the pack row before any
// click, and bought copies still sell as often as they are bought.
TEST(ShopkeeperManager, AnAuthoredWorldItemIsBoughtOnceOnly) {
    RegistryWorld w;
    w.start();
    w.open_shop("trader");
    w.player().money = 0;
    ASSERT_TRUE(w.pick_up("hub-sword"));
    ASSERT_TRUE(w.shops().sell_to_shopkeeper("trader", "hub-sword"));
    EXPECT_EQ(w.player().money, 20);
    // The sword first waits out the buyback window and then its respawn time, so both are added
    // up, with two ticks to spare. The values come from the registry's timers, which keeps the
    // test right if they are changed.
    w.run(w.registry().timers.buyback_window_ticks + w.registry().timers.item_respawn_ticks + 2);
    ASSERT_EQ(w.state_of("hub-sword"), "in_world") << "the sword came home";
    ASSERT_TRUE(w.pick_up("hub-sword"));
    // The row is built without trying a sale, yet its refusal must be the same line that the
    // attempt below produces, so the list and the sale cannot disagree.
    TradeRows rows = list_trade_rows(w.shops(), "trader", w.player(), &w.game().assets());
    auto row = std::find_if(rows.pack.begin(), rows.pack.end(), [](const TradeRow& r) { return r.id == "hub-sword"; });
    ASSERT_NE(row, rows.pack.end());
    EXPECT_EQ(row->refusal, "I've already bought that one from you.");
    EXPECT_FALSE(w.shops().sell_to_shopkeeper("trader", "hub-sword"));
    EXPECT_EQ(w.last_message(), "I've already bought that one from you.");
    EXPECT_EQ(w.player().money, 20);
    EXPECT_TRUE(w.player().has_item("hub-sword"));

    // Each round buys a dagger under a new id, so the second copy is not taken for one the shop
    // has already bought.
    w.player().money = 100;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(w.shops().buy_from_shopkeeper("trader", "ware-dagger"));
        EXPECT_TRUE(w.shops().sell_to_shopkeeper("trader", w.shops().last_bought_id())) << "copy " << i;
    }
}

// A ware whose authored cost is below nothing or not a number would be given away: the shop refuses
// it with a line and takes nothing; a free ware priced 0 on purpose, and the Quest Gear trader's wares
// (priced in Quest Points, their gold cost 0), still sell.
TEST(ShopkeeperManager, AWareWithoutAProperPriceIsNotGivenAway) {
    Json hub = Json::parse(test::REGISTRY_HUB);
    // The trader's list is replaced before the world starts, because the stock is drawn from it on
    // opening. The two bad wares are also added as hub items, since a ware the item cache does not
    // know would not be stocked at all.
    for (Json& mob : hub["mobs"])
        if (mob["id"] == "trader") mob["shopkeeper_inventory"] = Json::array({"ware-minus", "ware-words", "ware-rag"});
    hub["items"].push_back(Json::parse(R"({"id": "ware-minus", "name": "cracked bowl", "item_type": "MISC", "cost": -5})"));
    hub["items"].push_back(Json::parse(R"({"id": "ware-words", "name": "odd hat", "item_type": "ARMOR", "cost": "cheap"})"));
    RegistryWorld w;
    w.start(hub.dump());
    w.open_shop("trader");
    w.open_shop("quartermaster");
    // There is gold enough for any ordinary price, so a refusal can only come from the ware's own
    // cost: -5 in one case and a word in the other.
    w.player().money = 50;
    for (const char* id : {"ware-minus", "ware-words"}) {
        EXPECT_FALSE(w.shops().buy_from_shopkeeper("trader", id)) << id;
        EXPECT_EQ(w.last_message(), "The shopkeeper frowns -- \"That one has no proper price on it. Not for sale.\"");
        EXPECT_FALSE(w.player().has_item(id));
    }
    EXPECT_EQ(w.player().money, 50);
    EXPECT_EQ(w.player().inventory.size(), 0u);
    EXPECT_TRUE(w.shops().buy_from_shopkeeper("trader", "ware-rag")) << w.last_message();
    // The tonic needs points in the log. Its gold cost of 0 must not be mistaken for a missing
    // price.
    w.game().journal()->quests().add_points(10);
    EXPECT_TRUE(w.shops().buy_from_shopkeeper("quartermaster", "qg-tonic")) << w.last_message();
}

// One row of the refusal table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores. The item is JSON text, and an empty text stands for an
// item the player does not have.
struct RefusedSale {
    const char* name;
    const char* item;
    const char* message;
};

class ShopRefusesToBuy : public ::testing::TestWithParam<RefusedSale> {};

TEST_P(ShopRefusesToBuy, SaysWhyAndKeepsTheItemInThePack) {
    const RefusedSale& c = GetParam();
    RegistryWorld w;
    w.start();
    w.open_shop("trader");
    std::string id = "ghost";
    // Without item text nothing goes into the pack and the id stays at one that nobody holds. The
    // check on the pack below turns on the same condition, expecting the item to be kept only
    // where there was one.
    if (*c.item) {
        auto item = std::make_shared<Json>(Json::parse(c.item));
        w.player().add_item(item);
        id = get_str(*item, "id");
    }
    int64_t money = w.player().money;
    EXPECT_FALSE(w.shops().sell_to_shopkeeper("trader", id));
    EXPECT_EQ(w.last_message(), c.message);
    EXPECT_EQ(w.player().has_item(id), *c.item != '\0');
    EXPECT_EQ(w.player().money, money);
}

// The first two rows differ only in how the curse is written, as a trait or as a flag, and must
// get the same answer. Both masks cost 40, so it is the curse and not the price that stops the
// sale.
INSTANTIATE_TEST_SUITE_P(
    Reasons, ShopRefusesToBuy,
    ::testing::Values(RefusedSale{"Cursed", R"({"id": "mask", "name": "grim mask", "cost": 40, "traits": ["cursed"]})",
                                  "The shopkeeper recoils -- \"I'll not touch that cursed thing! Take it to a Witch.\""},
                      RefusedSale{"CursedTheOldWay", R"({"id": "mask", "name": "grim mask", "cost": 40, "cursed": true})",
                                  "The shopkeeper recoils -- \"I'll not touch that cursed thing! Take it to a Witch.\""},
                      RefusedSale{"Worthless", R"({"id": "pebble", "name": "pebble", "cost": 0})", "This item cannot be sold."},
                      RefusedSale{"NotHeld", "", "You don't have that item."}),
    [](const ::testing::TestParamInfo<RefusedSale>& info) { return std::string(info.param.name); });

// ---- Restocking ----

TEST(ShopkeeperManager, RegeneratedWaresAreReplacedWholesaleAfterTheIntervalWhileFixedWaresStay) {
    RegistryWorld w;
    w.start();
    // Opening at tick 10 and not at the start shows which moment the interval of 900 counts from:
    // the first restock falls at 910, with nothing yet at 909.
    w.run_to(10);
    w.open_shop("trader");
    // Reads the stock afresh at each call and keeps only the entries flagged restock_gen, so the
    // fixed wares never appear in the list.
    auto generated = [&w] {
        std::vector<std::string> ids;
        for (const RecordPtr& entry : w.shops().get_shopkeeper_inventory("trader"))
            if (get_bool(*entry, "restock_gen")) ids.push_back(get_str(*entry, "id"));
        return ids;
    };
    EXPECT_TRUE(generated().empty()) << "the clock starts when the shop first opens";
    w.run_to(909);
    EXPECT_TRUE(generated().empty());
    w.run_to(910);
    EXPECT_EQ(generated(), (std::vector<std::string>{"trader-r0001", "trader-r0002"}));
    w.run_to(1810);
    // The second batch replaces the first instead of joining it, and its numbers carry on from 3,
    // so the old ids are not used again.
    EXPECT_EQ(generated(), (std::vector<std::string>{"trader-r0003", "trader-r0004"}));
    EXPECT_NE(stock_entry(w.shops(), "trader", "ware-dagger", true), nullptr);
    for (const RecordPtr& entry : w.shops().get_shopkeeper_inventory("trader"))
        if (get_bool(*entry, "restock_gen")) {
            EXPECT_EQ(get_str(*entry, "status"), STOCK_WARE);
        }
}

TEST(ShopkeeperManager, TheRestockNumberNeverReissuesAnIdStillInPlay) {
    RegistryWorld w;
    w.start();
    w.open_shop("trader");
    // A stock restored with a later number, and an id the registry still tracks.
    w.shops().add_item_to_shopkeeper("trader", Json{{"id", "trader-r0007"}, {"name", "kept blade"}, {"status", STOCK_SOLD}});
    w.registry().track_item("trader-r0008", Json{{"id", "trader-r0008"}, {"name", "old copy"}, {"status", "inventory"}});
    // The shop is set up again with both ids in place. The next batch must pass the 7 in the stock
    // and the 8 in the registry, so it starts at 9. The kept blade has no restock_gen flag and
    // stays out of the list below.
    w.shops().initialize_shopkeeper("trader", w.mob("trader").get());
    w.run(900);
    std::vector<std::string> ids;
    for (const RecordPtr& entry : w.shops().get_shopkeeper_inventory("trader"))
        if (get_bool(*entry, "restock_gen")) ids.push_back(get_str(*entry, "id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"trader-r0009", "trader-r0010"}));
}

}  // namespace
}  // namespace tw
