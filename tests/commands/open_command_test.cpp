/*
 * Checks that the Open command works as a toggle on doors and containers: perform() on a closed
 * one opens it and on an open one closes it. The tests read the is_open and is_locked fields from
 * the world's records after each call, together with the last message. A return value of true
 * means that something was changed, not that the thing is now open.
 */
#include "commands/open_command.hpp"

#include <gtest/gtest.h>

#include "command_fixture.hpp"

namespace tw {
namespace {

using test::CommandWorld;

TEST(OpenCommand, ADoorAcrossTheSeamIsOutsideTheArea) {
    CommandWorld w;
    w.start("{}", R"({"items": [{"id": "gate", "name": "gate", "item_type": "DOOR", "is_open": false,
                                  "grid_x": 0, "grid_y": 13}]})");
    // The gate is only one step away at (40, 13), yet Open stops at the area's edge, unlike Get
    // and Look, which reach across it.
    w.place(39, 13);
    EXPECT_FALSE(w.open().perform(40, 13));
    EXPECT_EQ(w.last_message(), "That position is outside the area.");
    EXPECT_FALSE(get_bool(*w.item("gate"), "is_open"));
}

TEST(OpenCommand, ALockedChestOpensWithTheKeyFromThePackAndTellsWhatIsInside) {
    CommandWorld w;
    w.start(R"({"items": [
      {"id": "chest1", "name": "chest", "item_type": "CONTAINER", "is_open": false, "is_locked": true,
       "grid_x": 21, "grid_y": 13},
      {"id": "ring1", "name": "ring", "item_type": "JEWELRY", "container_id": "chest1"}]})");
    EXPECT_FALSE(w.open().perform(21, 13));
    EXPECT_EQ(w.last_message(), "The chest is locked, and you don't have the key.");
    EXPECT_FALSE(get_bool(*w.item("chest1"), "is_open"));

    // The key fits because its container_parent holds the chest's id.
    w.player().add_item(std::make_shared<Json>(
        Json{{"id", "key1"}, {"name", "brass key"}, {"item_type", "KEY"}, {"container_parent", "chest1"}}));
    EXPECT_TRUE(w.open().perform(21, 13));
    EXPECT_TRUE(get_bool(*w.item("chest1"), "is_open"));
    // Using the key clears the lock as well.
    EXPECT_FALSE(get_bool(*w.item("chest1"), "is_locked"));
    EXPECT_EQ(w.last_message(), "Inside you find a ring.");
    EXPECT_TRUE(w.open().perform(21, 13)) << "a second Open closes it";
    EXPECT_FALSE(get_bool(*w.item("chest1"), "is_open"));
}

TEST(OpenCommand, ADoorOpensAndClosesInTurn) {
    CommandWorld w;
    w.start(R"({"items": [{"id": "d1", "name": "oak door", "item_type": "DOOR", "is_open": false,
                           "grid_x": 20, "grid_y": 12}]})");
    ASSERT_TRUE(w.open().perform(20, 12));
    EXPECT_TRUE(get_bool(*w.item("d1"), "is_open"));
    EXPECT_EQ(w.last_message(), "You open the oak door.");
    ASSERT_TRUE(w.open().perform(20, 12));
    EXPECT_FALSE(get_bool(*w.item("d1"), "is_open"));
    EXPECT_EQ(w.last_message(), "You close the oak door.");
}

TEST(OpenCommand, NothingToOpenOrOutOfReach) {
    CommandWorld w;
    w.start();
    EXPECT_FALSE(w.open().perform(21, 13));
    EXPECT_EQ(w.last_message(), "There's nothing there to open.");
    // This tile is just as empty as the one before, so the message shows that reach is judged
    // before contents.
    EXPECT_FALSE(w.open().perform(23, 13));
    EXPECT_EQ(w.last_message(), "That's too far away to reach.");
}

}  // namespace
}  // namespace tw
