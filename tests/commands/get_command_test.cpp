/*
 * Drives the Get command through small scripted worlds and checks the message, the ground and the
 * pack afterwards. Each test builds a world, calls perform() with a tile in hub coordinates, and
 * reads the outcome back from the same world. A successful call may take an item or only fill the
 * command's choices, while a refused one returns false and leaves the pack empty.
 */
#include "commands/get_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "command_fixture.hpp"

namespace tw {
namespace {

using test::CommandWorld;

// Matches by id rather than by pointer, so it holds whether the pack keeps the ground record
// itself or a copy. It can't tell apart two records that share an id.
bool in_pack(Player& p, const RecordPtr& ground) {
    for (const RecordPtr& item : p.inventory)
        if (get_str(*item, "id") == get_str(*ground, "id")) return true;
    return false;
}

TEST(GetCommand, TakesTheRecordOnTheClickedTileNotItsTwinElsewhere) {
    CommandWorld w;
    w.start(R"({"items": [
      {"id": "apple", "name": "red apple", "item_type": "MISC", "grid_x": 21, "grid_y": 13},
      {"id": "apple", "name": "green apple", "item_type": "MISC", "grid_x": 19, "grid_y": 13}]})");
    // Both apples have the id "apple", so the pointers are taken before the pick-up and the counts
    // below compare those, not ids.
    RecordPtr red = w.hub().items[0], green = w.hub().items[1];
    ASSERT_TRUE(w.get().perform(19, 13));
    EXPECT_EQ(w.last_message(), "You pick up green apple.");
    EXPECT_EQ(std::count(w.hub().items.begin(), w.hub().items.end(), green), 0) << "the clicked record left the ground";
    EXPECT_EQ(std::count(w.hub().items.begin(), w.hub().items.end(), red), 1) << "its twin stays where it lay";
}

TEST(GetCommand, ReachesAcrossTheSeamIntoTheNeighbouringArea) {
    CommandWorld w;
    w.start("{}", R"({"items": [{"id": "shell1", "name": "shell", "item_type": "MISC", "grid_x": 0, "grid_y": 13}]})");
    // The player stands on the hub's last column, so (40, 13) is one step away and maps to (0, 13)
    // in the east area.
    w.place(39, 13);
    RecordPtr shell = w.item("shell1");
    ASSERT_TRUE(w.get().perform(40, 13));
    EXPECT_TRUE(in_pack(w.player(), shell));
}

TEST(GetCommand, SeveralItemsOpenTheChooserWithThemAll) {
    CommandWorld w;
    w.start(R"({"items": [
      {"id": "sword1", "name": "sword", "item_type": "WEAPON", "grid_x": 21, "grid_y": 13},
      {"id": "shield1", "name": "shield", "item_type": "ARMOR", "grid_x": 21, "grid_y": 13}]})");
    // Opening the chooser counts as success even though nothing has been taken yet.
    ASSERT_TRUE(w.get().perform(21, 13));
    EXPECT_EQ(w.last_message(), "Multiple items found. Select one to pick up.");
    ASSERT_EQ(w.get().choices.size(), 2u);
    EXPECT_EQ(w.get().choices[0], w.item("sword1"));
    EXPECT_EQ(w.get().choices[1], w.item("shield1"));
    EXPECT_TRUE(w.player().inventory.empty()) << "nothing is taken before the player chooses";
}

struct RefusalCase {
    const char* name;
    int x, y;
    const char* message;
};

class GetRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(GetRefusal, SaysWhyAndTakesNothing) {
    const RefusalCase& c = GetParam();
    CommandWorld w;
    // The gem has no grid position and is tied to the chest only by container_id. Clicking the
    // closed chest must therefore offer neither the chest nor its contents.
    w.start(R"({"items": [
      {"id": "chest1", "name": "chest", "item_type": "CONTAINER", "is_open": false, "grid_x": 21, "grid_y": 13},
      {"id": "gem1", "name": "gem", "item_type": "MISC", "container_id": "chest1"},
      {"id": "coin1", "name": "coin", "item_type": "MISC", "grid_x": 23, "grid_y": 13}]})");
    EXPECT_FALSE(w.get().perform(c.x, c.y));
    EXPECT_EQ(w.last_message(), c.message);
    EXPECT_TRUE(w.player().inventory.empty());
}

INSTANTIATE_TEST_SUITE_P(Refusals, GetRefusal,
                         ::testing::Values(RefusalCase{"OnlyAClosedChest", 21, 13, "There's nothing there to pick up."},
                                           RefusalCase{"EmptyTile", 19, 13, "There's nothing there to pick up."},
                                           RefusalCase{"TwoTilesAway", 23, 13, "That's too far away to reach."}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
