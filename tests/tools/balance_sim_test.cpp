/*
 * Tests the balance simulator from its arithmetic outwards: interval and override tables first,
 * then small seeded fights on the shipped content, then the report tables built from recorded
 * result lines. The tests that build a Simulator sit in fixtures that capture standard output for
 * the whole test. Repeatability is checked by playing the same cell or run twice and comparing the
 * two, not by storing expected fight results. The last two tests need no game, since they feed
 * text lines straight to the renderers.
 */
#include "balance_sim.hpp"

#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "balance_report.hpp"
#include "data/utilities.hpp"
#include "shell/game.hpp"
#include "shell/paths.hpp"
#include "services/game_services.hpp"
#include "source_dir.hpp"
#include "test_support.hpp"

namespace balance {
namespace {

// ---- Wilson intervals ----

struct WilsonCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores, and
    // must be unique within the table.
    const char* name;
    int wins;
    int fights;
    double low;
    double high;
};

class WilsonTable : public ::testing::TestWithParam<WilsonCase> {};

TEST_P(WilsonTable, MatchesTheScoreInterval) {
    const WilsonCase& c = GetParam();
    auto [low, high] = wilson_interval(c.wins, c.fights);
    // The expected bounds are written to four decimals, so the tolerance leaves room for their
    // rounding.
    EXPECT_NEAR(low, c.low, 5e-4);
    EXPECT_NEAR(high, c.high, 5e-4);
}

// The bounds fit a 95% interval with z = 1.96. For 0 wins in 10 the upper bound is z² / (n + z²) =
// 3.8416 / 13.8416 = 0.2775, so no wins still does not mean a rate of zero. With no fights the
// interval is the whole range from 0 to 1.
INSTANTIATE_TEST_SUITE_P(Balance, WilsonTable,
                         ::testing::Values(WilsonCase{"NoFightsSaysNothing", 0, 0, 0.0, 1.0},
                                           WilsonCase{"HalfOfTen", 5, 10, 0.2366, 0.7634},
                                           WilsonCase{"NoneOfTenStillLeavesRoomAbove", 0, 10, 0.0, 0.2775},
                                           WilsonCase{"AllOfTenStillLeavesRoomBelow", 10, 10, 0.7225, 1.0},
                                           WilsonCase{"NarrowsWithMoreFights", 50, 100, 0.4038, 0.5962}),
                         [](const ::testing::TestParamInfo<WilsonCase>& info) { return std::string(info.param.name); });

// ---- Configuration overrides ----

struct OverrideCase {
    const char* name;
    const char* text;
    bool valid;
    // Read only when valid is true, as is value, so refused rows leave both blank.
    const char* path;
    const char* value;  // the expected value as JSON text
};

class OverrideTable : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(OverrideTable, ParsesPathAndValue) {
    const OverrideCase& c = GetParam();
    auto parsed = parse_override(c.text);
    // A mismatch ends the test here, so the lines below never dereference an empty result.
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (!c.valid) return;
    EXPECT_EQ(parsed->first, c.path);
    // Compared as JSON values, not as text. The bare word oops in an override must therefore equal
    // the JSON string "oops", quotes included in the table.
    EXPECT_EQ(parsed->second, tw::Json::parse(c.value));
}

INSTANTIATE_TEST_SUITE_P(
    Balance, OverrideTable,
    ::testing::Values(OverrideCase{"NumberUnderASection", "hit_miss.base_hit_chance=75", true, "hit_miss.base_hit_chance", "75"},
                      OverrideCase{"FractionStaysAFraction", "damage.mob_damage_mult=1.25", true, "damage.mob_damage_mult", "1.25"},
                      OverrideCase{"ListReadsAsJson", "proficiency.conditional_passive_modifiers=[\"dodge\"]", true,
                                   "proficiency.conditional_passive_modifiers", "[\"dodge\"]"},
                      OverrideCase{"BareWordIsText", "skill_tables.spell.backlash.name=oops", true,
                                   "skill_tables.spell.backlash.name", "\"oops\""},
                      OverrideCase{"NoEqualsIsRefused", "hit_miss.base_hit_chance", false, "", ""},
                      OverrideCase{"NoPathIsRefused", "=3", false, "", ""},
                      OverrideCase{"DanglingDotIsRefused", "hit_miss.=3", false, "", ""}),
    [](const ::testing::TestParamInfo<OverrideCase>& info) { return std::string(info.param.name); });

TEST(BalanceOverrides, WriteAlongThePathAndKeepTheRest) {
    tw::Json config = tw::Json::parse(R"({"hit_miss": {"base_hit_chance": 72, "min_hit_chance": 10}})");
    // The first path goes into a section that exists and must leave its neighbour min_hit_chance
    // alone; the second names a section the configuration lacks, which has to be created.
    apply_overrides(config, {{"hit_miss.base_hit_chance", 80}, {"damage.mob_damage_mult", 2.0}});
    EXPECT_EQ(config["hit_miss"]["base_hit_chance"], 80);
    EXPECT_EQ(config["hit_miss"]["min_hit_chance"], 10);
    EXPECT_EQ(config["damage"]["mob_damage_mult"], 2.0);
}

// ---- Fights on the shipped content ----

class BalanceSim : public ::testing::Test {
protected:
    // One class at one level with no level gap and four fights keeps a run short, and the fixed
    // seed makes it repeatable. Tests that need more change their own copy.
    static Options tiny() {
        Options o;
        o.base = TW_SOURCE_DIR;
        o.classes = {"000"};
        o.levels = {5};
        o.gap_min = 0;
        o.gap_max = 0;
        o.fights = 4;
        o.seed = 7;
        return o;
    }
    tw::test::CaptureStdout quiet_;
};

// Compares rounds and remaining health as well as results, because with only four fights two
// different runs could easily reach the same number of wins.
void expect_same_fights(const CellResult& first, const CellResult& again) {
    EXPECT_EQ(first.wins, again.wins);
    EXPECT_EQ(first.losses, again.losses);
    EXPECT_EQ(first.win_rounds, again.win_rounds);
    EXPECT_EQ(first.loss_rounds, again.loss_rounds);
    EXPECT_DOUBLE_EQ(first.win_hp_frac, again.win_hp_frac);
}

TEST_F(BalanceSim, TheSameSeedPlaysTheSameFights) {
    // Each simulator is a temporary that is gone before the next line runs, so the two cells share
    // no simulator state.
    CellResult first = Simulator(tiny()).run_cell("000", 5, 5);
    CellResult again = Simulator(tiny()).run_cell("000", 5, 5);
    ASSERT_EQ(first.fights, 4);
    // Each fight ends in exactly one of these four ways, so the counts must add up to the number
    // fought.
    EXPECT_EQ(first.wins + first.losses + first.capped + first.parted, first.fights);
    expect_same_fights(first, again);
    // Fights end by a fall, not by running out of rounds.
    EXPECT_GT(first.wins + first.losses, 0);
}

// A cell's fights may not depend on what the simulator played before them: tuning compares cells run
// in any order.
TEST_F(BalanceSim, TheSameCellTwiceInOneProcessPlaysTheSameFights) {
    // One simulator is kept for both cells on purpose: anything the first leaves behind would show
    // up as a difference in the second.
    Simulator sim(tiny());
    CellResult first = sim.run_cell("000", 5, 5);
    CellResult again = sim.run_cell("000", 5, 5);
    ASSERT_EQ(first.fights, 4);
    expect_same_fights(first, again);
}

// Against the world's pool each fight is counted under the kind of creature it drew, so the kinds add
// up to the cell.
TEST_F(BalanceSim, WorldFightsAreTalliedByTheKindOfCreatureDrawn) {
    Options o = tiny();
    o.foe = "world";
    o.levels = {10};
    o.fights = 12;
    CellResult cell = Simulator(o).run_cell("000", 10, 10);
    ASSERT_EQ(cell.fights, 12);
    // With a single kind the sums below would prove little, so the draw must give at least two.
    ASSERT_GE(cell.by_creature.size(), 2u);
    int fights = 0, wins = 0;
    for (const auto& [kind, tally] : cell.by_creature) {
        // The label carries ids in brackets after the name, in the form "barn rat (100/100)".
        EXPECT_NE(kind.find(" ("), std::string::npos) << kind;
        // The first number of a tally is fights and the second is wins.
        fights += tally.first;
        wins += tally.second;
    }
    EXPECT_EQ(fights, cell.fights);
    EXPECT_EQ(wins, cell.wins);
}

TEST_F(BalanceSim, AWholeRunRendersTheSameReportTwice) {
    std::string texts[2];
    // Each pass builds its own simulator, so the whole path from setup to rendered text is
    // repeated.
    for (std::string& text : texts) {
        Simulator sim(tiny());
        text = render(sim.run(), true);
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_NE(texts[0].find("Base seed 7"), std::string::npos);
}

TEST_F(BalanceSim, TheHeroIsMadeAtItsLevelWithGearOfIt) {
    Simulator sim(tiny());
    const tw::Player& hero = sim.hero("000", 20);
    EXPECT_EQ(hero.level, 20);
    EXPECT_EQ(hero.current_hp, hero.max_hp);
    tw::RecordPtr weapon = hero.get_equipped_item("mainhand");
    // Stops the test before the weapon is dereferenced if the hand is empty.
    ASSERT_TRUE(weapon);
    EXPECT_EQ(tw::get_int(*weapon, "item_level", 0), 20);
    EXPECT_TRUE(tw::get_bool(*weapon, "random", false));
}

TEST_F(BalanceSim, CreatureLevelsSkipLevelsBelowOneAndRunOnFromTheCap) {
    Simulator sim(tiny());
    int64_t cap = sim.player_cap();
    ASSERT_GT(cap, 3);
    std::vector<int64_t> low = sim.creature_levels(1);
    ASSERT_FALSE(low.empty());
    EXPECT_EQ(low.front(), 1);
    std::vector<int64_t> top = sim.creature_levels(cap);
    // The gap is 0 in these options, yet the list for a player at the cap must still end at the
    // configured top creature level.
    EXPECT_EQ(top.back(), sim.options().top_creature_level);
}

TEST_F(BalanceSim, TheShippedCharacterStopsAtLevelFifty) {
    Simulator sim(tiny());
    EXPECT_EQ(sim.player_cap(), 50);
    tw::Game& game = sim.game();
    // Starts one level short of the cap, with far more experience than one level could need, so
    // the level would run past 50 if nothing stopped it.
    game.player() = tw::Player(sim.hero("000", 49));
    game.services().award_xp(1'000'000'000);
    EXPECT_EQ(game.player().level, 50);
}

// ---- Choices the game cannot make are refused up front, by name ----

struct RefusedChoice {
    const char* name;
    // Spoils one choice in options that are otherwise acceptable, so the refusal can only be about
    // that choice.
    std::function<void(Options&)> change;
    // A piece of text the error message must contain.
    const char* says;
};

class RefusedChoices : public ::testing::TestWithParam<RefusedChoice> {
protected:
    tw::test::CaptureStdout quiet_;
};

TEST_P(RefusedChoices, ThrowNamingTheChoice) {
    Options o;
    o.base = TW_SOURCE_DIR;
    o.gap_min = o.gap_max = 0;
    o.fights = 1;
    GetParam().change(o);
    try {
        Simulator sim(o);
        // Reached only if the constructor accepts the options; FAIL then leaves the test at once.
        // The refusal has to come from construction, before any fight is run.
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
    }
    // A refusal leaves the process as it found it: the base folder is the real one again.
    EXPECT_EQ(tw::paths::get_base_dir(), std::filesystem::absolute(TW_SOURCE_DIR));
}

// Levels 0 and 51 lie just outside the allowed range of 1 to 50, so both edges are covered.
INSTANTIATE_TEST_SUITE_P(
    Balance, RefusedChoices,
    ::testing::Values(RefusedChoice{"UnknownClass", [](Options& o) { o.classes = {"999"}; }, "class \"999\""},
                      RefusedChoice{"CreatureRace", [](Options& o) { o.race = "108"; }, "race \"108\""},
                      RefusedChoice{"LevelAboveTheCap", [](Options& o) { o.levels = {51}; }, "level 51"},
                      RefusedChoice{"LevelZero", [](Options& o) { o.levels = {0}; }, "level 0"}),
    [](const ::testing::TestParamInfo<RefusedChoice>& info) { return std::string(info.param.name); });

// Runs on two seeds, each split over processes by class, merge into one table: every cell shows the
// rate on each seed in seed order, split runs of one seed add up, and a cell outside the band on
// either seed is named with its seed.
TEST(BalanceSeedTable, MergesSplitRunsIntoOneCellPerSeed) {
    // The fields after the word cell are seed, class id, level, wins, fights and class name. The
    // lines are deliberately out of seed order, so the order in the table cannot come from the
    // input.
    std::vector<std::string> lines{
        "cell 100001 001 3 610 1000 Runecaller",
        "cell 1 000 3 540 1000 Bladesworn",
        "cell 1 000 3 560 1000 Bladesworn",  // a second run of the same seed and cell adds up
        "cell 100001 000 3 1020 2000 Bladesworn",
        "cell 1 001 3 1000 2000 Runecaller",
        "not a cell line",
    };
    std::string table = render_seed_table(lines, true);
    EXPECT_NE(table.find("Base seeds 1 / 100001"), std::string::npos) << table;
    // Seed 1 has two runs, 540 + 560 = 1100 wins in 2000 fights, or 55%; seed 100001 has 1020 in
    // 2000, or 51%.
    EXPECT_NE(table.find("| Bladesworn | 55% / 51% |"), std::string::npos) << table;
    EXPECT_NE(table.find("| Runecaller | 50% / 61% |"), std::string::npos) << table;
    // Two classes on two seeds make four rates, and only the 610 wins in 1000 fall outside the
    // band.
    EXPECT_NE(table.find("Met: 3 of 4."), std::string::npos) << table;
    EXPECT_NE(table.find("- Runecaller at level 3 on seed 100001: 61%"), std::string::npos) << table;
}

// The first-fight table: a row per kind and level, a column per class, each target set by how far
// above the player the creature stands, and a rate under it marked and named with its seed.
TEST(BalanceKindTable, JudgesEachKindByItsLevelAboveThePlayer) {
    EXPECT_EQ(start_target(-2), START_WIN_UP_TO_ONE_ABOVE);
    EXPECT_EQ(start_target(1), START_WIN_UP_TO_ONE_ABOVE);
    EXPECT_EQ(start_target(2), START_WIN_TWO_ABOVE);
    EXPECT_FALSE(start_target(3));
    // The fields are class id, player level, kind, creature level, fights and wins. The creatures
    // stand one, two and three levels above the player, and win 80%, 40% and 1% of the time for
    // the player.
    std::vector<KindCell> one_seed{{"000", 3, "barn rat (100/100)", 4, 300, 240},
                                   {"000", 3, "toll bandit (000/102)", 5, 300, 120},
                                   {"000", 3, "tollmaster (000/102)", 6, 300, 3}};
    std::vector<std::string> lines;
    for (uint32_t seed : {1u, 100001u}) {
        // The cells are turned into text and split into lines again, so the test covers both the
        // writer of this format and its reader.
        std::string text = kind_cells_text(one_seed, seed, {{"000", "Bladesworn"}});
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    lines.push_back("cell 1 000 3 5 10 Bladesworn");  // an equal-level line is not a kind
    std::string table = render_kind_table(lines, true);
    EXPECT_NE(table.find("| barn rat (100/100)    | 4     | ≥ 75%  | 80% / 80% "), std::string::npos) << table;
    EXPECT_NE(table.find("**40%** / **40%**"), std::string::npos) << "50 % wanted two levels up" << table;
    EXPECT_NE(table.find("| 6     | —      | 1% / 1%"), std::string::npos) << "no target three levels up" << table;
    // Only the rat and the bandit have a target, which makes four judged rates over two seeds. The
    // rat passes on both with 80% against 75%, and the bandit misses on both with 40% against 50%.
    EXPECT_NE(table.find("Met: 2 of 4."), std::string::npos) << table;
    EXPECT_NE(table.find("- Bladesworn against the toll bandit (000/102) of level 5 on seed 100001: 40% (wanted 50%)"),
              std::string::npos)
        << table;
}

}  // namespace
}  // namespace balance
