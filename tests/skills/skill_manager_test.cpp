/*
 * Exercises the skill manager against a small world built from fixture data: loading, kits by
 * class, race and level, cooldowns per creature, and buffs that are maintained or cast
 * automatically. A test may replace data files, then starts the world with a class and level, and
 * goes through the manager or a skill's use. Rolls come from a script queued on the world's random
 * source in the order the code draws them, so a script must match the exact path taken. The hero
 * works on the manager's shared skill instances, while creatures get copies of their own, and much
 * of the checking compares pointers to tell the two apart.
 */
#include "skills/skill_manager.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "skill_fixture.hpp"

namespace tw {
namespace {

using test::SkillWorld;

// Keeps the order of the input, so comparing the result with a list checks the sorting of a kit as
// well as its contents.
std::vector<std::string> names(const std::vector<SkillPtr>& skills) {
    std::vector<std::string> out;
    for (const SkillPtr& s : skills) out.push_back(s->name);
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Loading

TEST(SkillManagerLoading, EveryRecordBecomesASkill) {
    SkillWorld w;
    w.start();
    // Capturing starts after the world is up, so the text searched is what constructing the second
    // manager prints.
    test::CaptureStdout out;
    SkillManager fresh(w.services());
    EXPECT_NE(out.text().find("Loaded 17 skills and spells"), std::string::npos) << out.text();
    EXPECT_EQ(fresh.all_skills().size(), 17u);
    EXPECT_EQ(fresh.get_skill("bolt")->name, "Bolt");
    EXPECT_EQ(fresh.get_skill("nothing"), nullptr);
}

TEST(SkillManagerLoading, WithoutSkillsTheGameRunsOnWithAWarning) {
    SkillWorld w;
    // The empty list has to be in place before start(), because the world loads its data there.
    w.write("skills.json", "[]");
    w.start();
    test::CaptureStdout out;
    SkillManager empty(w.services());
    EXPECT_NE(out.text().find("Warning: No skills loaded from JSON, game will have limited functionality"),
              std::string::npos);
    EXPECT_TRUE(empty.get_skills_for_character("000", "000", 10).empty());
    EXPECT_TRUE(empty.entity_skill_instances(w.hero()).empty());
    EXPECT_DOUBLE_EQ(empty.passive_modifier_total(w.hero(), "dodge"), 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Kits

TEST(SkillManagerKits, ClassAndRaceKitsMergeWithTheLowerLevelWinning) {
    SkillWorld w;
    w.start("001", 4);
    SkillManager& m = w.skills();
    // Bolt is a class skill at 10 and a race skill at 4: known, and listed, from 4.
    std::vector<SkillPtr> kit = m.get_skills_for_character("001", "000", 4);
    // Bolt comes last although its name would sort second, because the listing goes by level first
    // and by name within a level.
    EXPECT_EQ(names(kit), (std::vector<std::string>{"Arc", "Flick", "Spark", "Mend", "Bolt"}));
    EXPECT_EQ(kit.back()->required_level, 4);
    EXPECT_EQ(m.learn_level(w.hero(), *kit.back()), 4);
    // One level lower Bolt drops out and the rest of the list is unchanged.
    EXPECT_EQ(names(m.get_skills_for_character("001", "000", 3)), (std::vector<std::string>{"Arc", "Flick", "Spark", "Mend"}));
    EXPECT_EQ(names(m.get_skills_for_character("000", "000", 3)),
              (std::vector<std::string>{"Jab", "Plea", "Strike", "Ward", "Vow", "Evade"}));
    EXPECT_TRUE(m.get_skills_for_character("999", "999", 50).empty());
    // The listing is cached: the same instances come back.
    EXPECT_EQ(m.get_skills_for_character("001", "000", 4), kit);
}

TEST(SkillManagerKits, ListKitsAndNullLevelsCountFromLevelOne) {
    SkillWorld w;
    w.start();
    // These records go in before the first listing of either class, since a listing is cached once
    // it has been built.
    w.game->assets().classes["002"] = Json::parse(R"({"id": "002", "skills": ["spark", "jab"]})");
    w.game->assets().classes["003"] = Json::parse(R"({"id": "003", "skills": {"spark": null, "ghost": 1, "jab": "soon"}})");
    SkillManager& m = w.skills();
    EXPECT_EQ(names(m.get_skills_for_character("002", "none", 1)), (std::vector<std::string>{"Jab", "Spark"}));
    // A null level and the non-numeric "soon" both count as level 1, and "ghost", which matches no
    // skill, is dropped. The race "none" adds nothing.
    EXPECT_EQ(names(m.get_skills_for_character("003", "none", 1)), (std::vector<std::string>{"Jab", "Spark"}));
}

TEST(SkillManagerKits, ATaughtSkillIsPartOfThePlayersKitAndUsable) {
    SkillWorld w;
    w.start("001", 3);
    SkillManager& m = w.skills();
    EXPECT_FALSE(m.knows_skill(w.hero(), "jab"));
    EXPECT_EQ(m.entity_skill_instance(w.hero(), "jab"), nullptr);
    w.player().learned_skills.push_back("jab");  // a trainer taught the mage to jab
    // Proficiency is brought up to date separately from knowledge: bolt, pushed onto the same list
    // further down, is known without another sync.
    m.sync_proficiency(w.player());
    EXPECT_TRUE(m.knows_skill(w.hero(), "jab"));
    EXPECT_EQ(m.entity_skill_instance(w.hero(), "jab"), w.skill("jab"));
    EXPECT_EQ(m.learn_level(w.hero(), *w.skill("jab")), 1) << "counted from where the kits grant it";
    EXPECT_DOUBLE_EQ(m.get_proficiency(w.hero(), "jab"), 60.0) << "a taught skill is not mastered from the start";

    RecordPtr rat = w.mob();
    // The leading uniform is the player's proficiency roll, and 0.0 passes it against 60. The
    // remaining four draws are the same as those scripted for a creature's attack, which has no
    // such roll.
    w.rng->uniform(0.0).pct(100).pct(1).uniform(0.5).pct(100);
    EXPECT_TRUE(w.skill("jab")->use(w.hero(), Entity(rat), w.services()));
    EXPECT_EQ((*rat)["hp"], 46);

    // A kit skill taught early keeps its kit level.
    w.player().learned_skills.push_back("bolt");
    // The hero is level 3 and the kits grant Bolt at 4, so it is the learned list alone that makes
    // it known here.
    EXPECT_TRUE(m.knows_skill(w.hero(), "bolt"));
    EXPECT_EQ(m.learn_level(w.hero(), *w.skill("bolt")), 4);
}

// ---------------------------------------------------------------------------------------------------
// Instances and cooldowns

TEST(SkillManagerInstances, EachCreatureCoolsItsOwnCopies) {
    SkillWorld w;
    w.start();
    SkillManager& m = w.skills();
    RecordPtr a = w.mob(), b = w.mob();
    std::vector<SkillPtr> a_skills = m.entity_skill_instances(Entity(a));
    EXPECT_EQ(names(a_skills), (std::vector<std::string>{"Evade", "Gnaw"}));
    SkillPtr a_gnaw = m.entity_skill_instance(Entity(a), "gnaw");
    SkillPtr b_gnaw = m.entity_skill_instance(Entity(b), "gnaw");
    // Stops the test here if either copy is null, as both are dereferenced below.
    ASSERT_TRUE(a_gnaw && b_gnaw);
    EXPECT_NE(a_gnaw, b_gnaw);
    EXPECT_NE(a_gnaw, w.skill("gnaw"));
    // The single lookup and the kit listing hand out the same copy, so a cooldown set through one
    // is seen through the other.
    EXPECT_EQ(a_gnaw, a_skills[1]);
    EXPECT_FALSE((*a).contains("_skill_instances")) << "copies live beside the record, never in it";

    // No uniform comes first here: a creature's skill use skips the proficiency roll that the
    // player's makes.
    w.rng->pct(100).pct(1).uniform(0.5).pct(100);
    ASSERT_TRUE(a_gnaw->use(Entity(a), w.hero(), w.services()));
    EXPECT_EQ(a_gnaw->ticks_remaining, 4);
    EXPECT_EQ(b_gnaw->ticks_remaining, 0);
    EXPECT_EQ(w.skill("gnaw")->ticks_remaining, 0);

    // The round cools the player's skills; a creature's only when the fight says so.
    m.on_tick(1);
    EXPECT_EQ(a_gnaw->ticks_remaining, 4);
    m.reduce_entity_cooldowns(Entity(a));
    EXPECT_EQ(a_gnaw->ticks_remaining, 3);
    // Cooling by more than is left stops at zero: 3 less 10 gives 0, not -7.
    m.reduce_entity_cooldowns(Entity(a), 10);
    EXPECT_EQ(a_gnaw->ticks_remaining, 0);
}

TEST(SkillManagerInstances, AbilitiesOutsideTheKitGetCopiesToo) {
    SkillWorld w;
    w.start();
    SkillManager& m = w.skills();
    RecordPtr a = w.mob();
    // Bolt is not in this creature's kit. The copy is made on the first request and kept, so
    // asking again returns the same pointer.
    SkillPtr bolt = m.entity_skill_instance(Entity(a), "bolt");
    ASSERT_TRUE(bolt);
    EXPECT_NE(bolt, w.skill("bolt"));
    EXPECT_EQ(m.entity_skill_instance(Entity(a), "bolt"), bolt);
    EXPECT_EQ(m.entity_skill_instances(Entity(a)).size(), 2u) << "the kit listing stays the kit";
    EXPECT_EQ(m.entity_skill_instance(Entity(a), "nothing"), nullptr);

    m.add_cooldown_to_all_skills(Entity(a), 2);
    // The delay reaches copies outside the kit as well as those in it; both stood at 0, so both
    // now read 2.
    EXPECT_EQ(bolt->ticks_remaining, 2);
    EXPECT_EQ(m.entity_skill_instance(Entity(a), "gnaw")->ticks_remaining, 2);
}

TEST(SkillManagerInstances, ADefeatedOrRespawnedCreatureStartsWithReadySkills) {
    SkillWorld w;
    w.start();
    SkillManager& m = w.skills();
    RecordPtr a = w.mob();
    m.entity_skill_instance(Entity(a), "gnaw")->ticks_remaining = 4;
    // Dropping the copies is what clears the cooldown, as the next lookup builds a new copy that
    // starts at 0.
    m.forget_entity(a);
    EXPECT_EQ(m.entity_skill_instance(Entity(a), "gnaw")->ticks_remaining, 0);

    m.entity_skill_instance(Entity(a), "gnaw")->ticks_remaining = 4;
    RecordPtr respawned = w.mob();  // a respawn is a fresh record from the definition
    EXPECT_EQ(m.entity_skill_instance(Entity(respawned), "gnaw")->ticks_remaining, 0);

    // Copies of creatures that are gone are swept by the next round.
    EXPECT_EQ(m.creature_copy_count(), 2u);
    // This releases the test's hold on the record. The manager's copies must not keep a record
    // alive themselves, or the sweep would never find it gone.
    a.reset();
    m.on_tick(1);
    EXPECT_EQ(m.creature_copy_count(), 1u);
}

TEST(SkillManagerInstances, ThePlayerUsesTheSharedInstancesOfWhatItKnows) {
    SkillWorld w;
    w.start("000", 3);
    SkillManager& m = w.skills();
    std::vector<SkillPtr> mine = m.entity_skill_instances(w.hero());
    EXPECT_EQ(names(mine), (std::vector<std::string>{"Jab", "Plea", "Strike", "Ward", "Vow", "Evade"}));
    EXPECT_EQ(mine[0], w.skill("jab"));
    EXPECT_EQ(m.entity_skill_instance(w.hero(), "bolt"), nullptr) << "a fighter does not know bolt yet";

    w.skill("jab")->ticks_remaining = 1;
    m.add_cooldown_to_all_skills(w.hero(), 2);
    // The delay is added to what is left, 1 + 2 = 3, rather than replacing it. Bolt, which the
    // hero doesn't know, stays at 0.
    EXPECT_EQ(w.skill("jab")->ticks_remaining, 3);
    EXPECT_EQ(w.skill("ward")->ticks_remaining, 2);
    EXPECT_EQ(w.skill("bolt")->ticks_remaining, 0);
    m.on_tick(1);
    EXPECT_EQ(w.skill("jab")->ticks_remaining, 2);
    EXPECT_EQ(w.skill("ward")->ticks_remaining, 1);
}

TEST(SkillManagerInstances, ASubtypeLocksItsSiblingsOut) {
    SkillWorld w;
    w.start("000", 2);
    SkillPtr plea = w.skill("plea"), vow = w.skill("vow");
    w.player().current_hp = 1;
    w.rng->uniform(0.0).pct(100);
    ASSERT_TRUE(plea->use(w.hero(), w.hero(), w.services()));
    EXPECT_EQ(plea->ticks_remaining, 1) << "its own cooldown, not the lockout";
    EXPECT_EQ(vow->ticks_remaining, 2);

    // A longer cooldown is kept; an item-delivered cast locks nothing out.
    plea->ticks_remaining = 0;
    vow->ticks_remaining = 5;
    w.rng->uniform(0.0).pct(100);
    ASSERT_TRUE(plea->use(w.hero(), w.hero(), w.services()));
    // The lockout only raises a cooldown that is shorter: with 5 left and a lockout of 2 the
    // result is 5, neither 2 nor 7.
    EXPECT_EQ(vow->ticks_remaining, 5);
    plea->ticks_remaining = 0;
    vow->ticks_remaining = 0;
    // While a delivery item is set, the cast counts as coming from that item. It then makes no
    // proficiency roll either, which is why a single pct is scripted and the script must end up
    // exhausted.
    w.skills()._delivery_item = std::make_shared<Json>(Json{{"id", "scroll"}, {"name", "scroll"}});
    w.rng->pct(100);
    ASSERT_TRUE(plea->use(w.hero(), w.hero(), w.services()));
    EXPECT_EQ(vow->ticks_remaining, 0);
    EXPECT_TRUE(w.rng->exhausted());
}

// ---------------------------------------------------------------------------------------------------
// Buffs and auto-use

TEST(SkillManagerBuffs, StandingBuffsAreTheBestMaintainedBuffOfEachKind) {
    SkillWorld w;
    Json records = Json::parse(test::SKILL_RECORDS);
    // Two maintained buffs of different kinds, plus Rage, which lacks the maintained flag and so
    // must never show up among the standing buffs even though class 110 has it from level 1.
    for (const char* extra : {
             R"({"skill_id": "stoneskin", "name": "Stoneskin", "skill_type": "buff", "target_type": "self", "effect_type": "armor", "effect_value": 6, "duration_ticks": 5, "maintained": true})",
             R"({"skill_id": "husk", "name": "Husk", "skill_type": "buff", "target_type": "self", "effect_type": "absorb", "effect_value": 9, "duration_ticks": 5, "maintained": true})",
             R"({"skill_id": "rage", "name": "Rage", "skill_type": "buff", "target_type": "self", "effect_type": "damage_dealt", "effect_value": 9, "duration_ticks": 5})"})
        records.push_back(Json::parse(extra));
    w.write("skills.json", records.dump());
    Json classes = Json::parse(test::SKILL_CLASSES);
    // Husk is in the kit of 111 only, so a creature of class 110 can get it solely through
    // maintains_like.
    classes.push_back(Json::parse(R"({"id": "110", "skills": {"ward": 1, "stoneskin": 5, "rage": 1}, "maintains_like": "111"})"));
    classes.push_back(Json::parse(R"({"id": "111", "skills": {"husk": 1}})"));
    w.write("classes.json", classes.dump());
    w.start();
    SkillManager& m = w.skills();
    RecordPtr warden = w.mob(R"({"class_type": "110", "level": 6})");
    // Ward and Stoneskin compete as the same kind, armor, and the stronger is cast. Husk is an
    // absorb buff, so it stands beside them.
    EXPECT_EQ(names(m.apply_maintenance_buffs(Entity(warden), w.services())), (std::vector<std::string>{"Stoneskin", "Husk"}));
    RecordPtr novice = w.mob(R"({"class_type": "110", "level": 2})");
    // At level 2 Stoneskin, granted at 5, is out of reach, so Ward is the best armor buff left.
    EXPECT_EQ(names(m.apply_maintenance_buffs(Entity(novice), w.services())), (std::vector<std::string>{"Ward", "Husk"}));
    (*warden)["buffs"] = Json::array({{{"name", "Old Shell"}, {"effect_type", "absorb"}, {"effect_value", 3}}});
    EXPECT_EQ(names(m.apply_maintenance_buffs(Entity(warden), w.services())), (std::vector<std::string>{"Stoneskin"}))
        << "a kind already worn is left as it is";
    EXPECT_TRUE(m.apply_maintenance_buffs(Entity(w.mob()), w.services()).empty());
}

TEST(SkillManagerBuffs, GrantBuffOnlyForBuffs) {
    SkillWorld w;
    w.start();
    EXPECT_EQ(w.skills().grant_buff("nothing", w.hero(), w.services()), nullptr);
    EXPECT_EQ(w.skills().grant_buff("bolt", w.hero(), w.services()), nullptr);
    // The final false asks for no cooldown. The return value is the shared skill itself, where an
    // unknown id or a skill that is not a buff gives null.
    EXPECT_EQ(w.skills().grant_buff("ward", w.hero(), w.services(), false), w.skill("ward"));
    EXPECT_EQ(w.skill("ward")->ticks_remaining, 0) << "a free buff costs no cooldown";
}

TEST(SkillManagerAutoUse, AFlaggedBuffNeverFiresWhileAFightRuns) {
    SkillWorld w;
    w.start("000", 1);
    w.player().auto_use_skills = {"ward", "bolt", "nothing"};
    SkillPtr ward = w.skill("ward");
    // The second argument says whether a fight is running.
    w.skills().auto_use_flagged(w.services(), true);
    EXPECT_EQ(ward->ticks_remaining, 0);
    EXPECT_TRUE(w.rng->exhausted());

    // The first round pass without a fight casts it (bolt is not a buff and unknown ids are skipped).
    w.rng->uniform(0.0).pct(100);
    w.skills().on_tick(1);
    // The full cooldown is still there after the pass, so skills are cooled before flagged buffs
    // are cast; the other way round Ward would already have lost a tick.
    EXPECT_EQ(ward->ticks_remaining, ward->cooldown_ticks);
    EXPECT_TRUE(w.rng->exhausted());
    // Refused for its cooldown it simply waits, silently.
    uint64_t before = w.game->message_serial();
    w.skills().auto_use_flagged(w.services(), false);
    EXPECT_TRUE(w.messages_since(before).empty());
}

TEST(SkillManagerAutoUse, AFizzleSaysItWillTryAgainAndAWornBuffIsLeftAlone) {
    SkillWorld w;
    w.start("000", 1);
    w.player().auto_use_skills = {"ward"};
    w.player().skill_proficiency["ward"] = 0.0;
    // With proficiency 0 a roll of 0.5 fails. One draw is enough, because a fizzle ends the cast
    // before the pct that a success goes on to use.
    w.rng->uniform(0.5);
    w.skills().auto_use_flagged(w.services(), false);
    EXPECT_EQ(w.last_message(), "Ward fizzled (auto) -- it will try again when the cooldown ends.");

    // With the cooldown cleared, the worn buff is the only thing left that can hold the cast back.
    w.skill("ward")->ticks_remaining = 0;
    w.player().buffs = Json::array({{{"name", "Ward"}, {"effect_type", "armor"}, {"remaining_ticks", 3}}});
    w.skills().auto_use_flagged(w.services(), false);
    EXPECT_EQ(w.skill("ward")->ticks_remaining, 0);
    // Nothing was scripted for this second call, so the worn buff has to be noticed before any
    // roll is made.
    EXPECT_TRUE(w.rng->exhausted());
}

}  // namespace
}  // namespace tw
