/*
 * Checks the player's journal: what it records about kills, people, strikes, deaths and gold, how
 * kills advance hunts, and how it is saved and loaded. The link between the parts is the kind key
 * made by creature_kind, race/class/name, under which kills and observations are stored and which
 * a hunt names as its target. The recorder tests feed creatures in and read the totals back. The
 * saving tests pass a journal through to_dict and load, first intact and then with damaged input,
 * which must give defaults without throwing.
 */
#include "quests/journal.hpp"

#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "quest_fixture.hpp"

namespace tw {
namespace {

using test::creature;

// --- Creature kinds --------------------------------------------------------------------------------

struct KindCase {
    const char* label;
    const char* mob;
    const char* kind;  // nullptr: no kind
};

// The key is race/class/name, with the name trimmed and lowered and a question mark for each part
// that is missing, blank or not a string. The number 7 as race is thus unknown, not "7". An empty
// object still has a kind, ?/?/?, while a value that is not an object has none.
const KindCase KIND_CASES[] = {
    {"RaceClassAndName", R"({"race": "101", "class_type": "100", "name": "grey wolf"})", "101/100/grey wolf"},
    {"NameTrimmedAndLowered", R"({"race": "112", "class_type": "102", "name": "  Frost Eagle "})",
     "112/102/frost eagle"},
    {"RaceIdAndClassFallbacks", R"({"race_id": "003", "class": "004", "name": "hag"})", "003/004/hag"},
    {"RaceWinsOverRaceId", R"({"race": "001", "race_id": "003", "class_type": "000", "name": "elf"})", "001/000/elf"},
    {"EverythingMissing", R"({})", "?/?/?"},
    {"WrongTypesCountAsMissing", R"({"race": 7, "class_type": ["x"], "name": {"a": 1}})", "?/?/?"},
    {"BlankNameIsUnknown", R"({"race": "1", "class_type": "2", "name": "   "})", "1/2/?"},
    {"NotARecord", R"("grey wolf")", nullptr},
    {"AListIsNotARecord", R"([1, 2])", nullptr},
};

class CreatureKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(CreatureKind, IsReadTolerantly) {
    const KindCase& c = GetParam();
    auto kind = creature_kind(Json::parse(c.mob));
    // The null case needs its own branch, because comparing a string with a null char pointer is
    // undefined.
    if (c.kind) {
        ASSERT_TRUE(kind.has_value());
        EXPECT_EQ(*kind, c.kind);
    } else {
        EXPECT_FALSE(kind.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CreatureKind, ::testing::ValuesIn(KIND_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

// Having no kind is what keeps the player out of the journal: record_kill on a player, tested
// further down, counts nothing.
TEST(CreatureKindOfEntity, ThePlayerHasNone) {
    Player player;
    EXPECT_FALSE(creature_kind(Entity(player)).has_value());
    EXPECT_FALSE(creature_kind(Entity()).has_value());
    EXPECT_EQ(creature_kind(Entity(creature(R"({"race": "1", "class_type": "2", "name": "Rat"})"))), "1/2/rat");
}

// --- Resistance phrases ----------------------------------------------------------------------------

struct ResistCase {
    double pct;
    const char* band;
    const char* phrase;
};

// Each pair of rows probes the edges of one band. A value belongs to the first band whose ceiling
// it does not pass: -25 is still ruinous and -24 is vulnerable, whose ceiling is -1. So -0.5 is
// already past it and falls to neutral, which ends at 0.
const ResistCase RESIST_CASES[] = {
    {-60, "ruinous", "Ruined by fire."},    {-25, "ruinous", "Ruined by fire."},
    {-24, "vulnerable", "Stung by fire."},  {-1, "vulnerable", "Stung by fire."},
    {-0.5, "neutral", "Nothing special against fire."}, {0, "neutral", "Nothing special against fire."},
    {1, "resistant", "Shrugs off fire."},   {25, "resistant", "Shrugs off fire."},
    {26, "immune_ish", "Barely troubled by fire."}, {100, "immune_ish", "Barely troubled by fire."},
};

class ResistPhrase : public ::testing::TestWithParam<ResistCase> {};

TEST_P(ResistPhrase, FirstBandWhoseCeilingIsNotExceeded) {
    EXPECT_EQ(resist_band(GetParam().pct), GetParam().band);
    EXPECT_EQ(resist_phrase(GetParam().pct, "fire"), GetParam().phrase);
}

INSTANTIATE_TEST_SUITE_P(Bands, ResistPhrase, ::testing::ValuesIn(RESIST_CASES), [](const auto& info) {
    // Test names must be unique and may hold only letters, digits and underscores. Multiplying by
    // 10 before the cast keeps -0.5 apart from 0, which would both become 0 otherwise, and the
    // minus sign turns into m: neutral_at_m5 and neutral_at_0.
    std::string name = std::string(info.param.band) + "_at_" + std::to_string(static_cast<int>(info.param.pct * 10));
    for (char& c : name)
        if (c == '-') c = 'm';
    return name;
});

// --- Recorders -------------------------------------------------------------------------------------

TEST(Journal, KillsCountByKindAndAdvanceHunts) {
    Journal journal;
    Quest hunt;
    hunt.giver_role = "MOBMASTER";
    // Has to be written exactly as creature_kind builds it, lower case included, or the kill would
    // not match the hunt.
    hunt.target_key = "112/102/frost eagle";
    hunt.target_name = "frost eagle";
    ASSERT_TRUE(journal.quests().accept(hunt));

    auto first = creature(R"({"race": "112", "class_type": "102", "name": "Frost Eagle"})");
    auto second = creature(R"({"race": "112", "class_type": "102", "name": "frost eagle "})");
    std::vector<Quest> completed = journal.record_kill(first);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(contract_complete_line(completed[0]), "Contract complete: return to the Mobmaster to claim your reward!");
    // A second eagle of the same kind counts in the journal but completes nothing again.
    EXPECT_TRUE(journal.record_kill(second).empty());
    // Progress stops at 1 when the hunt is complete, while the kill count goes on to 2. The two
    // spellings of the name share one key, and the entry keeps the name as first recorded.
    EXPECT_EQ(journal.quests().quest_for("MOBMASTER")->progress, 1);

    ASSERT_EQ(journal.kills().size(), 1u);
    EXPECT_EQ(journal.kills().at("112/102/frost eagle").count, 2);
    EXPECT_EQ(journal.kills().at("112/102/frost eagle").name, "Frost Eagle");
    EXPECT_EQ(journal.total_kills(), 2);
    EXPECT_EQ(journal.kinds_killed(), 1);

    Player player;
    EXPECT_TRUE(journal.record_kill(Entity(player)).empty());
    EXPECT_EQ(journal.total_kills(), 2);
}

TEST(Journal, ErrandsAreNotAdvancedByKills) {
    Journal journal;
    Quest errand;
    errand.giver_role = "QUESTMASTER";
    errand.kind = "errand";
    // The key matches the rat killed below, so the errand kind is the only thing that keeps this
    // quest from advancing.
    errand.target_key = "1/2/rat";
    journal.quests().accept(errand);
    EXPECT_TRUE(journal.record_kill(creature(R"({"race": "1", "class_type": "2", "name": "rat"})")).empty());
    EXPECT_EQ(journal.quests().quest_for("QUESTMASTER")->progress, 0);
}

TEST(Journal, PeopleStrikesDeathsAndGold) {
    Journal journal;
    auto warden = creature(R"({"race": "000", "class_type": "105", "name": "hunt warden"})");
    auto wolf = creature(R"({"race": "101", "class_type": "100", "name": "grey wolf"})");
    journal.record_person(warden);
    journal.record_person(creature(R"({"race": "000", "class_type": "105", "name": "Hunt Warden"})"));
    EXPECT_EQ(journal.people_met(), 1);

    // Types are kept in the order they were first seen. The second slash adds nothing and the
    // empty type is ignored, so four strikes leave two entries.
    journal.record_strike(wolf, "slash");
    journal.record_strike(wolf, "fire");
    journal.record_strike(wolf, "slash");
    journal.record_strike(wolf, "");
    EXPECT_EQ(journal.known_types(wolf), (std::vector<std::string>{"slash", "fire"}));
    EXPECT_EQ(journal.known_types("101/100/grey wolf"), (std::vector<std::string>{"slash", "fire"}));
    EXPECT_EQ(journal.observations().at("101/100/grey wolf").race, "101");
    EXPECT_TRUE(journal.known_types(warden).empty());

    journal.record_death();
    journal.record_death();
    EXPECT_EQ(journal.deaths(), 2);
    // Only positive amounts count: 25 + 5 makes 30, and the -10 is dropped, not subtracted.
    for (int64_t amount : {25, 0, -10, 5}) journal.record_gold(amount);
    EXPECT_EQ(journal.gold_earned(), 30);
}

// --- Saving ----------------------------------------------------------------------------------------

TEST(Journal, RoundTripKeepsEverythingAndUnknownKeys) {
    Journal journal;
    journal.record_kill(creature(R"({"race": "101", "class_type": "100", "name": "grey wolf"})"));
    journal.record_person(creature(R"({"race": "000", "class_type": "105", "name": "hunt warden"})"));
    journal.record_strike(creature(R"({"race": "101", "class_type": "100", "name": "grey wolf"})"), "pierce");
    journal.record_gold(40);
    journal.record_death();
    journal.quests().add_points(7);
    Json blob = journal.to_dict();
    // Keys the journal does not know, one at the top level and one inside quests, must come back
    // out of to_dict after a load, so that saving does not lose them.
    blob["bestiary_notes"] = Json{{"101/100/grey wolf", "bites hard"}};
    blob["quests"]["ledger_version"] = 3;

    Journal loaded;
    loaded.load(blob);
    Json again = loaded.to_dict();
    EXPECT_EQ(again["bestiary_notes"], blob["bestiary_notes"]);
    EXPECT_EQ(again["quests"]["ledger_version"], 3);
    EXPECT_EQ(loaded.total_kills(), 1);
    EXPECT_EQ(loaded.people_met(), 1);
    EXPECT_EQ(loaded.known_types("101/100/grey wolf"), std::vector<std::string>{"pierce"});
    EXPECT_EQ(loaded.gold_earned(), 40);
    EXPECT_EQ(loaded.deaths(), 1);
    EXPECT_EQ(loaded.quests().quest_points(), 7);
    for (const char* key : {"kills", "deaths", "gold_earned", "people", "observations", "quests"})
        EXPECT_EQ(again[key], blob[key]) << key;
}

// Damaged blobs: every section of the wrong type, or holding entries of the wrong type, gives its
// default and never throws.
struct DamagedCase {
    const char* label;
    const char* blob;
    int64_t kills;
    int64_t deaths;
    int64_t gold;
    int64_t people;
    size_t observed_types;  // types known for "1/2/rat"
};

// In EntriesOfWrongType only the cat adds kills: its 2.9 is cut to 2, while the bare number, the
// text count and the -4 give nothing. Negative deaths become 0, gold 12.7 becomes 12, and the type
// list keeps fire once and cold. In HugeNumbers the oversized floating-point values fall back to
// 0, but the oversized integer for gold is held at the largest int64_t.
const DamagedCase DAMAGED_CASES[] = {
    {"NotAnObject", R"([1, 2, 3])", 0, 0, 0, 0, 0},
    {"NullBlob", R"(null)", 0, 0, 0, 0, 0},
    {"SectionsOfWrongType", R"({"kills": "many", "deaths": "two", "gold_earned": [5], "people": 4,
                                "observations": "none", "quests": "lots"})", 0, 0, 0, 0, 0},
    {"EntriesOfWrongType", R"({"kills": {"1/2/rat": 5, "1/2/bat": {"name": 3, "count": "x"},
                                         "1/2/cat": {"name": "cat", "count": 2.9}, "1/2/dog": {"count": -4}},
                               "deaths": -3, "gold_earned": 12.7,
                               "people": {"a": [], "b": {"name": 5}, "c": "innkeeper"},
                               "observations": {"1/2/rat": {"name": "rat",
                                                            "types": ["fire", "", 3, null, "fire", "cold"]},
                                                "1/2/eel": "wet"}})",
     2, 0, 12, 2, 2},
    {"HugeNumbers", R"({"deaths": 1e300, "gold_earned": 18446744073709551615,
                        "kills": {"1/2/rat": {"name": "rat", "count": 1e30}}})", 0, 0, 9223372036854775807, 0, 0},
};

class DamagedJournal : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedJournal, GivesDefaultsNeverAnError) {
    const DamagedCase& c = GetParam();
    Journal journal;
    // Gives the journal something to lose. Every row expects 0 deaths, so a load that gave up
    // early and kept the old state would show 1.
    journal.record_death();
    ASSERT_NO_THROW(journal.load(Json::parse(c.blob)));
    EXPECT_EQ(journal.total_kills(), c.kills);
    EXPECT_EQ(journal.deaths(), c.deaths);
    EXPECT_EQ(journal.gold_earned(), c.gold);
    EXPECT_EQ(journal.people_met(), c.people);
    EXPECT_EQ(journal.known_types("1/2/rat").size(), c.observed_types);
    EXPECT_TRUE(journal.quests().active_quests().empty());
    // What was salvaged must also be fit to save again.
    ASSERT_NO_THROW(journal.to_dict().dump());
}

INSTANTIATE_TEST_SUITE_P(Blobs, DamagedJournal, ::testing::ValuesIn(DAMAGED_CASES),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tw
