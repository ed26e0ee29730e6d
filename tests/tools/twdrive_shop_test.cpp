// Runs the headless driver on the shipped hub: the player buys a blade at the weaponsmith, takes the
// academy sword out of the graduate's footlocker, sells it, sees it offered back and buys it back, and
// spends Quest Points at the quartermaster; every trade moves the money by exactly the price the shop
// showed for it.
#include <gtest/gtest.h>

#include "twdrive_runner.hpp"

namespace tw {
namespace {

using test::run_twdrive_script;

nlohmann::json row_with(const nlohmann::json& rows, const std::string& id) {
    for (const auto& row : rows)
        if (row["id"] == id) return row;
    return nullptr;
}

TEST(TwdriveShop, BuyingSellingAndBuyingBackMoveTheGoldByTheShownPrices) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    auto a = run_twdrive_script(
        "gold 500\n"                                 // 0
        "place test-hub 8 8\n"                       // 1
        "shop 8 7\n"                                 // 2
        "buy 8 7 hub-stock-dagger\n"                 // 3
        "place test-hub 21 13\n"                     // 4
        "open 22 13\n"                               // 5
        "take hub-locker-blade 22 13\n"              // 6
        "place test-hub 8 8\n"                       // 7
        "shop 8 7\n"                                 // 8
        "sell 8 7 hub-locker-blade\n"                // 9
        "shop 8 7\n"                                 // 10
        "registry hub-locker-blade\n"                // 11
        "buyback 8 7 hub-locker-blade\n"             // 12
        "registry hub-locker-blade\n"                // 13
        "buyback 8 7 hub-locker-blade\n"             // 14
        "points 20\n"                                // 15
        "place test-hub 10 26\n"                     // 16
        "shop 10 27\n"                               // 17
        "buy 10 27 hub-supply-stoneheart\n"          // 18
        "buy 10 27 hub-supply-ironblood\n"           // 19
        "sell 10 27 hub-locker-blade\n");            // 20
    ASSERT_EQ(a.size(), 21u);
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18})
        EXPECT_TRUE(a[i].value("ok", false)) << i << ": " << a[i].dump();

    // A ware: the price listed is the price paid, and the copy is an instance of its own.
    nlohmann::json dagger = row_with(a[2]["wares"], "hub-stock-dagger");
    ASSERT_TRUE(dagger.is_object());
    EXPECT_EQ(a[3]["price"], dagger["price"]);
    EXPECT_EQ(a[3]["balance_before"].get<int>() - a[3]["balance"].get<int>(), dagger["price"].get<int>());
    EXPECT_NE(a[3]["item"], "hub-stock-dagger");
    EXPECT_EQ(a[3]["messages"][0], "You buy dagger for " + std::to_string(dagger["price"].get<int>()) + " gold.");

    // A sale: the pack row's price is what the shop pays.
    nlohmann::json blade = row_with(a[8]["pack"], "hub-locker-blade");
    ASSERT_TRUE(blade.is_object());
    int sold_for = blade["price"].get<int>();
    EXPECT_EQ(a[9]["price"], sold_for);
    EXPECT_EQ(a[9]["balance"].get<int>() - a[9]["balance_before"].get<int>(), sold_for);

    // Offered back at a tenth more, the registry holding it in the shop meanwhile.
    nlohmann::json back = row_with(a[10]["buyback"], "hub-locker-blade");
    ASSERT_TRUE(back.is_object());
    EXPECT_EQ(back["quantity"], 1);
    EXPECT_EQ(a[11]["state"], "shop");
    EXPECT_EQ(a[11]["timer"], 150);
    EXPECT_EQ(a[12]["price"], back["price"]);
    EXPECT_EQ(a[12]["balance_before"].get<int>() - a[12]["balance"].get<int>(), back["price"].get<int>());
    EXPECT_EQ(a[12]["item"], "hub-locker-blade") << "a bought-back item keeps its id";
    EXPECT_EQ(a[13]["state"], "player");
    EXPECT_FALSE(a[14]["ok"].get<bool>()) << "nothing is left to buy back";
    EXPECT_EQ(a[14]["messages"][0], "That item is not available.");

    // The quartermaster takes Quest Points only, and buys nothing.
    EXPECT_EQ(a[17]["currency"], "points");
    EXPECT_EQ(a[17]["balance"], 20);
    EXPECT_EQ(a[18]["price"], 12);
    EXPECT_EQ(a[18]["balance"], 8);
    EXPECT_FALSE(a[19]["ok"].get<bool>());
    EXPECT_EQ(a[19]["messages"][0], "You don't have enough Quest Points. The item costs 25.");
    EXPECT_EQ(a[19]["balance"], 8);
    EXPECT_FALSE(a[20]["ok"].get<bool>());
    EXPECT_EQ(a[20]["messages"][0], "\"I don't buy. Quest Points in, gear out. That's the trade.\"");
}

}  // namespace
}  // namespace tw
