/*
 * Checks the handlers that carry out a skill's effect, from damage and healing to recall and
 * stealth, by what they write on player and creature records and by the exact message they print.
 * A test builds a SkillWorld, writes its data files before start(), queues dice results on w.rng,
 * then runs a handler through an EffectCall holding skill, target, magnitude, services and user.
 * The results have to be queued before the call, and exhausted() afterwards shows that none was
 * left over. Tests of damage and plain healing call their handlers directly, while the lasting
 * kinds go through effect_world() and call(), which finds the handler by the skill's effect.
 */
#include "skills/skill_effects.hpp"

#include <algorithm>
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
#include "skills/timed_effects_manager.hpp"
#include "world/world.hpp"

namespace tw {
namespace {

using test::SkillWorld;

// Draws of a landing roll: a good one (plain success or exceptional) or a bad one picked by its share.
void lands(test::ScriptedRandom& rng, bool exceptional = false) { rng.pct(1).uniform(exceptional ? 0.01 : 0.5); }
// The percentile of 99 makes the landing bad, and the share then picks which bad result: 0.2 is
// used here for glancing, 0.6 for a fizzle or falter, and 0.9 for a miscast or fumble.
void fails(test::ScriptedRandom& rng, double share) { rng.pct(99).uniform(share); }

// Compares the list of handled kinds with the lookup in both directions: listed kinds must resolve
// to a function, and a sample of other names must give a null pointer.
TEST(SkillEffectTable, EveryKindOfTheTableHasAHandlerAndNothingElseDoes) {
    for (std::string_view kind : HANDLED_EFFECTS) EXPECT_NE(effect_handler(kind), nullptr) << kind;
    EXPECT_EQ(effect_handler("damage"), &apply_damage);
    EXPECT_EQ(effect_handler("heal"), &apply_healing);
    // The lookup wants the exact name: "healing" finds nothing although "heal" does, and the
    // passive kinds have no handler to call.
    for (std::string_view kind : {"pick_lock", "basic", "passive", "passive_modifier", "passive_extra_attack",
                                  "passive_dual_wield", "healing", ""})
        EXPECT_EQ(effect_handler(kind), nullptr) << kind;
}

// Runs a spell and a non-spell skill through the same two bad shares. At 0.6 both merely fail,
// while at 0.9 the spell hurts its user and the skill leaves its user off-balance. In all four
// rows the rat keeps its 50 hit points.
TEST(SkillDamage, FailedOutcomesSayHowAndBacklash) {
    struct Case {
        const char* what;
        const char* skill;
        double share;  // of the bad outcomes: glancing to 0.5, fizzle to 0.8, backlash above
        const char* line;
        // Health taken from the user, not the target. The miscast row loses 6 from a magnitude of
        // 40, and a fumble costs no health at all.
        int64_t user_hp_lost;
        bool off_balance;
    } cases[] = {
        {"a spell fizzles", "bolt", 0.6, "<green>Adventurer</green>'s Bolt fizzles harmlessly against the <red>rat</red>!",
         0, false},
        {"a skill falters", "jab", 0.6, "<green>Adventurer</green>'s Jab falters against the <red>rat</red>!", 0, false},
        {"a spell miscasts", "bolt", 0.9,
         "<green>Adventurer</green>'s Bolt misfires and rebounds for 6 damage against the <red>rat</red>!", 6, false},
        {"a skill fumbles", "jab", 0.9,
         "<green>Adventurer</green>'s Jab goes wide, leaving them off-balance against the <red>rat</red>!", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each row keeps the off-balance flag, lost health and leftover dice of
        // one row out of the next.
        SkillWorld w;
        w.start();
        RecordPtr rat = w.mob();
        int64_t hp = w.player().current_hp;
        fails(*w.rng, c.share);
        apply_damage(EffectCall{*w.skill(c.skill), Entity(rat), 40, w.services(), w.hero()});
        EXPECT_EQ(w.last_message(), c.line);
        EXPECT_EQ((*rat)["hp"], 50);
        EXPECT_EQ(hp - w.player().current_hp, c.user_hp_lost);
        EXPECT_EQ(w.player().off_balance, c.off_balance);
        // Only the two draws from fails() were queued, even for Jab, which can be dodged when it
        // lands. A bad landing of this kind therefore ends the matter before a dodge roll.
        EXPECT_TRUE(w.rng->exhausted());
    }
}

// Uses the same good landing twice and varies only the damage type, so the difference in health
// comes from the dodge: 50 stays 50 for the dodged jab, then 50 - 10 = 40 for the fire bolt.
TEST(SkillDamage, PhysicalBlowsCanBeDodgedFireCannot) {
    SkillWorld w;
    w.start();
    RecordPtr rat = w.mob();
    lands(*w.rng);
    // The dodge is a second percentile, rolled after the blow has landed. A low number means the
    // rat gets away, and 100 is used in other tests to make the dodge fail.
    w.rng->pct(1);  // the rat's dodge roll
    apply_damage(EffectCall{*w.skill("jab"), Entity(rat), 10, w.services(), w.hero()});
    EXPECT_EQ(w.last_message(), "The <red>rat</red> dodges <green>Adventurer</green>'s Jab!");
    EXPECT_EQ((*rat)["hp"], 50);

    lands(*w.rng);  // no dodge roll for fire
    apply_damage(EffectCall{*w.skill("bolt"), Entity(rat), 10, w.services(), w.hero()});
    EXPECT_EQ((*rat)["hp"], 40);
    EXPECT_TRUE(w.rng->exhausted());
}

// Pins the whole sentence together with the health left, starting from a rat with 50 unless the
// row says otherwise. Glancing halves 20 to 10, leaving 40. Armor 20 stops 8 of 10, leaving 48. A
// fire resistance of 50 percent halves 10 to 5, leaving 45. The sapping bolt adds 10 percent of 50
// to its 10, so 15 is dealt and 35 remain.
TEST(SkillDamage, TheDamageLine) {
    struct Case {
        const char* what;
        const char* skill;
        const char* rat;
        bool critical;
        bool exceptional;
        double bad_share;  // 0: the roll lands
        int64_t magnitude;
        // Health stops at zero: 10 damage against 4 leaves 0, not -6. The line still prints the
        // full 10 and drops the closing words about the rat's condition.
        int64_t hp_left;
        // The text includes the colour tags, so a change in markup or punctuation fails the row as
        // surely as a wrong number.
        const char* line;
    } cases[] = {
        {"plain", "bolt", "{}", false, false, 0, 10, 40,
         "<green>Adventurer</green> uses Bolt on the <red>rat</red> for <green>10</green> fire damage, the <red>rat</red> "
         "now has light wounds!"},
        {"critical and exceptional", "bolt", "{}", true, true, 0, 10, 35,
         "CRITICAL! EXCEPTIONAL! <green>Adventurer</green> uses Bolt on the <red>rat</red> for <green>15</green> fire "
         "damage, the <red>rat</red> now has minor injuries!"},
        {"glancing", "bolt", "{}", false, false, 0.2, 20, 40,
         "<green>Adventurer</green> uses Bolt on the <red>rat</red> for <green>10</green> fire damage (glancing), the "
         "<red>rat</red> now has light wounds!"},
        {"armour stops part", "jab", R"({"armor": 20})", false, false, 0, 10, 48,
         "<green>Adventurer</green> uses Jab on the <red>rat</red> for 10, but armor stops 8, dealing <green>2</green> "
         "slash damage, the <red>rat</red> now has some scratches!"},
        {"resisted", "bolt", R"({"resistances": {"fire": 50}})", false, false, 0, 10, 45,
         "<green>Adventurer</green> uses Bolt on the <red>rat</red> for 10, but 5 is resisted, dealing <green>5</green> "
         "fire damage, the <red>rat</red> now has some scratches!"},
        {"a share of current health on top", "bolt_pct", "{}", false, false, 0, 10, 35,
         "<green>Adventurer</green> uses Sapping Bolt on the <red>rat</red> for <green>15</green> fire damage, the "
         "<red>rat</red> now has minor injuries!"},
        {"never below zero", "bolt", R"({"hp": 4})", false, false, 0, 10, 0,
         "<green>Adventurer</green> uses Bolt on the <red>rat</red> for <green>10</green> fire damage!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillWorld w;
        Json records = Json::parse(test::SKILL_RECORDS);
        records.push_back(Json::parse(R"({"skill_id": "bolt_pct", "name": "Sapping Bolt", "skill_type": "damage",
                                          "category": "spell", "damage_type": "fire", "hp_pct_damage": 10})"));
        // Replaces the skills file with the fixture's records plus the extra bolt. It comes before
        // start() so that the running world can find bolt_pct by its id.
        w.write("skills.json", records.dump());
        w.start();
        RecordPtr rat = w.mob(c.rat);
        Skill& skill = *w.skill(c.skill);
        // The critical mark is set on the world's own skill object rather than passed in the call.
        // It would stay set for later uses, which is one more reason for a fresh world per row.
        skill.critical = c.critical;
        if (c.bad_share > 0) fails(*w.rng, c.bad_share);
        else lands(*w.rng, c.exceptional);
        // Of the skills in these rows only the slashing one draws a dodge roll, and 100 makes that
        // dodge fail. Queueing it for fire too would leave a draw over and fail the exhausted()
        // check.
        if (skill.damage_type == "slash") w.rng->pct(100);
        apply_damage(EffectCall{skill, Entity(rat), c.magnitude, w.services(), w.hero()});
        EXPECT_EQ((*rat)["hp"], c.hp_left);
        EXPECT_EQ(w.last_message(), c.line);
        EXPECT_TRUE(w.rng->exhausted());
    }
}

// Reverses the usual roles, with the rat as user and the player as target, and checks the note
// kept on the player about the last blow: who struck, with what damage type, and by which skill.
TEST(SkillDamage, ACreatureHittingThePlayerIsRememberedForTheDeathMessage) {
    SkillWorld w;
    w.start();
    RecordPtr rat = w.mob();
    int64_t hp = w.player().current_hp;
    lands(*w.rng);
    // The player gets a dodge roll against piercing damage just as the rat does against a jab, so
    // a failing one has to be queued for the 3 damage to arrive.
    w.rng->pct(100);
    apply_damage(EffectCall{*w.skill("gnaw"), w.hero(), 3, w.services(), Entity(rat)});
    EXPECT_EQ(w.player().current_hp, hp - 3);
    EXPECT_EQ(w.player()._last_hit,
              (Json{{"by", "the rat"}, {"type", "pierce"}, {"kind", "spell"}, {"label", "Gnaw"}}));
    // Damage suffered by the player is wrapped in red, whereas the player's own hits in the tests
    // above show the number in green.
    EXPECT_NE(w.last_message().find("for <red>3</red> pierce damage"), std::string::npos) << w.last_message();
}

// Tells damage dealt apart from health removed. The bolt has 40 but the rat only 30, so 10 percent
// gives 3 and the player goes from 1 to 4. Counting the full 40 would give 4 and end at 5.
TEST(SkillDamage, LifestealReturnsAShareOfWhatWasRemoved) {
    SkillWorld w;
    w.start();
    w.player().learned_skills.push_back("leech");
    w.player().skill_proficiency["leech"] = 90.0;
    // Starting at 1 leaves room below the maximum, so a cap on healing can't hide a wrong share.
    w.player().current_hp = 1;
    RecordPtr rat = w.mob(R"({"hp": 30})");
    lands(*w.rng);
    apply_damage(EffectCall{*w.skill("bolt"), Entity(rat), 40, w.services(), w.hero()});
    EXPECT_EQ((*rat)["hp"], 0);
    EXPECT_EQ(w.player().current_hp, 4) << "10 percent of the 30 actually removed";
}

// Covers the upper limit on the player and then a heal on someone else, where the message has to
// name the target.
TEST(SkillHealing, HealsUpToTheMaximumAndNamesTheTarget) {
    SkillWorld w;
    w.start();
    Skill& mend = *w.skill("mend");
    // Only 3 points are missing, so a heal of 10 must stop at the maximum instead of overshooting
    // by 7.
    w.player().current_hp = w.player().max_hp - 3;
    apply_healing(EffectCall{mend, w.hero(), 10, w.services(), w.hero()});
    EXPECT_EQ(w.player().current_hp, w.player().max_hp);
    EXPECT_EQ(w.last_message(), "<green>Adventurer</green> uses Mend for <green>10</green> healing!")
        << "the amount shown is the magnitude";

    RecordPtr rat = w.mob(R"({"hp": 20})");
    // For a heal the critical mark only adds the prefix here: 12 stays 12, and the rat goes from
    // 20 to 32. The magnitude passed in is used as it stands.
    mend.critical = true;
    apply_healing(EffectCall{mend, Entity(rat), 12, w.services(), w.hero()});
    EXPECT_EQ((*rat)["hp"], 32);
    EXPECT_EQ(w.last_message(), "CRITICAL! <green>Adventurer</green> uses Mend on the <red>rat</red> for <green>12</green> healing!");
    // Nothing was queued in this test, as neither heal is given a landing roll.
    EXPECT_TRUE(w.rng->exhausted());
}

// ---------------------------------------------------------------------------------------------------
// The lasting kinds: a data folder with one skill of each.

const char* EFFECT_SKILLS = R"([
  {"skill_id": "might", "name": "Might", "skill_type": "buff", "target_type": "self", "effect_type": "brawn",
   "effect_value": 3, "duration_ticks": 3},
  {"skill_id": "bark", "name": "Barkskin", "skill_type": "buff", "target_type": "self", "effect_type": "armor",
   "effect_value": 2, "armor_per_level": 1.5, "duration_ticks": 5},
  {"skill_id": "bulwark", "name": "Bulwark", "skill_type": "buff", "target_type": "self",
   "effect_type": "damage_reduction", "effect_value": 50, "damage_reduction_per_level": 5, "duration_ticks": 5},
  {"skill_id": "aegis", "name": "Aegis", "skill_type": "buff", "target_type": "ally", "effect_type": "absorb",
   "effect_value": 10, "duration_ticks": 4},
  {"skill_id": "veil", "name": "Veil", "skill_type": "buff", "target_type": "self", "effect_type": "dodge",
   "effect_value": 0, "duration_ticks": 2, "grants_traits": ["invisible"]},
  {"skill_id": "weaken", "name": "Weaken", "skill_type": "debuff", "category": "spell", "effect_type": "brawn",
   "effect_value": 20, "duration_ticks": 4},
  {"skill_id": "venom", "name": "Venom", "skill_type": "dot", "damage_type": "poison", "effect_type": "poison",
   "min_damage": 5, "max_damage": 5, "duration_ticks": 3,
   "secondary_debuff": {"effect_type": "agility", "value": 2}},
  {"skill_id": "renew", "name": "Renew", "skill_type": "heal_over_time", "target_type": "self", "min_healing": 4,
   "max_healing": 4, "duration_ticks": 3},
  {"skill_id": "purge", "name": "Purge", "skill_type": "cure", "target_type": "ally", "cures": ["Poison"]},
  {"skill_id": "cleanse", "name": "Cleanse", "skill_type": "cure", "target_type": "ally", "cures": []},
  {"skill_id": "unravel", "name": "Unravel", "skill_type": "dispel", "category": "spell"},
  {"skill_id": "daze", "name": "Daze", "skill_type": "control", "control": "stun", "duration_ticks": 3},
  {"skill_id": "charge", "name": "Charge", "skill_type": "movement", "movement_direction": "toward",
   "distance": 3, "movement_with_attack": true},
  {"skill_id": "homeward", "name": "Homeward", "skill_type": "recall", "target_type": "self", "category": "spell"},
  {"skill_id": "discern", "name": "Discern", "skill_type": "identify", "target_type": "self"},
  {"skill_id": "meld", "name": "Meld", "skill_type": "stealth", "target_type": "self"},
  {"skill_id": "weave", "name": "Weave", "skill_type": "batch_buff", "target_type": "self"}
])";

// A skill world whose skills are the fixture's and the lasting kinds above, with an open hub.
void effect_world(SkillWorld& w, int64_t level = 1) {
    // Merges both sets of records into one file, because writing skills.json again replaces what
    // was there. The file and the hub must be in place before start(), which also sets the
    // player's level.
    Json records = Json::parse(test::SKILL_RECORDS);
    for (const Json& r : Json::parse(EFFECT_SKILLS)) records.push_back(r);
    w.write("skills.json", records.dump());
    w.hub();
    w.start("000", level);
}

// Runs a skill's handler directly, found through the table by the skill's effect. The id must name
// a skill of this world whose effect has a handler. The target comes before the user in the
// arguments, and the magnitude is the caller's choice rather than a roll between the record's
// limits.
void call(SkillWorld& w, const std::string& id, const Entity& target, int64_t magnitude, const Entity& user) {
    effect_handler(w.skill(id)->effect)(EffectCall{*w.skill(id), target, magnitude, w.services(), user});
}

// Returns the single entry of a list on a player or creature and fails the test if there are more
// or fewer.
Json only(const Entity& e, std::string_view list) {
    Json l = get_list(e, list);
    // An EXPECT is needed because the ASSERT macros can't be used in a function that returns a
    // value. The empty object returned for an empty list lets the caller's checks go on and fail
    // normally instead of indexing past the end.
    EXPECT_EQ(l.size(), 1u) << l.dump();
    return l.empty() ? Json::object() : l[0];
}

// Separates buffs that take the given magnitude from those that compute their own. Barkskin
// ignores the 99 and gives 2 + 1.5 x 4 = 8 at level 4. Bulwark adds 5 per level to 50, which
// passes 60 at level 4 and is cut back to 60.
TEST(SkillBuff, WhatEachKindOfBuffWritesAndSays) {
    struct Case {
        const char* what;
        const char* skill;
        int64_t level;
        int64_t magnitude;
        bool on_rat;
        int64_t value;
        // Set for a buff on a stat such as brawn and clear for armor, damage reduction, absorb and
        // dodge.
        bool flat;
        const char* line;
    } cases[] = {
        {"a stat buff is flat points", "might", 1, 3, false, 3, true,
         "<green>Adventurer</green> uses Might, granting brawn +3 for 3 turns!"},
        {"armour grows with the caster's level, not the roll", "bark", 4, 99, false, 8, false,
         "<green>Adventurer</green> uses Barkskin, granting armor +8 for 5 turns!"},
        {"damage reduction stops at 60", "bulwark", 4, 1, false, 60, false,
         "<green>Adventurer</green> uses Bulwark, granting damage_reduction +60 for 5 turns!"},
        {"on another", "aegis", 1, 10, true, 10, false,
         "<green>Adventurer</green> uses Aegis on the <red>rat</red>, granting absorb +10 for 4 turns!"},
        {"nothing to grant", "veil", 1, 0, false, 0, false, "<green>Adventurer</green> uses Veil for 2 turns!"},
        {"a negative amount keeps its own sign", "might", 1, -4, false, -4, true,
         "<green>Adventurer</green> uses Might, granting brawn -4 for 3 turns!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillWorld w;
        effect_world(w, c.level);
        RecordPtr rat = w.mob();
        Entity target = c.on_rat ? Entity(rat) : w.hero();
        call(w, c.skill, target, c.magnitude, w.hero());
        Json buff = only(target, BUFFS_KEY);
        EXPECT_EQ(buff["name"], w.skill(c.skill)->name);
        EXPECT_EQ(buff["effect_value"], c.value);
        EXPECT_EQ(buff["flat_stat"], c.flat);
        EXPECT_EQ(w.last_message(), c.line);
    }
}

// Two uses of Might with Barkskin between them must leave two entries, not three. Might keeps its
// first position and takes the newer value 5 in place of 3.
TEST(SkillBuff, TheSameBuffRefreshesOthersStackAndAnItemNamesItself) {
    SkillWorld w;
    effect_world(w);
    call(w, "might", w.hero(), 3, w.hero());
    call(w, "bark", w.hero(), 0, w.hero());
    call(w, "might", w.hero(), 5, w.hero());
    Json buffs = w.player().buffs;
    ASSERT_EQ(buffs.size(), 2u) << buffs.dump();
    EXPECT_EQ(buffs[0]["name"], "Might");
    EXPECT_EQ(buffs[0]["effect_value"], 5) << "refreshed in place";

    // While a delivery item is set, the message names it instead of the skill, with the article
    // chosen to fit: "an" before ivory. The buff itself still comes from the skill.
    w.skills()._delivery_item = std::make_shared<Json>(Json{{"id", "t1"}, {"name", "ivory charm"}});
    call(w, "might", w.hero(), 3, w.hero());
    // The item stays set until someone clears it, so it is reset after the call to keep it from
    // naming later uses.
    w.skills()._delivery_item = nullptr;
    EXPECT_EQ(w.last_message(), "<green>Adventurer</green> uses an ivory charm, granting brawn +3 for 3 turns!");
    // The plural mark on the item turns the article into "some".
    w.skills()._delivery_item = std::make_shared<Json>(Json{{"id", "s1"}, {"name", "linen sandals"}, {"plural", true}});
    call(w, "might", w.hero(), 3, w.hero());
    w.skills()._delivery_item = nullptr;
    EXPECT_EQ(w.last_message(), "<green>Adventurer</green> uses some linen sandals, granting brawn +3 for 3 turns!");
}

// Follows a debuff through two gates in order: the target's saving throw, then the caster's
// landing roll. A save or a fizzle must write nothing.
TEST(SkillDebuff, TheSavingThrowTheLandingAndTheRecord) {
    struct Case {
        const char* what;
        int64_t fitness;
        int64_t sense;
        // A draw below the save chance resists. The chance is 0.2 plus (fitness + sense) / 200, so
        // 10 and 10 give 0.3, with 0.29 and 0.31 on either side, while 20 and 20 give 0.4 and 0.39
        // still saves.
        double save_draw;
        double bad_share;  // 0: lands
        const char* line;
        // Debuffs are stored as negative amounts although the message prints them as positive. A
        // glancing Weaken turns 20 into -10 and 4 turns into 2.
        double value;  // 0: no debuff written
        int64_t turns;
    } cases[] = {
        {"an average target saves on 30 percent", 10, 10, 0.29, 0, "The rat resists Weaken!", 0, 0},
        {"just over the save lands", 10, 10, 0.31, 0,
         "<green>Adventurer</green> uses Weaken on the <red>rat</red>, reducing brawn by 20.0 (4t)!", -20, 4},
        {"a hardy, watchful target saves more often", 20, 20, 0.39, 0, "The rat resists Weaken!", 0, 0},
        {"a glancing debuff is half as strong for half as long", 10, 10, 0.9, 0.2,
         "<green>Adventurer</green> uses Weaken on the <red>rat</red>, reducing brawn by 10.0 (2t)!", -10, 2},
        {"a fizzle never takes hold", 10, 10, 0.9, 0.6, "Adventurer's Weaken fizzles -- it never takes hold.", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillWorld w;
        effect_world(w);
        RecordPtr rat = w.mob(R"({"stats": {}})");
        set_stat(Entity(rat), "fitness", c.fitness);
        set_stat(Entity(rat), "sense", c.sense);
        w.rng->uniform(c.save_draw);
        // Repeats the save formula to decide whether a landing roll will be drawn. After a
        // successful save the handler stops, and a queued landing would be left over.
        if (c.save_draw >= 0.2 + (c.fitness + c.sense) / 200.0) {
            if (c.bad_share > 0) fails(*w.rng, c.bad_share);
            else lands(*w.rng);
        }
        call(w, "weaken", Entity(rat), 20, w.hero());
        EXPECT_EQ(w.last_message(), c.line);
        Json debuffs = get_list(Entity(rat), DEBUFFS_KEY);
        if (c.value == 0) {
            EXPECT_TRUE(debuffs.empty()) << debuffs.dump();
        } else {
            ASSERT_EQ(debuffs.size(), 1u);
            EXPECT_DOUBLE_EQ(debuffs[0]["effect_value"].get<double>(), c.value);
            EXPECT_EQ(debuffs[0]["remaining_ticks"], c.turns);
        }
        EXPECT_TRUE(w.rng->exhausted());
    }
}

// Uses Venom three times: a clean landing, a glancing repeat on the same rat, and a fumble by the
// rat against the player.
TEST(SkillDot, AnAfflictionWithItsRiderAndAGlancingOneTicksForHalf) {
    SkillWorld w;
    effect_world(w);
    RecordPtr rat = w.mob();
    // Marks the place in the message log, since one use prints two lines and last_message() would
    // show only the rider's.
    uint64_t from = w.game->message_serial();
    lands(*w.rng);
    call(w, "venom", Entity(rat), 5, w.hero());
    Json dot = only(Entity(rat), ACTIVE_EFFECTS_KEY);
    EXPECT_EQ(dot["effect"], "dot");
    EXPECT_EQ(dot["per_tick"], 5);
    EXPECT_EQ(dot["condition"], "poison");
    EXPECT_EQ(dot["damage_type"], "poison");
    EXPECT_EQ(dot["from_player"], true);
    Json rider = only(Entity(rat), DEBUFFS_KEY);
    EXPECT_EQ(rider["effect_type"], "agility");
    EXPECT_EQ(rider["remaining_ticks"], 3) << "the rider lasts as long as the affliction by default";
    EXPECT_EQ(w.messages_since(from),
              (std::vector<std::string>{"The rat is afflicted by Venom (5/t for 3t)!", "The rat's agility is sapped by Venom!"}));

    fails(*w.rng, 0.2);  // glancing
    call(w, "venom", Entity(rat), 5, w.hero());
    // Half of 5 is stored as the whole number 2. The entry at the front is the old one rewritten,
    // not a second affliction beside it.
    EXPECT_EQ(get_list(Entity(rat), ACTIVE_EFFECTS_KEY)[0]["per_tick"], 2) << "refreshed at half strength";

    // Venom is not marked as a spell, so the worst result is a fumble: the user, here the rat,
    // ends off-balance and the player gets no affliction.
    fails(*w.rng, 0.9);  // a fumble
    call(w, "venom", w.hero(), 5, Entity(rat));
    EXPECT_EQ(w.last_message(), "The rat's Venom goes wide -- it never takes hold.");
    EXPECT_TRUE(w.player().active_effects.empty());
    EXPECT_TRUE(is_truthy(get_field(Entity(rat), "off_balance")));
    EXPECT_TRUE(w.rng->exhausted());
}

// A heal over time needs no dice, and its amount per tick is the magnitude given to the call.
TEST(SkillHot, ABlessingIsWrittenAndAnnounced) {
    SkillWorld w;
    effect_world(w);
    call(w, "renew", w.hero(), 4, w.hero());
    Json hot = only(w.hero(), ACTIVE_EFFECTS_KEY);
    EXPECT_EQ(hot["effect"], "heal_over_time");
    EXPECT_EQ(hot["per_tick"], 4);
    EXPECT_EQ(w.last_message(), "Adventurer is blessed with Renew (+4/t for 3t)!");
}

// Puts afflictions, a blessing, a control and two debuffs on one rat and checks which survive.
// Purge matches "Poison" against an affliction's condition or a debuff's name, ignoring case, so
// Blaze with its burn stays. An empty cure list means a general cleanse, which still leaves Renew
// and Daze alone.
TEST(SkillCure, RemovesWhatItNamesAndKeepsTheRest) {
    struct Case {
        const char* what;
        const char* skill;
        std::vector<std::string> effects_left;
        std::vector<std::string> debuffs_left;
        const char* line;
    } cases[] = {
        {"poison only, by condition or name, any case", "purge", {"Blaze", "Renew", "Daze"}, {"Frailty"},
         "The rat is cured of Venom, Toxin, Poison!"},
        {"a general cleanse takes every affliction and curse", "cleanse", {"Renew", "Daze"}, {},
         "The rat is cured of Venom, Toxin, Blaze, Poison, Frailty!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillWorld w;
        effect_world(w);
        RecordPtr rat = w.mob(R"({
          "active_effects": [
            {"name": "Venom", "effect": "dot", "condition": "poison", "per_tick": 2, "remaining_ticks": 3},
            {"name": "Toxin", "effect": "dot", "condition": "POISON", "per_tick": 2, "remaining_ticks": 3},
            {"name": "Blaze", "effect": "dot", "condition": "burn", "per_tick": 2, "remaining_ticks": 3},
            {"name": "Renew", "effect": "heal_over_time", "per_tick": 2, "remaining_ticks": 3},
            {"name": "Daze", "effect": "control", "control": "stun", "remaining_ticks": 3}],
          "debuffs": [
            {"name": "Poison", "effect_type": "brawn", "effect_value": -2, "remaining_ticks": 3},
            {"name": "Frailty", "effect_type": "fitness", "effect_value": -2, "remaining_ticks": 3}]})");
        call(w, c.skill, Entity(rat), 0, w.hero());
        std::vector<std::string> effects, debuffs;
        for (const Json& e : (*rat)["active_effects"]) effects.push_back(e["name"]);
        for (const Json& e : (*rat)["debuffs"]) debuffs.push_back(e["name"]);
        EXPECT_EQ(effects, c.effects_left);
        EXPECT_EQ(debuffs, c.debuffs_left);
        // The cured names come in list order, active effects first and debuffs after them.
        EXPECT_EQ(w.last_message(), c.line);
    }
    SkillWorld w;
    effect_world(w);
    call(w, "purge", w.hero(), 0, w.hero());
    EXPECT_EQ(w.last_message(), "Adventurer has nothing to cure.");
}

// Picks by remaining time, and of the two enchantments with 9 ticks left the earlier one in the
// list goes.
TEST(SkillDispel, StripsTheLongestEnchantment) {
    SkillWorld w;
    effect_world(w);
    RecordPtr rat = w.mob(R"({"buffs": [{"name": "Short", "effect_type": "armor", "effect_value": 2, "remaining_ticks": 3},
                                        {"name": "Long", "effect_type": "armor", "effect_value": 2, "remaining_ticks": 9},
                                        {"name": "Also Long", "effect_type": "dodge", "effect_value": 2, "remaining_ticks": 9}]})");
    lands(*w.rng);
    call(w, "unravel", Entity(rat), 0, w.hero());
    EXPECT_EQ(w.last_message(), "<green>Adventurer</green>'s Unravel strips Long from the <red>rat</red>!");
    ASSERT_EQ((*rat)["buffs"].size(), 2u);
    // Also Long moves up from index 2 to 1 once Long is gone, which shows that the right entry was
    // removed and the order kept.
    EXPECT_EQ((*rat)["buffs"][1]["name"], "Also Long");

    fails(*w.rng, 0.6);
    call(w, "unravel", Entity(rat), 0, w.hero());
    EXPECT_EQ(w.last_message(), "Adventurer's Unravel fizzles -- the enchantments hold.");
    EXPECT_EQ((*rat)["buffs"].size(), 2u);

    // No dice are queued for this call: with nothing to strip, the handler answers before any
    // landing roll.
    call(w, "unravel", w.hero(), 0, w.hero());
    EXPECT_EQ(w.last_message(), "Adventurer has no enchantments to dispel.");
    EXPECT_TRUE(w.rng->exhausted());
}

// Shows the window that keeps a target from being held again and again. Daze lasts 3 ticks, so
// immunity runs to the current tick plus 6.
TEST(SkillControl, ALandedControlLeavesItsTargetImmuneForTwiceItsLength) {
    SkillWorld w;
    effect_world(w);
    RecordPtr rat = w.mob();
    int64_t now = w.services().get_current_tick();
    w.rng->uniform(0.5);  // the Presence contest: 10 percent to resist between equals
    lands(*w.rng);
    call(w, "daze", Entity(rat), 0, w.hero());
    EXPECT_EQ(w.last_message(), "The rat is stunned by Daze! (3t)");
    EXPECT_EQ(active_control(Entity(rat)), "stun");
    EXPECT_EQ((*rat)["_cc_immune_until"], now + 6);

    // A second control inside the window is shaken off without a roll.
    (*rat)["active_effects"] = Json::array();
    // With the first stun cleared from the list, only the immunity window can turn this one away.
    // It sets the same failure mark on the target as a lost Presence contest does.
    call(w, "daze", Entity(rat), 0, w.hero());
    EXPECT_EQ(w.last_message(), "The rat shakes off Daze!");
    EXPECT_EQ((*rat)["_control_failed"], true);
    EXPECT_FALSE(active_control(Entity(rat)).has_value());
    EXPECT_TRUE(w.rng->exhausted());
}

// Moves one factor at a time. The draw of 0.29 resists when the rat's presence is 20 but lands
// when it is 10. A glancing landing halves 3 turns to a whole 1.
TEST(SkillControl, ResistedByPresenceOrByAFailedLandingAndShortenedWhenGlancing) {
    struct Case {
        const char* what;
        int64_t rat_presence;
        double contest_draw;
        // Three meanings share this field, because a resisted contest ends the attempt before
        // landing dice are drawn and then none may be queued.
        double bad_share;  // 0: lands; -1: no landing roll
        const char* line;
        int64_t turns;  // 0: no control written
        // The mark is set when the target wins the contest but not when the landing fails,
        // although both print the same line.
        bool failed_flag;
    } cases[] = {
        {"a commanding target resists", 20, 0.29, -1, "The rat resists Daze!", 0, true},
        {"the same draw against an equal lands", 10, 0.29, 0, "The rat is stunned by Daze! (3t)", 3, false},
        {"a failed landing is resisted too", 10, 0.5, 0.6, "The rat resists Daze!", 0, false},
        {"a glancing control is shorter", 10, 0.5, 0.2, "The rat is stunned by Daze! (1t)", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillWorld w;
        effect_world(w);
        RecordPtr rat = w.mob(R"({"stats": {}})");
        set_stat(Entity(rat), "presence", c.rat_presence);
        w.rng->uniform(c.contest_draw);
        if (c.bad_share > 0) fails(*w.rng, c.bad_share);
        else if (c.bad_share == 0) lands(*w.rng);
        call(w, "daze", Entity(rat), 0, w.hero());
        EXPECT_EQ(w.last_message(), c.line);
        Json effects = get_list(Entity(rat), ACTIVE_EFFECTS_KEY);
        ASSERT_EQ(effects.size(), c.turns ? 1u : 0u);
        if (c.turns) {
            EXPECT_EQ(effects[0]["remaining_ticks"], c.turns);
        }
        EXPECT_EQ(is_truthy(get_field(Entity(rat), "_control_failed")), c.failed_flag);
        EXPECT_TRUE(w.rng->exhausted());
    }
}

// Charge asks to move toward the rat, but with no fight running both must stay where they stand,
// and no dice are queued.
TEST(SkillMovement, OutsideAFightNothingMovesAndThePlayerIsTold) {
    SkillWorld w;
    effect_world(w);
    RecordPtr rat = w.add_mob(25, 13);
    call(w, "charge", Entity(rat), 0, w.hero());
    EXPECT_EQ(w.last_message(), "Charge finds no foe to move against -- nothing happens.");
    EXPECT_EQ(w.player().x, 20);
    EXPECT_EQ((*rat)["grid_x"], 25);
}

// ---- Recall ----

struct RecallCase {
    const char* what;
    // The table rows pin the edges between outcomes: 72 is still a success and 73 sears, while 90,
    // used further down, displaces and 91 fizzles.
    int64_t roll;  // 1..100 over the weights
    bool staff;
    // The amount is a fraction drawn between these two bounds, times maximum hit points. A high
    // bound of 0 tells the test to queue no draw for it.
    double sear_low;   // the range of the seared fraction of maximum hit points; 0, 0: none
    double sear_high;
    const char* line;  // "{dmg}" stands for the seared amount
    bool at_shrine;
    bool fight_over;
    bool staff_kept;
};

class SkillRecall : public ::testing::TestWithParam<RecallCase> {};

// Plays one outcome with the player in a fight and hurt by nothing beforehand, then checks place,
// fight, staff and health together. Reaching the shrine ends the fight, while a fizzle or a
// backfire leaves the player in it.
TEST_P(SkillRecall, InAFightTheOutcomeIsDrawnByWeight) {
    const RecallCase& c = GetParam();
    SkillWorld w;
    effect_world(w);
    w.player().bound_shrine = ShrineSpot{"test-hub", 30, 30};
    w.player().current_hp = w.player().max_hp;
    RecordPtr rat = w.add_mob(21, 13);
    CombatManager& combat = *w.game->combat_manager();
    combat.in_combat = true;
    combat.combatants = {rat};
    combat.target = rat;
    RecordPtr staff = std::make_shared<Json>(Json{{"id", "staff1"}, {"name", "ash staff"}, {"item_type", "STAFF"}});
    w.player().add_item(staff);
    // The staff is in the pack in all rows, but only as the delivery item does it count as the
    // source of the recall and so become something a backfire can destroy.
    if (c.staff) w.skills()._delivery_item = staff;
    w.rng->integer(c.roll, 1, 100);
    bool sears = c.sear_high > 0;
    if (sears) w.rng->uniform(0.5);
    int64_t hp = w.player().current_hp;
    call(w, "homeward", w.hero(), 0, w.hero());
    w.skills()._delivery_item = nullptr;
    std::string line = c.line;
    // Works out the seared amount from the player's real maximum. The draw of 0.5 takes the middle
    // of the range, so 0.08 to 0.2 gives 0.14, and a maximum of 55 would give 7.7, cut to 7. The
    // result is at least 1.
    if (auto at = line.find("{dmg}"); at != std::string::npos)
        line.replace(at, 5, std::to_string(std::max<int64_t>(
                                1, static_cast<int64_t>(static_cast<double>(w.player().max_hp) *
                                                        (c.sear_low + 0.5 * (c.sear_high - c.sear_low))))));
    EXPECT_EQ(w.last_message(), line);
    EXPECT_EQ(w.player().x == 30 && w.player().y == 30, c.at_shrine);
    EXPECT_EQ(!combat.in_combat, c.fight_over);
    EXPECT_EQ(w.player().has_item("staff1"), c.staff_kept);
    EXPECT_EQ(w.player().current_hp < hp, sears);
    // Searing must not kill: at least one hit point remains afterwards.
    EXPECT_GE(w.player().current_hp, 1);
    EXPECT_TRUE(w.rng->exhausted());
}

// Adds a named test for each row, with the name taken from the row's first field. Google Test
// allows only letters, digits and underscores there, so new rows need names of that form.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SkillRecall,
    ::testing::Values(
        RecallCase{"success", 1, false, 0, 0, "You recall to the Shrine of Orveth.", true, true, true},
        RecallCase{"success_up_to_72", 72, false, 0, 0, "You recall to the Shrine of Orveth.", true, true, true},
        RecallCase{"harmed", 73, false, 0.08, 0.2, "You recall to the Shrine of Orveth, but the passage sears you for {dmg}!",
                   true, true, true},
        RecallCase{"fizzle", 91, false, 0, 0, "Your recall fizzles!", false, false, true},
        RecallCase{"backfire_without_a_staff_fizzles", 97, false, 0, 0, "Your recall fizzles!", false, false, true},
        RecallCase{"backfire_destroys_the_staff", 100, true, 0.05, 0.15,
                   "Your staff erupts in a violent backfire and is destroyed! ({dmg} damage)", false, false, false}),
    [](const ::testing::TestParamInfo<RecallCase>& info) { return std::string(info.param.what); });

// Leaves the fight flag untouched and queues no dice, so the recall has to arrive without drawing
// an outcome.
TEST(SkillRecallOutOfAFight, AlwaysArrivesAtTheShrine) {
    SkillWorld w;
    effect_world(w);
    w.player().bound_shrine = ShrineSpot{"test-hub", 30, 30};
    call(w, "homeward", w.hero(), 0, w.hero());
    EXPECT_EQ(w.last_message(), "You recall to the Shrine of Orveth.");
    EXPECT_EQ(w.player().x, 30);
    EXPECT_EQ(w.player().y, 30);
    EXPECT_TRUE(w.rng->exhausted()) << "no outcome is drawn outside a fight";
}

TEST(SkillRecallOutOfAFight, HaywireNeverLandsInAPortalOnlyArea) {
    // The main world has no open ground; a side area reached only by a portal is wide open. A haywire
    // recall must not strand the player there: finding no place, it counts as a plain recall.
    SkillWorld w;
    Json records = Json::parse(test::SKILL_RECORDS);
    for (const Json& r : Json::parse(EFFECT_SKILLS)) records.push_back(r);
    w.write("skills.json", records.dump());
    // Fills the hub with 40 by 40 wall tiles, so that no tile picked by the haywire recall can be
    // accepted there.
    std::vector<std::string> walls(40, std::string(40, '#'));
    w.dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub"}})");
    w.dir.write("areas/limbo.world", R"({"areas": {"0,0": "crypt"}})");
    w.dir.write("areas/test-hub.area", test::ascii_area(walls));
    w.dir.write("areas/crypt.area", test::ascii_area({}));
    w.start();
    // Loads the crypt beforehand, so its open ground is known to the world and avoiding it is a
    // real choice rather than a result of the area being absent.
    ASSERT_NE(w.game->world().preload_area("crypt"), nullptr);
    RecordPtr rat = w.mob();
    CombatManager& combat = *w.game->combat_manager();
    combat.in_combat = true;
    combat.combatants = {rat};
    w.rng->integer(83, 1, 100);  // displaced
    // Queues a pair of coordinates for each permitted try. As all of them hit walls and none may
    // be left over, this also pins the number of tries made before the recall falls back to the
    // shrine.
    for (int i = 0; i < RECALL_DISPLACE_TRIES; ++i) w.rng->integer(i % 40, 0, 39).integer((i * 7) % 40, 0, 39);
    call(w, "homeward", w.hero(), 0, w.hero());
    EXPECT_EQ(w.player().area_id, "test-hub");
    EXPECT_EQ(w.last_message(), "You recall to the Shrine of Orveth.");
    EXPECT_FALSE(combat.in_combat);
    EXPECT_TRUE(w.rng->exhausted());
}

// Forces two tries for a landing place. The first, 21 and 13, is where the rat stands and is
// refused; the second, 5 and 6, is accepted. The draws are x first, then y.
TEST(SkillRecallOutOfAFight, HaywireFlingsThePlayerToAnOpenTileAndEndsTheFight) {
    SkillWorld w;
    effect_world(w);
    RecordPtr rat = w.add_mob(21, 13);
    CombatManager& combat = *w.game->combat_manager();
    combat.in_combat = true;
    combat.combatants = {rat};
    combat.target = rat;
    w.rng->integer(90, 1, 100);              // displaced
    w.rng->integer(21, 0, 39).integer(13, 0, 39);  // the rat's own tile is taken
    w.rng->integer(5, 0, 39).integer(6, 0, 39);
    call(w, "homeward", w.hero(), 0, w.hero());
    EXPECT_EQ(w.last_message(), "Your recall goes haywire -- you're flung to a strange place!");
    EXPECT_EQ(w.player().x, 5);
    EXPECT_EQ(w.player().y, 6);
    EXPECT_FALSE(combat.in_combat);
    EXPECT_TRUE(w.rng->exhausted());
}

// Checks the count in the message against what was marked: two magic items out of three, then none
// on a second use, then one after a new wand is added.
TEST(SkillIdentify, IdentifiesUnknownMagicItemsInThePack) {
    SkillWorld w;
    effect_world(w);
    Player& p = w.player();
    p.add_item(std::make_shared<Json>(Json{{"id", "ring1"}, {"name", "ring"}, {"traits", {"magic"}}}));
    p.add_item(std::make_shared<Json>(Json{{"id", "rope1"}, {"name", "rope"}}));
    // The trait in capitals has to count as well, otherwise the message would speak of 1 item.
    p.add_item(std::make_shared<Json>(Json{{"id", "orb1"}, {"name", "orb"}, {"traits", {"MAGIC"}}}));
    call(w, "discern", w.hero(), 0, w.hero());
    EXPECT_EQ(w.last_message(), "You identify 2 items.");
    EXPECT_TRUE(p.is_item_identified("ring1"));
    EXPECT_FALSE(p.is_item_identified("rope1"));
    call(w, "discern", w.hero(), 0, w.hero());
    EXPECT_EQ(w.last_message(), "Nothing here needs identifying.");
    p.add_item(std::make_shared<Json>(Json{{"id", "wand1"}, {"name", "wand"}, {"traits", {"magic"}}}));
    call(w, "discern", w.hero(), 0, w.hero());
    EXPECT_EQ(w.last_message(), "You identify 1 item.");
}

// The fight flag alone decides here. With it set, the hidden trait must not appear; once it is
// cleared, the same call grants it.
TEST(SkillStealth, HidesOutsideAFightOnly) {
    SkillWorld w;
    effect_world(w);
    CombatManager& combat = *w.game->combat_manager();
    combat.in_combat = true;
    call(w, "meld", w.hero(), 0, w.hero());
    EXPECT_EQ(w.last_message(), "You can't slip away mid-fight!");
    EXPECT_FALSE(w.player().has_trait("hidden"));
    combat.in_combat = false;
    call(w, "meld", w.hero(), 0, w.hero());
    // A second use while already hidden must not add the trait again, since one removal would then
    // leave a copy behind; the count below stays at 1.
    call(w, "meld", w.hero(), 0, w.hero());
    EXPECT_EQ(w.last_message(), "You slip into the shadows, hidden.");
    EXPECT_EQ(std::count(w.player().traits.begin(), w.player().traits.end(), "hidden"), 1);
}

// The first use raises the one standing buff, Ward, which comes from the fixture's records. Might,
// Barkskin and the other buffs defined above are not raised with it. The second use finds Ward
// present and adds nothing.
TEST(SkillBatchBuff, RaisesStandingBuffsOnce) {
    SkillWorld w;
    effect_world(w);
    call(w, "weave", w.hero(), 0, w.hero());
    EXPECT_EQ(w.last_message(), "Your standing enchantments snap into place!");
    ASSERT_EQ(w.player().buffs.size(), 1u);
    EXPECT_EQ(w.player().buffs[0]["name"], "Ward");
    call(w, "weave", w.hero(), 0, w.hero());
    EXPECT_EQ(w.last_message(), "Your enchantments are already standing.");
    EXPECT_EQ(w.player().buffs.size(), 1u);
}

// The ward of 10 takes in all 10 points of the bolt and is used up. The shatter message comes
// first, then the damage line with 10 resisted and 0 dealt, without the closing words about the
// rat's wounds.
TEST(SkillDamage, AHitTheWardSwallowsWholePrintsZero) {
    SkillWorld w;
    effect_world(w);
    RecordPtr rat = w.mob(R"({"buffs": [{"name": "Aegis", "effect_type": "absorb", "effect_value": 10, "remaining_ticks": 4}]})");
    uint64_t from = w.game->message_serial();
    lands(*w.rng);
    apply_damage(EffectCall{*w.skill("bolt"), Entity(rat), 10, w.services(), w.hero()});
    EXPECT_EQ((*rat)["hp"], 50);
    EXPECT_EQ(w.messages_since(from),
              (std::vector<std::string>{"Aegis shatters!",
                                        "<green>Adventurer</green> uses Bolt on the <red>rat</red> for 10, but 10 is "
                                        "resisted, dealing <green>0</green> fire damage!"}));
}

}  // namespace
}  // namespace tw
