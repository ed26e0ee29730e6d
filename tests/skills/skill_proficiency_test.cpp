// Proficiency and passive skills of the skill manager (skill_proficiency.cpp).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "skill_fixture.hpp"
#include "skills/skill_manager.hpp"

namespace tw {
namespace {

using test::SkillWorld;

// Asks the manager instead of reading the player's JSON. Tests that care whether an entry exists
// at all look in skill_proficiency itself.
double prof(SkillWorld& w, const std::string& id) { return w.skills().get_proficiency(w.hero(), id); }

// ---------------------------------------------------------------------------------------------------
// Seeding and clamping

TEST(SkillProficiencySync, TheStartingKitIsMasteredAndLaterSkillsStartFresh) {
    SkillWorld w;
    // No sync call comes before the first checks, so these values must already hold once start()
    // returns. The vow's figure is 0.9 x 95 = 85.5, from the mastered plea.
    w.start("000", 3);
    struct Case {
        const char* skill;
        double expected;
    } cases[] = {
        {"jab", 95}, {"strike", 95}, {"ward", 95},  // active, learned at 1
        {"vow", 85.5},                              // learned at 2: 0.9 of the plea it upgrades
        {"evade", 30},                              // passive, learned at 3: never inherited
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(prof(w, c.skill), c.expected) << c.skill;
    EXPECT_FALSE(w.player().skill_proficiency.contains("second")) << "not known until level 10";

    // The level is set as a plain field, so the sync that has to follow a level-up is called by
    // hand.
    w.player().level = 10;
    w.skills().sync_proficiency(w.player());
    EXPECT_DOUBLE_EQ(prof(w, "second"), 30);
    EXPECT_DOUBLE_EQ(prof(w, "bolt"), 60) << "no same-role skill to inherit from";
    EXPECT_DOUBLE_EQ(prof(w, "jab"), 95) << "levelling never lowers what was earned";
}

// Mastery means the cap of the skill's own band: 90 for a passive, against the 95 that jab and
// ward get when learned at level 1.
TEST(SkillProficiencySync, APassiveFromLevelOneIsMasteredAtThePassiveCap) {
    SkillWorld w;
    w.start();
    w.game->assets().classes["004"] = Json::parse(R"({"id": "004", "skills": {"evade": 1}})");
    w.player().char_class = "004";
    // Emptied so that sync has to seed evade; an entry already there would only be clamped into
    // its band, not mastered.
    w.player().skill_proficiency = Json::object();
    w.skills().sync_proficiency(w.player());
    EXPECT_DOUBLE_EQ(prof(w, "evade"), 90);
}

// The higher of the two stored values is the wrong one to take: 0.9 x 94 would give 84.6, while
// the spark gives 0.9 x 80 = 72. That is also above the plain active start of 60, so it can't be
// mistaken for a fresh skill.
TEST(SkillProficiencySync, AnUpgradeInheritsFromTheBestSameRoleSkill) {
    SkillWorld w;
    w.start();
    w.game->assets().classes["005"] = Json::parse(R"({"id": "005", "skills": {"spark": 5, "bolt": 8, "jab": 6}})");
    w.game->assets().races["001"] = Json::parse(R"({"id": "001"})");
    Player& p = w.player();
    p.char_class = "005";
    p.race = "001";
    p.level = 8;
    p.skill_proficiency = Json{{"spark", 80.0}, {"jab", 94.0}};
    w.skills().sync_proficiency(p);
    EXPECT_DOUBLE_EQ(prof(w, "bolt"), 72) << "0.9 of the spark, not of the jab (another category)";
}

// The bands are 60 to 95 for actives and 30 to 90 for passives. A number outside its band is
// pulled to the nearer bound, text is replaced as if the skill were new, and a null entry is
// dropped.
TEST(SkillProficiencySync, StoredEntriesAreClampedIntoTheirBand) {
    SkillWorld w;
    w.start("000", 3);
    struct Case {
        const char* skill;
        Json stored;
        std::optional<double> after;  // nothing: removed
    } cases[] = {
        {"vow", 25.0, 60.0},       // a stale low active value is raised to the start
        {"jab", 100.0, 95.0},      // a stale high one lowered to the cap
        {"evade", 10.0, 30.0},     // passive band
        {"second", 99.0, 90.0},    // passive cap, even for a skill not known yet
        {"retired", 120.0, 95.0},  // a skill that no longer exists: the active band
        {"plea", "lots", 95.0},    // not a number: started afresh (mastered: learned at 1)
        {"mend", Json(), std::nullopt},
    };
    for (const Case& c : cases) w.player().skill_proficiency[c.skill] = c.stored;
    test::CaptureStdout quiet;
    w.skills().sync_proficiency(w.player());
    for (const Case& c : cases) {
        // Looks in the stored JSON, because get_proficiency returns a plain number and could not
        // show that an entry is gone.
        const Json* v = find_key(w.player().skill_proficiency, c.skill);
        if (!c.after) {
            EXPECT_EQ(v, nullptr) << c.skill;
            continue;
        }
        ASSERT_TRUE(v && v->is_number()) << c.skill;
        EXPECT_DOUBLE_EQ(v->get<double>(), *c.after) << c.skill;
    }
    EXPECT_NE(quiet.text().find("plea"), std::string::npos);
}

// cap_for, raise_proficiency and sync_proficiency have to agree on 95. If sync used a lower
// ceiling, points earned at locks would vanish at the next level-up.
TEST(SkillProficiencySync, LockPickingHasOneCeilingEverywhere) {
    SkillWorld w;
    w.start("000", 3);
    w.player().learned_skills.push_back("pick");
    SkillManager& m = w.skills();
    m.sync_proficiency(w.player());
    EXPECT_DOUBLE_EQ(m.cap_for("pick"), 95);
    // One point under the cap, so the first raise of 2 would reach 96 and has to be cut to 95.
    w.player().skill_proficiency["pick"] = 94.0;
    // Each attempt at a lock adds its points, never past the skill's cap...
    EXPECT_DOUBLE_EQ(m.raise_proficiency(w.player(), "pick", 2), 95);
    EXPECT_DOUBLE_EQ(m.raise_proficiency(w.player(), "pick", 2), 95);
    // ...so neither a level-up nor a load ever takes any of it away.
    w.player().level = 4;
    m.sync_proficiency(w.player());
    EXPECT_DOUBLE_EQ(prof(w, "pick"), 95);
    EXPECT_DOUBLE_EQ(m.raise_proficiency(w.player(), "pick", -5), 95) << "an attempt never lowers it";
}

// ---------------------------------------------------------------------------------------------------
// Practice

TEST(SkillProficiencyPractice, ActiveSkillsClimbFromStartToCapInFiftyUses) {
    SkillWorld w;
    w.start("000", 3);
    SkillManager& m = w.skills();
    // Uses are spread evenly over the band: (95 - 60) / 50 = 0.7 points each. The entry is set to
    // 60 by hand, since start() leaves the vow at its inherited 85.5.
    w.player().skill_proficiency["vow"] = 60.0;
    m.practice(w.hero(), "vow", w.services());
    EXPECT_NEAR(prof(w, "vow"), 60.7, 1e-9);
    // Counts from 1 because the use above was the first, which makes fifty in all. The wider
    // tolerance below allows for rounding that builds up over the additions.
    for (int i = 1; i < 50; ++i) m.practice(w.hero(), "vow", w.services());
    EXPECT_NEAR(prof(w, "vow"), 95, 1e-6);
}

// One use is worth 0.7 points. From 69.5 it reaches 70.2, so the tens digit changes and a line is
// posted, with the fraction cut from the percentage. From 94.8 it would reach 95.5, is held at 95
// and brings the adept line and the bonus; a further use at 95 says and pays nothing.
TEST(SkillProficiencyPractice, MessagesWhenTheTensDigitRisesAndAtTheCap) {
    struct Case {
        const char* what;
        double from;
        double to;
        const char* says;  // "" for nothing
    } cases[] = {
        {"into the seventies", 69.5, 70.2, "You feel more practiced with Vow (70%)."},
        {"within the seventies", 70.2, 70.9, ""},
        {"the cap", 94.8, 95.0, "<gold>You are now an adept of Vow! You gain 12 bonus experience!</gold>"},
        {"past the cap", 95.0, 95.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillWorld w;
        w.start("000", 3);
        w.player().skill_proficiency["vow"] = c.from;
        // Both marks are taken right before the use, so whatever start() posted or awarded doesn't
        // count.
        uint64_t before = w.game->message_serial();
        int64_t xp = w.player().experience;
        w.skills().practice(w.hero(), "vow", w.services());
        EXPECT_NEAR(prof(w, "vow"), c.to, 1e-9);
        std::vector<std::string> said = w.messages_since(before);
        if (*c.says) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0], c.says);
        } else {
            EXPECT_TRUE(said.empty());
        }
        // The adept bonus: 6 per learn level (vow is learned at 2).
        EXPECT_EQ(w.player().experience - xp, std::string(c.what) == "the cap" ? 12 : 0);
    }
}

// The learn level comes from the class record, here 12, which gives 6 x 12 = 72. The check is on
// the total, so it relies on experience being 0 after start().
TEST(SkillProficiencyPractice, AnAdeptOfASkillLearnedAtTwelveEarnsSeventyTwo) {
    SkillWorld w;
    w.start();
    w.game->assets().classes["006"] = Json::parse(R"({"id": "006", "skills": {"spark": 12}})");
    w.player().char_class = "006";
    w.player().level = 12;
    w.player().skill_proficiency = Json{{"spark", 94.8}};
    w.skills().practice(w.hero(), "spark", w.services());
    EXPECT_EQ(w.player().experience, 72);
}

TEST(SkillProficiencyPractice, DifficultyPassivesAndTheLearningStatSetTheStep) {
    struct Case {
        const char* what;
        const char* config;
        const char* skill;
        std::string stat;
        // At 0.1 per point the factor is 1 + 0.1 x (stat - 10), held between 0.5 and 2. Brawn 15
        // gives 0.7 x 1.5 = 1.05, brawn 25 stops at 0.7 x 2 = 1.4, and brawn 2 stops at 0.7 x 0.5
        // = 0.35.
        int64_t stat_value;
        double step;
    } cases[] = {
        {"plain active", "{}", "jab", "", 0, 0.7},
        {"twice as hard", "{}", "hard_jab", "", 0, 0.35},
        {"an always-on passive", R"({"passive_uses_mult": 2})", "leech", "", 0, 0.6},
        {"a roll-gated passive",
         R"({"passive_uses_mult": 2, "conditional_passive_uses_mult": 4, "conditional_passive_modifiers": ["dodge"]})",
         "evade", "", 0, 0.3},
        {"roll-gated passives default to the passive rate", R"({"passive_uses_mult": 2, "conditional_passive_modifiers": ["dodge"]})",
         "evade", "", 0, 0.6},
        {"a keen learner", R"({"learn_stat_per_point": 0.1})", "jab", "brawn", 15, 1.05},
        {"the learning stat is clamped", R"({"learn_stat_per_point": 0.1})", "jab", "brawn", 25, 1.4},
        {"a slow learner", R"({"learn_stat_per_point": 0.1})", "jab", "brawn", 2, 0.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillWorld w;
        // Both files are written before start(), so that the world comes up with this case's rates
        // and with hard_jab among its skills.
        w.write("combat_config.json", std::string(R"({"proficiency": )") + c.config + "}");
        Json records = Json::parse(test::SKILL_RECORDS);
        records.push_back(Json::parse(R"({"skill_id": "hard_jab", "name": "Hard Jab", "skill_type": "damage", "difficulty": 2})"));
        w.write("skills.json", records.dump());
        w.start("000", 3);
        if (!c.stat.empty()) w.player().stats[c.stat] = c.stat_value;
        SkillManager& m = w.skills();
        const Skill& skill = *w.skill(c.skill);
        // Starting at the bottom of the band leaves room for the largest step here, so the cap
        // can't shorten what is measured.
        double start = m.start_for(&skill);
        w.player().skill_proficiency[c.skill] = start;
        m.practice(w.hero(), c.skill, w.services());
        EXPECT_NEAR(prof(w, c.skill) - start, c.step, 1e-9);
    }
}

// Practising must not add the proficiency key to a creature's record, and reading it gives 100,
// above both caps used for the player. At 100 a cast can't fizzle, so the concentration roll is
// skipped instead of drawn.
TEST(SkillProficiencyPractice, CreaturesNeverLearnAndCountAsMasters) {
    SkillWorld w;
    w.start();
    RecordPtr rat = w.mob();
    w.skills().practice(Entity(rat), "gnaw", w.services());
    w.skills().practice_modifier(Entity(rat), "dodge");
    EXPECT_FALSE(rat->contains("skill_proficiency"));
    EXPECT_DOUBLE_EQ(w.skills().get_proficiency(Entity(rat), "gnaw"), 100);
    EXPECT_FALSE(w.skills().roll_concentration_fizzle(Entity(rat), *w.skill("gnaw")));
    EXPECT_TRUE(w.rng->exhausted()) << "a master draws nothing";
}

// A class's primary stat comes from the stats its skills carry and, failing those, from its
// stat_modifiers; with neither, or for an unknown class, there is none. In 007 fortune and agility
// tie at 2, and agility wins although it is written second.
TEST(SkillProficiencyPractice, TheLearningStatAndAClassPrimaryStat) {
    SkillWorld w;
    w.start("001", 3);
    SkillManager& m = w.skills();
    AssetManager& assets = w.game->assets();
    assets.classes["007"] = Json::parse(R"({"id": "007", "skills": {"ward": 1}, "stat_modifiers": {"fortune": 2, "agility": 2, "brawn": -1}})");
    assets.classes["008"] = Json::parse(R"({"id": "008", "skills": {"ward": 1}})");
    EXPECT_EQ(m.class_primary_stat("001"), "smarts");
    EXPECT_EQ(m.class_primary_stat("000"), "brawn") << "two slashes against two heals: brawn is listed first";
    EXPECT_EQ(m.class_primary_stat("007"), "agility") << "no stat carried: the largest modifier";
    EXPECT_EQ(m.class_primary_stat("008"), std::nullopt);
    EXPECT_EQ(m.class_primary_stat("missing"), std::nullopt);

    EXPECT_EQ(m.learning_stat(*w.skill("bolt"), w.hero()), "smarts");
    EXPECT_EQ(m.learning_stat(*w.skill("jab"), w.hero()), "brawn");
    EXPECT_EQ(m.learning_stat(*w.skill("mend"), w.hero()), "sense");
    EXPECT_EQ(m.learning_stat(*w.skill("ward"), w.hero()), "smarts") << "the mage's primary stat";
    EXPECT_DOUBLE_EQ(m.learning_factor(*w.skill("bolt"), w.hero()), 1.0) << "off by default";
}

// ---------------------------------------------------------------------------------------------------
// Concentration

TEST(SkillProficiencyConcentration, ACastFizzlesAtOrAboveTheProficiency) {
    SkillWorld w;
    w.start("000", 1);
    SkillManager& m = w.skills();
    const Skill& jab = *w.skill("jab");
    w.player().skill_proficiency["jab"] = 50.0;
    // The draw is compared on the percent scale: 0.5 becomes 50, which is not below the
    // proficiency of 50 and fizzles, while 0.499 becomes 49.9 and lets the cast through. The draws
    // are used in the order they are queued.
    w.rng->uniform(0.5).uniform(0.499);
    EXPECT_TRUE(m.roll_concentration_fizzle(w.hero(), jab));
    EXPECT_FALSE(m.roll_concentration_fizzle(w.hero(), jab));
}

// A creature gets one fixed line built from its name, with a generic subject when the name is
// null. The player gets one of four, and since the test doesn't steer which, all four are
// accepted.
TEST(SkillProficiencyConcentration, FizzleLines) {
    SkillWorld w;
    w.start();
    SkillManager& m = w.skills();
    m.announce_fizzle(Entity(w.mob()), *w.skill("gnaw"), w.services());
    EXPECT_EQ(w.last_message(), "Rat's Gnaw fizzles.");
    m.announce_fizzle(Entity(w.mob(R"({"name": null})")), *w.skill("gnaw"), w.services());
    EXPECT_EQ(w.last_message(), "The creature's Gnaw fizzles.");
    m.announce_fizzle(w.hero(), *w.skill("jab"), w.services());
    const std::string& line = w.last_message();
    EXPECT_TRUE(line == "You lose your concentration, and Jab slips away half-formed." ||
                line == "Your mind wanders at the crucial moment -- Jab fizzles." ||
                line == "The motions feel wrong, and Jab falls apart." ||
                line == "You fumble the timing, and Jab comes to nothing.")
        << line;
}

// ---------------------------------------------------------------------------------------------------
// Passive skills

TEST(SkillPassives, ModifierTotalsScaleWithReliability) {
    SkillWorld w;
    w.start("000", 3);
    SkillManager& m = w.skills();
    // Reliability is the proficiency over the passive cap: 45 / 90 = 0.5 of evade's dodge 10, so
    // 5. It is held at 1, and without an entry the start of 30 gives 30 / 90, a third of the
    // strength.
    w.player().skill_proficiency["evade"] = 45.0;
    EXPECT_DOUBLE_EQ(m.passive_modifier_total(w.hero(), "dodge"), 5);
    w.player().skill_proficiency["evade"] = 200.0;  // never above full strength
    EXPECT_DOUBLE_EQ(m.passive_modifier_total(w.hero(), "dodge"), 10);
    w.player().skill_proficiency.erase("evade");  // untracked: the passive start
    EXPECT_NEAR(m.passive_modifier_total(w.hero(), "dodge"), 10.0 / 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(m.passive_modifier_total(w.hero(), "parry"), 0);
    EXPECT_DOUBLE_EQ(m.passive_modifier_total(Entity(w.mob()), "dodge"), 10) << "a creature is a master";
    EXPECT_EQ(m.get_passive_modifiers(w.hero()).size(), 1u);
}

TEST(SkillPassives, ADodgePassiveRaisesTheDodgeChanceTheResolverComputes) {
    SkillWorld w;
    w.start("000", 1);
    RecordPtr rat = w.mob();
    // 5 base + agility 10 x 0.5 - the rat's 10 x 0.25 = 7.5 without the passive.
    w.rng->pct(12);
    EXPECT_EQ(w.resolver().roll_dodge(Entity(rat), w.hero()), DodgeResult::NOT_DODGED);

    w.player().level = 3;  // learns Evade (dodge 10), tracked at 45: +5
    w.skills().sync_proficiency(w.player());
    w.player().skill_proficiency["evade"] = 45.0;
    w.rng->pct(12);
    EXPECT_EQ(w.resolver().roll_dodge(Entity(rat), w.hero()), DodgeResult::DODGED);
    EXPECT_NEAR(prof(w, "evade"), 46.2, 1e-9) << "every dodge roll practises it";
    // The last roll raised Evade to 46.2, so the bonus is now 10 x 46.2 / 90, about 5.13, and the
    // chance about 12.63. A draw of 13 is just above it.
    w.rng->pct(13);
    EXPECT_EQ(w.resolver().roll_dodge(Entity(rat), w.hero()), DodgeResult::NOT_DODGED);
}

// The player's chance is reliability, 45 / 90 = 0.5. A creature's grows with its levels past the
// learn level instead: (20 - 10) / 20 = 0.5, full at 30 and held at 1 beyond that. At exactly
// level 10 the skill is listed but its chance is 0.
TEST(SkillPassives, ExtraAttacksProcByReliabilityOrByACreaturesLevelRamp) {
    SkillWorld w;
    w.start("000", 10);
    SkillManager& m = w.skills();
    std::vector<SkillPtr> extra = m.get_passive_extra_attacks(w.hero());
    ASSERT_EQ(extra.size(), 1u);
    w.player().skill_proficiency["second"] = 45.0;
    EXPECT_DOUBLE_EQ(m.passive_proc(w.hero(), *extra[0]), 0.5);

    struct Case {
        int64_t level;
        double chance;
    } cases[] = {{10, 0.0}, {20, 0.5}, {30, 1.0}, {60, 1.0}};  // learned at 10, ramp over 20 levels
    for (const Case& c : cases) {
        RecordPtr rat = w.mob(R"({"level": )" + std::to_string(c.level) + "}");
        std::vector<SkillPtr> rat_extra = m.get_passive_extra_attacks(Entity(rat));
        ASSERT_EQ(rat_extra.size(), 1u) << c.level;
        EXPECT_DOUBLE_EQ(m.passive_proc(Entity(rat), *rat_extra[0]), c.chance) << c.level;
    }
    EXPECT_TRUE(m.get_passive_extra_attacks(Entity(w.mob())).empty()) << "a level-1 rat has no second swing";
}

// The configured share counts only once the player has a dual-wield skill; without one the answer
// is 0, not the 0.6 from the file.
TEST(SkillPassives, DualWieldNeedsTheSkill) {
    SkillWorld w;
    w.write("combat_config.json", R"({"dual_wield": {"offhand_damage_pct": 0.6}})");
    w.start();
    SkillManager& m = w.skills();
    EXPECT_TRUE(m.get_dual_wield(w.hero()).empty());
    EXPECT_DOUBLE_EQ(m.get_dual_wield_damage_pct(w.hero()), 0.0);
    w.player().learned_skills.push_back("twin");
    EXPECT_EQ(m.get_dual_wield(w.hero()).size(), 1u);
    EXPECT_DOUBLE_EQ(m.get_dual_wield_damage_pct(w.hero()), 0.6);
}

// At full reliability the heal is 10 percent of the damage as a whole number: 25 gives 2.5 and so
// 2. A hit of 7 gives 0.7 and is lifted to 1, but a hit of 0 heals nothing. 100 would heal 10 and
// is limited to the 3 points missing.
TEST(SkillPassives, Lifesteal) {
    struct Case {
        const char* what;
        bool knows;
        int64_t dealt;
        int64_t missing;
        int64_t healed;
    } cases[] = {
        {"without the passive", false, 25, 20, 0},
        {"a small hit heals the minimum", true, 7, 20, 1},
        {"a quarter-hundred heals two", true, 25, 20, 2},
        {"nothing dealt", true, 0, 20, 0},
        {"never past the maximum", true, 100, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkillWorld w;
        w.start();
        if (c.knows) {
            w.player().learned_skills.push_back("leech");
            w.player().skill_proficiency["leech"] = 90.0;  // the full 10 percent
        }
        w.player().current_hp = w.player().max_hp - c.missing;
        EXPECT_EQ(w.skills().apply_lifesteal(w.hero(), c.dealt), c.healed);
        EXPECT_EQ(w.player().current_hp, w.player().max_hp - c.missing + c.healed);
    }
}

}  // namespace
}  // namespace tw
