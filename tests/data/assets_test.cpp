/*
 * Checks how the AssetManager loads the game's data files and answers questions about terrain,
 * stats, experience and creatures. Tests on sound data share a fixture that loads the basic data
 * directory; tests on damaged data copy that directory, overwrite a file and then load, because
 * the checks and their log lines come from loading. Bad input is expected to be reported and
 * replaced, skipped or clamped while the rest stays usable. Creature tests pass a JSON record
 * through stamp_mob_spawn_fields, which edits it in place, and feed it scripted randomness so the
 * outcome is fixed.
 */
#include "data/assets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "actors/player.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "rules/data_limits.hpp"
#include "fixture_assets.hpp"

namespace tw {
namespace {

using test::load_assets;

// Googletest builds a new fixture object for each test, so a test may edit the loaded tables, as
// the experience tests do, without affecting the others. The log holds what loading printed.
class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override { assets = load_assets(test::basic_data_dir(), &log); }
    std::unique_ptr<AssetManager> assets;
    std::string log;
};

// Scripted randomness: every draw of uniform01 gives the same value.
class FixedRandom : public RandomSource {
public:
    explicit FixedRandom(uint32_t word) : word_(word) {}
    uint32_t next_u32() override { return word_; }

private:
    uint32_t word_;
};

TEST_F(AssetsTest, LoadsEveryTableAndPrintsSuccessLines) {
    EXPECT_EQ(assets->terrain_types.size(), 11u);
    EXPECT_EQ(assets->classes.size(), 4u);
    EXPECT_EQ(assets->races.size(), 4u);
    EXPECT_EQ(assets->skills.size(), 6u);
    EXPECT_EQ(assets->stat_definitions.size(), 7u);  // the record without an id is dropped
    EXPECT_TRUE(assets->load_failures().empty());
    EXPECT_TRUE(assets->problems().empty());
    for (const char* line : {"Loaded combat config with 2 sections", "Loaded game constants with 4 sections",
                             "Loaded 4 mob behaviors, 2 movement types", "Loaded 7 stat definitions",
                             "Loaded leveling config", "Loaded equipment slots config: 10 rows x 7 cols"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // The basic data has no dangling references, so a "[refs]" line here means that a fixture file
    // or the cross-check has changed.
    EXPECT_EQ(log.find("[refs]"), std::string::npos) << log;
}

TEST_F(AssetsTest, TerrainPassabilityAndSpeed) {
    using Traits = std::vector<std::string>;
    // The from field is the terrain being left. It decides the two "011" rows: coming from "000"
    // the nimble walker is refused, while going from "011" to "011" he passes.
    struct Case {
        const char* terrain;
        Traits traits;
        const char* from;
        bool passable;
        double speed;
    } cases[] = {
        {"000", {}, "", true, 1.0},
        {"002", {}, "", false, 1.0},  // "yes" in lower case does not open
        {"004", {"flight"}, "", false, 1.0},  // a wall without a gate cannot be flown over
        {"006", {"swimming"}, "", false, 1.0},  // native for speed, but entry needs both traits
        {"006", {"swimming", "waterbreath"}, "", true, 1.0},
        {"006", {"flight"}, "", true, 1.0},
        {"006", {}, "", false, 0.5},
        {"010", {"flight"}, "", false, 1.0},  // no_flight
        {"010", {"climbing"}, "", true, 1.0},
        {"011", {"nimble"}, "000", false, 0.001},  // entering needs trait_pass
        {"011", {"nimble"}, "011", true, 0.001},   // moving within needs only trait_move
        {"012", {"flight"}, "", true, 1.5},        // fast terrain is fast for everyone
        {"999", {"flight"}, "", false, 1.0},       // unknown terrain blocks
    };
    for (const Case& c : cases) {
        EXPECT_EQ(assets->is_terrain_passable(c.terrain, c.traits, c.from), c.passable) << c.terrain;
        // Speed is asked without the terrain being left and does not depend on passability: "006"
        // with swimming alone is refused, yet its speed is the full 1.0 and not the 0.5 of a
        // walker without traits.
        EXPECT_DOUBLE_EQ(assets->effective_terrain_speed(c.terrain, c.traits), c.speed) << c.terrain;
    }
    EXPECT_DOUBLE_EQ(assets->get_terrain_speed("011"), 0.001);
}

TEST_F(AssetsTest, SightCostsHazardsAndColours) {
    std::vector<std::string> woods{"woodsight"}, none{};
    EXPECT_EQ(assets->get_terrain_sight_cost("999"), 99);
    EXPECT_EQ(assets->get_terrain_sight_cost("003"), 3);
    // Woodsight lowers the cost of "003" from 3 to 2 but leaves "000" at 1. Unknown terrain costs
    // 99, the same as the wall "004", so it blocks sight rather than opening it.
    EXPECT_EQ(assets->get_terrain_sight_cost("003", &woods), 2);
    EXPECT_EQ(assets->get_terrain_sight_cost("000", &woods), 1);
    EXPECT_EQ(assets->get_terrain_sight_cost("004", &none), 99);

    auto hazard = assets->get_terrain_hazard("013");
    ASSERT_TRUE(hazard);
    EXPECT_EQ(hazard->damage, 7);
    EXPECT_EQ(hazard->damage_type, "fire");
    EXPECT_EQ(hazard->immunity_trait, "fireproof");
    EXPECT_FALSE(assets->get_terrain_hazard("000"));

    EXPECT_EQ(assets->get_terrain_color("000"), (Rgb{0x4f, 0x8a, 0x3a}));
    EXPECT_EQ(assets->get_terrain_color("002"), (Rgb{255, 255, 255}));
    EXPECT_EQ(assets->get_terrain_color("999"), (Rgb{255, 255, 255}));
}

TEST_F(AssetsTest, ManaFlagIsDerivedFromPaidManaSkills) {
    struct Case { const char* cls; bool uses; } cases[] = {
        {"000", false},  // the file says true, but no kit skill costs mana
        {"001", true},   // list form
        {"002", false},  // its only mana skill is free
        {"003", true},
    };
    for (const Case& c : cases) EXPECT_EQ(assets->classes[c.cls]["uses_mana"], c.uses) << c.cls;
    // The derived flag has to agree with the player's pool: class "002" has only a free mana
    // skill, so update_stats must leave the maximum at 0.
    Player p;
    p.char_class = "002";
    p.update_stats(*assets);
    EXPECT_EQ(p.max_mp, 0);
}

TEST_F(AssetsTest, BehaviourAttributesFallBackToNormal) {
    EXPECT_TRUE(assets->is_valid_behavior("GUARD"));
    EXPECT_FALSE(assets->is_valid_behavior("no id, skipped"));
    EXPECT_EQ(assets->get_behavior_attr("AGGRESSIVE", "engagement_distance", 3), 7);
    // The caller's default is 2.0, so an answer of 2.5 shows that the value came from the loaded
    // behaviors. The caller's default is the last resort, used when the table has nothing to
    // offer.
    EXPECT_EQ(assets->get_behavior_attr("AGGRESSIVE", "chase_speed", 2.0), 2.5);  // empty counts as absent
    EXPECT_EQ(assets->get_behavior_attr("GUARD", "chase_speed", 2.0), 2.5);       // unparsable counts as absent
    EXPECT_EQ(assets->get_behavior_attr("MISSING", "category", "general"), "general");
    EXPECT_EQ(assets->get_behavior_attr("SHOPKEEPER", "category", "x"), "service");
    EXPECT_EQ(assets->get_behavior_attr("GUARD", "name", ""), "GUARD");
    EXPECT_EQ((*assets->get_movement_type("WANDER"))["movement_chance"], 25);
}

TEST_F(AssetsTest, StatsCapsAndTraits) {
    EXPECT_EQ(assets->stat_roll_range("heroic"), (std::pair<int64_t, int64_t>{8, 18}));
    EXPECT_EQ(assets->stat_roll_range("unknown"), (std::pair<int64_t, int64_t>{3, 18}));
    // The range 3 to 18 has its middle at 10.5, and the expected whole number is 10, not 11.
    EXPECT_EQ(assets->stat_roll_midpoint(), 10);
    EXPECT_EQ(assets->creation_stat_cap("000", "000", "brawn"), 25 + 1 + 3);

    // Only the buff marked flat_stat counts. If the second one were added too, the sum of 128
    // would be cut to the cap of 29 instead of giving 28.
    auto mob = std::make_shared<Json>(Json::parse(R"({"race": "000", "class_type": "000", "stats": {"brawn": 24},
        "buffs": [{"flat_stat": true, "effect_type": "brawn", "effect_value": 4},
                  {"flat_stat": false, "effect_type": "brawn", "effect_value": 100}]})"));
    EXPECT_EQ(assets->effective_stat(Entity(mob), "brawn"), 28);  // 24 + 4, under the cap of 29
    // Without a race or class nothing lifts the cap above 25, so 24 + 4 = 28 is cut to 25. A stat
    // missing from the record gives the caller's fallback, here 7.
    auto plain = std::make_shared<Json>(Json::parse(R"({"stats": {"brawn": 24},
        "buffs": [{"flat_stat": true, "effect_type": "brawn", "effect_value": 4}]})"));
    EXPECT_EQ(assets->effective_stat(Entity(plain), "brawn"), 25);
    EXPECT_EQ(assets->effective_stat(Entity(plain), "fortune", 7), 7);

    EXPECT_EQ(assets->trait_info("detect_hidden"), (std::pair<std::string, std::string>{"Keen Eyes", "Sees what others miss."}));
    // A trait without a definition still gets a readable name, built from its id: underscores
    // become spaces and each word is put in title case.
    EXPECT_EQ(assets->trait_info("fire_WALKER").first, "Fire Walker");
}

TEST_F(AssetsTest, ExperienceCurve) {
    EXPECT_EQ(assets->xp_for_level(1), 0);
    EXPECT_EQ(assets->xp_for_level(0), 0);
    // The cost of a level is 500 times the sum of the earlier level numbers, each raised to the
    // exponent. With exponent 1, level 4 needs 500 x (1 + 2 + 3) = 3000.
    EXPECT_EQ(assets->xp_for_level(2), 500);
    EXPECT_EQ(assets->xp_for_level(3), 1500);
    EXPECT_EQ(assets->xp_for_level(4), 3000);
    // The curve must follow a configuration edited after loading, so sums kept from the old
    // exponent may not be reused. Level 3 now costs 500 x (1 + 2.828) = 1914.2, cut to 1914.
    assets->leveling_config["xp_curve"]["exponent"] = 1.5;
    EXPECT_EQ(assets->xp_for_level(3), 1914);
    assets->leveling_config["xp_curve"]["exponent"] = 6.0;
    // Summed in full, this would come to about 7 x 10^36, far beyond a 64-bit integer, so the
    // value must be limited before it is converted.
    EXPECT_GT(assets->xp_for_level(100000), 0);  // saturates, never wraps negative
}

TEST(AssetsCurveTuning, UnsoundValuesAreReportedAndReplaced) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    dir.write("data/leveling_config.json", R"({"hp_formula": {"flat_per_level": -3},
        "minimums": {"hp": 0}, "xp_curve": {"base_per_level": -500, "exponent": -1.0}, "max_level": "ten"})");
    std::string log;
    auto assets = load_assets(data, &log);
    for (const char* key : {"hp_formula.flat_per_level", "minimums.hp", "xp_curve.base_per_level", "xp_curve.exponent",
                            "max_level"}) {
        EXPECT_NE(log.find(std::string("leveling_config.json ") + key), std::string::npos) << key << "\n" << log;
    }
    // With base 500 and exponent 1 restored, level 3 costs 500 x (1 + 2) = 1500 again, as in the
    // untouched data.
    EXPECT_EQ(assets->xp_for_level(3), 1500);
    // The caller's fallback is 0, so the answer 1 proves that the bad minimum was replaced in the
    // configuration. The bad max_level is handled differently: its key is removed.
    EXPECT_DOUBLE_EQ(assets->leveling_value("minimums", "hp", 0), 1);
    EXPECT_FALSE(assets->leveling_config.contains("max_level"));
    for (int64_t level = 2; level < 60; ++level) EXPECT_LT(assets->xp_for_level(level), assets->xp_for_level(level + 1));
}

// The curve is read from running sums, so a level from a damaged save costs no more than a real one;
// before, level 10^18 looped for centuries.
TEST_F(AssetsTest, ExperienceCurveAnswersHostileLevelsAtOnce) {
    // The slow but obvious reference: add up the powers first, then multiply and cut once at the
    // end. Cutting each term would lose fractions and drift away from the real curve. Its cost
    // grows with the level, so it is run on small levels only.
    auto plain_loop = [this](int64_t level) {
        double sum = 0.0;
        for (int64_t l = 1; l < level; ++l) sum += std::pow(static_cast<double>(l), assets->leveling_value("xp_curve", "exponent", 1.0));
        return truncate_to_int(sum * assets->leveling_value("xp_curve", "base_per_level", 500));
    };
    for (double exponent : {1.0, 1.5, 2.25}) {
        assets->leveling_config["xp_curve"]["exponent"] = exponent;
        for (int64_t level : {2, 3, 7, 60, 999}) EXPECT_EQ(assets->xp_for_level(level), plain_loop(level)) << exponent << " " << level;
    }
    // The exponent is still 2.25 from the loop's last round. Levels past MAX_XP_LEVEL share this
    // answer, which bounds the work whatever number is passed in.
    const int64_t top = assets->xp_for_level(AssetManager::MAX_XP_LEVEL);
    EXPECT_GT(top, 0);
    for (int64_t level : {AssetManager::MAX_XP_LEVEL + 1, int64_t{1'000'000'000}, std::numeric_limits<int64_t>::max()})
        EXPECT_EQ(assets->xp_for_level(level), top) << level;
}

// A race or class carrying numbers at the ends of the 64-bit range gives large, sane values.
TEST(AssetsHostileNumbers, StatsAndPoolsSaturateInsteadOfWrapping) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    // The values sit at the edges: brawn is the largest signed 64-bit number, agility the
    // smallest, and fitness the largest unsigned one, which does not fit a signed integer. Adding
    // the class's brawn to the race's would wrap to -2 in plain 64-bit arithmetic.
    dir.write("data/races.json", R"([{"id": "000", "name": "Giant", "player_allowed": true, "base_hp": 1e300,
        "base_stats": {"brawn": 9223372036854775807, "agility": -9223372036854775808, "fitness": 18446744073709551615}}])");
    dir.write("data/classes.json", R"([{"id": "000", "name": "Brute", "player_allowed": true,
        "stat_modifiers": {"brawn": 9223372036854775807, "fitness": 9223372036854775807}, "hp_per_level": 1e300}])");
    auto assets = load_assets(data);
    StatMap stats = Player::baseline_stats(*assets, "000", "000");
    EXPECT_EQ(stats["brawn"], DEFAULT_STAT_SOFT_CAP);
    EXPECT_EQ(stats["fitness"], DEFAULT_STAT_SOFT_CAP);
    EXPECT_EQ(stats["agility"], 1);
    EXPECT_GT(assets->creation_stat_cap("000", "000", "brawn"), DEFAULT_STAT_CAP);

    Player hero;
    hero.race = "000";
    hero.char_class = "000";
    hero.update_stats(*assets);
    // The hit point figures of 1e300 cannot be held in an integer, so they must be limited before
    // conversion. The pool stays large and positive, and the hero starts with it full.
    EXPECT_GT(hero.max_hp, 1'000'000'000);
    EXPECT_EQ(hero.current_hp, hero.max_hp);
}

// Stat definitions that failed to load leave race and class in the creation stats, on the defaults.
TEST(AssetsHostileNumbers, CreationStatsWithoutDefinitionsStillAddRaceAndClass) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    dir.write("data/stat_definitions.json", "{oops");
    auto assets = load_assets(data);
    // Confirms that the broken file really emptied the table; otherwise the sums below would pass
    // through the ordinary path.
    ASSERT_TRUE(assets->stat_definitions.empty());
    StatMap stats = Player::baseline_stats(*assets, "000", "000");  // human warrior
    EXPECT_EQ(stats["brawn"], 11 + 3);
    EXPECT_EQ(stats["fitness"], 12 + 2);
    EXPECT_EQ(stats["smarts"], 10 - 2);
    // Neither race nor class changes fortune here, so it shows the plain default of 10. The size
    // check then rules out missing or extra stats.
    EXPECT_EQ(stats["fortune"], 10);
    EXPECT_EQ(stats.size(), STAT_NAMES.size());
}

TEST_F(AssetsTest, StampingFillsMissingFieldsOnce) {
    FixedRandom rng(0);
    Json mob = Json::parse(R"({"id": "rat1", "race": "100", "class_type": "000", "level": 2, "grid_x": 4, "grid_y": 5,
                               "movement": "WANDER", "hp": 30, "behavior": "GUARD"})");
    assets->stamp_mob_spawn_fields(mob, "cave", rng);
    EXPECT_EQ(mob["original_area"], "cave");
    EXPECT_EQ(mob["original_x"], 4);
    EXPECT_EQ(mob["original_y"], 5);
    EXPECT_EQ(mob["original_movement"], "WANDER");
    // The record gives hp but no max_hp, so the maximum follows the authored 30.
    EXPECT_EQ(mob["max_hp"], 30);
    EXPECT_EQ(mob["max_mp"], 0);
    EXPECT_EQ(mob["mp"], 0);
    EXPECT_FALSE(mob.contains("_aggression_derived"));  // a guard keeps its role
    // The second stamp sees a new position and area but may not overwrite the origin fields.
    // Putting grid_x back to 4 undoes the test's own edit, so the whole record can be compared.
    Json once = mob;
    mob["grid_x"] = 9;
    assets->stamp_mob_spawn_fields(mob, "elsewhere", rng);
    mob["grid_x"] = 4;
    EXPECT_EQ(mob, once);
}

// A creature's authored numbers come into their sane ranges at spawn; ordinary values stay as written.
TEST_F(AssetsTest, StampingClampsHostileCreatureNumbers) {
    FixedRandom rng(0);
    Json mob = Json::parse(R"({"id": "w", "race": "100", "class_type": "000", "level": 9999, "hp": 1e18,
                               "max_mp": -40, "money": 5e12, "armor": -1e9, "hit_bonus": 2.5, "damage_bonus": 3000})");
    assets->stamp_mob_spawn_fields(mob, "cave", rng);
    EXPECT_EQ(mob["level"], MAX_DATA_LEVEL);
    // The maximum is filled in from an hp of 1e18, so both must end at the same limit. Bonuses are
    // limited on both sides, and 2.5 keeps its fraction because it is already in range.
    EXPECT_EQ(mob["hp"], MAX_DATA_POOL);
    EXPECT_EQ(mob["max_hp"], MAX_DATA_POOL);
    EXPECT_EQ(mob["max_mp"], 0);
    EXPECT_EQ(mob["money"], MAX_DATA_GOLD);
    EXPECT_EQ(mob["armor"], -MAX_DATA_BONUS);
    EXPECT_EQ(mob["hit_bonus"], 2.5);
    EXPECT_EQ(mob["damage_bonus"], MAX_DATA_BONUS);
    Json low = Json::parse(R"({"id": "v", "race": "100", "class_type": "000", "level": -3})");
    assets->stamp_mob_spawn_fields(low, "cave", rng);
    EXPECT_EQ(low["level"], MIN_DATA_LEVEL);
}

TEST_F(AssetsTest, CreatureWithoutHitPointsSpawnsAlive) {
    FixedRandom rng(0);
    Json mob = Json::parse(R"({"id": "w", "race": "100", "class_type": "000", "level": 3})");
    assets->stamp_mob_spawn_fields(mob, "cave", rng);
    // With no hp authored, the pool comes from the level curve and current hp starts at the
    // maximum, so the creature does not enter the world at zero. Missing movement is recorded as
    // STATIC.
    EXPECT_EQ(mob["max_hp"], assets->mob_max_hp(mob));
    EXPECT_GT(mob["max_hp"].get<int64_t>(), 0);
    EXPECT_EQ(mob["hp"], mob["max_hp"]);
    EXPECT_EQ(mob["original_movement"], "STATIC");
}

TEST_F(AssetsTest, MobCurves) {
    // A hand-tuned creature skips the curves: its own 77 is returned, and an authored null for mp
    // stays null instead of becoming a number.
    Json tuned = Json::parse(R"({"hand_tuned": true, "hp": 77, "mp": null, "race": "000"})");
    EXPECT_EQ(assets->mob_max_hp(tuned), 77);
    EXPECT_TRUE(assets->mob_max_mp(tuned).is_null());
    // Baseline stats of race 000 / class 000: fitness 12 + 2 = 14 -> +4 per point, +6 at level 3.
    Json mob = Json::parse(R"({"race": "000", "class_type": "000", "level": 3})");
    // The middle term is 8 x 3 = 24, so the sum is 12 + 24 + 4 + 6 = 46.
    EXPECT_EQ(assets->mob_max_hp(mob), 12 + (5 + 1 + 2) * 3 + 4 + 6);
    mob["elite"] = true;
    EXPECT_EQ(assets->mob_max_hp(mob), 69);  // 46 x 1.5
}

TEST_F(AssetsTest, DerivedAggressionWithScriptedRandomness) {
    FixedRandom low(0);             // uniform01 = 0.0: always under a positive chance
    FixedRandom high(0xFFFFFFFFu);  // uniform01 just below 1.0: never under a chance below 1
    // The marked field says whether the choice was made by the derivation, which also marks
    // creatures that stay NORMAL. An authored AGGRESSIVE is decided anew, so at level 10 it
    // becomes NORMAL, while a role such as GUARD is neither changed nor marked. The two town areas
    // give NORMAL even at level 60 with the lowest draw.
    struct Case {
        const char* mob;
        const char* area;
        RandomSource* rng;
        const char* behavior;
        bool marked;
    } cases[] = {
        {R"({"level": 10, "behavior": "AGGRESSIVE"})", "wild", &low, "NORMAL", true},
        {R"({"level": 40, "behavior": "NORMAL", "proper_name": true})", "wild", &high, "AGGRESSIVE", true},
        {R"({"level": 38, "behavior": "NORMAL"})", "wild", &low, "AGGRESSIVE", true},
        {R"({"level": 38, "behavior": "NORMAL"})", "wild", &high, "NORMAL", true},
        {R"({"level": 11, "behavior": "AGGRESSIVE"})", "wild", &low, "NORMAL", true},  // chance 0 at the start level
        {R"({"level": 60, "behavior": "AGGRESSIVE"})", "test-hub", &low, "NORMAL", true},
        {R"({"level": 60, "behavior": "AGGRESSIVE"})", "town-east", &low, "NORMAL", true},
        {R"({"level": 60, "behavior": "GUARD"})", "wild", &low, "GUARD", false},
    };
    for (const Case& c : cases) {
        Json mob = Json::parse(c.mob);
        // These records name no race or class. Giving them hp keeps them off the path that works
        // out a pool for a creature without any.
        mob["hp"] = 5;
        assets->stamp_mob_spawn_fields(mob, c.area, *c.rng);
        EXPECT_EQ(mob["behavior"], c.behavior) << c.mob << " in " << c.area;
        EXPECT_EQ(mob.contains("_aggression_derived"), c.marked) << c.mob;
        // Decided once per spawn: stamping again with the other source changes nothing.
        Json again = mob;
        assets->stamp_mob_spawn_fields(again, c.area, c.rng == &low ? high : low);
        EXPECT_EQ(again, mob);
    }
}

TEST(AssetsCorruption, EachBrokenFileEmptiesOnlyItsOwnTable) {
    // In races.json one bad entry beside a good one empties the whole table. The skills row fails
    // because none of its entries is a record; a mixed list keeps its good ones.
    struct Case {
        const char* file;
        const char* content;
        const char* line;
    } cases[] = {
        {"terrain_types.json", "[{\"id\": \"000\",", "[assets] FAILED to load 'terrain_types.json'"},
        {"classes.json", R"({"000": {}})", "[assets] FAILED to load 'classes.json'"},
        {"races.json", R"([{"id": 5}])", "[assets] FAILED to load 'races.json'"},
        {"races.json", R"([{"id": "000"}, "human"])", "[assets] FAILED to load 'races.json'"},
        {"skills.json", R"([1, 2])", "Warning: Could not load skills.json"},
        {"combat_config.json", "[]", "ERROR: Could not load combat_config.json"},
        {"game_constants.json", "{oops", "ERROR: Could not load game_constants.json"},
        {"stat_definitions.json", R"({"stats": {"brawn": {}}})", "Warning: Could not load stat_definitions.json"},
        {"leveling_config.json", "7", "Warning: Could not load leveling_config.json"},
        {"equipment_slots.json", R"({"wear_types": "head"})", "Warning: Could not load equipment_slots.json"},
        {"mob_behaviors.xml", "<registry><behaviors>", "Warning: Could not load mob_behaviors.xml"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        auto data = test::copy_basic_fixture(dir);
        dir.write(std::string("data/") + c.file, c.content);
        std::string log;
        auto assets = load_assets(data, &log);
        EXPECT_NE(log.find(c.line), std::string::npos) << c.file << "\n" << log;
        ASSERT_EQ(assets->load_failures().size(), 1u) << c.file;
        ASSERT_FALSE(assets->problems().empty());
        EXPECT_NE(assets->problems()[0].find(c.line), std::string::npos) << c.file;
        EXPECT_EQ(assets->load_failures()[0], c.file);
        // Made a std::string so that the comparison with the table's file name below compares text
        // and not pointers.
        std::string f = c.file;
        struct Table { const char* file; const Json* table; } tables[] = {
            {"terrain_types.json", &assets->terrain_types}, {"classes.json", &assets->classes},
            {"races.json", &assets->races}, {"skills.json", &assets->skills},
            {"combat_config.json", &assets->combat_config}, {"game_constants.json", &assets->game_constants},
            {"stat_definitions.json", &assets->stat_definitions}, {"equipment_slots.json", &assets->equipment_slots_config},
            {"mob_behaviors.xml", &assets->mob_behaviors},
        };
        // Checks both directions: the broken file's table is empty and the others are not. The
        // leveling configuration is not in the list, so its row checks that these nine tables keep
        // their contents.
        for (const Table& t : tables) EXPECT_EQ(t.table->empty(), f == t.file) << c.file << " vs " << t.file;
    }
}

// One bad entry among good skill records costs only itself: every good record loads and the bad one
// is named, so one typo cannot leave every class without its kit.
TEST(AssetsCorruption, BadSkillEntryIsSkippedAndNamed) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    // Entries are numbered from zero, so the bare 42 is entry 1 and the nameless record is entry
    // 2. Neither counts as a failure of the file.
    dir.write("data/skills.json", R"([{"skill_id": "bash", "name": "Bash", "skill_type": "damage"}, 42,
        {"name": "Nameless"}, {"skill_id": "heal", "name": "Heal", "skill_type": "healing"}])");
    std::string log;
    auto assets = load_assets(data, &log);
    EXPECT_TRUE(assets->load_failures().empty()) << log;
    EXPECT_TRUE(assets->skills.contains("bash"));
    EXPECT_TRUE(assets->skills.contains("heal"));
    EXPECT_EQ(assets->skills.size(), 2u);
    EXPECT_NE(log.find("Warning: skills.json entry 1 (42) is not a skill record; skipped"), std::string::npos) << log;
    EXPECT_NE(log.find("Warning: skills.json entry 2 ({\"name\":\"Nameless\"}) has no skill_id; skipped"),
              std::string::npos)
        << log;
}

TEST(AssetsCorruption, MissingBehaviourFileIsReported) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    std::filesystem::remove(data / "mob_behaviors.xml");
    std::string log;
    auto assets = load_assets(data, &log);
    EXPECT_NE(log.find("Warning: mob_behaviors.xml not found at"), std::string::npos);
    // With no behaviors loaded there is nothing to fall back on, so the caller's 2.0 comes
    // through, where the full data gives 2.5.
    EXPECT_EQ(assets->get_behavior_attr("NORMAL", "chase_speed", 2.0), 2.0);
}

TEST(AssetsReferences, UnknownSkillsAndWearTypesAreListed) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    // The class lists its skills as an object and the race as an array, and both forms must be
    // checked. Two unknown skills and two unknown wear types make the count of 4; the slot without
    // a slot_id is reported as '?'.
    dir.write("data/classes.json", R"([{"id": "000", "skills": {"bash": 1, "nope": 2}}])");
    dir.write("data/races.json", R"([{"id": "000", "skills": ["ghost"],
        "equipment_layout": [{"slot_id": "tail", "accepts": ["tail"]}, {"accepts": ["wing"]}]}])");
    std::string log;
    auto assets = load_assets(data, &log);
    for (const char* line : {"[refs] class '000' references unknown skill 'nope'",
                             "[refs] race '000' references unknown skill 'ghost'",
                             "[refs] race '000' slot 'tail' accepts unknown wear type 'tail'",
                             "[refs] race '000' slot '?' accepts unknown wear type 'wing'",
                             "[refs] 4 cross-reference problem(s) found"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}

TEST(AssetsSchema, FailuresAreReportedAndDataStillLoads) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    // Three outcomes in one load: terrain breaks its schema, races satisfies its own, and the
    // classes schema points to a definition that does not exist, so it is reported as impossible
    // to validate instead of as failed data.
    dir.write("data/schemas/terrain_types.schema.json", R"({"type": "array", "items": {"type": "object",
        "required": ["id", "name"], "properties": {"speed": {"type": "number"}}}})");
    dir.write("data/schemas/races.schema.json", R"({"type": "array"})");
    dir.write("data/schemas/classes.schema.json", R"({"type": "array", "items": {"$ref": "#/nowhere"}})");
    dir.write("data/terrain_types.json", R"([{"id": "000", "name": "grass"}, {"id": "001", "name": "x", "speed": "fast"}])");
    std::string log;
    auto assets = load_assets(data, &log);
    EXPECT_NE(log.find("[schema] " + (data / "terrain_types.json").string() +
                       " failed validation against terrain_types.schema.json"),
              std::string::npos)
        << log;
    // The path gives the zero-based record and then the field: record 1 has the text "fast" where
    // a number is required.
    EXPECT_NE(log.find("[schema]   at 1/speed: "), std::string::npos) << log;
    EXPECT_EQ(log.find("races.json failed"), std::string::npos) << log;
    EXPECT_NE(log.find("[schema] could not validate " + (data / "classes.json").string()), std::string::npos) << log;
    // Schema results are reports, not gates. Both terrain records stay, including the one that
    // failed.
    EXPECT_EQ(assets->terrain_types.size(), 2u);
    EXPECT_EQ(assets->classes.size(), 4u);
}

TEST_F(AssetsTest, TexturesNeedARenderer) {
    EXPECT_EQ(assets->get_terrain_texture("000", 64), nullptr);
    // Terrain keys carry no kind prefix, while item and mob keys do, which keeps an item and a
    // creature with the same id apart. The size is part of the key, so each scale has its own
    // entry.
    EXPECT_EQ(AssetManager::scaled_texture_key("terrain", "000", 64), "000_64");
    EXPECT_EQ(AssetManager::scaled_texture_key("item", "sword", 32), "item_sword_32");
    EXPECT_EQ(AssetManager::scaled_texture_key("mob", "rat", 48), "mob_rat_48");
}

}  // namespace
}  // namespace tw
