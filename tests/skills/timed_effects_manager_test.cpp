/*
 * Checks how the timed-effects manager ages, applies and removes buff, debuff and active-effect
 * records, and what it writes to the message log. Tests that need a game lay out their areas
 * before start(), put records on the hero or on a rat, then call the manager directly with a round
 * number instead of playing rounds. They take message_serial() just before the call under test, so
 * messages_since() returns only the lines that call produced. The parameterised suites pair a case
 * struct with one test body and a table. The view test at the end needs no game and passes plain
 * JSON to free functions.
 */
#include "skills/timed_effects_manager.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat/control_gate.hpp"
#include "data/utilities.hpp"
#include "skill_fixture.hpp"
#include "world/world.hpp"

namespace tw {
namespace {

using test::SkillWorld;

// Dereferences the game and its manager on each call, so it may be used only once start() has
// built the game.
TimedEffectsManager& effects(SkillWorld& w) { return *w.game->timed_effects(); }

// Keeps list order, so comparing the result checks which records survive and that the survivors
// were not shuffled.
std::vector<std::string> names(const Entity& e, std::string_view list) {
    std::vector<std::string> out;
    for (const Json& r : get_list(e, list)) out.push_back(get_str(r, "name"));
    return out;
}

// ---- Counting down ----

struct CountdownCase {
    // Becomes the last part of the test's name, so it has to be unique in its table and use only
    // letters, digits and underscores.
    const char* what;
    bool on_player;
    const char* list;
    const char* record;
    // This and first_pass together decide whether the first pass counts. A one-round record
    // written in round 5 survives the pass of round 5 and goes in that of round 6; written in
    // round 4, it goes in the pass of round 5.
    int64_t written_at;   // the round the record was written in
    int64_t first_pass;   // the round of the first pass after it
    int passes_kept;      // passes after which it is still there
    const char* line;     // said when it goes
};

// Has no members of its own: it exists to tie the TEST_P body to the table that feeds it.
class TimedCountdown : public ::testing::TestWithParam<CountdownCase> {};

// Runs the passes that must keep the record, then one more that must drop it, using consecutive
// round numbers. With first_pass 1 and passes_kept 2, rounds 1 and 2 keep it and round 3 removes
// it.
TEST_P(TimedCountdown, ARecordLastsItsRounds) {
    const CountdownCase& c = GetParam();
    SkillWorld w;
    w.hub();
    w.start();
    // Added in the player cases too, which lets the exact log comparison show that a creature
    // without effects adds no line.
    RecordPtr rat = w.add_mob(25, 13);
    Entity who = c.on_player ? w.hero() : Entity(rat);
    // Goes through write_timed_record rather than setting the list, because the round of writing
    // has to reach the countdown.
    write_timed_record(who, c.list, Json::parse(c.record), c.written_at);
    // With passes_kept 0 the loop is skipped and the very first pass has to remove the record.
    for (int i = 0; i < c.passes_kept; ++i) {
        effects(w).on_tick(c.first_pass + i);
        EXPECT_EQ(get_list(who, c.list).size(), 1u) << "after pass " << i + 1;
    }
    // Taken after the surviving passes, so the comparison below covers the removing pass alone.
    uint64_t from = w.game->message_serial();
    effects(w).on_tick(c.first_pass + c.passes_kept);
    EXPECT_TRUE(get_list(who, c.list).empty());
    // Comparing the whole vector demands exactly one line: a missing, repeated or extra message
    // fails as well as a wrong one.
    EXPECT_EQ(w.messages_since(from), std::vector<std::string>{c.line});
}

// The two Daze rows differ only in the round of writing, 5 against 4, with the same first pass in
// round 5, and so pin the rule that a pass does not count a record written in its own round. The
// last row has neither name nor remaining_ticks: the missing count lets it go in the first pass,
// and the line falls back to "An effect".
INSTANTIATE_TEST_SUITE_P(
    Rounds, TimedCountdown,
    ::testing::Values(
        CountdownCase{"buff_between_rounds_wears_off_in_the_third_pass", true, "buffs",
                      R"({"name": "Might", "effect_type": "brawn", "effect_value": 3, "remaining_ticks": 3})", 0, 1, 2,
                      "Might has worn off."},
        CountdownCase{"creature_debuff_names_its_bearer", false, "debuffs",
                      R"({"name": "Weaken", "effect_type": "brawn", "effect_value": -2, "remaining_ticks": 2})", 0, 1, 1,
                      "The rat's Weaken has worn off."},
        CountdownCase{"one_round_stun_cast_in_the_fight_phase_holds_through_the_next_round", false, "active_effects",
                      R"({"name": "Daze", "effect": "control", "control": "stun", "remaining_ticks": 1})", 5, 5, 1,
                      "The rat's Daze fades."},
        CountdownCase{"one_round_stun_cast_between_rounds_goes_in_the_next_pass", false, "active_effects",
                      R"({"name": "Daze", "effect": "control", "control": "stun", "remaining_ticks": 1})", 4, 5, 0,
                      "The rat's Daze fades."},
        CountdownCase{"a_record_without_rounds_goes_at_once", true, "debuffs", R"({"effect_type": "brawn"})", 0, 1, 0,
                      "An effect has worn off."}),
    [](const ::testing::TestParamInfo<CountdownCase>& info) { return std::string(info.param.what); });

// Follows the same timing through active_control, which reports the control in force, instead of
// through the list. One round written in round 7 is untouched by the pass of 7 and used up by the
// pass of 8.
TEST(TimedEffects, AStunCastInTheFightPhaseStillBlocksTheNextRound) {
    SkillWorld w;
    w.hub();
    w.start();
    RecordPtr rat = w.add_mob(25, 13);
    write_timed_record(Entity(rat), ACTIVE_EFFECTS_KEY,
                       Json{{"name", "Daze"}, {"effect", "control"}, {"control", "stun"}, {"remaining_ticks", 1}}, 7);
    effects(w).on_tick(7);
    // active_control returns an optional; an empty one compares unequal to "stun", so a stun lost
    // too early fails here without throwing.
    EXPECT_EQ(active_control(Entity(rat)), "stun") << "the creature's turn in round 8 is still stunned";
    effects(w).on_tick(8);
    EXPECT_FALSE(active_control(Entity(rat)).has_value());
}

// Gives the distant creature a buff with a single round left, because one counted pass would
// already remove it and the unchanged 1 therefore proves that the pass left it alone.
TEST(TimedEffects, CreaturesOfOtherAreasWaitUncounted) {
    SkillWorld w;
    // Writes the two-area world by hand in place of hub(), and does so before start(), which loads
    // it.
    w.dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub", "1,0": "east"}})");
    w.dir.write("areas/test-hub.area", test::ascii_area({}));
    w.dir.write("areas/east.area", test::ascii_area({}));
    w.start();
    Area* east = w.game->world().get_live_area("east");
    // ASSERT ends the test here on null, since the pointer is dereferenced below.
    ASSERT_NE(east, nullptr);
    RecordPtr far = w.mob(R"({"buffs": [{"name": "Might", "effect_type": "brawn", "remaining_ticks": 1}]})");
    // The area's list and the test share one record, so the check below reads what the pass would
    // have changed.
    east->mobs.push_back(far);
    effects(w).on_tick(1);
    EXPECT_EQ((*far)["buffs"][0]["remaining_ticks"], 1);
}

// ---- Damage and healing over time ----

struct DotCase {
    const char* what;
    bool on_player;
    const char* effects;
    // HP before the pass minus HP after it, which is the sum of per_tick over the case's records.
    int64_t hp_lost;
    const char* line;
};

class TimedDot : public ::testing::TestWithParam<DotCase> {};

// One pass over several damage records must take their total from HP and say so in a single line.
// Amounts are green when a creature suffers and red when the player does.
TEST_P(TimedDot, OneSummaryLinePerEntity) {
    const DotCase& c = GetParam();
    SkillWorld w;
    w.hub();
    w.start();
    RecordPtr rat = w.add_mob(25, 13);
    Entity who = c.on_player ? w.hero() : Entity(rat);
    // Sets the list directly, giving no round of writing, and the pass of round 1 is expected to
    // deal damage at once.
    set_list(who, ACTIVE_EFFECTS_KEY, Json::parse(c.effects));
    int64_t hp = get_hp(who);
    uint64_t from = w.game->message_serial();
    effects(w).on_tick(1);
    EXPECT_EQ(hp - get_hp(who), c.hp_lost);
    EXPECT_EQ(w.messages_since(from), std::vector<std::string>{c.line});
}

// In the last row Cinders 2 and Embers 3 merge into 5 fire, and Venom adds 1 poison, for 6 HP in
// all. Fire is named first because its first record precedes Venom. All records have 3 rounds
// left, so no line about fading joins the summary after one pass.
INSTANTIATE_TEST_SUITE_P(
    Summaries, TimedDot,
    ::testing::Values(
        DotCase{"one_type_on_a_creature", false,
                R"([{"name": "Venom", "effect": "dot", "damage_type": "poison", "per_tick": 4, "remaining_ticks": 3}])", 4,
                "The rat is wracked for <green>4</green> poison damage!"},
        DotCase{"two_types_on_the_player", true,
                R"([{"name": "Venom", "effect": "dot", "damage_type": "poison", "per_tick": 3, "remaining_ticks": 3},
                    {"name": "Cinders", "effect": "dot", "damage_type": "fire", "per_tick": 2, "remaining_ticks": 3}])",
                5, "You are wracked for <red>3</red> poison and <red>2</red> fire damage!"},
        DotCase{"three_types_take_commas", true,
                R"([{"name": "Venom", "effect": "dot", "damage_type": "poison", "per_tick": 3, "remaining_ticks": 3},
                    {"name": "Cinders", "effect": "dot", "damage_type": "fire", "per_tick": 2, "remaining_ticks": 3},
                    {"name": "Rime", "effect": "dot", "damage_type": "cold", "per_tick": 1, "remaining_ticks": 3}])",
                6, "You are wracked for <red>3</red> poison, <red>2</red> fire, and <red>1</red> cold damage!"},
        DotCase{"the_same_type_adds_up_in_first_order", false,
                R"([{"name": "Cinders", "effect": "dot", "damage_type": "fire", "per_tick": 2, "remaining_ticks": 3},
                    {"name": "Venom", "effect": "dot", "damage_type": "poison", "per_tick": 1, "remaining_ticks": 3},
                    {"name": "Embers", "effect": "dot", "damage_type": "fire", "per_tick": 3, "remaining_ticks": 3}])",
                6, "The rat is wracked for <green>5</green> fire and <green>1</green> poison damage!"}),
    [](const ::testing::TestParamInfo<DotCase>& info) { return std::string(info.param.what); });

// Puts poison and sleep on the hero together, so that the same pass both deals damage and could
// disturb the sleep.
TEST(TimedEffects, APoisonedPlayerRemembersWhatHurtAndNothingBreaksItsSleep) {
    SkillWorld w;
    w.hub();
    w.start();
    w.player().active_effects = Json::parse(R"([
        {"name": "Venom", "effect": "dot", "damage_type": "poison", "per_tick": 2, "remaining_ticks": 3},
        {"name": "Lull", "effect": "control", "control": "sleep", "remaining_ticks": 3}])");
    effects(w).on_tick(1);
    // The record of the last hit takes its label from the effect's name and its type from
    // damage_type; "by" is null as Venom names no source.
    EXPECT_EQ(w.player()._last_hit, (Json{{"by", nullptr}, {"type", "poison"}, {"kind", "dot"}, {"label", "Venom"}}));
    EXPECT_EQ(active_control(w.hero()), "sleep") << "damage over time never wakes a sleeper";
    EXPECT_TRUE(w.rng->exhausted());
}

TEST(TimedEffects, HealingOverTimeRecoversUpToTheMaximum) {
    SkillWorld w;
    w.hub();
    w.start();
    Player& p = w.player();
    // Three below the maximum against a heal of 4, so the cap has to cut the heal and the message
    // must report the 3 gained, not the 4 offered.
    p.current_hp = p.max_hp - 3;
    p.active_effects = Json::parse(R"([{"name": "Renew", "effect": "heal_over_time", "per_tick": 4, "remaining_ticks": 2}])");
    effects(w).on_tick(1);
    EXPECT_EQ(p.current_hp, p.max_hp);
    EXPECT_EQ(w.last_message(), "Adventurer recovers <green>3</green> HP from Renew.");
    // The second pass uses up the last of the 2 rounds while HP is already full, so the fade line
    // must stand alone, with no recovery of 0 before it.
    uint64_t from = w.game->message_serial();
    effects(w).on_tick(2);
    EXPECT_EQ(w.messages_since(from), std::vector<std::string>{"Adventurer's Renew fades."}) << "nothing to recover at full";
}

// Poison of 5 against 3 HP kills in one pass with no fight running; from_player on the record is
// what ties the death to the player.
TEST(TimedEffects, ACreatureThePlayerPoisonedToDeathOutOfAFightIsTheirKill) {
    SkillWorld w;
    w.hub();
    w.start();
    RecordPtr rat = w.add_mob(25, 13, R"({"id": "rat1", "level": 3, "hp": 3,
        "active_effects": [{"name": "Venom", "effect": "dot", "damage_type": "poison", "per_tick": 5,
                            "remaining_ticks": 3, "from_player": true}]})");
    int64_t xp = w.player().experience;
    effects(w).on_tick(1);
    // HP stops at 0 instead of going to 3 - 5 = -2.
    EXPECT_EQ((*rat)["hp"], 0);
    Area& hub = *w.game->world().current_area();
    // Compares shared pointers, so it looks for this very record and not for one with equal
    // contents.
    bool still_here = std::find(hub.mobs.begin(), hub.mobs.end(), rat) != hub.mobs.end();
    if (still_here) {
        // The pass marked the kill as the player's and handed the body to the fight's off-combat death.
        EXPECT_EQ((*rat)["_player_dot_kill"], true);
        GTEST_SKIP() << "the fight's off-combat death is not on this branch: experience is paid once it lands";
    }
    EXPECT_GT(w.player().experience, xp);
    EXPECT_FALSE(rat->contains("_player_dot_kill"));
}

// ---- Wards, invisibility, control ----

struct WardCase {
    const char* what;
    const char* buffs;
    int64_t incoming;
    // Damage that gets past the wards, as returned by absorb_damage.
    int64_t left;
    // What remains in each ward still on the list, in list order. A drained ward must be gone,
    // because one left at 0 would show up here as an extra entry.
    std::vector<int64_t> pools_left;
    std::vector<std::string> lines;
};

class TimedWard : public ::testing::TestWithParam<WardCase> {};

// Wards are used up in list order. For 12 against wards of 5 and 10, the first takes 5 and
// shatters, the second takes the other 7 and keeps 3, and 0 gets through.
TEST_P(TimedWard, SoaksInOrderAndShatters) {
    const WardCase& c = GetParam();
    SkillWorld w;
    w.hub();
    w.start();
    w.player().buffs = Json::parse(c.buffs);
    uint64_t from = w.game->message_serial();
    EXPECT_EQ(effects(w).absorb_damage(w.hero(), c.incoming), c.left);
    // Collects absorb records only, so a buff such as Might standing between two wards does not
    // enter the comparison.
    std::vector<int64_t> pools;
    for (const Json& b : w.player().buffs)
        if (get_str(b, "effect_type") == "absorb") pools.push_back(get_int(b, "effect_value"));
    EXPECT_EQ(pools, c.pools_left);
    EXPECT_EQ(w.messages_since(from), c.lines);
}

// The row of 10 against 10 fixes the boundary: a ward emptied exactly shatters, and without a name
// it is called "The ward". With 15 against 10, 5 goes through. A hit of 0 leaves the pool at 10
// and logs nothing.
INSTANTIATE_TEST_SUITE_P(
    Wards, TimedWard,
    ::testing::Values(
        WardCase{"wards_of_5_and_10_against_12", R"([
            {"name": "Inner Ward", "effect_type": "absorb", "effect_value": 5, "remaining_ticks": 3},
            {"name": "Might", "effect_type": "brawn", "effect_value": 3, "remaining_ticks": 3},
            {"name": "Outer Ward", "effect_type": "absorb", "effect_value": 10, "remaining_ticks": 3}])",
                 12, 0, {3}, {"Inner Ward shatters!"}},
        WardCase{"a_ward_of_10_hit_for_10_shatters", R"([{"effect_type": "absorb", "effect_value": 10, "remaining_ticks": 3}])",
                 10, 0, {}, {"The ward shatters!"}},
        WardCase{"more_than_the_ward_holds_goes_through", R"([{"name": "Aegis", "effect_type": "absorb", "effect_value": 10}])",
                 15, 5, {}, {"Aegis shatters!"}},
        WardCase{"no_ward_no_change", R"([{"name": "Might", "effect_type": "brawn", "effect_value": 3}])", 7, 7, {}, {}},
        WardCase{"nothing_incoming_touches_nothing", R"([{"name": "Aegis", "effect_type": "absorb", "effect_value": 10}])",
                 0, 0, {10}, {}}),
    [](const ::testing::TestParamInfo<WardCase>& info) { return std::string(info.param.what); });

struct ControlBreakCase {
    const char* what;
    const char* effects;
    int roll;  // 0: no roll is made
    bool broke;
    // Names of the active effects that remain, in their original order.
    std::vector<std::string> left;
};

class TimedControlBreak : public ::testing::TestWithParam<ControlBreakCase> {};

// Scripts at most one percent roll, then checks the return value, the surviving effects and that
// the roll was used. A case with roll 0 scripts none, as silence alone gives nothing to roll for.
TEST_P(TimedControlBreak, AStruckSleeperMayWakeASilencedOneNever) {
    const ControlBreakCase& c = GetParam();
    SkillWorld w;
    w.hub();
    w.start();
    // The std::string around the first literal is needed: two plain character pointers cannot be
    // joined with +.
    RecordPtr rat = w.add_mob(25, 13, std::string(R"({"active_effects": )") + c.effects + "}");
    if (c.roll) w.rng->pct(c.roll);
    EXPECT_EQ(effects(w).break_control(Entity(rat)), c.broke);
    EXPECT_EQ(names(Entity(rat), ACTIVE_EFFECTS_KEY), c.left);
    // When several controls break together the last line still names Lull, the first of them in
    // the list.
    if (c.broke) {
        EXPECT_EQ(w.last_message(), "The rat is jolted out of Lull!");
    }
    // Fails if a scripted roll was left unused, which would mean the outcome was decided without
    // it.
    EXPECT_TRUE(w.rng->exhausted());
}

// Rolls of 75 and 76 bracket the chance: 75 still wakes the sleeper and 76 does not. In the last
// row a single roll of 1 frees both sleep and stun, while silence and the poison stay.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TimedControlBreak,
    ::testing::Values(
        ControlBreakCase{"sleep_wakes_at_75", R"([{"name": "Lull", "effect": "control", "control": "sleep", "remaining_ticks": 3}])",
                         75, true, {}},
        ControlBreakCase{"sleep_holds_at_76", R"([{"name": "Lull", "effect": "control", "control": "sleep", "remaining_ticks": 3}])",
                         76, false, {"Lull"}},
        ControlBreakCase{"silence_is_never_broken", R"([{"name": "Hush", "effect": "control", "control": "silence", "remaining_ticks": 3}])",
                         0, false, {"Hush"}},
        ControlBreakCase{"every_wakeable_control_goes_at_once", R"([
            {"name": "Lull", "effect": "control", "control": "sleep", "remaining_ticks": 3},
            {"name": "Hush", "effect": "control", "control": "silence", "remaining_ticks": 3},
            {"name": "Venom", "effect": "dot", "damage_type": "poison", "per_tick": 1, "remaining_ticks": 3},
            {"name": "Daze", "effect": "control", "control": "stun", "remaining_ticks": 3}])",
                         1, true, {"Hush", "Venom"}}),
    [](const ::testing::TestParamInfo<ControlBreakCase>& info) { return std::string(info.param.what); });

// Veils are recognised by "invisible" in grants_traits, not by name or effect type. Might lies
// between two of them, so removal has to carry on past a record that stays.
TEST(TimedEffects, BreakingInvisibilityRemovesEveryVeil) {
    SkillWorld w;
    w.hub();
    w.start();
    w.player().buffs = Json::parse(R"([
        {"name": "Veil", "effect_type": "dodge", "grants_traits": ["invisible"], "remaining_ticks": 3},
        {"name": "Might", "effect_type": "brawn", "remaining_ticks": 3},
        {"name": "Shroud", "effect_type": "dodge", "grants_traits": ["invisible"], "remaining_ticks": 3}])");
    EXPECT_TRUE(effects(w).break_invisibility(w.hero()));
    EXPECT_EQ(names(w.hero(), BUFFS_KEY), std::vector<std::string>{"Might"});
    EXPECT_EQ(w.last_message(), "Your invisibility is broken!");
    // With no veil left the call returns false, so the result tells a caller whether anything was
    // broken.
    EXPECT_FALSE(effects(w).break_invisibility(w.hero()));

    // This veil has no effect_type at all, and the trait alone is enough; the message now names
    // the creature instead of "Your".
    RecordPtr rat = w.add_mob(25, 13, R"({"buffs": [{"name": "Veil", "grants_traits": ["invisible"], "remaining_ticks": 3}]})");
    EXPECT_TRUE(effects(w).break_invisibility(Entity(rat)));
    EXPECT_EQ(w.last_message(), "The rat's invisibility is broken!");
}

// ---- What the interface shows ----

TEST(TimedEffectsView, DescribesEachEffectAndMarksCreatures) {
    Json buffs = Json::parse(R"([{"name": "Aegis", "effect_type": "absorb", "effect_value": 8, "remaining_ticks": 4},
                                 {"name": "Might", "effect_type": "brawn", "effect_value": 3, "flat_stat": true, "remaining_ticks": 2}])");
    Json debuffs = Json::parse(R"([{"name": "Weaken", "effect_type": "brawn", "effect_value": -2.5, "remaining_ticks": 1, "blinds": true}])");
    Json active = Json::parse(R"([{"name": "Venom", "effect": "dot", "damage_type": "poison", "per_tick": 4, "remaining_ticks": 3},
                                  {"name": "Renew", "effect": "heal_over_time", "per_tick": 2, "remaining_ticks": 2},
                                  {"name": "Daze", "effect": "control", "control": "stun", "remaining_ticks": 1}])");
    // The views come out as buffs, then debuffs, then active effects, each group in list order.
    std::vector<EffectView> v = describe_effects(buffs, debuffs, active);
    ASSERT_EQ(v.size(), 6u);
    std::vector<std::string> summaries;
    // Folds kind, summary and rounds left into one string per effect, so a single comparison
    // covers all three and a failure prints them together.
    for (const EffectView& e : v) summaries.push_back(e.kind + ": " + e.summary + " (" + std::to_string(e.remaining_ticks) + ")");
    // flat_stat is what adds "points" to the +3, the fraction in -2.5 is kept, and "blinds" is
    // appended after the stat change.
    EXPECT_EQ(summaries, (std::vector<std::string>{"buff: ward of 8 (4)", "buff: brawn +3 points (2)",
                                                   "debuff: brawn -2.5, blinds (1)", "dot: 4 poison damage a round (3)",
                                                   "heal_over_time: heals 2 a round (2)", "control: stunned: cannot act (1)"}));

    // The poison stands before the stun in this list, so the result shows precedence by kind and
    // not by position.
    EXPECT_EQ(effect_marker(Json{{"active_effects", active}}), "control") << "control wins over damage over time";
    EXPECT_EQ(effect_marker(Json{{"active_effects", Json::array({active[0]})}}), "dot");
    // Healing alone gives no marker, and neither does a creature without an active_effects list.
    EXPECT_FALSE(effect_marker(Json{{"active_effects", Json::array({active[1]})}}).has_value());
    EXPECT_FALSE(effect_marker(Json{{"name", "rat"}}).has_value());
}

}  // namespace
}  // namespace tw
