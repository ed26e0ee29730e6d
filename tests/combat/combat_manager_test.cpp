/*
 * Plays fights through CombatManager in a small test world and checks the messages, hit points and
 * flags they leave behind. A typical test builds a CombatWorld, arms the hero, puts creatures near
 * the tile (10, 10) and opens the fight with initiate_combat; on_tick or update then moves the
 * fight on, or a single swing is asked for directly. Messages are counted from a mark, so the mark
 * has to be taken just before the step under test or earlier lines would count too. Tables of
 * cases cover fumble penalties, overpowering hits, the gear multiplier and parting swings.
 */
#include "combat/combat_manager.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "combat_fixture.hpp"
#include "data/utilities.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "world/world.hpp"

namespace tw {
namespace {

using test::CombatWorld;

// ---------------------------------------------------------------------------------------------------
// Opening a fight

TEST(CombatOpening, AFightTheCreatureStartsPlaysFromTheNextRoundWithTheCreatureFirst) {
    CombatWorld w;
    w.begin();
    w.arm_main();
    RecordPtr rat = w.add_mob(11, 10, R"({"hp": 500, "max_hp": 500})");
    CombatManager& c = w.combat();
    int64_t now = w.services().get_current_tick();
    // The last argument marks the creature as the one who started the fight, which is what
    // first_striker reports as "mob". The tick is read before this call, so `now` is the round in
    // which the fight opens.
    ASSERT_TRUE(c.initiate_combat(w.hero(), rat, true, std::nullopt, true));
    EXPECT_EQ(c.first_striker, "mob");

    uint64_t before = w.mark();
    // A tick equal to the opening one must play nothing for either side. Otherwise a creature that
    // has just engaged would get a full round at once.
    c.on_tick(now);  // the round the creature engaged in
    EXPECT_FALSE(w.said_since(before, "slashes"));
    EXPECT_FALSE(w.said_since(before, "<red>rat</red> hits"));

    before = w.mark();
    c.on_tick(now + 1);
    std::vector<std::string> lines = w.messages_since(before);
    ASSERT_GE(lines.size(), 2u);
    // The order is what matters here: the creature's line has to be the first message of the
    // round, with the player's swing somewhere after it.
    EXPECT_NE(lines[0].find("<red>rat</red> hits"), std::string::npos) << lines[0];
    EXPECT_TRUE(w.said_since(before, "slashes"));
}

TEST(CombatOpening, OutOfReachIsRefusedWithTheRanges) {
    CombatWorld w;
    w.begin();
    RecordPtr rat = w.add_mob(14, 10);
    // The creature is four tiles east, |14 - 10| = 4, and the unarmed hero reaches 1. The refusal
    // must leave in_combat unset and name both numbers in its message.
    EXPECT_FALSE(w.combat().initiate_combat(w.hero(), rat));
    EXPECT_FALSE(w.combat().in_combat);
    EXPECT_NE(w.last_message().find("to attack (range 4, need 1)."), std::string::npos) << w.last_message();
}

TEST(CombatOpening, ThePlayerOpensWithOneSwingAndTheFightIsAnnounced) {
    CombatWorld w;
    w.begin();
    w.arm_main();
    RecordPtr rat = w.add_mob(11, 11, R"({"hp": 500, "max_hp": 500})");
    uint64_t before = w.mark();
    ASSERT_TRUE(w.combat().initiate_combat(w.hero(), rat));
    // The creature stands diagonally at (11, 11), which still counts as range 1. Its 500 hit
    // points keep it alive through the opening swing, so no defeat lines join the log and exactly
    // two messages are expected: the announcement, then the swing.
    EXPECT_EQ(w.count_since(before, "slashes"), 1);
    std::vector<std::string> lines = w.messages_since(before);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Combat started:</combat>"), std::string::npos) << lines[0];
    EXPECT_EQ(w.combat().target, rat);
    EXPECT_EQ(get_str(*rat, "movement"), "CHASE");
    EXPECT_EQ(w.combat().first_striker, "player");
}

// ---------------------------------------------------------------------------------------------------
// The round

TEST(CombatRound, NoRoundPlaysWhileAPromptIsOpen) {
    CombatWorld w;
    w.begin();
    w.arm_main();
    RecordPtr rat = w.add_mob(11, 10, R"({"hp": 500, "max_hp": 500})");
    CombatManager& c = w.combat();
    ASSERT_TRUE(c.initiate_combat(w.hero(), rat, true));
    // opened + 1 would normally be due for a round. With the prompt up, last_turn_tick must stay
    // at this value as well, so the waiting round is put off and not used up.
    int64_t opened = c.last_turn_tick;
    w.game->transition_prompt()->show("Enter the cave?", [] {});
    uint64_t before = w.mark();
    c.on_tick(opened + 1);
    EXPECT_TRUE(w.messages_since(before).empty());
    EXPECT_EQ(c.last_turn_tick, opened);
    EXPECT_EQ(get_int(*rat, "hp"), 500);
}

TEST(CombatRound, OneExtraAttackWithDualWieldGivesTwoSwingsInEachHand) {
    CombatWorld w;
    w.begin("000", 20);  // the fighter's extra-attack passive is known from level 10
    w.player().learned_skills.push_back("twin");
    w.arm_main();
    w.arm_off();
    RecordPtr rat = w.add_mob(11, 10, R"({"hp": 5000, "max_hp": 5000})");
    CombatManager& c = w.combat();
    ASSERT_TRUE(c.initiate_combat(w.hero(), rat, true));
    // Queued only after the fight is open, so that nothing in the opening can draw it in place of
    // the extra-attack roll.
    w.rng->uniform(0.0);  // the extra-attack roll procs
    uint64_t before = w.mark();
    c.on_tick(c.last_turn_tick + 1);
    // The verbs tell the hands apart: "slashes" is the main hand and "stabs" the off hand. One
    // ordinary swing plus one extra makes two in each, four in all, and 5000 hit points keep the
    // creature standing for the whole count.
    EXPECT_EQ(w.count_since(before, "slashes"), 2);
    EXPECT_EQ(w.count_since(before, "stabs"), 2);
}

TEST(CombatRound, ASecondSkillInOneRoundIsRefusedWhileSwingsGoOn) {
    CombatWorld w;
    w.begin();
    w.arm_main();
    RecordPtr rat = w.add_mob(11, 10, R"({"hp": 5000, "max_hp": 5000})");
    CombatManager& c = w.combat();
    ASSERT_TRUE(c.initiate_combat(w.hero(), rat, true));
    SkillPtr jab = w.skills().entity_skill_instance(w.hero(), "jab");
    SkillPtr strike = w.skills().entity_skill_instance(w.hero(), "strike");
    ASSERT_TRUE(jab && strike);
    // Using jab sets skill_used_this_round, and that flag is what turns strike away two lines
    // later. Weapon swings do not look at it, so process_auto_attack still succeeds in the same
    // round.
    EXPECT_TRUE(c.player_use_skill_immediate(*jab, Entity(rat)));
    EXPECT_TRUE(c.skill_used_this_round);
    EXPECT_FALSE(c.player_use_skill_immediate(*strike, Entity(rat)));
    EXPECT_TRUE(c.process_auto_attack());
    c.on_tick(c.last_turn_tick + 1);
    EXPECT_FALSE(c.skill_used_this_round);
    // The next tick cleared the flag, and the same strike that was refused is now accepted. This
    // shows the refusal came from the round limit and not from strike itself.
    EXPECT_TRUE(c.player_use_skill_immediate(*strike, Entity(rat)));
}

TEST(CombatRound, AFightWhoseTargetDiedTurnsToTheNearestFoeLeft) {
    CombatWorld w;
    w.begin();
    w.arm_main();
    RecordPtr far = w.add_mob(13, 10, R"({"name": "far rat", "hp": 500, "max_hp": 500})");
    RecordPtr near = w.add_mob(11, 10, R"({"name": "near rat", "hp": 500, "max_hp": 500})");
    RecordPtr middle = w.add_mob(12, 12, R"({"name": "middle rat", "hp": 500, "max_hp": 500})");
    CombatManager& c = w.combat();
    // The far creature is three tiles away, so a reach of 5 is passed in; with a reach of 1 the
    // fight would not open. Middle is engaged before near on purpose: distances are 3, 2 and 1,
    // and picking the next foe by order of joining would give middle instead of near.
    ASSERT_TRUE(c.initiate_combat(w.hero(), far, true, 5));
    c.engage(middle);
    c.engage(near);
    (*far)["hp"] = 0;  // killed between rounds (a lingering wound, say)
    // The hit points were written straight into the record, so no defeat handling has run yet. The
    // tick has to notice the death itself, drop the creature from both the combatants and the
    // area's list, and choose a new target without ending the fight.
    c.on_tick(c.last_turn_tick + 1);
    EXPECT_TRUE(c.in_combat);
    EXPECT_EQ(c.target, near);
    EXPECT_EQ(std::count(c.combatants.begin(), c.combatants.end(), far), 0);
    auto& mobs = w.game->world().current_area()->mobs;
    EXPECT_EQ(std::count(mobs.begin(), mobs.end(), far), 0);
}

TEST(CombatRound, AFoeKilledByTheFirstOfSeveralSwingsIsDefeatedOnceAndTheRoundStops) {
    CombatWorld w;
    w.begin();
    w.arm_main(10);
    RecordPtr rat = w.add_mob(11, 10, R"({"hp": 5, "max_hp": 5, "money": 7})");
    CombatManager& c = w.combat();
    uint64_t before = w.mark();
    // The opening swing already kills the creature, which has 5 hit points. The call still returns
    // true, because the fight did open, even though in_combat is false again by the time it
    // returns.
    ASSERT_TRUE(c.initiate_combat(w.hero(), rat));
    EXPECT_FALSE(c.in_combat);
    EXPECT_EQ(w.count_since(before, "have defeated"), 1);
    EXPECT_EQ(w.count_since(before, "found 7 gold"), 1);
    EXPECT_EQ(w.count_since(before, "Combat has ended."), 1);
    // Both defeat handlers are called again on the creature that is already dead. They must do
    // nothing the second time, or the player would be rewarded twice for one kill.
    c.handle_mob_defeat(rat);
    c.handle_mob_death_offcombat(rat);
    EXPECT_EQ(w.count_since(before, "have defeated"), 1);
}

// ---------------------------------------------------------------------------------------------------
// Critical misses

struct FumbleCase {
    const char* name;
    // The second percent roll, drawn after the one that made the swing a critical miss.
    int roll;
    // A part of the expected message, matched as a substring, so a case may leave out the
    // bracketed ending.
    const char* text;
    bool skip;
    bool off_balance;
};

class CombatFumble : public ::testing::TestWithParam<FumbleCase> {};

TEST_P(CombatFumble, TheRollPicksThePenalty) {
    const FumbleCase& k = GetParam();
    CombatWorld w;
    // The two chances are stacked on one roll: 1 to 40 puts abilities on cooldown, 41 to 70 (40 +
    // 30) loses the next attack, and anything above 70 gives the foe advantage. Equal minimum and
    // maximum ticks fix the cooldown at 2, so the "+2 tick" text can be checked exactly.
    w.write("combat_config.json", R"({"hit_miss": {"critical_miss_threshold": 4},
        "critical_miss_penalties": {"cooldown_chance": 40, "skip_attack_chance": 30, "cooldown_ticks_min": 2,
                                    "cooldown_ticks_max": 2}})");
    w.begin();
    w.rng->lenient = false;
    w.arm_main();
    RecordPtr rat = w.add_mob(11, 10, R"({"hp": 500, "max_hp": 500})");
    CombatManager& c = w.combat();
    // Opening the fight may draw rolls that the test does not script, so the generator is lenient
    // just for that call. It is strict again before the two scripted rolls are queued.
    w.rng->lenient = true;
    ASSERT_TRUE(c.initiate_combat(w.hero(), rat, true));
    w.rng->lenient = false;
    // A roll of 1 is within the threshold of 4, which makes the swing a critical miss whatever the
    // creature's defences are.
    w.rng->pct(1).pct(k.roll);  // a critical miss, then the penalty roll
    EXPECT_FALSE(c.process_auto_attack());
    EXPECT_NE(w.last_message().find(k.text), std::string::npos) << w.last_message();
    EXPECT_EQ(w.player().skip_next_attack, k.skip);
    EXPECT_EQ(w.player().off_balance, k.off_balance);
    // Proves that both scripted rolls were drawn, so the penalty really came from k.roll.
    EXPECT_TRUE(w.rng->exhausted());
    if (k.skip) {
        // The lost attack is the very next one. No roll is queued for it, so it has to be refused
        // before any dice are thrown.
        EXPECT_FALSE(c.process_auto_attack());
        EXPECT_NE(w.last_message().find("is still recovering and cannot attack!"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CombatFumble,
    ::testing::Values(FumbleCase{"AtTheCooldownChanceAbilitiesCool", 40, "fumbles and staggers! (+2 tick cooldown on abilities)", false, false},
                      FumbleCase{"AboveItTheNextSwingIsLost", 41, "swings wildly and loses balance! (loses next attack)", true, false},
                      FumbleCase{"AtTheSkipEdgeStillLost", 70, "swings wildly and loses balance!", true, false},
                      FumbleCase{"BeyondBothTheFoeGetsAdvantage", 71, "stumbles badly! (enemy has advantage next attack)", false, true}),
    [](const ::testing::TestParamInfo<FumbleCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Overpowering hits

struct OverpowerCase {
    const char* name;
    int64_t armour;
    int64_t resistance;
};

class CombatOverpower : public ::testing::TestWithParam<OverpowerCase> {};

// A level-20 creature's critical against a level-1 player overpowers: at the default pierce of 1.0 the
// player's armour does nothing, but resistance still does.
int64_t overpower_damage(int64_t armour, int64_t resistance) {
    // The config takes chance out of the result: every attack hits, none can be dodged, each one
    // is critical and the unarmed damage is exactly 20. Two calls with different gear therefore
    // differ only through that gear.
    CombatWorld w;
    w.write("combat_config.json", R"({"critical_hits": {"base_crit_chance": 100, "max_crit_chance": 100,
        "overpower_armor_pierce": 1.0, "mob_crit_per_gap_level": 1}, "dodge": {"base_dodge_chance": 0, "max_dodge_chance": 0},
        "hit_miss": {"base_hit_chance": 100, "min_hit_chance": 100, "max_hit_chance": 100, "critical_miss_threshold": 0},
        "damage": {"unarmed_min_damage": 20, "unarmed_max_damage": 20}})");
    w.begin();
    Player& p = w.player();
    // A pool of 1000 survives the hit, and setting current and maximum to the same round number
    // lets the damage be read off as 1000 minus what is left.
    p.current_hp = p.max_hp = 1000;
    if (armour > 0)
        p.equipment["chest"] = std::make_shared<Json>(
            Json{{"id", "plate"}, {"name", "plate"}, {"item_type", "ARMOR"}, {"wear_location", "chest"}, {"armor_value", armour}});
    if (resistance > 0) p.resistances["physical"] = resistance;
    RecordPtr ogre = w.add_mob(11, 10, R"({"name": "ogre", "level": 20, "hp": 500, "max_hp": 500})");
    w.combat().initiate_combat(w.hero(), ogre, true, std::nullopt, true);
    uint64_t before = w.mark();
    w.combat().process_mob_attack(ogre);
    // Without this check the comparison could pass on ordinary hits. The conditional is needed
    // because back() on an empty message list is undefined behaviour.
    EXPECT_TRUE(w.said_since(before, "overpowers")) << (w.messages_since(before).empty() ? "" : w.messages_since(before).back());
    return 1000 - p.current_hp;
}

TEST_P(CombatOverpower, OnlyArmourIsIgnored) {
    const OverpowerCase& k = GetParam();
    // Each call builds a world of its own, so hit points or wear from the first attack cannot leak
    // into the second.
    int64_t bare = overpower_damage(0, 0);
    int64_t taken = overpower_damage(k.armour, k.resistance);
    // Armour alone must change nothing, so 60 armour has to give exactly the bare damage. Any
    // resistance has to lower it, with or without armour on top.
    if (k.resistance == 0) EXPECT_EQ(taken, bare);
    else EXPECT_LT(taken, bare);
}

INSTANTIATE_TEST_SUITE_P(Table, CombatOverpower,
                         ::testing::Values(OverpowerCase{"HeavyArmourDoesNothing", 60, 0},
                                           OverpowerCase{"ResistanceStillCounts", 0, 50},
                                           OverpowerCase{"ArmourAndResistanceOnlyResistanceCounts", 60, 50}),
                         [](const ::testing::TestParamInfo<OverpowerCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// The swing multiplier

struct GearCase {
    const char* name;
    int64_t damage;
    double gear;
    bool player_swing;
    int64_t expected;
};

class CombatGearMultiplier : public ::testing::TestWithParam<GearCase> {};

TEST_P(CombatGearMultiplier, ScalesSwingsAndNeverLiftsAHarmlessOne) {
    const GearCase& k = GetParam();
    // apply_gear needs no manager object, so the arithmetic is checked apart from any fight: the
    // multiplier raises the player's damage and divides the creature's.
    EXPECT_EQ(CombatManager::apply_gear(k.damage, k.gear, k.player_swing), k.expected);
}

// Halving 7 gives 3.5, which is cut to 3. Dividing 1 by 4.0 gives 0.25, which would be cut to 0
// but is lifted to 1, because a hit that did damage must still do some. A damage of 0 is not
// lifted. A multiplier of 0.0 cannot be divided by, so 9 comes back as 9.
INSTANTIATE_TEST_SUITE_P(
    Table, CombatGearMultiplier,
    ::testing::Values(GearCase{"DoublesThePlayersSwing", 10, 2.0, true, 20},
                      GearCase{"HalvesACreaturesSwing", 10, 2.0, false, 5},
                      GearCase{"HalvingTruncates", 7, 2.0, false, 3},
                      GearCase{"AtLeastOneForAPositiveHit", 1, 4.0, false, 1},
                      GearCase{"HarmlessStaysHarmlessForThePlayer", 0, 2.0, true, 0},
                      GearCase{"HarmlessStaysHarmlessForACreature", 0, 0.5, false, 0},
                      GearCase{"OneLeavesAlone", 9, 1.0, true, 9},
                      GearCase{"AnUnusableMultiplierLeavesAlone", 9, 0.0, false, 9}),
    [](const ::testing::TestParamInfo<GearCase>& info) { return std::string(info.param.name); });

// What one player swing, one creature swing, and one Jab deal under a TW_GEAR value.
struct GearRun {
    int64_t player_swing = 0;
    int64_t creature_swing = 0;
    int64_t jab = 0;
    double multiplier = 0.0;
};

GearRun run_under_gear(const char* value) {
    // The variable is set before the world is built, so it is in force whenever the manager reads
    // it. A null value means the variable is absent, which is a different case from being present
    // but empty.
    if (value) ::setenv("TW_GEAR", value, 1);
    else ::unsetenv("TW_GEAR");
    GearRun out;
    {
        // The inner block destroys the world before TW_GEAR is removed, so one setting holds for
        // its whole life. The removal afterwards keeps the value from reaching later tests in the
        // same process.
        CombatWorld w;
        w.begin();
        w.arm_main(10);
        Player& p = w.player();
        p.current_hp = p.max_hp = 1000;
        RecordPtr rat = w.add_mob(11, 10, R"({"hp": 5000, "max_hp": 5000})");
        CombatManager& c = w.combat();
        out.multiplier = c.gear_multiplier();
        c.initiate_combat(w.hero(), rat, true);
        c.process_auto_attack();
        // Measured from the full 5000, so this figure is right only as long as passing true to
        // initiate_combat keeps the hero from swinging at the opening.
        out.player_swing = 5000 - get_int(*rat, "hp");
        c.process_mob_attack(rat);
        out.creature_swing = 1000 - p.current_hp;
        // The creature has already been wounded by the swing, so jab is measured from its present
        // hit points and not from 5000.
        int64_t before = get_int(*rat, "hp");
        c.player_use_skill_immediate(*w.skills().entity_skill_instance(w.hero(), "jab"), Entity(rat));
        out.jab = before - get_int(*rat, "hp");
    }
    ::unsetenv("TW_GEAR");
    return out;
}

TEST(CombatGearMultiplierScene, TwoDoublesPlayerSwingsAndHalvesCreatureSwingsButLeavesSkillsAlone) {
    GearRun plain = run_under_gear(nullptr);
    // The comparison relies on both runs throwing the same dice, since only the environment
    // variable may differ between them.
    GearRun doubled = run_under_gear("2");
    EXPECT_DOUBLE_EQ(doubled.multiplier, 2.0);
    // If the plain swing did nothing, the doubling check below would pass as 0 == 0 and prove
    // nothing.
    ASSERT_GT(plain.player_swing, 0);
    EXPECT_EQ(doubled.player_swing, plain.player_swing * 2);
    // Integer division matches the truncation in apply_gear: a plain 7 becomes 3. The floor of 1
    // covers a plain swing of 1, where 1 / 2 would give 0.
    EXPECT_EQ(doubled.creature_swing, std::max<int64_t>(1, plain.creature_swing / 2));
    // Skill damage does not go through the multiplier, so jab has to be identical in both runs.
    EXPECT_EQ(doubled.jab, plain.jab);
}

struct BadGearCase {
    const char* name;
    const char* value;
};

class CombatBadGear : public ::testing::TestWithParam<BadGearCase> {};

// A value that cannot serve as a multiplier falls back to 1.0. "inf" is text that number parsers
// commonly accept, so finiteness needs its own check, and "2x" must be refused as a whole and not
// read as 2. The creature must still do damage under each of them.
TEST_P(CombatBadGear, IsIgnored) {
    GearRun run = run_under_gear(GetParam().value);
    EXPECT_DOUBLE_EQ(run.multiplier, 1.0);
    EXPECT_GT(run.creature_swing, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, CombatBadGear,
                         ::testing::Values(BadGearCase{"Zero", "0"}, BadGearCase{"Negative", "-2"},
                                           BadGearCase{"NotANumber", "lots"}, BadGearCase{"Infinite", "inf"},
                                           BadGearCase{"TrailingJunk", "2x"}, BadGearCase{"Empty", ""}),
                         [](const ::testing::TestParamInfo<BadGearCase>& info) { return std::string(info.param.name); });

TEST(CombatHarmless, AnAttackOfNoDamageStaysHarmless) {
    CombatWorld w;
    w.begin();
    Player& p = w.player();
    p.current_hp = p.max_hp = 100;
    // Both ends of the damage range are 0, so no roll can produce damage. The lift to at least 1
    // applies to positive hits and must not turn this attack into a harmful one.
    RecordPtr moth = w.add_mob(11, 10, R"({"name": "moth", "hp": 50, "max_hp": 50,
        "natural_attacks_override": [{"name": "flutter", "min_damage": 0, "max_damage": 0, "damage_type": "blunt"}]})");
    w.combat().initiate_combat(w.hero(), moth, true, std::nullopt, true);
    w.combat().process_mob_attack(moth);
    // Checked against the full 100 after both the opening and the direct attack, so damage from
    // either would show.
    EXPECT_EQ(p.current_hp, 100);
}

// ---------------------------------------------------------------------------------------------------
// Parting swings

struct PartingCase {
    const char* name;
    // The foe's tile and then the tile the player moves to. The player starts on (10, 10), and a
    // swing is due only when the distance goes from 1 to more than 1.
    int64_t foe_x, foe_y;
    int64_t to_x, to_y;
    bool swings;
};

class CombatPartingSwing : public ::testing::TestWithParam<PartingCase> {};

TEST_P(CombatPartingSwing, OnlyAFoeLeftBehindSwings) {
    const PartingCase& k = GetParam();
    CombatWorld w;
    w.begin();
    Player& p = w.player();
    p.current_hp = p.max_hp = 1000;
    RecordPtr rat = w.add_mob(k.foe_x, k.foe_y, R"({"hp": 500, "max_hp": 500})");
    CombatManager& c = w.combat();
    // A reach of 5 lets the case with a foe two tiles away open its fight as well.
    ASSERT_TRUE(c.initiate_combat(w.hero(), rat, true, 5));
    uint64_t before = w.mark();
    // The position is written directly, without any movement command. update therefore has to
    // compare it with where the player stood before, and take the new tile as the starting point
    // for the next call.
    p.x = k.to_x;
    p.y = k.to_y;
    c.update(0);
    EXPECT_EQ(w.count_since(before, "takes a swing as you try to move away!"), k.swings ? 1 : 0);
    // The same step seen again (the next round) swings no more.
    before = w.mark();
    c.update(0);
    EXPECT_EQ(w.count_since(before, "takes a swing"), 0);
}

// With the foe on (11, 10), going to (9, 10) changes the distance from 1 to 2 and draws a swing,
// while (10, 11) and (11, 11) keep it at 1 and do not. A foe on (12, 10) was already at 2, so
// moving off to 3 leaves nobody adjacent behind.
INSTANTIATE_TEST_SUITE_P(
    Table, CombatPartingSwing,
    ::testing::Values(PartingCase{"SteppingAwayFromAnAdjacentFoe", 11, 10, 9, 10, true},
                      PartingCase{"SteppingDiagonallyAway", 11, 11, 9, 9, true},
                      PartingCase{"StillAdjacentAfterTheStep", 11, 10, 10, 11, false},
                      PartingCase{"SteppingPastItStaysAdjacent", 11, 10, 11, 11, false},
                      PartingCase{"AFoeThatWasNotAdjacent", 12, 10, 9, 10, false}),
    [](const ::testing::TestParamInfo<PartingCase>& info) { return std::string(info.param.name); });

TEST(CombatPartingSwingScene, OneSwingPerFoeLeftBehind) {
    CombatWorld w;
    w.begin();
    Player& p = w.player();
    p.current_hp = p.max_hp = 1000;
    RecordPtr left = w.add_mob(11, 10, R"({"name": "left rat", "hp": 500, "max_hp": 500})");
    RecordPtr right = w.add_mob(11, 11, R"({"name": "right rat", "hp": 500, "max_hp": 500})");
    RecordPtr stays = w.add_mob(9, 9, R"({"name": "near rat", "hp": 500, "max_hp": 500})");
    CombatManager& c = w.combat();
    ASSERT_TRUE(c.initiate_combat(w.hero(), left, true, 5));
    c.engage(right);
    c.engage(stays);
    uint64_t before = w.mark();
    // Moving to (9, 10) puts the creatures on (11, 10) and (11, 11) at distance 2, while the one
    // on (9, 9) stays at 1. Two swings are due, one from each creature left behind, and the near
    // rat must not take part.
    p.x = 9;
    c.update(0);
    EXPECT_EQ(w.count_since(before, "takes a swing as you try to move away!"), 2);
    EXPECT_FALSE(w.said_since(before, "The near rat takes"));
}

}  // namespace
}  // namespace tw
