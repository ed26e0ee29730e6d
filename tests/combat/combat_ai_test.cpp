/*
 * Checks how a creature chooses its action in a fight, from the whole decision down to its parts.
 * A table drives CombatAI::make_decision in a started game, with each row laying JSON fields over
 * a standard creature and player. Further tests call choose_cast directly on hand-built skills,
 * feeding it scripted random draws where chance matters. The last one checks that DamageEstimate
 * and clearly_winning leave passive practice and the game's random state untouched. Tests that
 * need the extra abilities must write them to the skills file before the world starts.
 */
#include "combat/combat_ai.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "mob_fixture.hpp"
#include "scripted_random.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"

namespace tw {
namespace {

// Creature abilities added to the fixture's skills.
const Json AI_SKILLS = Json::parse(R"([
  {"skill_id": "zap", "name": "Zap", "skill_type": "damage", "target_type": "enemy", "range": 6,
   "min_value": 4, "max_value": 8, "damage_type": "lightning", "cooldown_ticks": 0},
  {"skill_id": "mend", "name": "Mend", "skill_type": "heal", "target_type": "self", "min_value": 5, "max_value": 9,
   "cooldown_ticks": 0},
  {"skill_id": "daze", "name": "Daze", "skill_type": "control", "control": "stun", "target_type": "enemy",
   "duration_ticks": 2, "cooldown_ticks": 0},
  {"skill_id": "venom", "name": "Venom", "skill_type": "dot", "target_type": "enemy", "min_value": 2, "max_value": 3,
   "duration_ticks": 4, "damage_type": "poison", "cooldown_ticks": 0}
])");

// One row of the decision table. The name also becomes the test's name, so it must be unique and
// free of spaces and punctuation. The expected decision is "attack", "move_closer" or "ability:"
// followed by a skill id.
struct DecisionCase {
    const char* name;
    Json mob;                       // keys over a full-health creature adjacent to the player
    // 1 puts the creature within reach of a swing; 5 is out of reach but inside zap's range of 6.
    int distance;                   // tiles east of the player
    bool pack;                      // a second living creature is engaged
    Json player;                    // fields set on the player
    std::optional<int64_t> tick;    // the round number given
    const char* decision;
};

class Decisions : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Decisions, Table) {
    const DecisionCase& c = GetParam();
    test::MobWorld m;
    std::filesystem::path skills_file = m.w.dir.path() / "data" / "skills.json";
    // The fixture's own skills are kept and the test's are appended, so anything else that refers
    // to them still resolves.
    Json skills = Json::parse(std::ifstream(skills_file));
    for (const Json& s : AI_SKILLS) skills.push_back(s);
    m.w.dir.write("data/skills.json", skills.dump());
    // Starting comes after the write, because the game has to find the added abilities when it
    // loads its data.
    m.start();
    Game& game = *m.w.game;
    m.player_at(20, 20);
    RecordPtr mob = m.add(m.hub(), 20 + c.distance, 20,
                          {{"hp", 100}, {"max_hp", 100}, {"in_combat", true}, {"behavior", "NORMAL"}});
    // The row's keys overwrite the defaults just given, so a row states only what differs, such as
    // hp 35 of 100.
    for (auto& [k, v] : c.mob.items()) (*mob)[k] = v;
    CombatManager& fight = *game.combat_manager();
    // The fight is set up by hand instead of being started through play, so the list of combatants
    // is exactly what the row asks for.
    fight.in_combat = true;
    fight.combatants = {mob};
    // The companion must be in the combatants list to count as engaged; standing nearby would not
    // be enough for the pack rows.
    if (c.pack) fight.combatants.push_back(m.add(m.hub(), 19, 19, {{"in_combat", true}}));
    for (auto& [k, v] : c.player.items()) {
        // Effects are assigned straight to the member, while the other keys go through the
        // name-keyed setter.
        if (k == "active_effects") game.player().active_effects = v;
        else set_field(Entity(&game.player()), k, v);
    }
    CombatAI ai(game.services());
    EXPECT_EQ(ai.make_decision(mob, game.player(), c.tick), c.decision);
}

// Every row is decided in round 10, which makes the waiting rules easy to follow. An unlisted
// behaviour that last cast in round 9 has waited one round and swings; one that cast in round 8
// has waited two and casts. AGGRESSIVE casts even with a last cast in round 10, a wait of zero.
// Healing shows two cases: at 35 of 100 in reach the creature mends, and at 20 it mends even when
// out of reach, while at full health out of reach it closes in. The daze rows differ only in the
// companion and the player's _control_failed flag.
INSTANTIATE_TEST_SUITE_P(
    Creatures, Decisions,
    ::testing::Values(
        DecisionCase{"HurtInReachWithAHealHeals", {{"hp", 35}, {"abilities", {"zap", "mend"}}}, 1, false, {}, 10,
                     "ability:mend"},
        DecisionCase{"OutOfReachUsesItsBolt", {{"abilities", {"zap"}}}, 5, false, {}, 10, "ability:zap"},
        DecisionCase{"OutOfReachAndHealthyCloses", {{"abilities", {"mend"}}}, 5, false, {}, 10, "move_closer"},
        DecisionCase{"OutOfReachAndBadlyHurtFallsToTheLadder", {{"hp", 20}, {"abilities", {"mend"}}}, 5, false, {}, 10,
                     "ability:mend"},
        DecisionCase{"WithoutSkillsOutOfReachCloses", Json::object(), 5, false, {}, 10, "move_closer"},
        DecisionCase{"WithoutSkillsInReachSwings", Json::object(), 1, false, {}, 10, "attack"},
        DecisionCase{"AggressiveMayCastEveryRound",
                     {{"behavior", "AGGRESSIVE"}, {"last_ability_tick", 10}, {"abilities", {"zap"}}}, 1, false, {}, 10,
                     "ability:zap"},
        DecisionCase{"AnUnlistedBehaviourWaitsTwoRounds",
                     {{"behavior", "SKULKER"}, {"last_ability_tick", 9}, {"abilities", {"zap"}}}, 1, false, {}, 10,
                     "attack"},
        DecisionCase{"AnUnlistedBehaviourCastsAfterTwoRounds",
                     {{"behavior", "SKULKER"}, {"last_ability_tick", 8}, {"abilities", {"zap"}}}, 1, false, {}, 10,
                     "ability:zap"},
        DecisionCase{"ShortOfManaSwings", {{"mp", 5}, {"max_mp", 100}, {"abilities", {"zap"}}}, 1, false, {}, 10,
                     "attack"},
        DecisionCase{"OneOnOneNeverStuns", {{"hp", 5}, {"abilities", {"daze"}}}, 1, false, {}, 10, "attack"},
        DecisionCase{"InAPackItStuns", {{"hp", 5}, {"abilities", {"daze"}}}, 1, true, {}, 10, "ability:daze"},
        DecisionCase{"AControlThatBouncedIsNotTriedAgain", {{"hp", 5}, {"abilities", {"daze"}}}, 1, true,
                     {{"_control_failed", true}}, 10, "attack"},
        DecisionCase{"APoisonAlreadyTickingIsNotChosenAgain", {{"abilities", {"venom"}}}, 1, false,
                     {{"active_effects", Json::array({{{"name", "Venom"}, {"effect", "dot"}, {"remaining_ticks", 3}}})}},
                     10, "attack"},
        DecisionCase{"AFreshPoisonIsChosen", {{"abilities", {"venom"}}}, 1, false, {}, 10, "ability:venom"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CombatAI, APickRecordsTheRound) {
    test::MobWorld m;
    std::filesystem::path skills_file = m.w.dir.path() / "data" / "skills.json";
    Json skills = Json::parse(std::ifstream(skills_file));
    for (const Json& s : AI_SKILLS) skills.push_back(s);
    m.w.dir.write("data/skills.json", skills.dump());
    m.start();
    m.player_at(20, 20);
    RecordPtr mob = m.add(m.hub(), 25, 20, {{"abilities", {"zap"}}});
    CombatAI ai(m.w.game->services());
    // An ASSERT, because the recorded round below means something only if an ability was really
    // picked.
    ASSERT_EQ(ai.make_decision(mob, m.w.game->player(), 42), "ability:zap");
    // The decision writes the round into the creature's own record; this is the same key the
    // waiting rows of the table set by hand to hold back the next cast.
    EXPECT_EQ((*mob)["last_ability_tick"], 42);
}

// ---------------------------------------------------------------------------------------------------
// The ladder on its own

SkillPtr skill(const Json& record) { return std::make_shared<Skill>(record); }

TEST(CastLadder, NothingUsableMeansJustSwing) {
    test::ScriptedRandom rng;
    auto actor = std::make_shared<Json>(Json{{"hp", 10}, {"max_hp", 10}});
    auto target = std::make_shared<Json>(Json{{"hp", 10}, {"max_hp", 10}});
    SkillPtr cooling = skill({{"skill_id", "zap"}, {"skill_type", "damage"}});
    // The only skill is still cooling down, so nothing is left to choose from and the answer is
    // null. No random draw is queued, since none should be needed.
    cooling->ticks_remaining = 2;
    EXPECT_EQ(choose_cast({cooling}, Entity(actor), Entity(target), rng), nullptr);
}

TEST(CastLadder, TheLargestHealWinsAndTiesGoToTheFirst) {
    test::ScriptedRandom rng;
    // At 3 of 10 the actor is hurt enough for a heal to come first.
    auto actor = std::make_shared<Json>(Json{{"hp", 3}, {"max_hp", 10}});
    auto target = std::make_shared<Json>(Json{{"hp", 10}, {"max_hp", 10}});
    // The midpoints are 1.5, 5 and 5, so small loses and the other two tie; big_a wins by standing
    // earlier in the list. It also shows that heal_over_time competes with plain heals. Records
    // passed straight to Skill use min_damage and max_damage here, unlike the min_value and
    // max_value of the data rows above.
    SkillPtr small = skill({{"skill_id", "small"}, {"skill_type", "heal"}, {"min_damage", 1}, {"max_damage", 2}});
    SkillPtr big_a = skill({{"skill_id", "big_a"}, {"skill_type", "heal_over_time"}, {"min_damage", 4}, {"max_damage", 6}});
    SkillPtr big_b = skill({{"skill_id", "big_b"}, {"skill_type", "heal"}, {"min_damage", 5}, {"max_damage", 5}});
    EXPECT_EQ(choose_cast({small, big_a, big_b}, Entity(actor), Entity(target), rng), big_a);
}

TEST(CastLadder, ACasterFoeIsSilencedFirst) {
    test::ScriptedRandom rng;
    auto actor = std::make_shared<Json>(Json{{"hp", 10}, {"max_hp", 10}});
    // The mana pool is what marks the target as a caster worth silencing.
    auto target = std::make_shared<Json>(Json{{"hp", 10}, {"max_hp", 10}, {"max_mp", 20}});
    SkillPtr hush = skill({{"skill_id", "hush"}, {"skill_type", "control"}, {"control", "silence"}, {"duration_ticks", 2}});
    SkillPtr zap = skill({{"skill_id", "zap"}, {"skill_type", "damage"}, {"min_damage", 5}, {"max_damage", 5}});
    // zap is listed first, so picking hush shows that list order does not decide this step. No
    // draw is queued for it either.
    EXPECT_EQ(choose_cast({zap, hush}, Entity(actor), Entity(target), rng), hush);
    (*target)["active_effects"] = Json::array({{{"effect", "control"}, {"control", "silence"}, {"remaining_ticks", 2}}});
    rng.uniform(0.1);  // the best offense
    // With a silence still running, hush would be wasted, so the ladder moves on to offense and
    // uses the queued draw.
    EXPECT_EQ(choose_cast({zap, hush}, Entity(actor), Entity(target), rng), zap) << "already silenced";
}

TEST(CastLadder, ThrottledCastersSometimesJustSwing) {
    auto actor = std::make_shared<Json>(Json{{"hp", 10}, {"max_hp", 10}});
    auto target = std::make_shared<Json>(Json{{"hp", 10}, {"max_hp", 10}});
    SkillPtr zap = skill({{"skill_id", "zap"}, {"skill_type", "damage"}, {"min_damage", 5}, {"max_damage", 5}});
    test::ScriptedRandom rng;
    // The throttle is the final true argument. A draw of 0.7 already means swinging, so the call
    // ends there and no second draw is queued.
    rng.uniform(0.7);
    EXPECT_EQ(choose_cast({zap}, Entity(actor), Entity(target), rng, false, nullptr, true), nullptr);
    // Just under the limit, the cast goes ahead: 0.69 passes the throttle and 0.1 is then used for
    // choosing the offense. The order of the two draws matters.
    rng.uniform(0.69).uniform(0.1);
    EXPECT_EQ(choose_cast({zap}, Entity(actor), Entity(target), rng, false, nullptr, true), zap);
}

TEST(CastLadder, ResistanceAndDurationWeighTheBestOffense) {
    auto actor = std::make_shared<Json>(Json{{"hp", 10}, {"max_hp", 10}});
    auto target = std::make_shared<Json>(
        Json{{"hp", 10}, {"max_hp", 10}, {"resistances", {{"fire", 80}}}});
    // Taken as a percentage, 80 fire resistance leaves flame 2 of its 10, below frost's 5. rot
    // does 1 a round for 3 rounds, 3 in all. At full health the target still gets rot, since its
    // damage has time to run; at 3 of 10 the immediate 5 from frost is preferred.
    SkillPtr flame = skill({{"skill_id", "flame"}, {"skill_type", "damage"}, {"damage_type", "fire"}, {"min_damage", 10}, {"max_damage", 10}});
    SkillPtr frost = skill({{"skill_id", "frost"}, {"skill_type", "damage"}, {"damage_type", "cold"}, {"min_damage", 5}, {"max_damage", 5}});
    SkillPtr rot = skill({{"skill_id", "rot"}, {"skill_type", "dot"}, {"min_damage", 1}, {"max_damage", 1}, {"duration_ticks", 3}});
    test::ScriptedRandom rng;
    // The fifth argument is true and the script holds no draws, so the choice is expected to
    // follow from the weights alone.
    EXPECT_EQ(choose_cast({flame, frost}, Entity(actor), Entity(target), rng, true), frost);
    EXPECT_EQ(choose_cast({flame, frost, rot}, Entity(actor), Entity(target), rng, true), rot)
        << "a healthy target gets the damage over time first";
    (*target)["hp"] = 3;
    EXPECT_EQ(choose_cast({flame, frost, rot}, Entity(actor), Entity(target), rng, true), frost);
}

// ---------------------------------------------------------------------------------------------------
// Estimates never train the player

// A passive hook that grants every kind 10 points and counts practice.
class CountingPassives : public PassiveSkillHook {
public:
    // Ignores both arguments, so each lookup finds a non-zero passive and the code under test has
    // a modifier to work with.
    double passive_modifier_total(const Entity&, std::string_view) override { return 10.0; }
    void practice_modifier(const Entity&, std::string_view) override { ++practised; }
    // Reset by the test between its two halves, so that the live swing is not counted against the
    // estimate.
    int practised = 0;
};

TEST(DamageEstimate, ThinkingAboutABlowDrawsNothingAndTrainsNothing) {
    test::MobWorld m;
    m.start();
    Game& game = *m.w.game;
    Player& player = game.player();
    auto mob = m.add(m.hub(), 21, 20, {{"hp", 30}, {"max_hp", 30}});
    CountingPassives passives;
    // The real resolver practises the enhanced-blow passive on every swing it works out...
    CombatResolver live(game.assets(), game.rng());
    // The resolver only borrows the hook, which lives on the test's stack along with it.
    live.skill_manager = &passives;
    live.calculate_base_damage(Entity(&player));
    // Proves that the hook is reached by a real swing. Without it, a count of zero at the end
    // could just mean that nothing ever called the hook.
    ASSERT_GT(passives.practised, 0);
    passives.practised = 0;
    // ...an estimate reads the same passive but never practises it, nor draws from the game's stream.
    Json rng_before = game.rng().get_state();
    // Built without a random generator, unlike the live resolver, which was given the game's. The
    // state was saved after the live swing for that reason: any draw made there must not be blamed
    // on the estimate.
    DamageEstimate estimate(game.assets(), &passives);
    for (int i = 0; i < 20; ++i) {
        estimate.per_round(Entity(&player), Entity(mob));
        // The sides are swapped from the line above, so both the player and the creature are
        // weighed as attacker, and the same estimate is passed in so that its passives are used
        // here too.
        clearly_winning(Entity(mob), Entity(&player), &estimate);
    }
    EXPECT_EQ(passives.practised, 0);
    // Comparing the whole state catches a single stray draw, which could otherwise shift the later
    // rolls of a game merely because a creature thought about its move.
    EXPECT_EQ(game.rng().get_state(), rng_before);
}

}  // namespace
}  // namespace tw
