/*
 * Tests the journal window on two levels. The row and wording functions turn a JournalFacts into
 * plain lines of text, which are compared word for word. The panel tests hand the same kind of
 * facts to a JournalPanel, size and show it, lay it out with fixed text sizes and send it key and
 * mouse events. The fixture holds one Journal, made new for each test, so kills and quests
 * recorded in one test do not reach the next.
 */
#include "ui/panels/journal_panel.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quests/journal.hpp"
#include "sdl_events.hpp"

namespace tw {
namespace {

using test::key_down;
using test::mouse_down;

// The name doubles as the id. Race, class and name are also the three parts of the target_key in
// the quest test. Each call makes a new record, so two wolves count as one kind by content and not
// by pointer.
RecordPtr creature(const std::string& race, const std::string& name) {
    return std::make_shared<Json>(Json{{"id", name}, {"race", race}, {"class_type", "000"}, {"name", name}});
}

StyledMeasure fixed_measure() {
    StyledMeasure m;
    m.width = [](std::string_view s, int, bool) { return static_cast<int>(s.size()) * 10; };
    m.line_height = [](int, bool) { return 20; };
    return m;
}

std::vector<std::string> texts(const std::vector<JournalRow>& rows) {
    std::vector<std::string> out;
    for (const JournalRow& r : rows) out.push_back(r.text);
    return out;
}

bool has(const std::vector<JournalRow>& rows, const std::string& text) {
    for (const JournalRow& r : rows)
        if (r.text == text) return true;
    return false;
}

class JournalPanelTest : public ::testing::Test {
protected:
    // The facts point at the fixture's journal instead of copying it, so kills recorded later show
    // through facts made earlier. Race 100 has -50 against fire and any other pair gives 0, which
    // makes the fire line on the creatures page easy to tell from the rest.
    JournalFacts facts() {
        JournalFacts f;
        f.journal = &journal;
        f.player_name = "Wren";
        f.places_total = 8;
        f.race_resistance = [](std::string_view race, std::string_view type) {
            return race == "100" && type == "fire" ? -50.0 : 0.0;
        };
        f.damage_types = {"slash", "fire"};
        f.satisfied = [](std::string_view) { return false; };
        return f;
    }
    Journal journal;
};

// The text in got is worked out while the table is built, so the test body only compares two
// strings. The name becomes the test's suffix and must be unique.
struct TextCase {
    const char* name;
    std::string got;
    std::string want;
};

class JournalText : public ::testing::TestWithParam<TextCase> {};

TEST_P(JournalText, ReadsAsThePlayerExpects) { EXPECT_EQ(GetParam().got, GetParam().want); }

// Half a percent rounds to the even number: 3 of 8 is 37.5, shown as 38, and 1 of 8 is 12.5, shown
// as 12. Waiting time rounds up: 31 rounds of 2000 ms are 62 seconds, so about 2 minutes. Played
// time leaves out zero parts, so 3600 seconds reads 1h and 3720 reads 1h 2m.
INSTANTIATE_TEST_SUITE_P(
    Wording, JournalText,
    ::testing::Values(TextCase{"Played59Seconds", played_text(59), "under a minute"},
                      TextCase{"PlayedOneHour", played_text(3600), "1h"},
                      TextCase{"PlayedAnHourAndTwo", played_text(3720), "1h 2m"},
                      TextCase{"PlayedFiveMinutes", played_text(300), "5m"},
                      TextCase{"ThreeOfEightRoundsToEven", places_text(3, 8), "Places seen: 3 of 8  (38% of the world)"},
                      TextCase{"OneOfEightRoundsToEven", places_text(1, 8), "Places seen: 1 of 8  (12% of the world)"},
                      TextCase{"ThirtyOneRounds", about_minutes(31, 2000), "about 2 minutes"},
                      TextCase{"OneRound", about_minutes(1, 2000), "about 1 minute"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JournalPanelTest, WithoutARecordThePageSaysNothingWasRecorded) {
    // No journal is set in these facts, so each page must answer with a single dim row.
    JournalFacts f;
    for (const char* page : JOURNAL_PAGES)
        EXPECT_EQ(journal_rows(page, f), (std::vector<JournalRow>{{JournalRowKind::dim, "Nothing has been recorded yet."}}));
}

TEST_F(JournalPanelTest, TheStoryCountsKindsInTheSingularAndThePlural) {
    EXPECT_EQ(texts(journal_rows("story", facts())),
              (std::vector<std::string>{"Your Story", "Wren, so far.", "Time adventuring: under a minute",
                                        "Creatures slain: none yet", "You have never fallen.", "Gold earned: none yet",
                                        "People met: no one yet", "Places seen: 0 of 8  (0% of the world)"}));
    // Two kills of the same creature raise the total to 2 but the kinds only to 1. The bandit then
    // makes it 3 kills of 2 kinds, which brings in the plural.
    journal.record_kill(Entity(creature("100", "grey wolf")));
    journal.record_kill(Entity(creature("100", "grey wolf")));
    EXPECT_TRUE(has(journal_rows("story", facts()), "Creatures slain: 2  (1 different kind)"));
    journal.record_kill(Entity(creature("101", "bandit")));
    journal.record_death();
    journal.record_gold(40);
    std::vector<JournalRow> rows = journal_rows("story", facts());
    EXPECT_TRUE(has(rows, "Creatures slain: 3  (2 different kinds)"));
    EXPECT_TRUE(has(rows, "Times you have fallen: 1"));
    EXPECT_TRUE(has(rows, "Gold earned: 40"));
}

TEST_F(JournalPanelTest, CreaturesAreListedByKillsWithWhatWasLearnedOfThem) {
    EXPECT_EQ(texts(journal_rows("creatures", facts()))[1], "Nothing yet. Go adventure!");
    // The recording order differs from the order expected below. The bandit falls first but has
    // one kill to the wolf's two, and the wolf's strikes come as fire, arcane, slash. The bat is
    // struck and never killed, which puts it in the second section.
    RecordPtr wolf = creature("100", "grey wolf"), bandit = creature("101", "bandit"), bat = creature("100", "cave bat");
    journal.record_kill(Entity(bandit));
    journal.record_kill(Entity(wolf));
    journal.record_kill(Entity(wolf));
    journal.record_strike(Entity(wolf), "fire");
    journal.record_strike(Entity(wolf), "arcane");
    journal.record_strike(Entity(wolf), "slash");
    journal.record_strike(Entity(bat), "slash");
    std::vector<std::string> rows = texts(journal_rows("creatures", facts()));
    ASSERT_GE(rows.size(), 9u);
    EXPECT_EQ(rows[0], "Creatures Slain");
    EXPECT_EQ(rows[1], "2  x  Grey wolf");
    // The constants' order first (slash, fire), then the rest alphabetically.
    EXPECT_EQ(rows[2], "      " + resist_phrase(0, "slash"));
    EXPECT_EQ(rows[3], "      " + resist_phrase(-50, "fire"));
    EXPECT_EQ(rows[4], "      " + resist_phrase(0, "arcane"));
    EXPECT_EQ(rows[5], "1  x  Bandit");
    EXPECT_EQ(rows[6], "");
    EXPECT_EQ(rows[7], "Studied, Not Slain");
    EXPECT_EQ(rows[8], "Cave bat");
}

TEST_F(JournalPanelTest, TheQuestsPageTellsEachContractAndTheStanding) {
    std::vector<JournalRow> empty = journal_rows("quests", facts());
    EXPECT_TRUE(has(empty, "You are not carrying any contracts."));
    EXPECT_TRUE(has(empty, "Quest Points: none yet"));
    Quest hunt;
    hunt.giver_role = "MOBMASTER";
    hunt.target_key = "100/000/grey wolf";
    hunt.target_name = "grey wolf";
    hunt.required = 3;
    hunt.progress = 1;
    journal.quests().accept(hunt);
    journal.quests().abandon("QUESTMASTER", 0, 31);  // nothing to abandon: no cooldown either
    // Saving, editing and loading the quest state sets a cooldown and points directly, and the
    // accepted hunt travels along in the same blob. The cooldown ends at tick 131, so at tick 100
    // there are 31 left, the same 31 rounds that read as about 2 minutes in the wording table.
    Json blob = journal.quests().to_dict();
    blob["cooldowns"]["QUESTMASTER"] = 131;
    blob["quest_points"] = 12;
    journal.quests().load(blob);
    JournalFacts f = facts();
    f.now_tick = 100;
    std::vector<JournalRow> rows = journal_rows("quests", f);
    EXPECT_TRUE(has(rows, "Grey wolf"));
    EXPECT_TRUE(has(rows, "      For the Mobmaster. 1 of 3 slain."));
    EXPECT_TRUE(has(rows, "Waiting On You"));
    EXPECT_TRUE(has(rows, "You gave up a contract, so these givers have nothing for you yet: Questmaster (about 2 minutes)."));
    EXPECT_TRUE(has(rows, "Quest Points: 12"));
    EXPECT_TRUE(has(rows, "      The Mobmaster is sending you after level 5 creatures; 5 more before he raises his sights."));
    // Progress is still 1 of 3, so the claim line follows the satisfied callback and not the
    // count.
    f.satisfied = [](std::string_view role) { return role == "MOBMASTER"; };
    EXPECT_TRUE(has(journal_rows("quests", f), "      Done -- return to a Mobmaster to claim your reward."));
}

TEST_F(JournalPanelTest, LeftAndRightChangePageAndWrap) {
    JournalPanel panel(nullptr);
    panel.set_facts(facts());
    panel.set_screen(SDL_Rect{}, 1024, 768);
    panel.show();
    panel.ensure_layout(fixed_measure());
    // Right twice reaches the last of the three pages, a third press wraps to the first, and left
    // wraps back the other way.
    EXPECT_STREQ(panel.page(), "story");
    panel.handle_event(key_down(SDLK_RIGHT));
    panel.handle_event(key_down(SDLK_RIGHT));
    EXPECT_STREQ(panel.page(), "quests");
    panel.handle_event(key_down(SDLK_RIGHT));
    EXPECT_STREQ(panel.page(), "story");
    panel.handle_event(key_down(SDLK_LEFT));
    EXPECT_STREQ(panel.page(), "quests");
    // A click on a tab picks its page; a click outside closes.
    const SDL_Rect& tab = panel.layout().tabs[1];
    panel.handle_event(mouse_down(tab.x + 3, tab.y + 3));
    EXPECT_STREQ(panel.page(), "creatures");
    panel.handle_event(mouse_down(1, 1));
    EXPECT_FALSE(panel.visible);
}

TEST_F(JournalPanelTest, ThePageIsLaidOutOnlyWhenItsContentChanges) {
    JournalPanel panel(nullptr);
    JournalFacts f = facts();
    panel.set_facts(f);
    panel.set_screen(SDL_Rect{}, 1024, 768);
    panel.show();
    for (int i = 0; i < 5; ++i) panel.ensure_layout(fixed_measure());
    EXPECT_EQ(panel.layouts(), 1);
    f.playtime_seconds = 30;  // still under a minute: the same words
    panel.set_facts(f);
    panel.ensure_layout(fixed_measure());
    EXPECT_EQ(panel.layouts(), 1);
    // The facts are not set again here: the panel must notice the kill through the journal pointer
    // it already has.
    journal.record_kill(Entity(creature("100", "grey wolf")));
    panel.ensure_layout(fixed_measure());
    EXPECT_EQ(panel.layouts(), 2);
    panel.set_page(2);
    panel.ensure_layout(fixed_measure());
    EXPECT_EQ(panel.layouts(), 3);
    panel.set_screen(SDL_Rect{}, 800, 640);  // a narrower frame
    panel.ensure_layout(fixed_measure());
    EXPECT_EQ(panel.layouts(), 4);
}

TEST_F(JournalPanelTest, EachPageKeepsItsScrollAndOpeningResetsTheCurrentOne) {
    // Forty different names make forty kinds to list, long enough for a full PAGE_STEP to fit
    // before the end of the page.
    for (int i = 0; i < 40; ++i) journal.record_kill(Entity(creature("100", "beast " + std::to_string(i))));
    JournalPanel panel(nullptr);
    panel.set_facts(facts());
    panel.set_screen(SDL_Rect{}, 900, 640);
    panel.show();
    panel.set_page(1);
    panel.ensure_layout(fixed_measure());
    panel.handle_event(key_down(SDLK_PAGEDOWN));
    EXPECT_EQ(panel.scroll(1), JournalPanel::PAGE_STEP);
    panel.handle_event(key_down(SDLK_LEFT));
    panel.ensure_layout(fixed_measure());
    EXPECT_EQ(panel.scroll(0), 0);
    panel.handle_event(key_down(SDLK_RIGHT));
    EXPECT_EQ(panel.scroll(1), JournalPanel::PAGE_STEP);
    panel.hide();
    panel.show();
    EXPECT_EQ(panel.scroll(1), 0);
}

}  // namespace
}  // namespace tw
