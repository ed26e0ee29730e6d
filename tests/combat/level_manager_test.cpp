/*
 * Checks how experience turns into levels, gained skills and reclaimed graves, and what the player
 * is told each time. Most level tests feed experience in through the services and then read the
 * level, the pools and the message log. The grave tests place a grave record on the player and
 * reclaim it either directly or by a click. The last group follows a newly learned skill to the
 * skill bar, where the manual_mode flag decides whether the game may place it. A mark taken before
 * each action limits the log checks to what that action said.
 */
#include "combat/level_manager.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "combat_fixture.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "shell/input_handler.hpp"
#include "ui/skill_bar.hpp"
#include "ui/ui.hpp"

namespace tw {
namespace {

using test::CombatWorld;

// Returns the game's own manager, not a copy, so its records of the last level-up are those left
// by the award under test. The tests call it after begin().
LevelManager& levels(CombatWorld& w) { return *w.game->level_manager(); }

// The level check has to repeat until the total no longer reaches the next threshold. 1600 passes
// 500 and 1500 but not 3000, so it stops at level 3.
TEST(LevelUp, OneAwardWorthTwoLevelsRaisesTwoWithTwoSetsOfMessages) {
    CombatWorld w;
    w.begin("000", 1);
    Player& p = w.player();
    int64_t hp_before = p.max_hp;
    uint64_t before = w.mark();
    // Level 3 needs 1500 on the fixture's 500-per-level curve.
    w.services().award_xp(1600);
    EXPECT_EQ(p.level, 3);
    EXPECT_EQ(w.count_since(before, "Congratulations! You have reached level"), 2);
    EXPECT_TRUE(w.said_since(before, "level 2!"));
    EXPECT_TRUE(w.said_since(before, "level 3!"));
    EXPECT_GT(p.max_hp, hp_before);
    EXPECT_EQ(w.count_since(before, "hit points!</gold>"), 2);
    EXPECT_GE(levels(w).last_level_up_ms(), 0);
}

// The award would pay for many more levels on this curve, so only the configured maximum of 2 can
// hold the level.
TEST(LevelUp, NothingAtTheLevelCap) {
    CombatWorld w;
    w.write("leveling_config.json", R"({"xp_curve": {"base_per_level": 500, "exponent": 1.0}, "max_level": 2})");
    w.begin("000", 2);
    w.services().award_xp(100000);
    EXPECT_EQ(w.player().level, 2);
}

// Calls the level-up itself, which skips the experience check, so the cap has to be enforced here
// as well.
TEST(LevelUp, ADirectLevelUpStopsAtTheCapToo) {
    CombatWorld w;
    w.write("leveling_config.json", R"({"xp_curve": {"base_per_level": 500, "exponent": 1.0}, "max_level": 2})");
    w.begin("000", 2);
    levels(w).level_up_player();
    EXPECT_EQ(w.player().level, 2);
    EXPECT_TRUE(levels(w).at_level_cap());
}

TEST(LevelUp, ACurveThatStopsRisingStopsTheLoop) {
    CombatWorld w;
    // A base of 0 makes each level cost nothing, so any total meets every threshold and an
    // unguarded loop would climb without end. One level gained is tolerated, more is not.
    w.write("leveling_config.json", R"({"xp_curve": {"base_per_level": 0, "exponent": 1.0}})");
    w.begin("000", 1);
    w.services().award_xp(5);
    EXPECT_LE(w.player().level, 2);
}

TEST(LevelUp, GainsAreAddedToTheCurrentPoolsToo) {
    CombatWorld w;
    w.begin("000", 1);
    Player& p = w.player();
    // A wounded player gains as many hit points as the maximum grew by, and is neither refilled
    // nor left at 3.
    p.current_hp = 3;
    int64_t old_max = p.max_hp;
    // Writing the total directly raises nothing by itself, so the check is called by hand on the
    // next line.
    p.experience = 500;
    levels(w).check_level_up();
    EXPECT_EQ(p.level, 2);
    EXPECT_EQ(p.current_hp, 3 + (p.max_hp - old_max));
}

// ---------------------------------------------------------------------------------------------------
// Graves

struct GraveCase {
    const char* name;
    int64_t x, y;
    const char* area;
    int64_t xp;
    int64_t reclaimed;
    const char* message;  // "" when nothing is said
};

// Each row puts one grave in reach or out of it, with the player fixed at (10, 10).
class LevelGrave : public ::testing::TestWithParam<GraveCase> {};

TEST_P(LevelGrave, OnlyOnOrBesideIt) {
    const GraveCase& k = GetParam();
    CombatWorld w;
    w.begin();
    Player& p = w.player();  // at (10, 10) of the hub
    p.grave = Json{{"area", k.area}, {"x", k.x}, {"y", k.y}, {"xp", k.xp}, {"killer", "the rat"}};
    int64_t xp = p.experience;
    uint64_t before = w.mark();
    EXPECT_EQ(levels(w).reclaim_grave(), k.reclaimed);
    EXPECT_EQ(p.experience, xp + k.reclaimed);
    // Rows with no message are those out of reach, where the grave has to stay for a later visit.
    // The other rows consume it, even the one with nothing left in it.
    if (std::string(k.message).empty()) {
        EXPECT_TRUE(w.messages_since(before).empty());
        EXPECT_TRUE(p.grave.is_object());
    } else {
        EXPECT_TRUE(w.said_since(before, k.message));
        EXPECT_TRUE(p.grave.is_null());
    }
}

// Reach is one tile in any direction, diagonals included, and needs the same area: equal
// coordinates in east-field give nothing. The empty grave returns 0 just as a distant one does, so
// its message and its removal tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Table, LevelGrave,
    ::testing::Values(GraveCase{"StandingOnIt", 10, 10, "test-hub", 70, 70, "You reclaim 70 experience from your grave."},
                      GraveCase{"DiagonallyBeside", 11, 11, "test-hub", 70, 70, "You reclaim 70"},
                      GraveCase{"TwoTilesAway", 12, 10, "test-hub", 70, 0, ""},
                      GraveCase{"InAnotherArea", 10, 10, "east-field", 70, 0, ""},
                      GraveCase{"EmptyGrave", 10, 11, "test-hub", 0, 0,
                                "You stand at your grave, but there is nothing left to reclaim."}),
    [](const ::testing::TestParamInfo<GraveCase>& info) { return std::string(info.param.name); });

// Goes through the input handler, to show that a click on the tile leads to the same reclaim. The
// null killer stands for a death with nobody to name.
TEST(LevelGraveScene, ClickingTheGraveBesideThePlayerReclaimsIt) {
    CombatWorld w;
    w.begin();
    Player& p = w.player();
    p.grave = Json{{"area", "test-hub"}, {"x", 11}, {"y", 10}, {"xp", 40}, {"killer", nullptr}};
    int64_t xp = p.experience;
    w.game->input_handler()->click_tile(11, 10);
    EXPECT_EQ(p.experience, xp + 40);
    EXPECT_TRUE(p.grave.is_null());
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The fixture's Fighter learns Vow (a self-heal) at level 2 and Evade (a passive) at level 3.
class LevelUpSkills : public ::testing::Test {
protected:
    // gtest runs this before each test on a new fixture object, and a failed ASSERT here skips the
    // test body, so the tests can use the bar without checking it again.
    void SetUp() override {
        w.begin("000", 1);
        ASSERT_NE(w.game->ui(), nullptr);
        ASSERT_NE(bar(), nullptr);
    }
    SkillBar* bar() { return w.game->ui()->skill_bar(); }
    // Entries without a skill are passed over, so a cleared or otherwise filled slot is never
    // dereferenced. No value means the skill is not on the bar.
    std::optional<int> slot_of(const std::string& skill_id) {
        for (const auto& [slot, entry] : bar()->assigned_skills)
            if (entry.skill && entry.skill->skill_id == skill_id) return slot;
        return std::nullopt;
    }
    // A slot is free if it has no entry or if its entry is empty, and both forms have to be
    // counted. Slots start at 0, and -1 means the bar is full.
    int first_empty() {
        for (int slot = 0; slot < SkillBar::MAX_SKILLS; ++slot)
            if (!bar()->assigned_skills.count(slot) || bar()->assigned_skills.at(slot).empty()) return slot;
        return -1;
    }
    CombatWorld w;
};

TEST_F(LevelUpSkills, ANewSkillIsNamedAndLandsOnTheFirstEmptySlotOfAnUntouchedBar) {
    ASSERT_FALSE(bar()->manual_mode);
    ASSERT_FALSE(slot_of("vow"));
    // Found before the award, since afterwards the new skill fills that slot.
    int empty = first_empty();
    ASSERT_GE(empty, 0);
    uint64_t before = w.mark();
    w.services().award_xp(500);
    ASSERT_EQ(w.player().level, 2);
    EXPECT_TRUE(w.said_since(before, "You have learned </gold><green>Vow</green>"));
    EXPECT_EQ(slot_of("vow"), empty);
    // The message counts slots from 1 while the bar counts from 0, so slot 0 is announced as 1.
    EXPECT_TRUE(w.said_since(before, "Vow assigned to skill slot " + std::to_string(empty + 1)));
    EXPECT_FALSE(bar()->manual_mode) << "the game's own placement leaves the bar the game's";
    EXPECT_EQ(levels(w).last_learned(), (std::vector<std::string>{"Vow"}));
    EXPECT_EQ(levels(w).last_level_reached(), 2);
}

TEST_F(LevelUpSkills, ABarThePlayerArrangedIsLeftAlone) {
    // Clearing a slot is what sets manual_mode. It also leaves room for the new skill, so a full
    // bar cannot be why Vow stays off.
    bar()->clear_slot(0);  // the player took something off
    ASSERT_TRUE(bar()->manual_mode);
    std::map<int, BarEntry> arranged = bar()->assigned_skills;
    uint64_t before = w.mark();
    w.services().award_xp(500);
    EXPECT_TRUE(w.said_since(before, "You have learned </gold><green>Vow</green>")) << "still named in the log";
    EXPECT_FALSE(slot_of("vow"));
    EXPECT_EQ(bar()->assigned_skills.size(), arranged.size());
    EXPECT_FALSE(w.said_since(before, "assigned to skill slot"));
}

// The learned list must cover the whole award, in level order, and not just the last level
// reached.
TEST_F(LevelUpSkills, TwoLevelsAtOnceNameBothSkillsAndAPassiveStaysOffTheBar) {
    uint64_t before = w.mark();
    w.services().award_xp(1600);
    ASSERT_EQ(w.player().level, 3);
    EXPECT_TRUE(w.said_since(before, "You have learned </gold><green>Evade</green>"));
    EXPECT_FALSE(slot_of("evade")) << "a passive is always on; it has no place on the bar";
    EXPECT_TRUE(slot_of("vow"));
    EXPECT_EQ(levels(w).last_learned(), (std::vector<std::string>{"Vow", "Evade"}));
}

TEST_F(LevelUpSkills, WhetherThePlayerArrangedTheBarSurvivesASave) {
    Json untouched = bar()->save_state();
    // The default of true makes a missing key fail here, so the flag has to be written even when
    // it is false.
    EXPECT_EQ(untouched.value("arranged", true), false);
    bar()->restore_state(untouched);
    EXPECT_FALSE(bar()->manual_mode);
    bar()->clear_slot(0);
    Json arranged = bar()->save_state();
    // Flips the flag against the saved state, so the check passes only if the restore really sets
    // it.
    bar()->manual_mode = false;
    bar()->restore_state(arranged);
    EXPECT_TRUE(bar()->manual_mode);
    // A bar saved before the flag was kept is the player's.
    Json old = bar()->save_state();
    old.erase("arranged");
    bar()->manual_mode = false;
    bar()->restore_state(old);
    EXPECT_TRUE(bar()->manual_mode);
}

}  // namespace
}  // namespace tw
