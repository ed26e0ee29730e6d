/*
 * Checks the text the Look command composes for a tile, and how distance, closed doors, containers
 * and detection traits change it. Most tests place the player, call describe() with a tile in hub
 * coordinates and examine the returned sentence, with admin details kept in separate lines. The
 * last test follows the interactive path instead, where the command is armed, takes a click and
 * disarms, while perform() posts the sentence as a message.
 */
#include "commands/look_command.hpp"

#include <gtest/gtest.h>

#include "command_fixture.hpp"

namespace tw {
namespace {

using test::CommandWorld;

// A wolf of the Lamplighter class wearing a named collar, its description authored.
const char* HUB_WOLF = R"({"mobs": [
  {"id": "wolf1", "name": "grey wolf", "race": "100", "class_type": "002", "level": 4, "grid_x": 30, "grid_y": 13,
   "description": "  A lean wolf with a torn ear.  ", "equipment": {"neck": {"id": "collar1", "name": "spiked collar"}}}]})";

bool contains_text(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// One row of the distance table. The two last flags say which optional sentences must appear:
// kind_shown covers race, class and worn equipment, and appraisal_shown covers health and the
// likely outcome of a fight.
struct DistanceCase {
    const char* name;
    int player_x;
    bool admin;
    bool kind_shown;
    bool appraisal_shown;
};

class LookDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(LookDistance, WhatIsSeenShrinksWithDistance) {
    const DistanceCase& c = GetParam();
    CommandWorld w;
    w.start(HUB_WOLF);
    RecordPtr wolf = w.mob("wolf1");
    ASSERT_TRUE(wolf);
    (*wolf)["hp"] = 40;
    (*wolf)["max_hp"] = 40;
    // The wolf stands at x = 30 on the same row, so the distance is 30 - player_x: 28 gives two
    // tiles, 20 gives ten.
    w.place(c.player_x, 13);
    // Equal levels are what make the appraisal read "a fair fight", just as 40 of 40 hit points
    // make the health perfect.
    w.player().level = 4;
    if (c.admin) w.game().toggle_admin_mode();
    LookReport r = w.look().describe(30, 13);
    // rfind with position 0 can match only at the start, so this is a prefix test. The authored
    // description has spaces at both ends, and they must be gone.
    EXPECT_EQ(r.sentence.rfind("A lean wolf with a torn ear.", 0), 0u) << r.sentence;
    // Comparing two booleans makes the row fail both when the sentence is missing and when it
    // shows up too far away.
    EXPECT_EQ(contains_text(r.sentence, "The grey wolf is a wolf lamplighter, wearing spiked collar."), c.kind_shown)
        << r.sentence;
    EXPECT_EQ(contains_text(r.sentence, "The grey wolf has perfect health. It'd be a fair fight."), c.appraisal_shown)
        << r.sentence;
    EXPECT_TRUE(contains_text(r.sentence, "Terrain: grass")) << r.sentence;
    EXPECT_EQ(r.admin_lines.empty(), !c.admin);
    if (c.admin) {
        // Only the first two lines and the last have a fixed place. Further admin lines may stand
        // between them.
        ASSERT_GE(r.admin_lines.size(), 3u);
        EXPECT_EQ(r.admin_lines[0], "  [ADMIN] Level 4 Wolf Lamplighter");
        EXPECT_EQ(r.admin_lines[1], "  [ADMIN] HP: 40/40");
        EXPECT_EQ(r.admin_lines.back(), "  [ADMIN] ID: wolf1");
    }
}

// The rows bracket both limits: the kind is shown at four tiles but not at six, the appraisal at
// eight but not at ten. The last row repeats ten tiles in admin mode, where distance no longer
// hides anything.
INSTANTIATE_TEST_SUITE_P(Reach, LookDistance,
                         ::testing::Values(DistanceCase{"CloseLookAtTwoTiles", 28, false, true, true},
                                           DistanceCase{"CloseLookEdgeAtFour", 26, false, true, true},
                                           DistanceCase{"AppraisalOnlyAtSix", 24, false, false, true},
                                           DistanceCase{"AppraisalEdgeAtEight", 22, false, false, true},
                                           DistanceCase{"DescriptionOnlyAtTen", 20, false, false, false},
                                           DistanceCase{"AdminSeesAllAtTen", 20, true, true, true}),
                         [](const ::testing::TestParamInfo<DistanceCase>& info) { return std::string(info.param.name); });

TEST(LookCommand, ACreatureAcrossTheSeamIsDescribedFromTheNeighbouringArea) {
    CommandWorld w;
    w.start("{}", R"({"mobs": [{"id": "crab1", "name": "shore crab", "race": "101", "level": 2, "grid_x": 1, "grid_y": 13,
                      "description": "A crab the size of a cartwheel."}]})");
    // Three tiles from the crab, which is within the range where the kind is named. With no class
    // and no equipment, the sentence ends right after the race.
    w.place(38, 13);
    // The crab stands on (1, 13) of the east area: (41, 13) seen from the hub.
    LookReport r = w.look().describe(41, 13);
    EXPECT_EQ(r.sentence.rfind("A crab the size of a cartwheel.", 0), 0u) << r.sentence;
    EXPECT_TRUE(contains_text(r.sentence, "The shore crab is a crab.")) << r.sentence;
}

TEST(LookCommand, AClosedDoorHidesWhatLiesBehindItButCanItselfBeSeen) {
    CommandWorld w;
    std::vector<std::string> picture(14, "");
    // Puts a door mark at x = 24 on row 13, so the tile at x = 27 lies behind it for a player at x
    // = 20.
    picture[13] = std::string(24, '.') + "D";
    w.start("{}", "{}", picture);
    w.place(20, 13);
    EXPECT_EQ(w.look().describe(27, 13).sentence, "You can't see that from here.");
    std::string door = w.look().describe(24, 13).sentence;
    EXPECT_EQ(door.rfind("The door is shut.", 0), 0u) << door;
    EXPECT_TRUE(contains_text(door, "Terrain: grass")) << door;
}

TEST(LookCommand, AnOpenChestListsItsContentsAndAClosedOneDoesNot) {
    CommandWorld w;
    w.start(R"({"items": [
      {"id": "chest1", "name": "chest", "item_type": "CONTAINER", "is_open": true, "grid_x": 21, "grid_y": 13},
      {"id": "p1", "name": "potion", "item_type": "POTION", "container_id": "chest1"},
      {"id": "p2", "name": "potion", "item_type": "POTION", "container_id": "chest1"}]})");
    w.place(20, 13);
    // Both potions are listed one by one, although they share a name. The exact comparison also
    // fixes the order: the pile, then the contents, then the terrain.
    EXPECT_EQ(w.look().describe(21, 13).sentence, "On the ground: chest, open Items in chest: potion, potion Terrain: grass");
    (*w.item("chest1"))["is_open"] = false;
    EXPECT_EQ(w.look().describe(21, 13).sentence, "On the ground: chest, closed Terrain: grass");
    // From eleven tiles away the item names give way to a general remark, but the terrain is still
    // named.
    w.place(10, 13);
    EXPECT_EQ(w.look().describe(21, 13).sentence, "Some stuff on the ground, too far to see clearly. Terrain: grass");
}

TEST(LookCommand, DoorsGravesAndWaysOnwardFollowTheItemsInOrder) {
    CommandWorld w;
    w.start(R"({"items": [{"id": "d1", "name": "oak door", "item_type": "DOOR", "is_open": true, "grid_x": 21, "grid_y": 13}],
                "transitions": [{"source_x": 21, "source_y": 13, "dest_file": "east-field.area", "dest_x": 5,
                                 "dest_y": 5, "name": "Trapdoor"}]})");
    w.place(20, 13);
    // The grave names the hub and the clicked tile. Its killer and xp fields supply "a bandit" and
    // the 120 experience in the expected text.
    w.player().grave = Json{{"area", "test-hub"}, {"x", 21}, {"y", 13}, {"xp", 120}, {"killer", "a bandit"}};
    EXPECT_EQ(w.look().describe(21, 13).sentence,
              "Your gravestone stands here, where a bandit slew you -- click it to reclaim 120 experience. "
              "The oak door stands open. There is a trapdoor here. Terrain: grass");
}

TEST(LookCommand, ItemNamesCarryTheMarksOfWhatThePlayerDetects) {
    CommandWorld w;
    w.start();
    Json item = {{"name", "blade"}, {"traits", {"magic", "cursed", "invisible"}}};
    EXPECT_EQ(w.look().formatted_item_name(item), "blade");
    w.game().toggle_admin_mode();  // every detection trait
    EXPECT_EQ(w.look().formatted_item_name(item), "(i) ~*blade*~");
    // The hidden trait is written first, yet the (i) mark comes out before (h), so the order of
    // marks doesn't follow the trait list. A record without a name falls back to "Unknown item".
    EXPECT_EQ(w.look().formatted_item_name(Json{{"traits", {"hidden", "invisible"}}}), "(i)(h) Unknown item");
}

TEST(LookCommand, TheCommandPostsOneLineAndDisarmsAfterItsClick) {
    CommandWorld w;
    w.start();
    // Starting the action only arms the command: it waits for a tile and the game reports a
    // pending choice.
    w.game().perform_action("look");
    ASSERT_TRUE(w.look().active);
    EXPECT_TRUE(w.game().is_awaiting_choice());
    // A click outside the world view only disarms.
    size_t before = w.game().messages().size();
    w.look().handle_click(-5, -5);
    EXPECT_FALSE(w.look().active);
    EXPECT_EQ(w.game().messages().size(), before);
    w.look().perform(20, 13);
    EXPECT_EQ(w.last_message(), "Terrain: grass");
}

}  // namespace
}  // namespace tw
