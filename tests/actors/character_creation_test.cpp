/*
 * Checks how a new character is made: starter kit rows are read from JSON into a table, a typed
 * name is cleaned, race and class ids are accepted or refused, and the result is a level 3 player,
 * dressed and placed at home. The loader tests need files alone. The creation tests start a small
 * fixture world, register the kit items in its asset manager and then call create_character, in
 * that order, because carried kit items are looked up by id during creation. The last part checks
 * the text that tells what a stat's points are worth.
 */
#include "actors/character_creation.hpp"

#include <set>

#include <gtest/gtest.h>

#include "data/assets.hpp"
#include "items/item_generator.hpp"
#include "source_dir.hpp"
#include "command_fixture.hpp"

namespace tw {
namespace {

using test::CaptureStdout;
using test::CommandWorld;

// ---- The shipped starter kit table ----

struct KitCase {
    // One expected row of the shipped table. The class id doubles as the lookup key and as the end
    // of the test's name, and stat is the stat that the torso piece raises by 1.
    const char* class_id;
    const char* weapon;
    const char* damage_type;
    int64_t min_damage, max_damage;
    const char* weapon_material;
    bool two_handed;
    const char* torso;
    const char* torso_material;
    int64_t armor;
    const char* stat;
};

class ShippedStarterKit : public ::testing::TestWithParam<KitCase> {};

// Reads the data file in the source tree, not a fixture copy, so a change to a shipped row must be
// matched in the cases below. The records are built from the row alone, without a running game.
TEST_P(ShippedStarterKit, RowGivesTheClassItsWeaponAndTorso) {
    const KitCase& c = GetParam();
    std::vector<std::string> warnings;
    StarterKitTable table = load_starter_kits(std::filesystem::path(TW_SOURCE_DIR) / "data" / "starter_kits.json", &warnings);
    // The message is evaluated only when the check fails, so front() is not reached while the
    // vector is empty.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    auto row = table.find(c.class_id);
    // Must stop the test here, because every later check dereferences the row.
    ASSERT_NE(row, table.end());
    Json weapon = kit_weapon_record(row->second), torso = kit_torso_record(row->second);
    EXPECT_EQ(weapon["id"], "kit_weapon");
    EXPECT_EQ(weapon["name"], c.weapon);
    EXPECT_EQ(weapon["item_type"], "WEAPON");
    EXPECT_EQ(weapon["wear_location"], "weapon");
    EXPECT_EQ(weapon["damage_type"], c.damage_type);
    EXPECT_EQ(weapon["min_damage"], c.min_damage);
    EXPECT_EQ(weapon["max_damage"], c.max_damage);
    EXPECT_EQ(weapon["material"], c.weapon_material);
    EXPECT_EQ(weapon["two_handed"], c.two_handed);
    // A one-handed weapon has to give an empty array, not null: the apprentice staff yields
    // ["two_handed"], the worn sword yields []. An absent key would read as null and fail the
    // comparison.
    EXPECT_EQ(weapon["traits"], c.two_handed ? Json::array({"two_handed"}) : Json::array());
    EXPECT_EQ(weapon["range"], 1);
    EXPECT_EQ(torso["id"], "kit_torso");
    EXPECT_EQ(torso["name"], c.torso);
    EXPECT_EQ(torso["wear_location"], "torso");
    EXPECT_EQ(torso["material"], c.torso_material);
    EXPECT_EQ(torso["armor_value"], c.armor);
    // The nested braces build an object with one key, such as {"brawn": 1} for class 000. The
    // extra parentheses keep the preprocessor from splitting the macro's argument at the comma.
    EXPECT_EQ(torso["bonus"], (Json{{c.stat, 1}}));
    // Every class leaves the academy covered head to foot, not in a shirt alone.
    std::set<std::string> worn;
    for (const StarterKit::Piece& piece : row->second.pieces) {
        Json record = kit_piece_record(piece);
        EXPECT_EQ(record["id"], "kit_" + piece.location);
        EXPECT_EQ(record["item_type"], "ARMOR");
        EXPECT_GT(record["armor_value"].get<int64_t>(), 0) << piece.name;
        worn.insert(record["wear_location"].get<std::string>());
    }
    // Comparing the whole set catches a missing place and an unexpected one alike. Torso and
    // weapon are not in it, since they have records of their own. A set would hide a repeated
    // place, which the loader test below covers.
    EXPECT_EQ(worn, (std::set<std::string>{"head", "hands", "legs", "feet"}));
}

INSTANTIATE_TEST_SUITE_P(
    EveryClass, ShippedStarterKit,
    ::testing::Values(
        KitCase{"000", "worn sword", "slash", 6, 11, "iron", false, "dented breastplate", "iron", 7, "brawn"},
        KitCase{"001", "apprentice staff", "blunt", 5, 11, "wood", true, "homespun robe", "cloth", 5, "smarts"},
        KitCase{"002", "iron mace", "blunt", 6, 11, "iron", false, "chainmail shirt", "iron", 8, "sense"},
        KitCase{"003", "worn dagger", "stab", 5, 9, "iron", false, "worn jerkin", "leather", 6, "agility"},
        KitCase{"004", "hunting knife", "stab", 5, 9, "iron", false, "ranger's jerkin", "leather", 6, "agility"},
        KitCase{"005", "blessed mace", "blunt", 6, 11, "iron", false, "blessed breastplate", "iron", 8, "sense"},
        KitCase{"006", "gnarled club", "blunt", 5, 10, "wood", false, "leaf-woven robe", "cloth", 5, "smarts"},
        KitCase{"007", "notched axe", "slash", 6, 12, "iron", false, "hide jerkin", "leather", 5, "brawn"}),
    [](const ::testing::TestParamInfo<KitCase>& info) { return "Class" + std::string(info.param.class_id); });

// Six pieces go in and two come out. The second cap finds the head taken, the ring, the nameless
// piece and the bare string are dropped, and the cap and the boots stay. The nameless piece names
// the feet before the boots do, yet must not use up that place.
TEST(StarterKitTable, APieceNeedsANameAndAFreePlaceOfItsOwn) {
    test::TempDir dir;
    auto file = dir.write("kits.json", R"({"kits": {"000": {
        "weapon": {"name": "stick"}, "torso": {"name": "rag", "stat": "brawn"},
        "pieces": [{"name": "cap", "wear_location": "Head", "armor_value": 2},
                   {"name": "second cap", "wear_location": "head"},
                   {"name": "ring", "wear_location": "finger_left"},
                   {"wear_location": "feet"},
                   "nonsense",
                   {"name": "boots", "wear_location": "feet", "armor_value": -4}]}}})");
    std::vector<std::string> warnings;
    StarterKitTable table = load_starter_kits(file, &warnings);
    // Checked before table["000"] is used, because operator[] on a map would quietly insert an
    // empty row if the real one had been lost.
    ASSERT_EQ(table.size(), 1u) << "a bad piece costs the piece, never the row";
    const std::vector<StarterKit::Piece>& pieces = table["000"].pieces;
    ASSERT_EQ(pieces.size(), 2u);
    // The file says "Head"; places are stored in lower case, which is also why "head" on the
    // second cap counts as the same place.
    EXPECT_EQ(pieces[0].location, "head");
    EXPECT_EQ(pieces[0].armor_value, 2);
    EXPECT_EQ(pieces[1].name, "boots");
    EXPECT_EQ(pieces[1].armor_value, 0) << "no negative armour";
    // One warning for each of the four dropped pieces. The boots' armour is raised from -4 to 0
    // without adding a fifth.
    EXPECT_EQ(warnings.size(), 4u);
}

// Separates repair from refusal. Row 000 is complete, so its faulty values are corrected and it
// stays; row 001 has no torso and row 002 is not an object, so both are left out.
TEST(StarterKitTable, BadRowsAreWarnedAboutAndSkipped) {
    test::TempDir dir;
    auto file = dir.write("kits.json", R"({"kits": {
        "000": {"weapon": {"name": "stick", "min_damage": 9, "max_damage": 2}, "torso": {"name": "rag", "stat": "luck"}},
        "001": {"weapon": {"name": "stick"}},
        "002": "nonsense"}})");
    std::vector<std::string> warnings;
    StarterKitTable table = load_starter_kits(file, &warnings);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table["000"].max_damage, 9) << "a maximum below the minimum is raised to it";
    // "luck" is not accepted as a stat, so the field is left empty instead of costing the class
    // its whole kit.
    EXPECT_TRUE(table["000"].stat.empty());
    EXPECT_EQ(warnings.size(), 3u);
    // Emptied so that the next count belongs to the second load alone. A missing file gives an
    // empty table and one warning, not an exception.
    warnings.clear();
    EXPECT_TRUE(load_starter_kits(dir.path() / "missing.json", &warnings).empty());
    EXPECT_EQ(warnings.size(), 1u);
}

// ---- Names ----

struct NameCase {
    // The name becomes the end of the test's name, so it must be unique and made of letters,
    // digits or underscores. The typed text is a std::string because some cases hold raw bytes.
    const char* name;
    std::string typed;
    const char* kept;
};

class CharacterName : public ::testing::TestWithParam<NameCase> {};

TEST_P(CharacterName, IsHeldToTheCreationRules) { EXPECT_EQ(clean_character_name(GetParam().typed), GetParam().kept); }

// The limit is 18 characters, not bytes: "Bartholomew " is 12 and "Quillf" 6 more. In the accented
// case the kept text is also 18 characters but takes 20 bytes. Dropping a control character
// removes that one byte and no more, so the printable "[31m" after the escape byte stays. The
// bytes ff and fe cannot occur in UTF-8 and vanish. A name with nothing left falls back to
// "Adventurer", the same as a blank one.
INSTANTIATE_TEST_SUITE_P(
    Rules, CharacterName,
    ::testing::Values(NameCase{"Plain", "Wren", "Wren"}, NameCase{"Blank", "", "Adventurer"},
                      NameCase{"AllSpaces", "    ", "Adventurer"}, NameCase{"Trimmed", "  Wren Ashby  ", "Wren Ashby"},
                      NameCase{"CutAtEighteen", "Bartholomew Quillfeather", "Bartholomew Quillf"},
                      NameCase{"ControlsDropped", std::string("We\nn\x1b[31m\ty"), "Wen[31my"},
                      NameCase{"AccentsCountAsOneCharacter", "Zo\xc3\xab \xc3\x89lodie Marchetti", "Zo\xc3\xab \xc3\x89lodie Marchet"},
                      NameCase{"BrokenBytesDropped", "Ki\xff\xfera", "Kira"},
                      NameCase{"OnlyControls", std::string("\x01\x02\x7f"), "Adventurer"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// ---- Creation on a small world ----

// The kit items limbo.area carries in the shipped game.
void add_kit_items(Game& g, bool with_heal = true) {
    // Call this after start() and before create_character. Leaving out the potion with with_heal
    // set to false lets a test see what happens when one kit id cannot be found.
    AssetManager& a = g.assets();
    a.register_item(Json{{"id", "kit_sword"}, {"name", "graduate's sword"}, {"item_type", "WEAPON"}, {"wear_location", "weapon"},
                         {"min_damage", 4}, {"max_damage", 8}, {"range", 1}});
    a.register_item(Json{{"id", "kit_charm"}, {"name", "lucky charm"}, {"item_type", "JEWELRY"}, {"wear_location", "neck"},
                         {"bonus", {{"fortune", 1}}}});
    if (with_heal) a.register_item(Json{{"id", "kit_heal"}, {"name", "healing potion"}, {"item_type", "POTION"}});
    a.register_item(Json{{"id", "kit_recall"}, {"name", "recall orb"}, {"item_type", "ORB"}});
    a.register_item(Json{{"id", "kit_shield"}, {"name", "shield potion"}, {"item_type", "POTION"}});
}

StarterKitTable shipped_kits() {
    return load_starter_kits(std::filesystem::path(TW_SOURCE_DIR) / "data" / "starter_kits.json");
}

// Gives an empty string for a slot the body lacks and for a slot holding a null record alike, so a
// test that expects "" does not tell the two apart. Using find() keeps the lookup from adding
// slots.
std::string worn_id(const Player& p, const std::string& slot) {
    auto it = p.equipment.find(slot);
    return it != p.equipment.end() && it->second ? get_str(*it->second, "id") : "";
}

class TorsoStat : public ::testing::TestWithParam<const char*> {};

// Compares against the baseline of the same race and class, so the expected change is the kit's
// alone. With the row of class 005, sense must be one above its baseline, fortune one above, and
// the other stats unchanged.
TEST_P(TorsoStat, TheKitRaisesItsStatByOneAndTheCharmRaisesFortune) {
    CommandWorld w;
    w.start();
    add_kit_items(w.game());
    StarterKitTable kits = shipped_kits();
    // The fixture's Human Warrior wears the row of each shipped class in turn.
    StarterKitTable one{{"000", kits.at(GetParam())}};
    std::string stat = kits.at(GetParam()).stat;
    StatMap base = Player::baseline_stats(w.game().assets(), "000", "000");
    Player* p = create_character(w.game().services(), "000", "000", "Wren", &one);
    ASSERT_NE(p, nullptr);
    for (const auto& [id, value] : base) {
        // The two terms are added separately, so a torso that raised fortune would be expected to
        // give 2 together with the charm.
        int64_t expected = value + (id == stat ? 1 : 0) + (id == "fortune" ? 1 : 0);
        EXPECT_EQ(p->stats[id], expected) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryClassRow, TorsoStat, ::testing::Values("000", "001", "002", "003", "004", "005", "006", "007"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return "Class" + std::string(info.param); });

// Walks through the finished character after one creation. Class 001's row is handed to the
// fixture's class 000 so that a two-handed weapon is part of the kit.
TEST(CreateCharacter, AGraduateStartsAtLevelThreeFullAndEquippedAtHome) {
    CommandWorld w;
    w.start();
    add_kit_items(w.game());
    StarterKitTable kits = shipped_kits();
    StarterKitTable one{{"000", kits.at("001")}};  // the two-handed staff
    // Moves the placeholder hero away first, so that the later check for position 20, 20 shows
    // that creation places the character and does not merely leave it standing.
    w.place(5, 5);
    Player* p = create_character(w.game().services(), "000", "000", "  Wren  ", &one);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, "Wren");
    EXPECT_EQ(p->level, 3);
    // Experience must match the threshold of level 3 exactly; a level set without it would leave
    // the two fields disagreeing.
    EXPECT_EQ(p->experience, w.game().assets().xp_for_level(3));
    EXPECT_GT(p->max_hp, 0);
    EXPECT_EQ(p->current_hp, p->max_hp);
    EXPECT_EQ(p->max_mp, 0) << "the fixture's Warrior knows no skill that costs mana";
    EXPECT_EQ(p->current_mp, p->max_mp);
    EXPECT_EQ(p->money, 100);
    EXPECT_EQ(worn_id(*p, "mainhand"), "kit_weapon");
    EXPECT_TRUE(is_two_handed_lock(p->equipment.at("offhand"))) << "the staff takes both hands";
    EXPECT_EQ(worn_id(*p, "torso"), "kit_torso");
    EXPECT_EQ(worn_id(*p, "head"), "kit_head");
    EXPECT_EQ(worn_id(*p, "neck"), "kit_charm");
    EXPECT_EQ(p->get_inventory_ids(), (std::vector<std::string>{"kit_heal", "kit_recall", "kit_shield"}))
        << "the fixture's body has no hands, legs or feet to dress: those pieces stay behind, not in the pack";
    // Covers worn and carried items, since both have to be known to the player from the start.
    for (const char* id : {"kit_weapon", "kit_torso", "kit_charm", "kit_heal"}) EXPECT_TRUE(p->is_item_identified(id)) << id;
    EXPECT_EQ(p->area_id, "test-hub");
    EXPECT_EQ(p->x, 20);
    EXPECT_EQ(p->y, 20);
    EXPECT_EQ(p->bound_shrine.area, "test-hub");
    // Has to hold before element 0 is read.
    ASSERT_EQ(p->discovered_shrines.size(), 1u);
    EXPECT_EQ(p->discovered_shrines[0].name, "Tarnwick");
    EXPECT_TRUE(p->learned_skills.empty());
    ASSERT_NE(w.game().item_generator(), nullptr);
    EXPECT_TRUE(w.game().item_generator()->color_seed().has_value()) << "each character has its own disguises";
}

// Passes an empty table and not a null pointer, so the lookup itself comes up without a row. The
// fallback weapon is the registered kit_sword, while the torso has no substitute.
TEST(CreateCharacter, AClassWithoutAKitRowGetsTheGraduatesSwordAndNoTorso) {
    CommandWorld w;
    w.start();
    add_kit_items(w.game());
    StarterKitTable none;
    Player* p = create_character(w.game().services(), "001", "001", "Ash", &none);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(worn_id(*p, "mainhand"), "kit_sword");
    EXPECT_EQ(worn_id(*p, "torso"), "");
    EXPECT_GT(p->max_mp, 0) << "the fixture's Mage casts Bolt, which costs mana";
}

TEST(CreateCharacter, AMissingKitItemIsSkippedWithAWarning) {
    CommandWorld w;
    w.start();
    add_kit_items(w.game(), false);
    StarterKitTable kits = shipped_kits();
    // Capturing has to begin before creation, because the warning is printed while the kit is
    // handed out. The recall orb check shows that the items after the missing one are still given.
    CaptureStdout out;
    Player* p = create_character(w.game().services(), "000", "000", "Wren", &kits);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->has_item("kit_heal"));
    EXPECT_TRUE(p->has_item("kit_recall"));
    EXPECT_NE(out.text().find("Warning: starting-kit item \"kit_heal\" not found (is it in limbo.area?)"), std::string::npos)
        << out.text();
}

// The placeholder hero's practice (filled at start-up for its own class) must not leak into a new
// character: a skill the new class learns after level 1 seeds only from the new class's own skills.
TEST(CreateCharacter, ProficiencyStartsFromTheNewCharactersOwnSkills) {
    CommandWorld w;
    // These tables must be on disk before start(). The new Mage begins at level 3, so "smash": 3
    // is already learned at creation, and it is the skill that could wrongly inherit practice from
    // the Warrior's bash.
    w.w.dir.write("data/classes.json", R"([
        {"id": "000", "name": "Warrior", "player_allowed": true, "skills": {"bash": 1, "thick_hide": 1}},
        {"id": "001", "name": "Mage", "player_allowed": true, "skills": {"bolt": 1, "smash": 3}}])");
    w.w.dir.write("data/skills.json", R"([
        {"skill_id": "bash", "name": "Bash", "skill_type": "damage"},
        {"skill_id": "smash", "name": "Smash", "skill_type": "damage"},
        {"skill_id": "bolt", "name": "Bolt", "skill_type": "damage", "category": "spell"},
        {"skill_id": "thick_hide", "name": "Thick Hide", "skill_type": "passive"}])");
    // Inheritance worth having: four fifths of a mastered skill beats the fresh start.
    w.w.dir.write("data/combat_config.json", R"({"proficiency": {"start_pct": 10, "inherit_frac": 0.8}})");
    w.start();
    Player& placeholder = w.player();
    ASSERT_TRUE(placeholder.skill_proficiency.contains("bash")) << "the start-up sync seeds the placeholder's kit";
    StarterKitTable none;
    Player* p = create_character(w.game().services(), "000", "001", "Ash", &none);
    ASSERT_NE(p, nullptr);
    const Json& store = p->skill_proficiency;
    EXPECT_FALSE(store.contains("bash")) << store.dump();
    EXPECT_FALSE(store.contains("thick_hide")) << store.dump();
    // The store is a const reference, and operator[] on const JSON with an absent key is
    // undefined, so both keys are required before they are read.
    ASSERT_TRUE(store.contains("bolt") && store.contains("smash")) << store.dump();
    // With bolt at some value v, inheriting four fifths would put smash at 0.8v, above the limit
    // of v/2. Staying under half therefore shows that bolt, which is a spell, did not pass
    // anything on.
    EXPECT_LT(store["smash"].get<double>(), store["bolt"].get<double>() / 2)
        << "Smash may inherit only from a skill of its own kind that this Mage knows: " << store.dump();
}

struct RefusedCase {
    const char* name;
    const char* race;
    const char* cls;
    const char* says;
};

class RefusedChoice : public ::testing::TestWithParam<RefusedCase> {};

// The same choice is tried in two ways: creation_refusal gives the text for the player, and
// create_character must return null by itself. The placeholder's name and level show that the
// refusal comes before anything is altered.
TEST_P(RefusedChoice, ListsTheValidOnesAndChangesNothing) {
    const RefusedCase& c = GetParam();
    CommandWorld w;
    w.start();
    std::optional<std::string> refusal = creation_refusal(w.game().assets(), c.race, c.cls);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, c.says);
    EXPECT_EQ(create_character(w.game().services(), c.race, c.cls, "Wren"), nullptr);
    EXPECT_EQ(w.player().name, "Adventurer");
    EXPECT_EQ(w.player().level, 1);
}

// Each message names the refused id and lists the valid ones in id order. A race that exists for
// creatures is refused in the same words as an unknown one.
INSTANTIATE_TEST_SUITE_P(
    Choices, RefusedChoice,
    ::testing::Values(RefusedCase{"UnknownRace", "042", "000", "Unknown race \"042\". Playable races: 000 (Human), 001 (Elf)"},
                      RefusedCase{"CreatureRace", "100", "000", "Unknown race \"100\". Playable races: 000 (Human), 001 (Elf)"},
                      RefusedCase{"UnknownClass", "000", "x",
                                  "Unknown class \"x\". Playable classes: 000 (Warrior), 001 (Mage)"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(CreateCharacter, PlayableListsAreSortedByIdWithTheirNames) {
    CommandWorld w;
    w.start();
    using List = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(player_races(w.game().assets()), (List{{"000", "Human"}, {"001", "Elf"}}));
    EXPECT_EQ(player_classes(w.game().assets()), (List{{"000", "Warrior"}, {"001", "Mage"}}));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// ---- What a stat's points are worth on the creation page ----

struct BonusCase {
    // The definition is kept as JSON text and parsed in the test, so a case may also hold valid
    // JSON of the wrong kind.
    const char* name;
    const char* stat;
    const char* definition;
    double value, cap;
    std::vector<std::string> lines;
};

class StatBonusLines : public ::testing::TestWithParam<BonusCase> {};

TEST_P(StatBonusLines, CountFromTheStartingValueToTheCap) {
    const BonusCase& c = GetParam();
    EXPECT_EQ(stat_bonus_lines(Json::parse(c.definition), c.stat, c.value, c.cap), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatBonusLines,
    ::testing::Values(
        // Damage shares are fractions shown as percent; keys without a name (pool sizes) give no line;
        // the definition's order is kept.
        BonusCase{"DamageScaledAndUnknownKeysLeftOut", "brawn",
                  R"({"starting_value": 10, "per_point_bonuses": {"physical_damage_pct": 0.03, "hp_max": 0.5, "hit_chance_pct": 1.5}})",
                  13, 25, {"melee damage  +9% \u2192 +45%", "hit chance  +4.5% \u2192 +22.5%"}},
        // Below par the value is negative; exactly at par it reads +0.
        BonusCase{"BelowAndAtPar", "agility", R"({"starting_value": 10, "per_point_bonuses": {"evasion_pct": 1.0}})", 8, 10,
                  {"evasion  -2% \u2192 +0%"}},
        BonusCase{"ResistanceForFitness", "fitness", R"({"starting_value": 10, "per_point_bonuses": {"hp_max": 2}, "resist_per_point_pct": 1.0})",
                  12, 20, {"physical resist  +2% \u2192 +10%"}},
        BonusCase{"NoResistanceWhenItsZero", "sense", R"({"starting_value": 10, "resist_per_point_pct": 0})", 12, 20, {}},
        BonusCase{"ResistanceOnlyForTheThreeStats", "brawn", R"({"starting_value": 10, "resist_per_point_pct": 2})", 12, 20, {}},
        BonusCase{"FortuneDropChance", "fortune", R"({"starting_value": 10, "per_point_bonuses": {"crit_chance_pct": 0.15}})", 12, 24,
                  {"crit chance  +0.3% \u2192 +2.1%", "bonus drop chance  +1% \u2192 +7%"}},
        BonusCase{"ABrokenDefinitionStillShowsFortune", "fortune", R"([1, 2])", 12, 20, {"bonus drop chance  +1% \u2192 +5%"}}),
    [](const ::testing::TestParamInfo<BonusCase>& info) { return std::string(info.param.name); });

// Builds the preview without a kit table, from the shipped data and with no game running.
TEST(CharacterPreview, EveryStatHasItsBonusLinesFromTheShippedDefinitions) {
    AssetManager assets(TW_SOURCE_DIR "/data");
    Json p = character_preview(assets, nullptr, "000", "000");
    ASSERT_TRUE(p["stat_bonuses"].is_object());
    // Has to run before the indexing below, because operator[] on non-const JSON adds an absent
    // key and would make contains() true.
    for (const char* id : {"brawn", "agility", "fitness", "smarts", "sense", "presence", "fortune"})
        EXPECT_TRUE(p["stat_bonuses"].contains(id)) << id;
    EXPECT_FALSE(p["stat_bonuses"]["agility"].empty());
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The drop chance line comes last, after the lines from the definition.
    EXPECT_EQ(p["stat_bonuses"]["fortune"].back().get<std::string>().rfind("bonus drop chance  ", 0), 0u);
}

}  // namespace
}  // namespace tw
