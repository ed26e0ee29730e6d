/*
 * Checks how a skill record becomes a Skill, when that skill refuses to act, how large its effect
 * is and what using it changes. Records come either from inline JSON or from the skills of a
 * SkillWorld, which also supplies the player, creatures, services and messages. Dice are scripted:
 * a test queues results on the world's rng in the order the skill will draw them, then calls the
 * skill, and an exhausted rng afterwards shows that every queued result was taken. The order of
 * those lines is therefore part of what is tested. Tables of cases build a new world for each row
 * where a row changes the player.
 */
#include "skills/skill.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "skill_fixture.hpp"

namespace tw {
namespace {

using test::SkillWorld;

// Takes JSON text so that a case can hold its whole record as a literal. Malformed text makes the
// parser throw, which fails the test instead of yielding a default skill.
Skill skill_from(const std::string& json) { return Skill(Json::parse(json)); }

// ---------------------------------------------------------------------------------------------------
// The record

TEST(SkillRecord, EveryKeyHasItsDefault) {
    // The record has no keys, so each value below comes from a default and none from parsing. The
    // defaults are not all zero: range, distance and cooldown_ticks start at 1, 1 and 3.
    Skill s(Json::object());
    EXPECT_EQ(s.skill_id, "unknown");
    EXPECT_EQ(s.name, "Unknown Skill");
    EXPECT_EQ(s.target_type, "enemy");
    EXPECT_EQ(s.category, "skill");
    EXPECT_EQ(s.skill_type, "basic");
    EXPECT_EQ(s.effect, "basic");
    EXPECT_FALSE(s.resource_type);
    EXPECT_EQ(s.resource_cost, 0);
    EXPECT_EQ(s.range, 1);
    EXPECT_EQ(s.cooldown_ticks, 3);
    EXPECT_EQ(s.damage_type, "physical");
    EXPECT_EQ(s.aoe_shape, "single");
    EXPECT_EQ(s.aoe_size, 0);
    EXPECT_DOUBLE_EQ(s.aoe_angle, 45.0);
    EXPECT_EQ(s.max_targets, 0);
    EXPECT_DOUBLE_EQ(s.chain_falloff, 1.0);
    EXPECT_EQ(s.movement_direction, "toward");
    EXPECT_EQ(s.distance, 1);
    EXPECT_EQ(s.duration_ticks, 0);
    EXPECT_DOUBLE_EQ(s.min_value, 0.0);
    EXPECT_DOUBLE_EQ(s.max_value, 0.0);
    EXPECT_FALSE(s.costs_mana());
    EXPECT_FALSE(s.is_passive());
    EXPECT_EQ(s.ticks_remaining, 0);
}

TEST(SkillRecord, EffectAndMagnitudeAreReadInTheirOrder) {
    struct Case {
        const char* what;
        const char* record;
        const char* effect;
        // max_value and max_damage are checked apart because they can differ: the dot row ends
        // with max_value 4 but max_damage 0.
        double min_value, max_value, per_level, max_damage;
    } cases[] = {
        {"healing reads as heal", R"({"skill_type": "healing", "min_healing": 3, "max_healing": 5, "healing_per_level": 1})",
         "heal", 3, 5, 1, 0},
        {"an explicit effect wins", R"({"skill_type": "buff", "effect": "batch_buff"})", "batch_buff", 0, 0, 0, 0},
        {"damage before healing and effect value",
         R"({"skill_type": "damage", "min_damage": 2, "max_damage": 9, "min_healing": 4, "effect_value": 7, "damage_per_level": 0.5, "healing_per_level": 3})",
         "damage", 2, 9, 0.5, 9},
        {"effect value for other kinds", R"({"skill_type": "buff", "effect_value": 7})", "buff", 7, 7, 0, 0},
        {"only a damage skill keeps its max damage", R"({"skill_type": "dot", "min_damage": 2, "max_damage": 4})", "dot", 2,
         4, 0, 0},
    };
    for (const Case& c : cases) {
        // Names the row in a failure, since the expectations below are shared by all rows.
        SCOPED_TRACE(c.what);
        Skill s = skill_from(c.record);
        EXPECT_EQ(s.effect, c.effect);
        EXPECT_DOUBLE_EQ(s.min_value, c.min_value);
        EXPECT_DOUBLE_EQ(s.max_value, c.max_value);
        EXPECT_DOUBLE_EQ(s.value_per_level, c.per_level);
        EXPECT_DOUBLE_EQ(s.max_damage, c.max_damage);
    }
}

TEST(SkillRecord, BadNumbersFallBackOrAreClamped) {
    // Mixes wrong types with values out of range. Text in a number field and an empty name give
    // the default, a numeric id turns into text, and numbers too small or too large are pulled to
    // the nearest limit.
    Skill s = skill_from(R"({"skill_id": 42, "range": "far", "cooldown_ticks": -4, "aoe_size": 500,
                             "resource_cost": 1e300, "duration_ticks": null, "chain_falloff": -1, "name": ""})");
    EXPECT_EQ(s.skill_id, "42");
    EXPECT_EQ(s.name, "Unknown Skill");
    EXPECT_EQ(s.range, 1);
    // A negative cooldown stops at 0 and does not go back to the default of 3, so clamping and
    // falling back are separate rules.
    EXPECT_EQ(s.cooldown_ticks, 0);
    EXPECT_EQ(s.aoe_size, MAX_AOE_SIZE);
    EXPECT_EQ(s.resource_cost, MAX_SKILL_COST);
    // A null reads like an absent key and gives the default of 0.
    EXPECT_EQ(s.duration_ticks, 0);
    EXPECT_DOUBLE_EQ(s.chain_falloff, 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Usability

TEST(SkillUsability, RefusalsComeInTheirOrder) {
    // A player can be blocked for several reasons at once, and the text shows only the first. The
    // steps below remove one reason at a time to expose the next one.
    SkillWorld w;
    w.start("001", 4);
    Entity hero = w.hero();
    // Both skills are copied out of the world, so changing ticks_remaining below touches only the
    // local copy.
    Skill ambush = *w.skill("ambush");
    Skill bolt = *w.skill("bolt");
    // The refusal text quotes the "control" value and not the effect's name, which is why the
    // second effect is called Hush but is reported as silence.
    Json stun = {{"name", "Stun"}, {"effect", "control"}, {"control", "stun"}, {"remaining_ticks", 2}};
    Json silence = {{"name", "Hush"}, {"effect", "control"}, {"control", "silence"}, {"remaining_ticks", 2}};

    w.player().current_mp = 100;
    EXPECT_TRUE(bolt.is_usable(hero));
    // Cooldown and stun now hold together, and the cooldown is the one reported. Clearing it
    // afterwards, with the stun still active, brings the stun forward.
    bolt.ticks_remaining = 2;
    w.player().active_effects = Json::array({stun});
    EXPECT_EQ(bolt.refusal(hero), "cooling down (2 rounds left)");
    bolt.ticks_remaining = 0;
    EXPECT_EQ(bolt.refusal(hero), "blocked (stun)");
    w.player().active_effects = Json::array({silence});
    EXPECT_EQ(bolt.refusal(hero), "blocked (silence)");
    // The second argument marks the use as delivered by an item. It lifts the silence that stopped
    // the same skill one line earlier.
    EXPECT_EQ(bolt.refusal(hero, true), std::nullopt) << "an item delivers through silence";
    w.player().active_effects = Json::array();
    // One point short of the 15 that bolt costs, so the check is tested at its edge.
    w.player().current_mp = 14;
    EXPECT_EQ(bolt.refusal(hero), "not enough mana (15 needed, 14 left)");
    EXPECT_FALSE(bolt.is_usable(hero));

    EXPECT_EQ(ambush.refusal(hero), "must be hidden");
    // The trait alone turns the refusal around; nothing else about the player changes between the
    // two checks.
    w.player().add_trait("hidden");
    EXPECT_TRUE(ambush.is_usable(hero));
}

// The creature's mana is read from its own "mp" key: 3 is below bolt's cost of 15 and 30 is above
// it. The player's mana plays no part.
TEST(SkillUsability, ACreatureIsGatedOnItsOwnMana) {
    SkillWorld w;
    w.start();
    Skill bolt = *w.skill("bolt");
    EXPECT_FALSE(bolt.is_usable(Entity(w.mob(R"({"mp": 3})"))));
    EXPECT_TRUE(bolt.is_usable(Entity(w.mob(R"({"mp": 30})"))));
}

TEST(SkillUse, AnUnusableSkillSpendsNothing) {
    SkillWorld w;
    w.start("001", 4);
    // Bolt needs 15, so use() must return false before it pays, starts a cooldown or touches the
    // target. The checks after the call cover each of these.
    w.player().current_mp = 10;
    SkillPtr bolt = w.skill("bolt");
    RecordPtr rat = w.mob();
    EXPECT_FALSE(bolt->use(w.hero(), Entity(rat), w.services()));
    EXPECT_EQ(w.player().current_mp, 10);
    EXPECT_EQ(bolt->ticks_remaining, 0);
    EXPECT_EQ((*rat)["hp"], 50);
    EXPECT_TRUE(w.rng->exhausted());
}

// ---------------------------------------------------------------------------------------------------
// Magnitude

struct LevelCase {
    // Becomes the suffix of the generated test name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    int64_t caster_level;
    // Empty when the caster uses the skill at their own level. When set, it replaces the caster's
    // level in the scaling.
    std::optional<int64_t> delivery_level;
    int64_t expected;
};

class SkillLevelScaling : public ::testing::TestWithParam<LevelCase> {};

// Bolt: 10 damage, 2 more per level, learned at 4 from the human race kit (the mage class lists it at 10).
TEST_P(SkillLevelScaling, WindowThenTrickle) {
    // The bonus counts levels above the required level: the first five count in full and each
    // later one counts 0.4. At level 14 bolt is ten levels past 4, giving 10 + 2 x (5 + 5 x 0.4) =
    // 24.
    const LevelCase& c = GetParam();
    SkillWorld w;
    w.start("001", c.caster_level);
    Skill bolt = *w.skill("bolt");
    // Both fields must change together. The delivery level says how strong the item is, and the
    // required level sets where the five full levels begin: 30 against 10 leaves 20 levels, 5 full
    // and 15 at 0.4.
    if (c.delivery_level) {
        bolt.delivery_level = c.delivery_level;
        bolt.required_level = 10;  // the item's spell tier
    }
    // No draw is queued because bolt's low and high ends are both 10, which leaves nothing to
    // roll.
    EXPECT_EQ(bolt.rolled_value(w.hero(), w.services()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SkillLevelScaling,
    ::testing::Values(LevelCase{"AtTheLearnLevel", 4, std::nullopt, 10}, LevelCase{"OneAbove", 5, std::nullopt, 12},
                      LevelCase{"WindowFull", 9, std::nullopt, 20},
                      LevelCase{"OneIntoTheTrickle", 10, std::nullopt, 20},  // 20.8 truncated
                      LevelCase{"FiveIntoTheTrickle", 14, std::nullopt, 24},
                      LevelCase{"ItemCastFromItsTier", 1, 30, 32}),  // 10 + 2 x (5 + 15 x 0.4)
    [](const ::testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

TEST(SkillMagnitude, ARangeIsDrawnBetweenTheTruncatedEnds) {
    SkillWorld w;
    w.start();
    Skill s = skill_from(R"({"skill_type": "damage", "min_damage": 3.7, "max_damage": 8.9})");
    // Queues the result 5 and expects the bounds 3 and 8. The ends 3.7 and 8.9 lose their
    // fractions before the draw, so rounding 8.9 up to 9 would break this.
    w.rng->integer(5, 3, 8);
    EXPECT_EQ(s.rolled_value(w.hero(), w.services()), 5);
    EXPECT_TRUE(w.rng->exhausted());
}

// The per-level part is multiplied by the whole level, not by the levels above a learn level: 3 +
// 0.5 x 5 = 5.5, cut to 5. A result of 0 is raised to one round.
TEST(SkillMagnitude, DurationsNeverRoundToNothing) {
    struct Case {
        const char* record;
        int64_t level;
        int64_t rounds;
    } cases[] = {
        {R"({"duration_ticks": 0})", 20, 1},
        {R"({"duration_ticks": 4})", 20, 4},
        {R"({"duration_ticks": 3, "duration_per_level": 0.5})", 5, 5},  // 5.5 truncated
        {R"({"duration_per_level": 0.1})", 9, 1},                       // 0.9 truncates to 0: one round
    };
    for (const Case& c : cases) EXPECT_EQ(skill_from(c.record).effect_duration(c.level), c.rounds) << c.record;
}

// Factors grow from a stat value of 10. Fire at smarts 16 gains 6 x 0.03, pierce at agility 12
// gains 2 x 0.025, a heal at sense 15 gains 5 x 0.01, and a buff that names its own stat gains 10
// x 0.12 at 20.
TEST(SkillMagnitude, StatScalingByType) {
    struct Case {
        const char* what;
        const char* record;
        const char* stat;
        int64_t value;
        double factor;
        const char* label;
    } cases[] = {
        {"fire rides on smarts", R"({"skill_type": "damage", "damage_type": "fire"})", "smarts", 16, 1.18, "Smarts 16"},
        {"slash rides on brawn", R"({"skill_type": "damage", "damage_type": "slash"})", "brawn", 14, 1.12, "Brawn 14"},
        {"pierce rides on agility", R"({"skill_type": "dot", "damage_type": "pierce"})", "agility", 12, 1.05, "Agility 12"},
        {"holy rides on sense", R"({"skill_type": "damage", "damage_type": "holy"})", "sense", 12, 1.06, "Sense 12"},
        {"a type no stat lists: smarts", R"({"skill_type": "damage", "damage_type": "acid"})", "smarts", 13, 1.09,
         "Smarts 13"},
        {"an own stat wins", R"({"skill_type": "damage", "damage_type": "fire", "scaling_stat": "agility"})", "agility",
         14, 1.10, "Agility 14"},
        {"heals ride on sense", R"({"skill_type": "healing"})", "sense", 15, 1.05, "Sense 15"},
        {"another kind with its own stat is powered", R"({"skill_type": "buff", "scaling_stat": "agility"})", "agility",
         20, 2.2, "Agility 20"},
        {"anything else does not scale", R"({"skill_type": "buff"})", "brawn", 20, 1.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world per row keeps a stat raised by one row from reaching the next.
        SkillWorld w;
        w.start();
        w.player().stats[c.stat] = c.value;
        StatScaling s = skill_from(c.record).stat_scaling(w.hero(), w.services());
        // The factors are sums of decimal fractions that binary doubles cannot hold exactly, so
        // they are compared with a small tolerance.
        EXPECT_NEAR(s.factor, c.factor, 1e-9);
        EXPECT_EQ(s.label, c.label);
    }
}

// Players and creatures apply damage bonuses differently: the player's gear bonus multiplies,
// while a creature's is added as a flat amount before its multipliers. Fractions are dropped from
// the final value.
TEST(SkillMagnitude, StatModifiersByKindAndUser) {
    SkillWorld w;
    w.start();
    w.player().stats["smarts"] = 20;  // fire x 1.3
    w.player().damage_bonus = 14;     // 4 above the gear floor of 10: x (1 + 4 x 0.16)
    Skill fire = skill_from(R"({"skill_type": "damage", "damage_type": "fire"})");
    EXPECT_EQ(fire.apply_stat_modifiers(10, w.hero(), w.services()), 21);  // 10 x 1.3 x 1.64 = 21.32
    // Below the floor of 10 the gear bonus has no effect and no penalty, which leaves 10 x 1.3 =
    // 13.
    w.player().damage_bonus = 8;
    EXPECT_EQ(fire.apply_stat_modifiers(10, w.hero(), w.services()), 13);

    RecordPtr imp = w.mob(R"({"stats": {"smarts": 20}, "damage_bonus": 4, "elite": true})");
    // A creature adds its flat bonus, then the elite multiplier (1.3 built in): (13 + 4) x 1.3 = 22.1.
    EXPECT_EQ(fire.apply_stat_modifiers(10, Entity(imp), w.services()), 22);
    (*imp)["buffs"] = Json::array({{{"name", "Fury"}, {"effect_type", "damage_dealt"}, {"effect_value", 50}}});
    // The buff multiplies the elite result: 22.1 x 1.5 = 33.15, cut to 33.
    EXPECT_EQ(fire.apply_stat_modifiers(10, Entity(imp), w.services()), 33);  // x 1.5 more

    // Healing gains 0.01 per point of sense above 10, so 10 becomes 11. The movement and buff
    // skills below stay at 10 although smarts and sense are both 20.
    w.player().stats["sense"] = 20;
    EXPECT_EQ(skill_from(R"({"skill_type": "healing"})").apply_stat_modifiers(10, w.hero(), w.services()), 11);
    EXPECT_EQ(skill_from(R"({"skill_type": "movement"})").apply_stat_modifiers(10, w.hero(), w.services()), 10);
    EXPECT_EQ(skill_from(R"({"skill_type": "buff"})").apply_stat_modifiers(10, w.hero(), w.services()), 10);
}

TEST(SkillMagnitude, EffectiveRangeAndItsBreakdown) {
    SkillWorld w;
    w.start("001", 9);
    w.player().stats["smarts"] = 16;
    Skill bolt = *w.skill("bolt");
    std::optional<SkillValueRange> r = bolt.effective_value_range(w.hero(), w.services());
    // Stops the test here if there is no range, since the lines below read through the optional.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->base_low, 10);
    EXPECT_EQ(r->base_high, 10);
    EXPECT_EQ(r->low, 23);  // (10 + 10) x 1.18 = 23.6
    EXPECT_EQ(r->high, 23);
    // Level 9 is five above bolt's learn level of 4, hence +10. The base, the level bonus and the
    // stat factor stay separate in the text, and only the total is truncated.
    EXPECT_EQ(bolt.scaling_breakdown(w.hero(), w.services()),
              (std::vector<std::string>{"  base 10-10", "  + from levels (L9): +10", "  x Smarts 16: x1.18",
                                        "  total 23-23"}));
    // The last argument asks for the short form, which joins both gains in one line and leaves out
    // the base and the total.
    EXPECT_EQ(bolt.scaling_breakdown(w.hero(), w.services(), true),
              (std::vector<std::string>{"  (+10 from levels, x1.18 Smarts 16)"}));

    // Level 4 is bolt's learn level and 10 is the neutral stat value, so both gains vanish. The
    // breakdown is then empty and does not list zero gains.
    w.player().level = 4;
    w.player().stats["smarts"] = 10;
    EXPECT_TRUE(bolt.scaling_breakdown(w.hero(), w.services()).empty()) << "nothing scales at par";
    EXPECT_FALSE(w.skill("strike")->effective_value_range(w.hero(), w.services())) << "weapon strikes have no range";
    EXPECT_FALSE(w.skill("ward")->effective_value_range(w.hero(), w.services()));
}

TEST(SkillMagnitude, CooldownShare) {
    Skill s = skill_from(R"({"cooldown_ticks": 4})");
    EXPECT_DOUBLE_EQ(s.get_cooldown_percent(), 0.0);
    s.ticks_remaining = 3;
    EXPECT_DOUBLE_EQ(s.get_cooldown_percent(), 0.75);
    Skill free_skill = skill_from(R"({"cooldown_ticks": 0})");
    // Ticks remain but the full cooldown is 0. The share must come out as 0 and not as a division
    // by zero.
    free_skill.ticks_remaining = 2;
    EXPECT_DOUBLE_EQ(free_skill.get_cooldown_percent(), 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Use

TEST(SkillUse, AFizzleSpendsHalfTheManaRoundedHalfEvenAndNeverManaForAFreeSkill) {
    // Bolt costs 15, so half is 7.5, which rounds to the even 8. The free skill must stay at 0, so
    // no minimum charge may apply to it.
    struct Case {
        const char* skill;
        int64_t spent;
    } cases[] = {{"bolt", 8}, {"spark", 2}, {"flick", 1}, {"jab", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        SkillWorld w;
        w.start("001", 10);
        w.player().current_mp = 100;
        w.player().skill_proficiency[c.skill] = 0.0;  // every cast loses concentration
        SkillPtr s = w.skill(c.skill);
        RecordPtr rat = w.mob();
        // Marks the current point in the message log, so that only lines written by this use are
        // counted.
        uint64_t before = w.game->message_serial();
        // The concentration roll is the only draw queued. A fizzle ends the use before any
        // critical or landing roll, and another queued result would be left over.
        w.rng->uniform(0.5);
        EXPECT_TRUE(s->use(w.hero(), Entity(rat), w.services()));
        EXPECT_TRUE(s->last_use_fizzled);
        EXPECT_EQ(w.player().current_mp, 100 - c.spent);
        // The cooldown starts in full although only half the mana is paid.
        EXPECT_EQ(s->ticks_remaining, s->cooldown_ticks);
        EXPECT_EQ((*rat)["hp"], 50);
        std::vector<std::string> said = w.messages_since(before);
        // Must stop the test on a wrong count, because the next line indexes the first message.
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find(s->name), std::string::npos) << said[0];
        EXPECT_GT(w.player().skill_proficiency[c.skill].get<double>(), 0.0) << "a fizzle still practises";
        EXPECT_TRUE(w.rng->exhausted());
    }
}

TEST(SkillUse, ACastSpendsItsCostStartsItsCooldownAndPractises) {
    SkillWorld w;
    w.start("001", 4);
    // Smarts of 10 gives a factor of 1.0, and level 4 is where bolt is learned, so the damage is
    // the plain 10 and the rat drops from 50 to 40.
    w.player().stats["smarts"] = 10;
    w.player().current_mp = 40;
    w.player().skill_proficiency["bolt"] = 60.0;
    SkillPtr bolt = w.skill("bolt");
    RecordPtr rat = w.mob();
    w.rng->uniform(0.1);  // 10 < 60: concentration holds
    w.rng->pct(100);      // no critical
    w.rng->pct(1).uniform(0.5);  // lands, plain success
    ASSERT_TRUE(bolt->use(w.hero(), Entity(rat), w.services()));
    EXPECT_FALSE(bolt->last_use_fizzled);
    EXPECT_EQ(w.player().current_mp, 25);
    EXPECT_EQ(bolt->ticks_remaining, 2);
    EXPECT_EQ((*rat)["hp"], 40);
    // A successful cast raises the proficiency by 0.7 here, from 60 to 60.7.
    EXPECT_NEAR(w.player().skill_proficiency["bolt"].get<double>(), 60.7, 1e-9);
    EXPECT_EQ(w.last_message(), "<green>Adventurer</green> uses Bolt on the <red>rat</red> for <green>10</green> fire "
                                "damage, the <red>rat</red> now has light wounds!");
    EXPECT_TRUE(w.rng->exhausted());
}

TEST(SkillUse, AChainLosesItsFalloffOnceMoreForEachFurtherTarget) {
    SkillWorld w;
    w.hub();
    w.start("001", 1);
    w.player().stats["smarts"] = 10;
    w.place("test-hub", 10, 10);
    // The three targets stand in a row, two cells apart, leading away from the player at 10, 10.
    // Only the first is aimed at; the chain finds the others.
    RecordPtr first = w.add_mob(12, 10), second = w.add_mob(14, 10), third = w.add_mob(16, 10);
    w.rng->uniform(0.0);  // concentration (95 at level 1)
    // Concentration is rolled once for the whole cast, but the critical and landing draws repeat
    // for each target. Damage then halves at each step: 40, 20, 10.
    for (int i = 0; i < 3; ++i) w.rng->pct(100).pct(1).uniform(0.5);
    ASSERT_TRUE(w.skill("arc")->use(w.hero(), Entity(first), w.services()));
    EXPECT_EQ((*first)["hp"], 10);   // 40
    EXPECT_EQ((*second)["hp"], 30);  // 20
    EXPECT_EQ((*third)["hp"], 40);   // 10: a quarter on the third target
    EXPECT_TRUE(w.rng->exhausted());
}

// The swing of 3 is doubled to 6, and a critical multiplies that by 1.5 to give 9. From 50 hit
// points this leaves 44 or 41.
TEST(SkillUse, AWeaponStrikeUsesTheSwingTimesItsMultiplierAndACriticalOnTop) {
    struct Case {
        const char* what;
        int crit_roll;
        int64_t hp_left;
    } cases[] = {{"plain", 100, 44}, {"critical", 1, 41}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillWorld w;
        w.start("000", 1);
        RecordPtr rat = w.mob();
        w.rng->uniform(0.0);          // concentration
        w.rng->integer(3, 1, 3);      // the bare-handed swing rolls 3
        w.rng->pct(c.crit_roll);      // 6, or 9 on a critical
        w.rng->pct(1).uniform(0.5);   // lands
        // A weapon strike takes one more roll than the bolt test queues, for the dodge, and it
        // comes last.
        w.rng->pct(100);              // not dodged
        ASSERT_TRUE(w.skill("strike")->use(w.hero(), Entity(rat), w.services()));
        EXPECT_EQ((*rat)["hp"], c.hp_left);
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the message begins with the prefix, and expects that just for the critical row.
        EXPECT_EQ(w.last_message().rfind("CRITICAL! ", 0) == 0, c.crit_roll == 1) << w.last_message();
        EXPECT_TRUE(w.rng->exhausted());
    }
}

// The use still counts as successful and starts the cooldown, although no effect follows.
// Proficiency is read before the call, since using the skill must not raise it.
TEST(SkillUse, AKindWithoutAHandlerPaysAndDoesNothingElse) {
    SkillWorld w;
    w.start();
    SkillPtr pick = w.skill("pick");
    double before = w.skills().get_proficiency(w.hero(), "pick");
    ASSERT_TRUE(pick->use(w.hero(), w.hero(), w.services()));
    EXPECT_EQ(pick->ticks_remaining, pick->cooldown_ticks);
    EXPECT_DOUBLE_EQ(w.skills().get_proficiency(w.hero(), "pick"), before) << "lock picking learns only at locks";
    EXPECT_TRUE(w.rng->exhausted());
}

// Aims at a wounded rat to prove that the given target is ignored: the player goes from 1 to 11
// hit points and the rat stays at 2.
TEST(SkillUse, ASelfSkillLandsOnTheUserWhateverItIsAimedAt) {
    SkillWorld w;
    w.start("001", 3);
    w.player().current_hp = 1;
    w.player().current_mp = 10;
    w.player().stats["sense"] = 10;
    w.player().skill_proficiency["mend"] = 100.0;
    RecordPtr rat = w.mob(R"({"hp": 2})");
    // One critical roll is all that is queued: proficiency is 100, so no concentration roll is
    // planned, and a skill on oneself has no landing roll.
    w.rng->pct(100);
    ASSERT_TRUE(w.skill("mend")->use(w.hero(), Entity(rat), w.services()));
    EXPECT_EQ(w.player().current_hp, 11);
    EXPECT_EQ((*rat)["hp"], 2);
    EXPECT_EQ(w.last_message(), "<green>Adventurer</green> uses Mend for <green>10</green> healing!");
}

// ---------------------------------------------------------------------------------------------------
// Free functions

struct BucketCase {
    const char* type;
    // Empty for types that belong to no display group, as the passive rows show.
    std::optional<std::string> bucket;
};

class SkillDisplayBucket : public ::testing::TestWithParam<BucketCase> {};

TEST_P(SkillDisplayBucket, GroupsByType) { EXPECT_EQ(skill_display_bucket(GetParam().type), GetParam().bucket); }

// The last row uses a type with no meaning elsewhere in the table and still expects "buff", which
// makes that the group for unknown types. Passive types have to be recognised before that fallback
// applies.
INSTANTIATE_TEST_SUITE_P(Types, SkillDisplayBucket,
                         ::testing::Values(BucketCase{"damage", "damage"}, BucketCase{"dot", "damage"},
                                           BucketCase{"healing", "healing"}, BucketCase{"heal_over_time", "healing"},
                                           BucketCase{"cure", "healing"}, BucketCase{"debuff", "debuff"},
                                           BucketCase{"control", "debuff"}, BucketCase{"dispel", "debuff"},
                                           BucketCase{"buff", "buff"}, BucketCase{"batch_buff", "buff"},
                                           BucketCase{"stealth", "buff"}, BucketCase{"movement", "buff"},
                                           BucketCase{"recall", "buff"}, BucketCase{"identify", "buff"},
                                           BucketCase{"passive", std::nullopt},
                                           BucketCase{"passive_modifier", std::nullopt},
                                           BucketCase{"passive_extra_attack", std::nullopt},
                                           BucketCase{"passive_dual_wield", std::nullopt},
                                           BucketCase{"juggling", "buff"}),
                         [](const ::testing::TestParamInfo<BucketCase>& info) { return std::string(info.param.type); });

// The first row meets every condition. Each later row breaks exactly one of them, in turn the
// source, the duration, the target and the type, so a failure points to the rule involved.
TEST(SkillAutoUse, OnlyANativeLastingBuffOnOneselfMayBeFlagged) {
    struct Case {
        const char* record;
        bool item;
        bool allowed;
    } cases[] = {
        {R"({"skill_type": "buff", "target_type": "self", "duration_ticks": 5})", false, true},
        {R"({"skill_type": "buff", "target_type": "self", "duration_ticks": 5})", true, false},
        {R"({"skill_type": "buff", "target_type": "self", "duration_ticks": 0})", false, false},
        {R"({"skill_type": "buff", "target_type": "ally", "duration_ticks": 5})", false, false},
        {R"({"skill_type": "heal_over_time", "target_type": "self", "duration_ticks": 5})", false, false},
    };
    for (const Case& c : cases) {
        Skill s = skill_from(c.record);
        // Having a delivery level is what marks a skill as coming from an item; its value does not
        // matter here.
        if (c.item) s.delivery_level = 5;
        EXPECT_EQ(is_auto_usable(s), c.allowed) << c.record << (c.item ? " (item)" : "");
    }
    // The flag is looked up by skill_id in the player's own list. Both skills here hold nothing
    // but an id, so being flagged does not depend on being allowed for auto use.
    Player hero;
    hero.auto_use_skills = {"ward"};
    EXPECT_TRUE(is_auto_flagged(hero, skill_from(R"({"skill_id": "ward"})")));
    EXPECT_FALSE(is_auto_flagged(hero, skill_from(R"({"skill_id": "bolt"})")));
}

}  // namespace
}  // namespace tw
