#include "skills/skill_effects.hpp"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "skill_fixture.hpp"

namespace tw {
namespace {

using test::SkillWorld;

// Draws of a landing roll: a good one (plain success or exceptional) or a bad one picked by its share.
void lands(test::ScriptedRandom& rng, bool exceptional = false) { rng.pct(1).uniform(exceptional ? 0.01 : 0.5); }
void fails(test::ScriptedRandom& rng, double share) { rng.pct(99).uniform(share); }

TEST(SkillEffectTable, EveryKindOfTheTableHasAHandlerAndNothingElseDoes) {
    for (std::string_view kind : HANDLED_EFFECTS) EXPECT_NE(effect_handler(kind), nullptr) << kind;
    EXPECT_EQ(effect_handler("damage"), &apply_damage);
    EXPECT_EQ(effect_handler("heal"), &apply_healing);
    for (std::string_view kind : {"pick_lock", "basic", "passive", "passive_modifier", "passive_extra_attack",
                                  "passive_dual_wield", "healing", ""})
        EXPECT_EQ(effect_handler(kind), nullptr) << kind;
}

TEST(SkillDamage, FailedOutcomesSayHowAndBacklash) {
    struct Case {
        const char* what;
        const char* skill;
        double share;  // of the bad outcomes: glancing to 0.5, fizzle to 0.8, backlash above
        const char* line;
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
        EXPECT_TRUE(w.rng->exhausted());
    }
}

TEST(SkillDamage, PhysicalBlowsCanBeDodgedFireCannot) {
    SkillWorld w;
    w.start();
    RecordPtr rat = w.mob();
    lands(*w.rng);
    w.rng->pct(1);  // the rat's dodge roll
    apply_damage(EffectCall{*w.skill("jab"), Entity(rat), 10, w.services(), w.hero()});
    EXPECT_EQ(w.last_message(), "The <red>rat</red> dodges <green>Adventurer</green>'s Jab!");
    EXPECT_EQ((*rat)["hp"], 50);

    lands(*w.rng);  // no dodge roll for fire
    apply_damage(EffectCall{*w.skill("bolt"), Entity(rat), 10, w.services(), w.hero()});
    EXPECT_EQ((*rat)["hp"], 40);
    EXPECT_TRUE(w.rng->exhausted());
}

TEST(SkillDamage, TheDamageLine) {
    struct Case {
        const char* what;
        const char* skill;
        const char* rat;
        bool critical;
        bool exceptional;
        double bad_share;  // 0: the roll lands
        int64_t magnitude;
        int64_t hp_left;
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
        w.write("skills.json", records.dump());
        w.start();
        RecordPtr rat = w.mob(c.rat);
        Skill& skill = *w.skill(c.skill);
        skill.critical = c.critical;
        if (c.bad_share > 0) fails(*w.rng, c.bad_share);
        else lands(*w.rng, c.exceptional);
        if (skill.damage_type == "slash") w.rng->pct(100);
        apply_damage(EffectCall{skill, Entity(rat), c.magnitude, w.services(), w.hero()});
        EXPECT_EQ((*rat)["hp"], c.hp_left);
        EXPECT_EQ(w.last_message(), c.line);
        EXPECT_TRUE(w.rng->exhausted());
    }
}

TEST(SkillDamage, ACreatureHittingThePlayerIsRememberedForTheDeathMessage) {
    SkillWorld w;
    w.start();
    RecordPtr rat = w.mob();
    int64_t hp = w.player().current_hp;
    lands(*w.rng);
    w.rng->pct(100);
    apply_damage(EffectCall{*w.skill("gnaw"), w.hero(), 3, w.services(), Entity(rat)});
    EXPECT_EQ(w.player().current_hp, hp - 3);
    EXPECT_EQ(w.player()._last_hit,
              (Json{{"by", "the rat"}, {"type", "pierce"}, {"kind", "spell"}, {"label", "Gnaw"}}));
    EXPECT_NE(w.last_message().find("for <red>3</red> pierce damage"), std::string::npos) << w.last_message();
}

TEST(SkillDamage, LifestealReturnsAShareOfWhatWasRemoved) {
    SkillWorld w;
    w.start();
    w.player().learned_skills.push_back("leech");
    w.player().skill_proficiency["leech"] = 90.0;
    w.player().current_hp = 1;
    RecordPtr rat = w.mob(R"({"hp": 30})");
    lands(*w.rng);
    apply_damage(EffectCall{*w.skill("bolt"), Entity(rat), 40, w.services(), w.hero()});
    EXPECT_EQ((*rat)["hp"], 0);
    EXPECT_EQ(w.player().current_hp, 4) << "10 percent of the 30 actually removed";
}

TEST(SkillHealing, HealsUpToTheMaximumAndNamesTheTarget) {
    SkillWorld w;
    w.start();
    Skill& mend = *w.skill("mend");
    w.player().current_hp = w.player().max_hp - 3;
    apply_healing(EffectCall{mend, w.hero(), 10, w.services(), w.hero()});
    EXPECT_EQ(w.player().current_hp, w.player().max_hp);
    EXPECT_EQ(w.last_message(), "<green>Adventurer</green> uses Mend for <green>10</green> healing!")
        << "the amount shown is the magnitude";

    RecordPtr rat = w.mob(R"({"hp": 20})");
    mend.critical = true;
    apply_healing(EffectCall{mend, Entity(rat), 12, w.services(), w.hero()});
    EXPECT_EQ((*rat)["hp"], 32);
    EXPECT_EQ(w.last_message(), "CRITICAL! <green>Adventurer</green> uses Mend on the <red>rat</red> for <green>12</green> healing!");
    EXPECT_TRUE(w.rng->exhausted());
}

}  // namespace
}  // namespace tw
