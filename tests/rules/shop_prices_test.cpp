/*
 * Checks what a shop charges and pays. A price is the base value times the shopkeeper's
 * personality modifier times a factor for the customer's presence, rounded with halves going to
 * the even neighbour. The first table checks finished prices, the second the presence factors
 * alone, and the last tests cover buyback and extreme inputs.
 */
#include "rules/shop_prices.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

// One row drives both directions of trade, so buy and sell are expected for the same base,
// personality and presence.
struct PriceCase {
    const char* name;
    const char* personality;
    int64_t base;
    int64_t presence;
    int64_t buy;
    int64_t sell;
};

class ShopPriceTable : public ::testing::TestWithParam<PriceCase> {};

TEST_P(ShopPriceTable, BuyAndSellPrices) {
    const PriceCase& c = GetParam();
    // At par the neutral modifiers are 1.0 to buy and 0.5 to sell, greedy 1.2 and 0.4, generous
    // 0.9 and 0.6. A word it does not know yields the neutral pair.
    PriceModifiers m = personality_modifiers(c.personality);
    EXPECT_EQ(shop_buy_price(c.base, m, c.presence), c.buy);
    EXPECT_EQ(shop_sell_price(c.base, m, c.presence), c.sell);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShopPriceTable,
    ::testing::Values(
        PriceCase{"NeutralAtPar", "neutral", 100, 10, 100, 50},
        PriceCase{"UnknownWordTradesNeutral", "moody", 100, 10, 100, 50},
        PriceCase{"GreedyAtPar", "greedy", 100, 10, 120, 40},
        PriceCase{"GenerousAtPar", "generous", 100, 10, 90, 60},
        // 100 x 0.5 x 1.05 = 52.5: the half goes to the even neighbour.
        PriceCase{"Presence15HalfRoundsToEven", "neutral", 100, 15, 95, 52},
        PriceCase{"Presence16", "neutral", 100, 16, 94, 53},
        PriceCase{"Presence5", "neutral", 100, 5, 105, 48},
        // 35 is 25 over par: the buy factor stops at 0.8 and the sell factor at 1.2.
        PriceCase{"Presence35IsCapped", "neutral", 100, 35, 80, 60},
        PriceCase{"GreedyPresence35IsCapped", "greedy", 100, 35, 96, 48},
        // Far below par the sell factor stops at 0.8; the buy factor keeps rising.
        PriceCase{"Presence0", "neutral", 100, 0, 110, 45},
        PriceCase{"Presence-20SellFloor", "neutral", 100, -20, 130, 40},
        // 15 x 0.5 = 7.5 rounds to 8 (even); 5 x 0.5 = 2.5 rounds to 2.
        PriceCase{"SmallHalfUp", "neutral", 15, 10, 15, 8},
        PriceCase{"SmallHalfDown", "neutral", 5, 10, 5, 2},
        // A price that rounds to nothing still pays 1; an item worth nothing pays nothing.
        PriceCase{"TinyStillPaysOne", "neutral", 1, 10, 1, 1},
        PriceCase{"WorthlessPaysNothing", "neutral", 0, 10, 0, 0},
        PriceCase{"NegativeBaseIsWorthless", "greedy", -40, 10, 0, 0}),
    [](const ::testing::TestParamInfo<PriceCase>& info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so the minus
        // sign is replaced: Presence-20SellFloor becomes Presencem20SellFloor.
        for (char& ch : name)
            if (ch == '-') ch = 'm';
        return name;
    });

// Factors are checked before rounding to whole coins, which could hide a small error in them.
struct FactorCase {
    const char* name;
    int64_t presence;
    double buy;
    double sell;
};

class ShopPresenceFactor : public ::testing::TestWithParam<FactorCase> {};

TEST_P(ShopPresenceFactor, OnePercentAPointWithinTheBounds) {
    const FactorCase& c = GetParam();
    EXPECT_DOUBLE_EQ(presence_buy_factor(c.presence), c.buy);
    EXPECT_DOUBLE_EQ(presence_sell_factor(c.presence), c.sell);
}

// Both limits are reached 20 points from par: at 30 the buy factor is down to 0.8, at -10 the sell
// factor is. The 1.2 to buy at -10 is not a limit, since that factor goes on rising below it.
INSTANTIATE_TEST_SUITE_P(Bounds, ShopPresenceFactor,
                         ::testing::Values(FactorCase{"Par", 10, 1.0, 1.0}, FactorCase{"AbovePar", 12, 0.98, 1.02},
                                           FactorCase{"BelowPar", 7, 1.03, 0.97}, FactorCase{"BuyFloorAt30", 30, 0.8, 1.2},
                                           FactorCase{"FarAbove", 200, 0.8, 1.2}, FactorCase{"SellFloorAtMinus10", -10, 1.2, 0.8}),
                         [](const ::testing::TestParamInfo<FactorCase>& info) { return std::string(info.param.name); });

TEST(ShopPrices, BuybackCostsTheSalePriceAndATenthHalfToEven) {
    EXPECT_EQ(buyback_price(40), 44);
    EXPECT_EQ(buyback_price(5), 6);    // 5.5 rounds to 6
    EXPECT_EQ(buyback_price(25), 28);  // 27.5 rounds to 28
    EXPECT_EQ(buyback_price(15), 16);  // 16.5 rounds to 16
    // Unlike a sale, which pays at least 1 for an item of any worth, a buyback of 0 stays 0.
    EXPECT_EQ(buyback_price(0), 0);
}

TEST(ShopPrices, HugePricesStayInsideTheirRange) {
    PriceModifiers greedy = personality_modifiers("greedy");
    // A base above MAX_BASE_PRICE is priced as if it were that maximum. Presence -1000 makes the
    // test harsher, because the buy factor has no upper bound to hold the product down.
    EXPECT_EQ(shop_buy_price(INT64_MAX, greedy, -1000), shop_buy_price(MAX_BASE_PRICE, greedy, -1000));
    // A result that overflowed could turn negative, which equality alone would not reveal if both
    // sides did so alike.
    EXPECT_GT(shop_buy_price(INT64_MAX, greedy, -1000), 0);
}

}  // namespace
}  // namespace tw
