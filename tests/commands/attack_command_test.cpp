/*
 * Exercises AttackCommand::perform on a clicked tile. A creature there leads to start_fight, or to
 * switch_target when a fight is already on; without a creature a closed door in reach is battered,
 * and otherwise the command refuses with a message. Most fight tests swap the command's hooks for
 * recorders, so they see what was asked for without running combat.
 */
#include "commands/attack_command.hpp"

#include <gtest/gtest.h>

#include "combat/combat_manager.hpp"
#include "command_fixture.hpp"

namespace tw {
namespace {

using test::CommandWorld;

// The player starts at (20, 13), so the boar, d1 and d2 are all one tile away. d2 has 1 hit point
// and so falls to one blow.
const char* HUB = R"({"mobs": [{"id": "boar1", "name": "boar", "race": "100", "level": 2, "grid_x": 21, "grid_y": 13}],
  "items": [{"id": "d1", "name": "oak door", "item_type": "DOOR", "is_open": false, "grid_x": 20, "grid_y": 12},
            {"id": "d2", "name": "flimsy door", "item_type": "DOOR", "is_open": false, "max_hp": 1, "grid_x": 19, "grid_y": 12},
            {"id": "d3", "item_type": "DOOR", "is_open": false, "grid_x": 23, "grid_y": 16}]})";
// The hub is 40 tiles wide, so the crab in column 0 here is clicked as x = 40 from the hub.
const char* EAST = R"({"mobs": [{"id": "crab1", "name": "crab", "race": "101", "level": 2, "grid_x": 0, "grid_y": 13}]})";

// The fight calls the command makes, recorded instead of run.
struct FightLog {
    std::vector<std::pair<RecordPtr, std::optional<int64_t>>> started;
    std::vector<RecordPtr> switched;
};

// The hooks keep a reference to log, so it must outlive every perform call. Both return true, as
// if the fight had accepted the request.
void watch(AttackCommand& attack, FightLog& log) {
    attack.hooks.start_fight = [&log](const RecordPtr& mob, std::optional<int64_t> engagement) {
        log.started.emplace_back(mob, engagement);
        return true;
    };
    attack.hooks.switch_target = [&log](const RecordPtr& mob) {
        log.switched.push_back(mob);
        return true;
    };
}

TEST(AttackCommand, StartsAFightWithTheClickedCreatureAtTheNormalRange) {
    CommandWorld w;
    w.start(HUB, EAST);
    FightLog log;
    watch(w.attack(), log);
    ASSERT_TRUE(w.attack().perform(21, 13));
    // Must hold before started[0] is read, so a missing call ends the test here.
    ASSERT_EQ(log.started.size(), 1u);
    EXPECT_EQ(log.started[0].first, w.mob("boar1"));
    EXPECT_FALSE(log.started[0].second);
}

TEST(AttackCommand, ACreatureAcrossTheSeamIsFoughtWithUnlimitedEngagement) {
    CommandWorld w;
    w.start(HUB, EAST);
    w.place(39, 13);
    FightLog log;
    watch(w.attack(), log);
    ASSERT_TRUE(w.attack().perform(40, 13));
    ASSERT_EQ(log.started.size(), 1u);
    EXPECT_EQ(log.started[0].first, w.mob("crab1"));
    EXPECT_EQ(log.started[0].second, AttackCommand::ACROSS_SEAM_ENGAGEMENT);
}

TEST(AttackCommand, DuringAFightTheClickedCreatureBecomesTheTarget) {
    CommandWorld w;
    w.start(HUB, EAST);
    FightLog log;
    watch(w.attack(), log);
    // Set by hand, because the recording hooks never start a real fight that would raise the flag.
    w.game().combat_manager()->in_combat = true;
    ASSERT_TRUE(w.attack().perform(21, 13));
    EXPECT_TRUE(log.started.empty());
    ASSERT_EQ(log.switched.size(), 1u);
    EXPECT_EQ(log.switched[0], w.mob("boar1"));
}

// Needs the fight itself: the combat manager's public state after an Attack. Enable once the combat
// manager's bodies land.
TEST(AttackCommand, TheFightRecordsTheClickedCreatureAsItsTarget) {
    CommandWorld w;
    w.start(HUB, EAST);
    ASSERT_TRUE(w.attack().perform(21, 13));
    CombatManager& combat = *w.game().combat_manager();
    EXPECT_TRUE(combat.in_combat);
    EXPECT_EQ(combat.target, w.mob("boar1"));
}

TEST(AttackCommand, BattersAClosedDoorWhenNoCreatureStandsThere) {
    CommandWorld w;
    w.start(HUB, EAST);
    ASSERT_TRUE(w.attack().perform(20, 12));
    // HUB gives d1 no hit points, so they are read after the blow has filled them in. The expected
    // message is built from them, which leaves the size of the blow open.
    RecordPtr door = w.item("d1");
    int64_t max_hp = get_int(*door, "max_hp"), hp = get_int(*door, "current_hp");
    ASSERT_GT(max_hp, 0);
    EXPECT_LT(hp, max_hp);
    EXPECT_EQ(w.last_message(),
              "You batter the oak door. (" + std::to_string(hp) + "/" + std::to_string(max_hp) + " HP)");

    ASSERT_TRUE(w.attack().perform(19, 12));
    EXPECT_EQ(w.last_message(), "You batter the flimsy door down -- it splinters open!");
    EXPECT_TRUE(get_bool(*w.item("d2"), "is_open"));
}

struct RefusalCase {
    const char* name;
    int x, y;
    const char* message;
};

class AttackRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(AttackRefusal, SaysWhyAndStartsNothing) {
    const RefusalCase& c = GetParam();
    CommandWorld w;
    w.start(HUB, EAST);
    FightLog log;
    watch(w.attack(), log);
    EXPECT_FALSE(w.attack().perform(c.x, c.y));
    EXPECT_EQ(w.last_message(), c.message);
    EXPECT_TRUE(log.started.empty());
}

// The empty tile is a diagonal neighbour, so distance cannot be the reason for its refusal. The
// door is 3 columns and 3 rows away, and the larger of the two counts: range 3, not 6.
INSTANTIATE_TEST_SUITE_P(
    Refusals, AttackRefusal,
    ::testing::Values(RefusalCase{"EmptyTileNextToThePlayer", 21, 14, "There's nothing there to attack."},
                      RefusalCase{"DoorThreeTilesAway", 23, 16, "That's too far away to attack (range 3, need 1)."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
