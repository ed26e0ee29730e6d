/*
 * Tests loot generation end to end: small JSON tables are written to a temporary folder, an
 * ItemGenerator loads them, and the items it returns are checked as JSON. Scripted draws fix the
 * exact order in which random numbers are consumed, while seeded loops over many items check the
 * level curves for magic, affixes, charges and materials. Other tests cover the disguise words
 * that hide a consumable's spell, the reporting of bad tables, and finally the shipped data. The
 * draw order and the disguise pairing are both part of the contract, since a seed must keep giving
 * the same result.
 */
#include "items/item_generator.hpp"

#include "source_dir.hpp"
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "fixture_assets.hpp"
#include "scripted_random.hpp"
#include "test_support.hpp"

namespace tw {
namespace {

// A small table set: one weapon of each handedness, two armour locations, one ring, three materials.
const char* const TABLES = R"({
  "item_types": {
    "weapon": {"slash": {"blade": {"damage_min": 3, "damage_max": 7, "base_cost": 20}}},
    "armor": {"hands": {"gloves": {"allowed_materials": ["leather"], "base_armor": 1, "base_cost": 8}},
              "torso": {"cuirass": {"allowed_materials": ["metal"], "base_armor": 6, "base_cost": 50}}},
    "jewelry": {"finger": {"ring": {"base_value": 20}}}
  },
  "materials": {
    "iron": {"min_level": 1, "is_metal": true, "can_be_weapon": true, "material_class": "metal",
             "damage_min_modifier": 1, "damage_max_modifier": 2, "hit_modifier": 1, "armor_modifier": 1,
             "cost_modifier": 2.0, "color": "#808080"},
    "leather": {"min_level": 1, "material_class": "leather"},
    "gold": {"min_level": 1, "is_metal": true, "can_be_jewelry": true, "material_class": "precious", "cost_modifier": 3}
  },
  "descriptors": {
    "brawn_positive": {"adjectives": ["mighty", "bullish"]}, "brawn_negative": {"adjectives": ["feeble"]},
    "fitness_positive": {"adjectives": ["hale"]}, "fitness_negative": {"adjectives": ["sickly"]}
  },
  "description_phrases": {
    "worn": {"weapon": {"melee_1h": ["balanced", "light"]}, "armor": {"default": ["well made"]}},
    "craft": {"metal": ["Hammered from", "Forged of"]},
    "condition": ["well kept", "scratched"]
  },
  "consumable_spells": {
    "defensive": {"healing": [{"skill_id": "heal", "tier": 1, "name": "Mending"},
                              {"skill_id": "heal", "tier": 1, "name": "Soothing"},
                              {"skill_id": "heal", "tier": 30, "name": "Renewal"}]},
    "offensive": {"fire": [{"skill_id": "bolt", "tier": 1, "name": "Spark"}, {"skill_id": "bolt", "tier": 10, "name": "Blaze"}]}
  }
})";
const char* const CONSTANTS = R"({"item_bonus_types": ["brawn", "fitness"], "damage_type_verbs": {"slash": "slashes"}})";

// A data folder with the tables and constants given (and the defaults above for the ones not given).
struct Tables {
    // The generator is built from files in this folder, so the tests keep the Tables object alive
    // beside the generator made from it.
    test::TempDir dir;
    explicit Tables(const std::string& tables = TABLES, const std::string& constants = CONSTANTS) {
        dir.write("data/random_items.json", tables);
        dir.write("data/game_constants.json", constants);
    }
    std::filesystem::path data() const { return dir.path() / "data"; }
    // A fixed seed is the default so that disguises repeat between runs; passing nullopt asks for
    // a generator without a seed.
    std::unique_ptr<ItemGenerator> generator(std::optional<std::string> seed = std::string("fixture")) const {
        return std::make_unique<ItemGenerator>(data(), seed);
    }
};

// The tables with one edit at a JSON pointer.
std::string with(const std::string& pointer, const std::string& value, const char* base = TABLES) {
    Json t = Json::parse(base);
    // Assigning through a JSON pointer replaces an existing value or creates a missing key, so the
    // same helper can swap the fire spells and add a new material such as steel.
    t[Json::json_pointer(pointer)] = Json::parse(value);
    return t.dump();
}

// Affix keys of an item (the material's hit is not an affix in these tables).
std::vector<std::string> affix_keys(const Json& item) {
    std::vector<std::string> out;
    for (auto it = item["bonus"].begin(); it != item["bonus"].end(); ++it)
        if (it.key() != "hit") out.push_back(it.key());
    return out;
}

// Expects the item to carry a "traits" array; a plain item has an empty one rather than none.
bool has_trait(const Json& item, const std::string& trait) {
    const Json& t = item["traits"];
    return std::find(t.begin(), t.end(), trait) != t.end();
}

// Level 30 was chosen because its numbers are fractional. A magnitude is 1 + (level - 5) / 15,
// here 2.67, and the chance of a second affix is (30 - 25) / 20 = 0.25. The fraction of a
// magnitude is settled by one more draw, so 0.5 < 0.67 rounds 2 up to 3.
TEST(ItemGenerator, ScriptedWeaponDrawsInOrder) {
    Tables t;
    auto gen = t.generator();
    test::ScriptedRandom rng;
    rng.uniform(0.0)        // material (one eligible: iron)
        .uniform(0.5)       // magic: certain at 30
        .uniform(0.1)       // second affix: 0.1 < 0.25
        .uniform(0.2)       // slot 0 key: brawn
        .uniform(0.5)       // slot 0 magnitude: 2.67 -> 2 + (0.5 < 0.67) = 3
        .uniform(0.9)       // slot 1 key: fitness
        .uniform(0.3)       // slot 1 magnitude: 1 (no fraction, the draw is still made)
        .uniform(0.05)      // slot 1 penalty: 0.05 < 0.12
        .below_value(1, 2)  // adjective: "bullish"
        .below_value(0, 2)  // worn phrase: "balanced"
        .below_value(1, 2)  // craft: "Forged of"
        .below_value(0, 2)  // condition: "well kept"
        .uniform(0.5);      // value variance: none
    Json item = gen->generate_item(30, rng, "weapon");
    // Leftover values would mean that the generator made fewer draws than scripted, which would
    // shift later loot for the same seed.
    EXPECT_TRUE(rng.exhausted());
    EXPECT_EQ(item["name"], "iron blade");
    // The adjective comes from the first affix (brawn, positive, second word) and appears only in
    // the identified name, so the plain name gives no hint of the bonus.
    EXPECT_EQ(item["identified_name"], "bullish iron blade");
    // The blade's 3 to 7 plus iron's modifiers of 1 and 2 gives 4 to 9.
    EXPECT_EQ(item["min_damage"], 4);
    EXPECT_EQ(item["max_damage"], 9);
    EXPECT_EQ(item["verb"], "slashes");
    // The hit entry comes from iron itself and sits beside the affixes, which is why affix_keys
    // leaves it out.
    EXPECT_EQ(item["bonus"], Json::parse(R"({"brawn": 3, "fitness": -1, "hit": 1})"));
    // A penalty on the second affix curses the item; it is magic all the same.
    EXPECT_EQ(item["traits"], Json::parse(R"(["magic", "cursed"])"));
    EXPECT_EQ(item["description"], "This blade is balanced. Forged of iron, well kept.");
    // (20 x 2) + (brawn 5 x 3 + fitness 5 x 1 + hit 3 x 1) x (1 + 30 / 8) = 149.25.
    EXPECT_EQ(item["cost"], 149);
    EXPECT_EQ(item["item_level"], 30);
    EXPECT_TRUE(item["random"].get<bool>());
    EXPECT_FALSE(item.contains("id"));
    EXPECT_EQ(item["icon_tint"], "#808080");
}

// The last argument of roll_drop asks for one bonus piece, which is rolled before the ordinary
// gear, consumable and treasure. The category draw scales with the weights' sum of 75: 0.95 x 75 =
// 71.25 lies past 25 + 38 = 63, so it picks jewellery. Jewellery rolls affixes five levels higher,
// so at level 1 the magic chance is 0.3 + 0.7 / 15, about 0.35.
TEST(ItemGenerator, ScriptedDropRollsBonusGearThenEachPartInOrder) {
    Tables t;
    auto gen = t.generator();
    test::ScriptedRandom rng;
    rng.uniform(0.95)      // bonus piece: category jewellery (weights 25, 38, 12)
        .uniform(0.0)      // its material: gold
        .uniform(0.9)      // magic at affix level 6 (0.35): no
        .uniform(0.5)      // value variance
        .uniform(0.8)      // gear: 0.8 >= 0.75, none (and no second-piece draw)
        .uniform(0.1)      // consumable: yes
        .uniform(0.0)      // its kind: potion
        .below_value(1, 2) // its spell among the two of tier 1: "Soothing"
        .below_value(2, 6) // its form: "tonic"
        .uniform(0.5);     // treasure: no
    std::vector<Json> drop = gen->roll_drop(1, rng, 1);
    EXPECT_TRUE(rng.exhausted());
    // Gear and treasure both failed their draws, leaving the bonus ring first and the potion
    // second; the order of the list follows the order of the rolls.
    ASSERT_EQ(drop.size(), 2u);
    EXPECT_EQ(drop[0]["name"], "gold ring");
    EXPECT_EQ(drop[0]["traits"], Json::array());
    EXPECT_EQ(drop[1]["item_type"], "POTION");
    EXPECT_EQ(drop[1]["identified_name"], "tonic of Soothing");
    EXPECT_EQ(drop[1]["base_name"], "tonic");
}

TEST(ItemGenerator, SameSeedSameLoot) {
    Tables t;
    auto gen = t.generator();
    for (int64_t level : {1, 12, 40, 65}) {
        RandomSource a(4242), b(4242);
        // Both sources run on through 20 kills without being seeded again, so a single extra or
        // missing draw in one call would also upset the drops after it.
        for (int kill = 0; kill < 20; ++kill) EXPECT_EQ(Json(gen->roll_drop(level, a, 1)), Json(gen->roll_drop(level, b, 1)));
    }
}

TEST(ItemGenerator, MagicChanceBoundaries) {
    struct Case {
        int64_t level;
        double chance;
    };
    // The chance jumps from 0 to 0.3 at level 5, then climbs by 0.7 / 15 a level and reaches 1 at
    // level 20, where it stays.
    for (const Case& c : {Case{0, 0.0}, Case{4, 0.0}, Case{5, 0.3}, Case{12, 0.3 + 7 * 0.7 / 15}, Case{19, 0.3 + 14 * 0.7 / 15},
                          Case{20, 1.0}, Case{65, 1.0}})
        EXPECT_DOUBLE_EQ(ItemGenerator::magic_chance(c.level), c.chance) << c.level;
    // The second piece starts at level 25 with chance 0 and grows by 0.25 / 40 a level: 20 levels
    // on, at 45, it is 0.125. From 65 it is capped at 0.25.
    EXPECT_DOUBLE_EQ(ItemGenerator::gear2_chance(24), 0.0);
    EXPECT_DOUBLE_EQ(ItemGenerator::gear2_chance(25), 0.0);
    EXPECT_DOUBLE_EQ(ItemGenerator::gear2_chance(45), 0.125);
    EXPECT_DOUBLE_EQ(ItemGenerator::gear2_chance(65), 0.25);
    EXPECT_DOUBLE_EQ(ItemGenerator::gear2_chance(90), 0.25);
}

// How the generated gear of one kind and level falls: how many were magic, and the most affixes seen.
struct Survey {
    int magic = 0;
    int plain = 0;
    // Starts above any count the surveys meet, so the first item sampled replaces it.
    size_t min_affixes = 99;
    size_t max_affixes = 0;
};
// Seeding from the level gives each level its own stream, and the same one on each run, so a
// survey cannot pass or fail by luck from run to run.
Survey survey(const ItemGenerator& gen, int64_t level, const char* category, int samples = 300) {
    RandomSource rng(static_cast<uint32_t>(level * 7919));
    Survey s;
    for (int i = 0; i < samples; ++i) {
        Json item = gen.generate_item(level, rng, category);
        size_t n = affix_keys(item).size();
        (n > 0 ? s.magic : s.plain)++;
        // Besides counting, each sample checks that the magic trait appears exactly when there is
        // at least one affix.
        EXPECT_EQ(n > 0, has_trait(item, "magic")) << item.dump();
        s.min_affixes = std::min(s.min_affixes, n);
        s.max_affixes = std::max(s.max_affixes, n);
    }
    return s;
}

TEST(ItemGenerator, GearBelowFiveIsNeverMagicAndFromTwentyAlways) {
    // Five bonus types instead of the default two, so that items have a choice of keys for several
    // affixes.
    Tables t(TABLES, R"({"item_bonus_types": ["brawn", "fitness", "smarts", "sense", "damage"]})");
    auto gen = t.generator();
    EXPECT_EQ(survey(*gen, 4, "weapon").magic, 0);
    // Level 5 has a magic chance of 0.3, so 300 samples must show both magic and plain weapons.
    Survey five = survey(*gen, 5, "weapon");
    EXPECT_GT(five.magic, 0);
    EXPECT_GT(five.plain, 0);
    EXPECT_EQ(survey(*gen, 20, "weapon").plain, 0);
    EXPECT_EQ(survey(*gen, 20, "armor").plain, 0);
    // Jewellery rolls its affixes five levels higher: at 15 it is as magic as gear of 20.
    EXPECT_EQ(survey(*gen, 15, "jewelry").plain, 0);
    EXPECT_GT(survey(*gen, 14, "weapon").plain, 0);
}

TEST(ItemGenerator, SecondAffixFromTwentyFiveAndThirdFromFortyFive) {
    // Affixes are keys of one JSON object, so a count of three needs at least three different
    // types; the default pair could never reach it.
    Tables t(TABLES, R"({"item_bonus_types": ["brawn", "fitness", "smarts", "sense", "damage"]})");
    auto gen = t.generator();
    EXPECT_EQ(survey(*gen, 24, "weapon").max_affixes, 1u);
    EXPECT_EQ(survey(*gen, 25, "weapon").max_affixes, 1u);  // the second affix's chance starts at 0
    EXPECT_EQ(survey(*gen, 30, "weapon").max_affixes, 2u);
    Survey at45 = survey(*gen, 45, "weapon");
    EXPECT_EQ(at45.min_affixes, 2u);  // a certain second affix, the third's chance still 0
    EXPECT_EQ(at45.max_affixes, 2u);
    // The third affix has chance (50 - 45) / 20 = 0.25 here and becomes certain at 65, which is
    // why the next check can demand a minimum of three.
    EXPECT_EQ(survey(*gen, 50, "weapon").max_affixes, 3u);
    EXPECT_EQ(survey(*gen, 65, "weapon").min_affixes, 3u);
    // Jewellery at 40 rolls as 45.
    EXPECT_EQ(survey(*gen, 40, "jewelry").min_affixes, 2u);
}

TEST(ItemGenerator, FirstAffixNeverNegativeAndPenaltiesCurse) {
    Tables t(TABLES, R"({"item_bonus_types": ["brawn", "fitness", "smarts", "sense", "damage"],
                         "resistance_types": ["fire_resist"]})");
    auto gen = t.generator();
    RandomSource rng(77);
    int cursed = 0;
    for (int i = 0; i < 500; ++i) {
        Json item = gen->generate_item(65, rng, i % 2 ? "armor" : "jewelry");
        const Json& bonus = item["bonus"];
        ASSERT_FALSE(bonus.empty());
        // Taking begin() as the first affix relies on the object keeping insertion order; with
        // sorted keys this would test the alphabetically first one instead.
        EXPECT_GT(bonus.begin().value().get<int64_t>(), 0) << item.dump();
        bool negative = std::any_of(bonus.begin(), bonus.end(), [](const Json& v) { return v.get<int64_t>() < 0; });
        // The cursed trait must match the penalties both ways: present with a negative value,
        // absent without one.
        EXPECT_EQ(negative, has_trait(item, "cursed")) << item.dump();
        if (negative) {
            ++cursed;
            EXPECT_TRUE(has_trait(item, "magic"));
        }
    }
    // Without this the penalty checks could pass simply because no penalty was ever rolled.
    EXPECT_GT(cursed, 0);
}

TEST(ItemGenerator, TwoHandedMagnitudes) {
    // Whole magnitudes 1..5 come at levels 5, 20, 35, 50 and 65; a two-handed weapon gets 1.7 times
    // them, halves to even: 1->2, 2->3, 3->5, 4->7, 5->8 (8.5 -> 8).
    Tables t(with("/item_types/weapon/slash", R"({"greatblade": {"damage_min": 6, "damage_max": 14, "two_handed": true}})"),
             R"({"item_bonus_types": ["brawn"]})");
    auto gen = t.generator();
    const std::map<int64_t, int64_t> expected = {{5, 2}, {20, 3}, {35, 5}, {50, 7}, {65, 8}};
    // These levels give whole base magnitudes, so no fraction is left to a draw and each level has
    // a single right answer. With brawn as the sole bonus type, it is also the first affix and so
    // never a penalty.
    for (const auto& [level, magnitude] : expected) {
        RandomSource rng(static_cast<uint32_t>(level));
        bool seen = false;
        // At level 5 about seven weapons in ten are plain, so items are drawn until one is magic.
        // A hundred misses in a row would have a chance of 0.7^100, effectively nil.
        for (int i = 0; i < 100 && !seen; ++i) {
            Json item = gen->generate_item(level, rng, "weapon");
            EXPECT_TRUE(has_trait(item, "two_handed"));
            EXPECT_TRUE(item["two_handed"].get<bool>());
            if (!item["bonus"].contains("brawn")) continue;
            EXPECT_EQ(item["bonus"]["brawn"], magnitude) << "level " << level;
            seen = true;
        }
        EXPECT_TRUE(seen) << "no magic greatblade at level " << level;
    }
}

TEST(ItemGenerator, PoolAffixesCountFiveTimes) {
    Tables t(TABLES, R"({"item_bonus_types": ["hp"], "resistance_types": ["fire_resist"]})");
    auto gen = t.generator();
    RandomSource rng(5);
    for (int i = 0; i < 50; ++i) {
        Json item = gen->generate_item(65, rng, "armor");
        for (auto it = item["bonus"].begin(); it != item["bonus"].end(); ++it)
            if (it.key() != "hit") {
                // Covers hp and fire_resist, the two affix keys these constants allow. The
                // remainder is 0 for negative multiples too, so a penalty of -5 passes.
                EXPECT_EQ(it.value().get<int64_t>() % 5, 0) << item.dump();
            }
    }
}

TEST(ItemGenerator, ChargesFollowTheLevelCurve) {
    Tables t;
    auto gen = t.generator();
    struct Case {
        int64_t level;
        int64_t low;
        int64_t high;
    };
    // The levels sit on either side of the steps: 16 to 17 raises only the upper bound, 48 to 49
    // raises both.
    for (const Case& c : {Case{16, 2, 3}, Case{17, 2, 4}, Case{48, 2, 4}, Case{49, 3, 5}}) {
        RandomSource rng(static_cast<uint32_t>(c.level));
        std::set<int64_t> seen;
        for (int i = 0; i < 600; ++i) {
            Json item = gen->generate_item(c.level, rng, "consumable");
            std::string type = item["item_type"];
            if (type == "WAND" || type == "STAFF") {
                seen.insert(item["charges"].get<int64_t>());
            } else {
                // Potions and scrolls are used up in one go, whatever the level.
                EXPECT_EQ(item["charges"], 1) << type;
            }
        }
        ASSERT_FALSE(seen.empty());
        // The set is sorted, so its first and last elements are the fewest and most charges seen.
        // Comparing both exactly means that 600 items must reach the two ends as well as stay
        // within them.
        EXPECT_EQ(*seen.begin(), c.low) << "level " << c.level;
        EXPECT_EQ(*seen.rbegin(), c.high) << "level " << c.level;
    }
}

TEST(ItemGenerator, ConsumableSpellsAreFilteredByTier) {
    Tables t;
    auto gen = t.generator();
    RandomSource rng(11);
    for (int i = 0; i < 300; ++i) {
        Json item = gen->generate_item(3, rng, "consumable");
        EXPECT_LE(item["spell_tier"].get<int64_t>(), 3) << item.dump();
        // The skill carries the item's level and aims by its pool.
        const Json& skill = item["skills"][0];
        EXPECT_EQ(skill["skill_level"], 3);
        std::string type = item["item_type"];
        // Potions and staffs draw on the defensive spells and aim at the user; wands and scrolls
        // draw on the offensive ones and need a target.
        EXPECT_EQ(skill["target_type"], type == "POTION" || type == "STAFF" ? "SELF" : "TARGET");
        EXPECT_EQ(item["cooldown_ticks"], 3);
        // A consumable's level lives in its skill; the item_level key is for gear.
        EXPECT_FALSE(item.contains("item_level"));
    }
    // With nothing at or below the level, the lowest tier stands in.
    Tables high(with("/consumable_spells/offensive/fire",
                     R"([{"skill_id": "bolt", "tier": 10, "name": "Blaze"}, {"skill_id": "bolt", "tier": 12, "name": "Inferno"}])"));
    auto gen2 = high.generator();
    for (int i = 0; i < 200; ++i) {
        Json item = gen2->generate_item(3, rng, "consumable");
        // Only the fire list was replaced, so potions and staffs are skipped. Inferno at tier 12
        // must not appear: the fallback takes the lowest tier alone, not the whole list.
        if (item["item_type"] == "WAND" || item["item_type"] == "SCROLL") {
            EXPECT_EQ(item["spell_name"], "Blaze");
        }
    }
}

TEST(ItemGenerator, ConsumableNamesHideTheSpell) {
    Tables t;
    auto gen = t.generator();
    RandomSource rng(3);
    std::set<std::string> types;
    for (int i = 0; i < 200; ++i) {
        Json item = gen->generate_item(20, rng, "consumable");
        std::string type = item["item_type"];
        types.insert(type);
        std::string appearance = item["appearance"];
        ASSERT_FALSE(appearance.empty());
        // The word on the item must equal the lookup by type and spell, so two potions of one
        // spell look alike wherever they were generated.
        EXPECT_EQ(appearance, gen->appearance_for(type, item["spell_name"].get<std::string>()));
        std::string name = item["name"];
        EXPECT_EQ(name.find(item["spell_name"].get<std::string>()), std::string::npos) << name;
        if (type == "SCROLL") {
            // A scroll shows its word as a label, while the other kinds put it before the base
            // name: the word "white" on a "tonic" gives "white tonic".
            EXPECT_EQ(name, "scroll labeled \"" + appearance + "\"");
        } else {
            EXPECT_EQ(name, appearance + " " + item["base_name"].get<std::string>());
        }
        if (type == "POTION") {
            EXPECT_EQ(item["color"], appearance);
        }
        EXPECT_EQ(item["identified_name"], item["base_name"].get<std::string>() + " of " + item["spell_name"].get<std::string>());
    }
    // Guards the loop above: all four kinds must have turned up for their naming branches to have
    // been checked.
    EXPECT_EQ(types, (std::set<std::string>{"POTION", "SCROLL", "WAND", "STAFF"}));
}

TEST(ItemGenerator, DisguisesAreStableForASeed) {
    Tables t;
    auto a = t.generator("hero-17");
    auto b = t.generator("hero-17");
    for (const char* type : {"POTION", "STAFF", "WAND", "SCROLL"})
        for (const char* spell : {"Mending", "Soothing", "Renewal", "Spark", "Blaze"})
            EXPECT_EQ(a->appearance_for(type, spell), b->appearance_for(type, spell)) << type << " " << spell;
    // A reload sets the seed again: the crimson potion is the same spell as before.
    std::string before = a->appearance_for("POTION", "Mending");
    a->set_appearance_seed("someone-else");
    // The two setters act on one seed, so the later call wins and brings back the pairing of the
    // first generator.
    a->set_potion_color_seed("hero-17");
    EXPECT_EQ(a->appearance_for("POTION", "Mending"), before);
    EXPECT_EQ(a->color_seed(), "hero-17");
    // Our own hash, generator and shuffle: the pairing for a seed is fixed on every machine.
    auto fixed = t.generator("tarnwick");
    // A change to the hash, the generator or the shuffle would re-pair words and spells under a
    // player's saved seed; these literal words catch that.
    EXPECT_EQ(fixed->appearance_for("POTION", "Mending"), "white");
    EXPECT_EQ(fixed->appearance_for("SCROLL", "Spark"), "NIBBLOSK");
    // Another seed, another pairing.
    auto other = t.generator("another");
    // One spell may get the same word under two seeds by chance, so a difference in any of the
    // three is enough.
    bool differs = false;
    for (const char* spell : {"Mending", "Soothing", "Renewal"})
        differs = differs || other->appearance_for("POTION", spell) != fixed->appearance_for("POTION", spell);
    EXPECT_TRUE(differs);
    // Without a seed every spell still gets a word.
    auto unseeded = t.generator(std::nullopt);
    EXPECT_FALSE(unseeded->appearance_for("WAND", "Blaze").empty());
    // An unknown type has no vocabulary and gives an empty word instead of failing.
    EXPECT_EQ(unseeded->appearance_for("SWORD", "Blaze"), "");
    EXPECT_EQ(unseeded->appearance_for("POTION", "Blaze"), "");  // an offensive spell is never a potion
}

TEST(ItemGenerator, DisguisesWrapWhenSpellsOutnumberWords) {
    Json spells = Json::array();
    const size_t crystals = ItemGenerator::appearance_vocabulary("STAFF").size();
    ASSERT_EQ(crystals, 30u);
    // The bound is inclusive, making 31 spells for 30 crystals, exactly one too many.
    for (size_t i = 0; i <= crystals; ++i) {
        char name[32];
        // Padding to two digits keeps alphabetical and numeric order the same, so Spell 30 is the
        // last name under either.
        std::snprintf(name, sizeof name, "Spell %02zu", i);
        spells.push_back({{"skill_id", "heal"}, {"tier", 1}, {"name", name}});
    }
    Tables t(with("/consumable_spells/defensive/healing", spells.dump()));
    auto gen = t.generator("wrap");
    std::set<std::string> words;
    for (size_t i = 0; i < crystals; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Spell %02zu", i);
        words.insert(gen->appearance_for("STAFF", name));
    }
    EXPECT_EQ(words.size(), crystals);  // every crystal used once...
    // The word index wraps: 30 modulo 30 is 0, so the 31st spell shares the first one's crystal.
    EXPECT_EQ(gen->appearance_for("STAFF", "Spell 30"), gen->appearance_for("STAFF", "Spell 00"));  // ...then again
}

TEST(ItemGenerator, VocabularySizes) {
    EXPECT_EQ(ItemGenerator::appearance_vocabulary("POTION").size(), 36u);
    EXPECT_EQ(ItemGenerator::appearance_vocabulary("STAFF").size(), 30u);
    EXPECT_EQ(ItemGenerator::appearance_vocabulary("WAND").size(), 39u);
    EXPECT_EQ(ItemGenerator::appearance_vocabulary("SCROLL").size(), 32u);
    for (const char* type : {"POTION", "STAFF", "WAND", "SCROLL"}) {
        const auto& words = ItemGenerator::appearance_vocabulary(type);
        // A repeated word would let two spells look the same before the vocabulary had run out.
        EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), words.size()) << type;
    }
}

TEST(ItemGenerator, StableHashIsFnv1a) {
    // With no bytes to mix in, the hash is FNV-1a's 64-bit offset basis itself.
    EXPECT_EQ(ItemGenerator::stable_hash(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(ItemGenerator::stable_hash("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(ItemGenerator::stable_hash("foobar"), 0x85944171f73967e8ull);
}

TEST(ItemGenerator, ArmourLocationsAndDescriptions) {
    Tables t;
    auto gen = t.generator();
    RandomSource rng(8);
    // Level 3 is below the first magic level, so names and armour values come from base and
    // material alone. Gloves allow only leather, which has no armour modifier, so the base value
    // of 1 stands.
    Json gloves = gen->generate_item(3, rng, "armor", "hands");
    EXPECT_EQ(gloves["wear_location"], "hands");
    EXPECT_EQ(gloves["name"], "leather gloves");
    EXPECT_EQ(gloves["armor_value"], 1);
    // A plural base reads "These ... are"; a name ending in s that is one thing reads "This ... is".
    EXPECT_EQ(gloves["description"], "These gloves are well made.");
    // The category is matched without regard to case. Gold is metal as well, but its class is
    // "precious", so only iron fits the cuirass and raises its armour from 6 to 7.
    Json cuirass = gen->generate_item(3, rng, "ARMOR", "torso");
    EXPECT_EQ(cuirass["name"], "iron cuirass");
    EXPECT_EQ(cuirass["armor_value"], 7);
    // rfind with position 0 is a prefix test; the craft and condition phrases after it are random.
    EXPECT_EQ(cuirass["description"].get<std::string>().rfind("This cuirass is well made. ", 0), 0u);
    // An unknown location is ignored; an unknown category gives armour.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(gen->generate_item(3, rng, "armor", "tail")["item_type"], "ARMOR");
        EXPECT_EQ(gen->generate_item(3, rng, "pottery")["item_type"], "ARMOR");
    }
}

TEST(ItemGenerator, AMaterialOnlyFromItsLevel) {
    Tables t(with("/materials/steel", R"({"min_level": 10, "is_metal": true, "can_be_weapon": true, "material_class": "metal"})"));
    auto gen = t.generator();
    RandomSource rng(21);
    std::set<std::string> low, high;
    for (int i = 0; i < 200; ++i) {
        // Steel starts at level 10, so level 9 is the last one without it, while iron stays in the
        // pool at any level from 1.
        low.insert(gen->generate_item(9, rng, "weapon")["material"].get<std::string>());
        high.insert(gen->generate_item(40, rng, "weapon")["material"].get<std::string>());
    }
    EXPECT_EQ(low, (std::set<std::string>{"iron"}));
    EXPECT_EQ(high, (std::set<std::string>{"iron", "steel"}));
    // With no eligible material the base stands alone.
    Tables bare(with("/materials", "{}"));
    // The temporary generator lasts until the end of this statement, and the item is held by
    // value, so it can be inspected afterwards.
    Json blade = bare.generator()->generate_item(3, rng, "weapon");
    EXPECT_EQ(blade["name"], "blade");
    EXPECT_FALSE(blade.contains("material"));
    EXPECT_FALSE(blade.contains("icon_tint"));
}

TEST(ItemGenerator, PlainIronKeepsItsHitWithoutBeingMagic) {
    Tables t;
    auto gen = t.generator();
    RandomSource rng(1);
    Json blade = gen->generate_item(2, rng, "weapon");
    // At level 2 magic is impossible, so the bonus holds just what iron gives: a material's hit
    // alone neither marks an item magic nor gives it a second name.
    EXPECT_EQ(blade["bonus"], Json::parse(R"({"hit": 1})"));
    EXPECT_FALSE(has_trait(blade, "magic"));
    EXPECT_FALSE(blade.contains("identified_name"));
    EXPECT_GE(blade["cost"].get<int64_t>(), 2);
}

TEST(ItemGenerator, Treasure) {
    Tables t;
    auto gen = t.generator();
    RandomSource rng(13);
    std::set<std::string> types;
    for (int i = 0; i < 300; ++i) {
        Json item = gen->generate_item(10, rng, "treasure");
        types.insert(item["item_type"]);
        EXPECT_EQ(item["wear_location"], "none");
        EXPECT_EQ(item["bonus"], Json::object());
        if (item["item_type"] == "COINS") {
            // For coins the price is the amount itself, and the name repeats it.
            int64_t amount = item["cost"];
            EXPECT_GE(amount, 21);
            EXPECT_LE(amount, 90);
            EXPECT_EQ(item["name"], std::to_string(amount) + " coins");
        } else if (item["base_name"] == item["name"]) {
            EXPECT_EQ(item["cost"], 30);  // a gem that is no material: 2 x (5 + 10)
        } else {
            // When the base and the full name differ, a material was put in front; gold is the
            // only precious one in these tables.
            EXPECT_EQ(item["name"], "gold " + item["base_name"].get<std::string>());
            EXPECT_EQ(item["cost"], 45);  // a gold valuable: 10 x 3 x (1 + 10 / 20)
        }
    }
    EXPECT_EQ(types, (std::set<std::string>{"COINS", "TREASURE"}));
}

TEST(ItemGenerator, IsMetal) {
    Tables t;
    auto gen = t.generator();
    EXPECT_TRUE(gen->is_metal(Json::parse(R"({"material": "iron"})")));
    EXPECT_TRUE(gen->is_metal(Json::parse(R"({"material": "gold"})")));
    EXPECT_FALSE(gen->is_metal(Json::parse(R"({"material": "leather"})")));
    // A material missing from the tables and an item with no material at all both count as not
    // metal.
    EXPECT_FALSE(gen->is_metal(Json::parse(R"({"material": "moonbeam"})")));
    EXPECT_FALSE(gen->is_metal(Json::parse(R"({"name": "stick"})")));
}

TEST(ItemGenerator, MissingOrBrokenTablesMakeNothingAndSaySo) {
    test::TempDir empty;
    // Construction succeeds without the files and records the failure; afterwards a single item is
    // null and a drop is an empty list, so callers can carry on.
    ItemGenerator none(empty.path());
    ASSERT_FALSE(none.problems().empty());
    EXPECT_NE(none.problems().front().find("random_items.json"), std::string::npos);
    RandomSource rng(1);
    EXPECT_TRUE(none.generate_item(10, rng).is_null());
    EXPECT_TRUE(none.roll_drop(10, rng, 3).empty());

    // A bad value is reported with its key and replaced by its default.
    Tables bad(with("/item_types/weapon/slash/blade/damage_min", R"("sharp")"));
    auto gen = bad.generator();
    // Asserted rather than expected because the next line indexes the first problem. It also shows
    // that one bad value gives one message and does not reject the table.
    ASSERT_EQ(gen->problems().size(), 1u);
    EXPECT_EQ(gen->problems()[0], "random_items.json: item_types.weapon.slash.blade.damage_min is not a number; using 1");
    EXPECT_EQ(gen->generate_item(2, rng, "weapon")["min_damage"], 2);  // 1 + iron's 1
}

TEST(ItemGenerator, ContentProblemsNameUnknownSkillsPoolsAndPictures) {
    Tables t(with("/consumable_spells/offensive/fire/0/skill_id", R"("no_such_skill")"),
             R"({"item_bonus_types": ["brawn", "smarts"]})");
    auto gen = t.generator();
    auto assets = test::load_assets(test::basic_data_dir());
    // The second argument lists the pictures that exist. Only content is wrong here, so the
    // generator loads the tables and the mistakes surface in this separate check against the
    // assets.
    std::vector<std::string> problems = gen->content_problems(*assets, {"items/sword.png"});
    auto has = [&problems](const std::string& text) {
        // Matches on a part of the message, so wording around the key can change without breaking
        // the test.
        return std::any_of(problems.begin(), problems.end(), [&](const std::string& p) { return p.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("names unknown skill 'no_such_skill'"));
    // smarts is listed as a bonus type, but the descriptors cover only brawn and fitness.
    EXPECT_TRUE(has("descriptors.smarts_positive is missing"));
    EXPECT_TRUE(has("item_types.armor.hands is not a wear type"));
    EXPECT_TRUE(has("item_types.weapon.slash.blade has no icon"));
}

// The shipped tables at every level: names a log line can carry (lower case, no underscores or stray
// blanks), a picture for the ground, a price, and descriptions that end their sentences.
TEST(ItemGenerator, ShippedTablesMakeReadableItems) {
    ItemGenerator gen(std::filesystem::path(TW_SOURCE_DIR) / "data", std::string("readable"));
    EXPECT_TRUE(gen.problems().empty()) << gen.problems().front();
    RandomSource rng(2026);
    // Steps of four from 1 end exactly on 65, giving 17 levels and, with five kinds and 20 items
    // each, 1700 items.
    for (int64_t level = 1; level <= 65; level += 4) {
        for (const char* kind : {"weapon", "armor", "jewelry", "consumable", "treasure"}) {
            for (int i = 0; i < 20; ++i) {
                Json item = gen.generate_item(level, rng, kind);
                ASSERT_FALSE(item.is_null()) << kind << " " << level;
                for (const char* key : {"name", "identified_name"}) {
                    // Not every item has a second name, as a plain one has nothing to reveal.
                    if (!item.contains(key)) continue;
                    std::string name = item[key];
                    EXPECT_EQ(name.find('_'), std::string::npos) << name;
                    EXPECT_EQ(name.find("  "), std::string::npos) << name;
                    EXPECT_EQ(name, trim(name)) << name;
                    // A digit is allowed because coins begin with their amount. The cast matters:
                    // islower and isdigit are undefined for a negative char, which a non-ASCII
                    // byte can be.
                    EXPECT_TRUE(std::islower(static_cast<unsigned char>(name[0])) || std::isdigit(static_cast<unsigned char>(name[0])))
                        << name;
                }
                EXPECT_FALSE(get_str(item, "graphic_file").empty()) << item.dump();
                EXPECT_GE(get_int(item, "cost", 0), 1) << item.dump();
                if (item.contains("description")) {
                    std::string text = item["description"];
                    EXPECT_EQ(text.back(), '.') << text;
                }
                if (std::string(kind) == "weapon" || std::string(kind) == "armor" || std::string(kind) == "jewelry") {
                    EXPECT_EQ(item["item_level"], level);
                }
            }
        }
    }
}

}  // namespace
}  // namespace tw
