/*
 * Pins down the arithmetic of the combat resolver: to-hit, ability outcomes, dodges, criticals,
 * shields, base damage and mitigation. The fixture owns the game data, a scripted random source
 * and a fake passive-skill hook. A test adjusts the data, queues the rolls in the order the
 * resolver will draw them, then calls the resolver and compares the result with a hand-worked
 * number. Chances are usually probed at the highest roll that succeeds and at the one just above
 * it, so a change of a single point in a formula shows up. Leftover scripted draws also fail the
 * tests that check for exhaustion, which fixes how often the resolver may draw.
 */
#include "combat/resolver.hpp"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "fixture_assets.hpp"
#include "scripted_random.hpp"

namespace tw {
namespace {

using test::ScriptedRandom;

// Builds a creature record from JSON text. Fields left out take the resolver's defaults, so "{}"
// stands for a plain creature whose stats count as 10.
RecordPtr mob(const std::string& json) { return std::make_shared<Json>(Json::parse(json)); }

// Per-point rates as the game ships them, and a fitness that resists the physical types.
const char* STATS = R"({
  "brawn": {"per_point_bonuses": {"physical_damage_pct": 0.03}},
  "agility": {"per_point_bonuses": {"hit_chance_pct": 1.5, "evasion_pct": 1.0, "dodge_chance_pct": 0.5,
                                    "dodge_reduction_pct": 0.25, "crit_chance_pct": 0.5}},
  "fitness": {"resist_per_point_pct": 1.0, "resist_types": ["slash", "stab", "blunt", "chop", "pierce", "physical"]},
  "smarts": {}, "sense": {}, "presence": {},
  "fortune": {"per_point_bonuses": {"crit_chance_pct": 0.15, "crit_damage_pct": 0.01}}
})";

// Passive totals by kind, and a log of what was practised.
class FakePassives : public PassiveSkillHook {
public:
    // A kind with no entry counts as 0, so a test lists only the passives it cares about.
    // Assigning a new map drops the totals of the previous case.
    std::map<std::string, double> totals;
    // Kinds are logged in call order and repeats are kept, so a test can check both the order and
    // the number of practices. The log grows until a test clears it.
    std::vector<std::string> practised;
    // When set, a query throws before the map is looked at, so even a total that is present cannot
    // be returned.
    bool fail = false;
    double passive_modifier_total(const Entity&, std::string_view kind) override {
        if (fail) throw std::runtime_error("broken skill table");
        auto it = totals.find(std::string(kind));
        return it == totals.end() ? 0.0 : it->second;
    }
    void practice_modifier(const Entity&, std::string_view kind) override { practised.emplace_back(kind); }
};

// GoogleTest builds a fresh fixture for each test, so changes to the assets never leak from one
// test to another. Within one test the table loops share it, and there the configuration, passives
// and log have to be reset case by case.
class ResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets = test::load_assets(test::basic_data_dir());
        // Starting from an empty object means that a tuning value comes from the resolver's own
        // defaults unless a test configures it.
        assets->combat_config = Json::object();
        assets->stat_definitions = Json::parse(STATS);
        assets->game_constants["damage_type_verbs"] = {{"slash", "slashes"}, {"pierce", "pierces"}, {"fire", "burns"}};
        // The scratch has no weight and counts as 1, so the two attacks share a total of 4 and the
        // bite is chosen three times in four.
        assets->races["100"]["natural_attacks"] = Json::parse(R"([
            {"verb": "bites", "min_damage": 2, "max_damage": 5, "damage_type": "pierce", "weight": 3},
            {"verb": "scratches", "min_damage": 1, "max_damage": 2, "damage_type": "slash"}])");
        // The two races cover both shapes of resistance data: a map with amounts, where a negative
        // number is a vulnerability, and a plain list of names without amounts.
        assets->races["100"]["resistances"] = {{"cold", 30}, {"fire", -20}};
        assets->races["101"]["resistances"] = Json::array({"fire", "cold"});
        resolver = std::make_unique<CombatResolver>(*assets, rng);
    }
    // Replaces the whole configuration instead of merging into it, so keys from an earlier case
    // are gone. It works after the resolver has been built because the resolver reads the assets
    // again when it is called.
    void configure(const std::string& json) { assets->combat_config = Json::parse(json); }
    // Passives are opt-in: a test that expects totals or practice must call this first. The
    // resolver gets a plain pointer to the fixture's member and does not own it.
    void hook() { resolver->skill_manager = &passives; }
    void add_item(const std::string& id, const std::string& json) {
        assets->items[id] = std::make_shared<Json>(Json::parse(json));
    }

    // The resolver is built from the assets and the random source and may point at the passives.
    // Members are destroyed in reverse order of declaration, so keeping the resolver last means it
    // goes before the things it uses.
    std::unique_ptr<AssetManager> assets;
    ScriptedRandom rng;
    FakePassives passives;
    std::unique_ptr<CombatResolver> resolver;
};

// ---------------------------------------------------------------------------------------------------
// To-hit

TEST_F(ResolverTest, ToHitThresholds) {
    // The chance is a base of 70 plus 1.5 per point of the attacker's agility, less 1 per point of
    // the defender's. At 10 against 10 that is 70 + 15 - 10 = 75, and agility 12 makes it 78. This
    // is also why a configured base of 60 gives 65. Each level of difference moves the chance by
    // 2, and the result is kept between 10 and 95.
    struct Case {
        const char* what;
        const char* config;
        const char* attacker;
        const char* defender;
        double hit_bonus;
        int threshold;  // highest roll that hits
    } cases[] = {
        {"agility 12 against 10", "{}", R"({"stats": {"agility": 12}})", "{}", 0, 78},
        {"flat and caller bonus", "{}", R"({"hit_bonus": 4})", "{}", 3, 82},
        {"attacker two levels up", "{}", R"({"level": 5})", R"({"level": 3})", 0, 79},
        {"attacker two levels down", "{}", R"({"level": 3})", R"({"level": 5})", 0, 71},
        {"level scale", R"({"level_scaling": {"hit_bonus_level_scale": 0.5}})", R"({"level": 6})",
         R"({"level": 4})", 0, 85},  // (2 + 6 x 0.5) x 2 = 10
        {"gap clamp", R"({"level_scaling": {"hit_bonus_per_level": 10, "max_gap_adjustment": 5}})",
         R"({"level": 3})", R"({"level": 6})", 0, 70},  // -30 clamped to -5
        {"ceiling", "{}", R"({"stats": {"agility": 25}})", "{}", 0, 95},
        {"floor", "{}", "{}", R"({"stats": {"agility": 25}, "level": 30})", 0, 10},
        {"configured base", R"({"hit_miss": {"base_hit_chance": 60}})", "{}", "{}", 0, 65},
        {"bad base falls back", R"({"hit_miss": {"base_hit_chance": "lots", "max_hit_chance": null}})", "{}", "{}",
         0, 75},
        {"broken section falls back", R"({"hit_miss": [1, 2], "level_scaling": 7})", R"({"level": 5})",
         R"({"level": 3})", 0, 79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.config);
        Entity attacker(mob(c.attacker)), defender(mob(c.defender));
        // The two rolls are consumed by the two calls below in this order: the threshold itself
        // must hit and the next number must miss.
        rng.pct(c.threshold).pct(c.threshold + 1);
        EXPECT_EQ(resolver->roll_attack(attacker, defender, c.hit_bonus), AttackResult::HIT);
        EXPECT_EQ(resolver->roll_attack(attacker, defender, c.hit_bonus), AttackResult::MISS);
    }
}

TEST_F(ResolverTest, ToHitRatesDefaultWhenStatDefinitionsLackThem) {
    // With the stat table emptied, the rates of 1.5 for hitting and 1 for evading must come from
    // built-in defaults, which gives the same 78 as the table does.
    assets->stat_definitions = Json::object();
    Entity attacker(mob(R"({"stats": {"agility": 12}})")), defender(mob("{}"));
    rng.pct(78).pct(79);
    EXPECT_EQ(resolver->roll_attack(attacker, defender), AttackResult::HIT);
    EXPECT_EQ(resolver->roll_attack(attacker, defender), AttackResult::MISS);
}

TEST_F(ResolverTest, LowRollsAreCriticalMissesEvenAtTheCeiling) {
    // Agility 25 against 10 pushes the chance past its ceiling of 95, so a low roll can fail only
    // through the critical-miss rule. That rule is tested before the chance and includes its
    // threshold: by default 5 is a critical miss and 6 already hits.
    Entity attacker(mob(R"({"stats": {"agility": 25}})")), defender(mob("{}"));
    struct Case {
        const char* config;
        int roll;
        AttackResult expected;
    } cases[] = {
        {"{}", 1, AttackResult::CRITICAL_MISS},
        {"{}", 5, AttackResult::CRITICAL_MISS},
        {"{}", 6, AttackResult::HIT},
        {R"({"hit_miss": {"critical_miss_threshold": 2}})", 3, AttackResult::HIT},
        {R"({"hit_miss": {"critical_miss_threshold": 2}})", 2, AttackResult::CRITICAL_MISS},
    };
    for (const Case& c : cases) {
        configure(c.config);
        rng.pct(c.roll);
        EXPECT_EQ(resolver->roll_attack(attacker, defender), c.expected) << c.config << " roll " << c.roll;
    }
}

TEST_F(ResolverTest, OffBalanceGrantsOneRollAndIsSpentHitOrNot) {
    // Equal agility 10: threshold 75; +20 against an off-balance defender.
    RecordPtr wolf = mob(R"({"off_balance": true})");
    Entity attacker(mob("{}"));
    // The 95 hits only with the bonus, as 75 + 20 reaches it exactly. The 76 would hit too if the
    // bonus were still there, so its miss shows that the first attack used it up.
    rng.pct(95).pct(76);
    EXPECT_EQ(resolver->roll_attack(attacker, Entity(wolf)), AttackResult::HIT);
    EXPECT_FALSE(wolf->contains("off_balance"));
    EXPECT_EQ(resolver->roll_attack(attacker, Entity(wolf)), AttackResult::MISS);

    Player hero;
    hero.off_balance = true;
    // A roll of 100 misses even with the bonus, because the chance stops at 95. The flag must be
    // cleared all the same, and on the player it is a member set to false, not a key removed from
    // a record.
    rng.pct(100);
    EXPECT_EQ(resolver->roll_attack(attacker, Entity(hero)), AttackResult::MISS);
    EXPECT_FALSE(hero.off_balance);
}

// The passive is counted in levels, not in points of hit chance, and it is taken off the gap
// before the factor of 2. Levels 10 against 3 leave 7 - 5 = 2 levels, worth 4. It stops at zero,
// so equal levels stay at 0, and a gap that already favours the defender keeps its full -6.
TEST_F(ResolverTest, GapEvasionOnlyBluntsAnAttackerWhoOutlevels) {
    hook();
    passives.totals["gap_evasion"] = 5;
    struct Case {
        int64_t attacker_level, defender_level;
        double expected;
    } cases[] = {{8, 3, 0}, {10, 3, 4}, {3, 6, -6}, {4, 4, 0}};
    for (const Case& c : cases) {
        Entity attacker(mob(Json{{"level", c.attacker_level}}.dump()));
        Entity defender(mob(Json{{"level", c.defender_level}}.dump()));
        EXPECT_DOUBLE_EQ(resolver->level_gap_adjustment(attacker, defender), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------------
// Abilities

TEST_F(ResolverTest, AbilityOutcomes) {
    // A first roll decides whether the ability lands, by default at 92 or less. A second draw
    // between 0 and 1 then picks the row: for a landed ability it is exceptional below a share of
    // 0.04, otherwise a plain success, and for a failed one it chooses between glancing, a plain
    // failure and a backlash.
    struct Case {
        const char* what;
        const char* config;
        const char* category;
        // The gap costs 2 points of landing chance a level, so level 1 against 18 loses 34.
        int64_t attacker_level, defender_level;
        int fortune;
        int roll;
        // A negative value means that no second draw is scripted. That is the case with no bad
        // shares at all, where there is nothing to weigh and the plain failure is taken directly.
        double draw;
        // The least landing chance the caller accepts. In the floor case the gap leaves 58, the
        // floor lifts it to 60, and a roll of 60 lands.
        std::optional<double> floor;
        const char* name;
        // The multiplier scales the ability's effect: 1.5 when exceptional, 0.5 when glancing, 0
        // on failure. The second value is the share turned back on the user, 0.15 for a miscast
        // spell, whereas a fumbled skill costs balance instead.
        double mult, self_damage;
        bool off_balance;
    } cases[] = {
        {"landed, exceptional", "{}", "skill", 3, 3, 10, 92, 0.039, {}, "exceptional", 1.5, 0, false},
        {"landed, success", "{}", "skill", 3, 3, 10, 92, 0.041, {}, "success", 1.0, 0, false},
        // Fortune 20 powers to 22: share 0.04 + 0.004 x 12 = 0.088.
        {"fortune widens exceptional", "{}", "spell", 3, 3, 20, 50, 0.087, {}, "exceptional", 1.5, 0, false},
        {"glancing", "{}", "skill", 3, 3, 10, 93, 0.5, {}, "glancing", 0.5, 0, false},
        {"skill falters", "{}", "skill", 3, 3, 10, 93, 0.7, {}, "falter", 0.0, 0, false},
        {"spell fizzles", "{}", "spell", 3, 3, 10, 93, 0.7, {}, "fizzle", 0.0, 0, false},
        {"skill fumbles", "{}", "skill", 3, 3, 10, 93, 0.81, {}, "fumble", 0.0, 0, true},
        {"spell miscasts", "{}", "spell", 3, 3, 10, 93, 0.81, {}, "miscast", 0.0, 0.15, false},
        {"unknown category uses skill rows", "{}", "song", 3, 3, 10, 93, 0.81, {}, "fumble", 0.0, 0, true},
        // 17 levels below: land 92 - 34 = 58, and glancing has drifted away entirely.
        {"gap lowers land", "{}", "skill", 1, 18, 10, 58, 0.5, {}, "success", 1.0, 0, false},
        {"gap drifts to failure", "{}", "skill", 1, 18, 10, 59, 0.01, {}, "falter", 0.0, 0, false},
        {"landing floor", "{}", "skill", 1, 18, 10, 60, 0.5, 60.0, "success", 1.0, 0, false},
        {"land ceiling", R"({"ability_gap": {"base_land_chance": 150}})", "skill", 3, 3, 10, 100, 0.7, {},
         "falter", 0.0, 0, false},
        // A replacement table without the drift keeps glancing at any gap.
        {"replacement without nastiness", R"({"skill_tables": {"skill": {"glancing": {"name": "graze"}}}})",
         "skill", 1, 18, 10, 59, 0.4, {}, "graze", 0.5, 0, false},
        {"replacement rows lack extras",
         R"({"skill_tables": {"skill": {"backlash": {"name": "trip", "share_of_bad": 0.2}}}})", "skill", 3, 3, 10,
         93, 0.81, {}, "trip", 0.0, 0, false},
        {"no bad shares at all",
         R"({"skill_tables": {"skill": {"glancing": {"share_of_bad": 0}, "fizzle": {"share_of_bad": 0},
                                         "backlash": {"share_of_bad": 0}}}})",
         "skill", 3, 3, 10, 93, -1, {}, "falter", 0.0, 0, false},
        {"empty table section uses defaults", R"({"skill_tables": {}})", "skill", 1, 18, 10, 59, 0.01, {}, "falter",
         0.0, 0, false},
    };
    // In the land-ceiling case a base of 150 still fails on a roll of 100, so landing is never
    // certain. The replacement cases show that a configured row keeps default values for its share
    // and multiplier but not the extra effects: the renamed backlash "trip" no longer puts the
    // user off balance.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.config);
        Entity attacker(mob(Json{{"level", c.attacker_level}, {"stats", {{"fortune", c.fortune}}}}.dump()));
        Entity defender(mob(Json{{"level", c.defender_level}}.dump()));
        rng.pct(c.roll);
        if (c.draw >= 0) rng.uniform(c.draw);
        AbilityOutcome out = resolver->resolve_ability(attacker, defender, c.category, 100, 0, c.floor);
        EXPECT_EQ(out.name, c.name);
        EXPECT_DOUBLE_EQ(out.mult, c.mult);
        EXPECT_DOUBLE_EQ(out.self_damage_frac, c.self_damage);
        EXPECT_EQ(out.off_balance, c.off_balance);
        // An extra or missing second draw would shift the rolls of later cases, so the queue must
        // be empty after each one.
        EXPECT_TRUE(rng.exhausted());
    }
}

// ---------------------------------------------------------------------------------------------------
// Dodge and criticals

TEST_F(ResolverTest, DodgeChances) {
    hook();
    // The chance is 5 plus half the defender's powered agility, less a quarter of the attacker's.
    // At 10 against 10 this is 5 + 5 - 2.5 = 7.5, to which passives and buffs are added. Two buffs
    // worth 40 give 47.5, cut to the usual ceiling of 30. With a cap-breaking buff and a ceiling
    // of 55 the same 47.5 stands, so 47 dodges and 48 does not.
    struct Case {
        const char* what;
        const char* config;
        const char* defender;
        std::map<std::string, double> passives;
        int dodged_at;  // highest roll that dodges; 0: none
    } cases[] = {
        // Agility 20 powers to 22: 5 + 11 - 2.5 = 13.5.
        {"agile defender", "{}", R"({"stats": {"agility": 20}})", {}, 13},
        {"passives", "{}", R"({"stats": {"agility": 20}})", {{"dodge", 3}, {"parry", 2}}, 18},
        {"buffs up to the ceiling", "{}",
         R"({"buffs": [{"effect_type": "dodge", "effect_value": 10}, {"effect_type": "dodge_burst", "effect_value": 30}]})",
         {}, 30},
        {"cap-breaking buff, ceiling defaults to the usual one", "{}",
         R"({"buffs": [{"effect_type": "dodge_burst", "effect_value": 40, "breaks_dodge_cap": true}]})", {}, 30},
        {"cap-breaking buff", R"({"dodge": {"capbreak_dodge_chance": 55}})",
         R"({"buffs": [{"effect_type": "dodge_burst", "effect_value": 40, "breaks_dodge_cap": true}]})", {}, 47},
        {"never below zero", R"({"dodge": {"base_dodge_chance": -20}})", "{}", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.config);
        passives.totals = c.passives;
        passives.practised.clear();
        Entity attacker(mob("{}")), defender(mob(c.defender));
        // A threshold of 0 has no successful roll to try, so that case runs only the failing roll
        // of 1.
        if (c.dodged_at > 0) {
            rng.pct(c.dodged_at);
            EXPECT_EQ(resolver->roll_dodge(attacker, defender), DodgeResult::DODGED);
        }
        rng.pct(c.dodged_at + 1);
        EXPECT_EQ(resolver->roll_dodge(attacker, defender), DodgeResult::NOT_DODGED);
        // Every roll practises both passives, whatever its result.
        std::vector<std::string> expected;
        // Two rolls were made if a dodge was possible, otherwise one. Both names are expected even
        // where their totals are 0, in the order dodge, then parry.
        for (int i = 0; i < (c.dodged_at > 0 ? 2 : 1); ++i) {
            expected.push_back("dodge");
            expected.push_back("parry");
        }
        EXPECT_EQ(passives.practised, expected);
    }
}

TEST_F(ResolverTest, CriticalRolls) {
    hook();
    Player hero;
    hero.level = 3;
    // The chance is 5 plus 0.5 per point of agility and 0.15 per point of fortune. Stats of 10
    // give 5 + 5 + 1.5 = 11.5, and agility 12 gives 12.5. Five levels at 2 points each lift a
    // creature to 21.5. The result is called overpowering when the level gap contributed, and an
    // ordinary critical once the gap evasion has cancelled it.
    struct Case {
        const char* what;
        const char* config;
        bool player_attacker;
        const char* attacker;
        double gap_evasion;
        int crit_at;  // highest roll that crits
        CritResult kind;
    } cases[] = {
        {"player, agility 12", "{}", true, "", 0, 12, CritResult::CRITICAL_HIT},
        {"creature five levels up", R"({"critical_hits": {"mob_crit_per_gap_level": 2}})", false,
         R"({"level": 8})", 0, 21, CritResult::OVERPOWERING_HIT},
        {"gap evasion cancels the gap", R"({"critical_hits": {"mob_crit_per_gap_level": 2}})", false,
         R"({"level": 8})", 5, 11, CritResult::CRITICAL_HIT},
        {"no gap bonus by default", "{}", false, R"({"level": 8})", 0, 11, CritResult::CRITICAL_HIT},
        {"ceiling", R"({"critical_hits": {"max_crit_chance": 20}})", false,
         R"({"stats": {"agility": 25, "fortune": 25}})", 0, 20, CritResult::CRITICAL_HIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.config);
        // Written for every case, including those with 0, so that the evasion of one case does not
        // carry over to the next.
        passives.totals["gap_evasion"] = c.gap_evasion;
        // The hero attacks in one case and defends in the others. Agility goes back to 10 there
        // because the fixture keeps no copy of the earlier value.
        hero.stats["agility"] = c.player_attacker ? 12 : 10;
        Entity attacker = c.player_attacker ? Entity(hero) : Entity(mob(c.attacker));
        Entity defender = c.player_attacker ? Entity(mob(R"({"level": 1})")) : Entity(hero);
        rng.pct(c.crit_at).pct(c.crit_at + 1);
        EXPECT_EQ(resolver->roll_critical(attacker, defender), c.kind);
        EXPECT_EQ(resolver->roll_critical(attacker, defender), CritResult::NORMAL_HIT);
    }
    // Without a defender a creature gets no gap bonus.
    configure(R"({"critical_hits": {"mob_crit_per_gap_level": 2}})");
    // Without the gap bonus the chance is 11.5, so 12 is the lowest roll that fails. With five
    // levels or more counted in, it would succeed.
    rng.pct(12);
    EXPECT_EQ(resolver->roll_critical(Entity(mob(R"({"level": 8})"))), CritResult::NORMAL_HIT);
}

// Fortune counts from zero here, not from 10 as in the exceptional share. Fortune 10 gives 1.5 +
// 10 x 0.01 = 1.6, so 10 damage becomes 16. Fortune 20 powers to 22 and gives 1.72, hence 17.2.
TEST_F(ResolverTest, CriticalDamageCountsFortuneInFull) {
    struct Case {
        const char* config;
        int fortune;
        double expected;
    } cases[] = {{"{}", 10, 16.0}, {"{}", 20, 17.2}, {R"({"critical_hits": {"base_crit_multiplier": 2}})", 10, 21.0}};
    for (const Case& c : cases) {
        configure(c.config);
        Entity attacker(mob(Json{{"stats", {{"fortune", c.fortune}}}}.dump()));
        EXPECT_NEAR(resolver->apply_critical_damage(10, attacker), c.expected, 1e-9) << c.config;
    }
}

// The modifier is 1 plus the sum of the percentage effects of that type. Flat effects are left
// out, which is why 20 percent and a flat 5 give 1.2. It never falls below 0.1, even for a debuff
// of 150 percent. The type need not be a stat, as damage_dealt shows.
TEST_F(ResolverTest, StatModifiers) {
    struct Case {
        const char* entity;
        const char* stat;
        double expected;
    } cases[] = {
        {"{}", "agility", 1.0},
        {R"({"buffs": [{"effect_type": "agility", "effect_value": 20}, {"effect_type": "agility", "effect_value": 5, "flat_stat": true}]})",
         "agility", 1.2},
        {R"({"debuffs": [{"effect_type": "agility", "effect_value": -30}]})", "agility", 0.7},
        {R"({"debuffs": [{"effect_type": "agility", "effect_value": -150}]})", "agility", 0.1},
        {R"({"buffs": [{"effect_type": "damage_dealt", "effect_value": 50}]})", "damage_dealt", 1.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(resolver->get_stat_modifier(c.stat, Entity(mob(c.entity))), c.expected, 1e-9) << c.entity;

    // A flat buff raises the stat itself; a percentage buff multiplies after the soft cap.
    Entity buffed(mob(R"({"stats": {"agility": 16}, "buffs": [
        {"effect_type": "agility", "effect_value": 4, "flat_stat": true},
        {"effect_type": "agility", "effect_value": 50}]})"));
    // The three getters differ in which steps they apply. The flat 4 makes 20 for each of them.
    // The powered value stops after the soft cap, the combat stat applies the percentage without
    // the cap, and the combat value applies both.
    EXPECT_EQ(resolver->combat_value(buffed, "agility"), 33);  // 20 powers to 22, x 1.5
    EXPECT_DOUBLE_EQ(resolver->powered_stat(buffed, "agility"), 22.0);
    EXPECT_DOUBLE_EQ(resolver->combat_stat(buffed, "agility"), 30.0);
}

// ---------------------------------------------------------------------------------------------------
// Shields, blocks, ripostes

TEST_F(ResolverTest, ShieldsAreOffHandArmourInAnySlot) {
    // Items added here are reached through equipment that holds only an id. The cases mix this
    // form with inline records, and an id that matches no item is treated as no shield.
    add_item("buckler", R"({"id": "buckler", "item_type": "ARMOR", "wear_location": "offhand"})");
    add_item("dagger", R"({"id": "dagger", "item_type": "WEAPON", "wear_location": "offhand"})");
    // What counts is the item's type and wear location, not the slot that holds it: a buckler in
    // the slot "pincer" is a shield, a dagger in the off hand is not. Both texts are compared
    // without regard to case, and an empty slot is skipped.
    struct Case {
        const char* equipment;
        bool shield;
    } cases[] = {
        {R"({"offhand": {"id": "kite", "item_type": "armor", "wear_location": "OffHand"}})", true},
        {R"({"pincer": "buckler"})", true},
        {R"({"offhand": "dagger"})", false},
        {R"({"offhand": {"id": "orb", "item_type": "FOCUS", "wear_location": "offhand"}})", false},
        {R"({"torso": {"id": "mail", "item_type": "ARMOR", "wear_location": "torso"}, "offhand": null})", false},
        {R"({"offhand": "no_such_item"})", false},
    };
    for (const Case& c : cases) {
        Entity defender(mob(std::string(R"({"equipment": )") + c.equipment + "}"));
        EXPECT_EQ(resolver->has_shield(defender), c.shield) << c.equipment;
    }
    Player hero;
    hero.equipment["offhand"] = mob(R"({"id": "kite", "item_type": "ARMOR", "wear_location": "offhand"})");
    EXPECT_TRUE(resolver->has_shield(Entity(hero)));
}

TEST_F(ResolverTest, BlocksAndRipostes) {
    hook();
    Entity bare(mob("{}"));
    Entity shielded(mob(R"({"equipment": {"offhand": {"item_type": "ARMOR", "wear_location": "offhand"}}})"));

    passives.totals = {{"shield_block", 40}, {"riposte", 0}};
    EXPECT_FALSE(resolver->roll_block(bare));  // no shield: no roll, no practice
    EXPECT_TRUE(passives.practised.empty());
    // One practice is logged per roll, whether or not it blocks. A creature without a shield
    // returns before the roll and so logs nothing.
    rng.pct(40).pct(41);
    EXPECT_TRUE(resolver->roll_block(shielded));
    EXPECT_FALSE(resolver->roll_block(shielded));
    EXPECT_EQ(passives.practised, (std::vector<std::string>{"shield_block", "shield_block"}));
    EXPECT_FALSE(resolver->roll_riposte(bare));  // no riposte passive: nothing drawn

    // Replacing the map also removes shield_block, so the shielded creature has no chance left and
    // must not draw. The single scripted 15 is therefore still there for the riposte, and a stray
    // draw by the block would consume it.
    passives.totals = {{"riposte", 15}};
    passives.practised.clear();
    EXPECT_FALSE(resolver->roll_block(shielded));  // a shield without the passive never blocks
    rng.pct(15);
    EXPECT_TRUE(resolver->roll_riposte(bare));
    EXPECT_EQ(passives.practised, (std::vector<std::string>{"riposte"}));
    EXPECT_TRUE(rng.exhausted());

    EXPECT_DOUBLE_EQ(resolver->block_reduction(), 0.5);
    configure(R"({"passive_modifier": {"block_reduction": 0.3}})");
    EXPECT_DOUBLE_EQ(resolver->block_reduction(), 0.3);
}

TEST_F(ResolverTest, AFailingPassiveQueryCountsAsZero) {
    hook();
    passives.totals = {{"dodge", 50}};
    passives.fail = true;
    Entity attacker(mob("{}")), defender(mob("{}"));
    rng.pct(7).pct(8);  // 5 + 5 - 2.5 = 7.5, the failing passive counting 0
    EXPECT_EQ(resolver->roll_dodge(attacker, defender), DodgeResult::DODGED);
    EXPECT_EQ(resolver->roll_dodge(attacker, defender), DodgeResult::NOT_DODGED);
    EXPECT_DOUBLE_EQ(resolver->passive_modifier(defender, "dodge"), 0.0);
    // With no hook attached a passive counts 0, the same answer as for a hook that throws, so
    // callers need not check for either.
    resolver->skill_manager = nullptr;
    EXPECT_DOUBLE_EQ(resolver->passive_modifier(defender, "dodge"), 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Natural attacks and base damage

TEST_F(ResolverTest, NaturalAttacksByWeight) {
    // The draw is scaled by the total weight and walked through the attacks in order. Negative
    // weights count as 0. If the total is 0, an index is drawn evenly instead, so such a creature
    // can still attack. An override replaces the race's attacks unless it is empty, and a single
    // attack still uses up its draw.
    struct Case {
        const char* creature;
        double draw;     // < 0: no weighted draw
        int64_t index;   // uniform index draw among n when all weights are 0; -1: none
        int64_t n;
        const char* verb;  // nullptr: no attack
    } cases[] = {
        {R"({"race": "100"})", 0.74, -1, 0, "bites"},  // 2.96 of 4 falls in the bite's 3
        {R"({"race": "100"})", 0.76, -1, 0, "scratches"},
        {R"({"race_id": "100"})", 0.1, -1, 0, "bites"},
        {R"({"race": "100", "natural_attacks_override": [{"verb": "stings"}]})", 0.9, -1, 0, "stings"},
        {R"({"race": "100", "natural_attacks_override": []})", 0.1, -1, 0, "bites"},
        {R"({"natural_attacks_override": [{"verb": "a", "weight": 0}, {"verb": "b", "weight": -2}]})", -1, 1, 2, "b"},
        {R"({"natural_attacks_override": [{"verb": "a", "weight": -1}, {"verb": "b", "weight": 2}]})", 0.0, -1, 0, "b"},
        {R"({"race": "000"})", -1, -1, 0, nullptr},
        {R"({"race": "nowhere"})", -1, -1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.creature);
        // At a draw of exactly 0.0 an attack without weight must still be passed over, as the case
        // with weights -1 and 2 checks.
        if (c.draw >= 0) rng.uniform(c.draw);
        if (c.index >= 0) rng.below_value(static_cast<uint64_t>(c.index), static_cast<uint64_t>(c.n));
        std::optional<Json> attack = resolver->choose_natural_attack(Entity(mob(c.creature)));
        // A missing verb stands for a creature without natural attacks, for which nothing is drawn
        // and the result is empty.
        if (c.verb) {
            ASSERT_TRUE(attack);
            EXPECT_EQ(get_str(*attack, "verb"), c.verb);
        } else {
            EXPECT_FALSE(attack);
        }
        EXPECT_TRUE(rng.exhausted());
    }
}

// An explicit scaling stat wins if it is brawn or agility. Another one, such as smarts, is ignored
// and the weapon's other properties decide. A range above 0 means agility, a two-handed weapon
// uses brawn even when it pierces, and otherwise stab and pierce use agility and the rest brawn.
// Having no weapon at all also means brawn.
TEST_F(ResolverTest, WeaponScalingStat) {
    struct Case {
        const char* weapon;
        const char* stat;
    } cases[] = {
        {"null", "brawn"},
        {R"({"scaling_stat": "agility", "traits": ["two_handed"]})", "agility"},
        {R"({"scaling_stat": "smarts", "damage_type": "stab"})", "agility"},
        {R"({"range": 4, "scaling_stat": "brawn"})", "brawn"},
        {R"({"range": 4})", "agility"},
        {R"({"range": 0, "damage_type": "slash"})", "brawn"},
        {R"({"traits": ["two_handed"], "damage_type": "pierce"})", "brawn"},
        {R"({"damage_type": "stab"})", "agility"},
        {R"({"damage_type": "pierce"})", "agility"},
        {R"({"damage_type": "blunt"})", "brawn"},
    };
    for (const Case& c : cases) {
        Json w = Json::parse(c.weapon);
        EXPECT_EQ(weapon_scaling_stat(w.is_null() ? nullptr : &w), c.stat) << c.weapon;
    }
}

TEST_F(ResolverTest, BaseDamage) {
    hook();
    add_item("sword", R"({"id": "sword", "item_type": "WEAPON", "min_damage": 4, "max_damage": 8, "damage_type": "slash"})");
    add_item("bow", R"({"id": "bow", "item_type": "WEAPON", "min_damage": 2, "max_damage": 6, "damage_type": "pierce",
                        "range": 4, "verb": "shoots"})");
    // The rolled damage is raised by 3 percent for each powered point of the scaling stat above
    // 10. The bow therefore ignores brawn 20 and takes agility 12: 5 x (1 + 2 x 0.03) = 5.3.
    // Passives, the damage buff and the elite factor multiply too: 6 becomes 6.6 with a passive of
    // 10, 9 with a buff of 50, and 7.8 for an elite at the default 1.3.
    struct Case {
        const char* what;
        const char* attacker;
        std::optional<std::string> type;
        std::map<std::string, double> passives;
        double draw;  // natural-attack choice; < 0 none
        // The scripted result together with the bounds the resolver is expected to ask for.
        // Unarmed attacks use 1 to 3, and a weapon whose minimum exceeds its maximum is drawn from
        // 3 to 9, not from 9 to 3.
        int64_t rolled, low, high;
        double raw;
        const char* damage_type;
        const char* verb;
        // Only the passive that took part is practised: melee for the sword, ranged for the bow,
        // even when both totals are set. An empty text means that nothing was practised, as with a
        // total of 0.
        const char* practised;
    } cases[] = {
        {"sword", R"({"equipment": {"mainhand": "sword"}})", {}, {}, -1, 6, 4, 8, 6, "slash", "slashes", ""},
        // Brawn 20 powers to 22: 6 x (1 + 12 x 0.03) = 8.16.
        {"strong swing", R"({"stats": {"brawn": 20}, "equipment": {"mainhand": "sword"}})", {}, {}, -1, 6, 4, 8,
         8.16, "slash", "slashes", ""},
        {"flat bonus", R"({"damage_bonus": 2, "equipment": {"mainhand": "sword"}})", {}, {}, -1, 6, 4, 8, 8, "slash",
         "slashes", ""},
        {"bow scales with agility", R"({"stats": {"brawn": 20, "agility": 12}, "equipment": {"mainhand": "bow"}})", {},
         {}, -1, 5, 2, 6, 5.3, "pierce", "shoots", ""},
        {"enhanced melee", R"({"equipment": {"mainhand": "sword"}})", {}, {{"enhanced_melee", 10}}, -1, 6, 4, 8, 6.6,
         "slash", "slashes", "enhanced_melee"},
        {"enhanced ranged", R"({"equipment": {"mainhand": "bow"}})", {}, {{"enhanced_melee", 10}, {"enhanced_ranged", 50}},
         -1, 4, 2, 6, 6, "pierce", "shoots", "enhanced_ranged"},
        {"lost weapon swings unarmed", R"({"equipment": {"mainhand": "vanished"}})", {}, {}, -1, 2, 1, 3, 2,
         "physical", "hits", ""},
        {"inline weapon without damage", R"({"equipment": {"mainhand": {"item_type": "WEAPON"}}})", {}, {}, -1, 3, 1,
         3, 3, "physical", "hits", ""},
        {"bite", R"({"race": "100"})", {}, {}, 0.1, 5, 2, 5, 5, "pierce", "bites", ""},
        {"harmless", R"({"natural_attacks_override": [{"max_damage": 0, "min_damage": 0, "verb": "nuzzles"}]})", {}, {},
         0.5, 0, 0, 0, 0, "blunt", "nuzzles", ""},
        {"unarmed", R"({"race": "000"})", {}, {}, -1, 1, 1, 3, 1, "physical", "hits", ""},
        {"caller's type", R"({"equipment": {"mainhand": "sword"}})", std::string("fire"), {}, -1, 6, 4, 8, 6, "fire",
         "burns", ""},
        {"elite", R"({"elite": true, "equipment": {"mainhand": "sword"}})", {}, {}, -1, 6, 4, 8, 7.8, "slash",
         "slashes", ""},
        {"damage buff", R"({"buffs": [{"effect_type": "damage_dealt", "effect_value": 50}], "equipment": {"mainhand": "sword"}})",
         {}, {}, -1, 6, 4, 8, 9, "slash", "slashes", ""},
        {"reversed weapon draws from the ordered pair",
         R"({"equipment": {"mainhand": {"item_type": "WEAPON", "min_damage": 9, "max_damage": 3}}})", {}, {}, -1, 5, 3,
         9, 5, "physical", "hits", ""},
        {"two-handed lock is no weapon", R"({"race": "000", "equipment": {"mainhand": {"_two_handed_lock": "offhand"}}})",
         {}, {}, -1, 2, 1, 3, 2, "physical", "hits", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        passives.totals = c.passives;
        passives.practised.clear();
        // A natural attack is chosen before its damage is rolled, so its draw has to be queued
        // ahead of the integer.
        if (c.draw >= 0) rng.uniform(c.draw);
        rng.integer(c.rolled, c.low, c.high);
        BaseDamage d = resolver->calculate_base_damage(Entity(mob(c.attacker)), c.type);
        EXPECT_NEAR(d.raw, c.raw, 1e-9);
        EXPECT_EQ(d.damage_type, c.damage_type);
        EXPECT_EQ(d.verb, c.verb);
        EXPECT_EQ(passives.practised.empty() ? "" : passives.practised.front(), std::string(c.practised));
        EXPECT_TRUE(rng.exhausted());
    }
}

TEST_F(ResolverTest, BaseDamageOfThePlayerAndOtherSlots) {
    Player hero;
    // Equal minimum and maximum fix the damage of both weapons, so the test needs no scripted
    // roll.
    hero.equipment["mainhand"] = mob(R"({"id": "axe", "item_type": "WEAPON", "min_damage": 3, "max_damage": 3,
                                           "damage_type": "chop"})");
    hero.equipment["offhand"] = mob(R"({"id": "knife", "item_type": "WEAPON", "min_damage": 2, "max_damage": 2,
                                          "damage_type": "stab"})");
    BaseDamage main_hand = resolver->calculate_base_damage(Entity(hero));
    EXPECT_DOUBLE_EQ(main_hand.raw, 3);
    ASSERT_TRUE(main_hand.weapon);
    EXPECT_EQ(get_str(*main_hand.weapon, "id"), "axe");
    EXPECT_EQ(main_hand.verb, "hits");  // no verb for chop in this table
    // The slot argument selects the weapon, so the off hand reports the knife's type although an
    // axe is held in the main hand.
    BaseDamage off_hand = resolver->calculate_base_damage(Entity(hero), std::nullopt, "offhand");
    EXPECT_EQ(off_hand.damage_type, "stab");
    EXPECT_TRUE(rng.exhausted());
    // Creatures only are elite.
    hero.set_field("elite", true);
    EXPECT_DOUBLE_EQ(resolver->elite_damage_mult(Entity(hero)), 1.0);
    configure(R"({"elite": {"damage_mult": 1.25}})");
    EXPECT_DOUBLE_EQ(resolver->elite_damage_mult(Entity(mob(R"({"elite": true})"))), 1.25);
}

// ---------------------------------------------------------------------------------------------------
// Mitigation

TEST_F(ResolverTest, Armour) {
    // The ring's armor_value of 50 must not count because the ring is not of type ARMOR. Its armor
    // bonus of 3 does count, as bonuses are taken from any worn item.
    add_item("ring", R"({"id": "ring", "item_type": "RING", "bonus": {"armor": 3}, "armor_value": 50})");
    // Each point of armour removes 0.3 damage first and then 2 percent of the rest, up to 75
    // percent. With 20 armour, 10 damage becomes 10 - 6 = 4, x 0.6 = 2.4, truncated to 2. The
    // order matters, since taking the percentage first would give a different number. A positive
    // hit keeps at least the minimum damage of 1.
    struct Case {
        const char* what;
        const char* config;
        const char* defender;
        // Pierce is the share of armour ignored, and 2.0 acts as 1. It changes only the damage
        // calculation, so the total armour reported stays the same.
        double damage, pierce;
        int64_t armor, result;
    } cases[] = {
        {"twenty armour", "{}", R"({"armor": 20})", 10, 0, 20, 2},
        {"percent cap", "{}", R"({"armor": 40})", 100, 0, 40, 22},  // 100 - 12, x 0.25
        {"floor", "{}", R"({"armor": 40})", 10, 0, 40, 1},
        {"pierce halves", "{}", R"({"armor": 20})", 10, 0.5, 20, 5},   // 10 armour: 7 x 0.8 = 5.6
        {"full pierce", "{}", R"({"armor": 20})", 10, 2.0, 20, 10},
        {"worn armour and bonuses",
         "{}", R"({"equipment": {"torso": {"item_type": "Armor", "armor_value": 7.5}, "finger": "ring"},
                   "buffs": [{"effect_type": "armor", "effect_value": 4}],
                   "debuffs": [{"effect_type": "armor", "effect_value": -2}]})",
         10, 0, 12, 4},  // 12.5 -> 12 armour: 10 - 3.6 = 6.4, x 0.76 = 4.864
        // Negative armour makes a hit worse: -10 gives 10 + 3 = 13, x 1.2 = 15.6.
        {"armour debuffed below nothing", "{}", R"({"debuffs": [{"effect_type": "armor", "effect_value": -10}]})", 10,
         0, -10, 15},
        {"deeply negative armour", "{}", R"({"debuffs": [{"effect_type": "armor", "effect_value": -30}]})", 10, 0, -30,
         30},  // 10 + 9 = 19, x 1.6 = 30.4
        {"configured", R"({"armor": {"flat_reduction_per_point": 0.05, "percent_reduction_per_point": 0.007,
                                     "max_percent_reduction": 0.6, "minimum_damage": 2}})",
         R"({"armor": 100})", 10, 0, 100, 2},
        {"bad tuning falls back", R"({"armor": {"flat_reduction_per_point": "x", "minimum_damage": [1]}})",
         R"({"armor": 20})", 10, 0, 20, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.config);
        Entity defender(mob(c.defender));
        EXPECT_EQ(resolver->total_armor(defender), c.armor);
        EXPECT_EQ(resolver->apply_armor(c.damage, defender, c.pierce), c.result);
    }
    // The player's own `armor` field is not armour; only a creature's is.
    Player hero;
    hero.set_field("armor", 20);
    EXPECT_EQ(resolver->total_armor(Entity(hero)), 0);
}

TEST_F(ResolverTest, Resistances) {
    // The hero is prepared before the table because one of the cases wraps it in an Entity.
    Player hero;
    hero.resistances = {{"fire", 10}};
    struct Case {
        const char* what;
        const char* config;
        Entity defender;
        const char* type;
        // Percent of damage removed, summed from the sources and then clamped between -50 and 75
        // by default. A negative value adds damage.
        double resistance;
    } cases[] = {
        {"race map", "{}", Entity(mob(R"({"race": "100"})")), "cold", 30},
        {"race by race_id", "{}", Entity(mob(R"({"race_id": "100"})")), "cold", 30},
        {"race vulnerability", "{}", Entity(mob(R"({"race": "100"})")), "fire", -20},
        {"race list grants nothing", "{}", Entity(mob(R"({"race": "101"})")), "fire", 0},
        {"own list grants nothing", "{}", Entity(mob(R"({"resistances": ["fire"]})")), "fire", 0},
        {"own, race and buffs add up", "{}",
         Entity(mob(R"({"race": "100", "resistances": {"cold": 40},
                        "buffs": [{"effect_type": "cold_resist", "effect_value": 15}],
                        "debuffs": [{"effect_type": "cold_resist", "effect_value": -99}]})")),
         "cold", 75},  // 85 clamped; debuffs do not count here
        {"floor", "{}", Entity(mob(R"({"resistances": {"acid": -80}})")), "acid", -50},
        {"configured clamp", R"({"resistances": {"max_resistance": 20}})", Entity(mob(R"({"race": "100"})")), "cold",
         20},
        {"player gear", "{}", Entity(hero), "fire", 10},
        {"creatures have no stat resistance", "{}", Entity(mob(R"({"stats": {"fitness": 16}})")), "slash", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.config);
        EXPECT_DOUBLE_EQ(resolver->total_resistance(c.defender, c.type), c.resistance);
    }
    configure("{}");
    // Fitness resists the physical types for the player, a point per point above its start (not powered).
    hero.stats["fitness"] = 16;
    EXPECT_DOUBLE_EQ(resolver->total_resistance(Entity(hero), "slash"), 6);
    EXPECT_DOUBLE_EQ(resolver->total_resistance(Entity(hero), "fire"), 10);
    // This resistance follows the stat as it currently stands and may turn negative, so a fitness
    // debuff makes the player more vulnerable to physical damage.
    hero.debuffs = Json::parse(R"([{"effect_type": "fitness", "effect_value": -50}])");
    EXPECT_DOUBLE_EQ(resolver->total_resistance(Entity(hero), "slash"), -2);  // 16 x 0.5 = 8, below 10
    // The race's -20 against fire turns 50 damage into 50 x 1.2 = 60.
    EXPECT_DOUBLE_EQ(resolver->apply_resistance(50, Entity(mob(R"({"race": "100"})")), "fire"), 60);
}

TEST_F(ResolverTest, Mitigation) {
    // Mitigation runs in a fixed order: armour for physical types only, then resistance, then
    // damage reduction. With 20 armour, 20 damage becomes 20 - 6 = 14, x 0.6 = 8.4, passed on as
    // 8, and a resistance of 50 leaves 4. Reduction effects are summed and kept between 0 and 90.
    // Damage above 0 ends as at least 1, while zero or negative damage stays 0.
    struct Case {
        const char* what;
        const char* defender;
        double damage;
        const char* type;
        double pierce;
        int64_t result;
    } cases[] = {
        {"nothing stays nothing", R"({"armor": 20})", 0, "slash", 0, 0},
        {"negative damage is nothing", "{}", -4, "fire", 0, 0},
        {"armour then resistance", R"({"armor": 20, "resistances": {"slash": 50}})", 20, "slash", 0, 4},  // 8 x 0.5
        {"armour skips magic", R"({"armor": 20, "resistances": {"fire": 50}})", 20, "fire", 0, 10},
        {"pierce leaves resistance alone", R"({"armor": 20, "resistances": {"slash": 50}})", 20, "slash", 1, 10},
        {"vulnerable", R"({"resistances": {"blunt": -50}})", 10, "blunt", 0, 15},
        {"damage reduction is capped at 90", R"({"buffs": [{"effect_type": "damage_reduction", "effect_value": 60},
                                                           {"effect_type": "damage_reduction", "effect_value": 60}]})",
         100, "fire", 0, 10},
        {"damage reduction debuff", R"({"buffs": [{"effect_type": "damage_reduction", "effect_value": 30}],
                                        "debuffs": [{"effect_type": "damage_reduction", "effect_value": -10}]})",
         100, "cold", 0, 80},
        {"negative reduction does nothing", R"({"debuffs": [{"effect_type": "damage_reduction", "effect_value": -40}]})",
         100, "cold", 0, 100},
        {"any hit survives", R"({"armor": 200, "resistances": {"slash": 75},
                                 "buffs": [{"effect_type": "damage_reduction", "effect_value": 90}]})",
         3, "slash", 0, 1},
        {"truncated", R"({"resistances": {"fire": 25}})", 7, "fire", 0, 5},  // 5.25
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(resolver->apply_mitigation(c.damage, Entity(mob(c.defender)), c.type, c.pierce), c.result);
    }
}

TEST_F(ResolverTest, NoConfigurationAtAllUsesDefaults) {
    // A null configuration must read as an empty object, so lookups below it reach their fallbacks
    // instead of failing. The numbers that follow, 78 to hit and 2 damage through 20 armour, match
    // the cases run with "{}".
    assets->combat_config = Json();  // not even an object
    EXPECT_TRUE(resolver->get_combat_config().is_object());
    EXPECT_TRUE(resolver->get_combat_config().empty());
    Entity attacker(mob(R"({"stats": {"agility": 12}})")), defender(mob(R"({"armor": 20})"));
    rng.pct(78);
    EXPECT_EQ(resolver->roll_attack(attacker, defender), AttackResult::HIT);
    EXPECT_EQ(resolver->apply_mitigation(10, defender, "physical"), 2);
    EXPECT_DOUBLE_EQ(resolver->config_value("dodge", "max_dodge_chance", 30), 30);
}

TEST(ResolverTypes, PhysicalTypes) {
    for (const char* t : {"chop", "stab", "blunt", "slash", "pierce", "physical"}) EXPECT_TRUE(is_physical_type(t));
    // The match is exact and sensitive to case, so a capitalised "Slash" is not physical. This
    // differs from item types and wear locations, where case is ignored.
    for (const char* t : {"fire", "holy", "Slash", ""}) EXPECT_FALSE(is_physical_type(t));
}

}  // namespace
}  // namespace tw
