// The driver's inventory commands on the shipped content: the grid's model of a stocked pack, a drag
// onto the body, the context menu's options and its View, the details lines and the tooltip's wait.
#include <gtest/gtest.h>

#include "twdrive_runner.hpp"

namespace tw {
namespace {

TEST(TwdriveInventory, TheGridMenusDetailsTooltipAndDragsAnswer) {
    auto a = test::run_twdrive_script(
        "stock 24 3 25\n"
        "inventory open\n"
        "menu rnd_0000000493e6 choose View\n"
        "details rnd_0000000493e6\n"
        "key escape\n"
        "drag rnd_0000000493e1 legs\n"
        "menu slot:legs\n"
        "key escape\n"
        "tooltip 240 230 499\n"
        "tooltip 240 230 1\n"
        "key i\n"
        "inventory\n");
    ASSERT_EQ(a.size(), 12u);
    for (const auto& answer : a) EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
    const auto& grid = a[1];
    EXPECT_TRUE(grid.value("visible", false));
    ASSERT_TRUE(grid.contains("cells"));
    EXPECT_GT(grid["cells"].size(), 10u);
    EXPECT_EQ(grid["headings"][0].value("text", ""), "Gear");
    EXPECT_EQ(a[2]["options"], nlohmann::json::parse(R"(["View", "Equip", "Drop", "Sacrifice"])"));
    EXPECT_TRUE(a[2].value("details_open", false));
    EXPECT_FALSE(a[2].value("open", true)) << "choosing closes the menu";
    bool has_type = false;
    for (const auto& l : a[3]["lines"]) has_type = has_type || l.value("text", "") == "Type: WEAPON";
    EXPECT_TRUE(has_type) << a[3].dump();
    EXPECT_TRUE(a[5].value("done", false)) << a[5].dump();
    EXPECT_EQ(a[5]["worn"].value("legs", ""), "rnd_0000000493e1");
    EXPECT_EQ(a[6]["options"], nlohmann::json::parse(R"(["View", "Unequip"])"));
    EXPECT_FALSE(a[8].value("shown", true)) << "nothing at 499 ms";
    EXPECT_TRUE(a[9].value("shown", false)) << "the tooltip at 500 ms: " << a[9].dump();
    EXPECT_FALSE(a[11].value("visible", true)) << "the I key closes the window";
}

}  // namespace
}  // namespace tw
