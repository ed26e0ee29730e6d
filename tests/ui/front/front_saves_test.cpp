/*
 * Checks the layout and wording behind the load screen and the hall, calling the helper functions
 * directly with no window or game running. Stored headers and rows are turned into characters and
 * saves, then into card text, columns of saves or hall rows, while the grid tests look only at
 * rectangles. Tests that check formatted times use a fixture that sets the process time zone to
 * UTC and puts the old one back.
 */
#include "ui/front/front_saves.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tw {
namespace {

// Card times are local: every case here reads them in UTC.
class UtcZone : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // once setenv changes the variable.
        if (const char* tz = std::getenv("TZ")) old_ = tz;
        setenv("TZ", "UTC", 1);
        // The C library keeps its own copy of the zone, so it has to be told to read TZ again,
        // here and after restoring it.
        tzset();
    }
    void TearDown() override {
        // An unset TZ is not the same as an empty one, so a variable that was absent before is
        // removed, not set to "".
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> old_;
};

struct GridCase {
    const char* name;
    int width;
    size_t count;
    int columns;
};
class CardGridColumns : public ::testing::TestWithParam<GridCase> {};

TEST_P(CardGridColumns, AsManyAsFitAtLeastOneAndCentred) {
    const GridCase& c = GetParam();
    CardGrid g = load_card_grid(c.width, 800, c.count, 0);
    EXPECT_EQ(g.columns, c.columns);
    ASSERT_EQ(g.cards.size(), c.count);
    // An empty grid has no first card, and calling front() on an empty vector is undefined.
    if (c.count == 0) return;
    int left = g.cards.front().x;
    // Finds the right edge of the first row, which may not be full. With five cards in two columns
    // the index is 1; with three cards in one column it is 0.
    int right = g.cards[static_cast<size_t>(std::min<int>(g.columns, static_cast<int>(c.count))) - 1].x + CARD_W;
    // One pixel of difference is allowed because an odd leftover cannot be halved: 101 pixels
    // split into 50 and 51.
    EXPECT_LE(std::abs(left - (c.width - right)), 1) << "centred";
    for (const SDL_Rect& r : g.cards) {
        EXPECT_EQ(r.w, CARD_W);
        EXPECT_EQ(r.h, CARD_H);
    }
}

// At width 1920 nine cards give five columns but two cards give two, so a short row is centred on
// the cards it has. With no cards the count is still two. The names become part of the test names,
// so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Widths, CardGridColumns,
                         ::testing::Values(GridCase{"OneColumn", 600, 3, 1}, GridCase{"SmallWindowTwo", 900, 5, 2},
                                           GridCase{"WideFive", 1920, 9, 5}, GridCase{"FewerCardsThanRoom", 1920, 2, 2},
                                           GridCase{"NoCards", 1024, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CardGrid, ScrollMovesTheCardsAndStopsAtTheLastRow) {
    CardGrid top = load_card_grid(900, 640, 9, 0);
    EXPECT_GT(top.max_scroll(), 0);
    // A scroll far past the end is limited to max_scroll(), so the first card moves up by exactly
    // that amount and not by 100000.
    CardGrid far = load_card_grid(900, 640, 9, 100000);
    EXPECT_EQ(top.cards[0].y - far.cards[0].y, top.max_scroll());
    // The last card's bottom is inside the area once scrolled to the end.
    EXPECT_LE(far.cards.back().y + CARD_H, far.area.y + far.area.h);
    // With a single card there is nothing to scroll, so the requested 50 is ignored and the card
    // stays in its starting place.
    CardGrid one = load_card_grid(900, 640, 1, 50);
    EXPECT_EQ(one.max_scroll(), 0);
    EXPECT_EQ(one.cards[0].y, one.area.y + CARD_GAP / 2);
}

TEST_F(UtcZone, ACardShowsLevelPoolsAreaAndBadge) {
    Json header = Json::parse(R"({"slug": "wren", "updated_at": 1717621620.5, "dead": false,
        "summary": {"name": "Wren", "race": "Elf", "class": "Mage", "level": 7, "hp": 30, "max_hp": 41,
                    "mp": 12, "max_mp": 60, "uses_mana": true, "area": "ashgrove", "hardcore": true}})");
    CardText t = card_text(character_from_header(header));
    EXPECT_EQ(t.name, "Wren");
    EXPECT_EQ(t.lines, (std::vector<std::string>{"Level 7", "Elf Mage", "HP 30/41", "MP 12/60", "ashgrove"}));
    // The half second in updated_at does not show. 1717621620 is 21:07 UTC on 5 June, and the two
    // spaces before the hour are a separator, not padding.
    EXPECT_EQ(t.time, "Jun 05  9:07 PM");
    EXPECT_EQ(t.badge, "HARDCORE");

    // The summary still says hardcore, so this also checks that a fallen hero's badge takes
    // precedence. Without mana the MP line is left out entirely.
    header["dead"] = true;
    header["summary"]["uses_mana"] = false;
    t = card_text(character_from_header(header));
    EXPECT_EQ(t.badge, "FALLEN");
    EXPECT_EQ(t.lines, (std::vector<std::string>{"Level 7", "Elf Mage", "HP 30/41", "ashgrove"}));

    // A header without a summary still makes a card, named after its folder.
    t = card_text(character_from_header(Json::parse(R"({"slug": "lost-one"})")));
    EXPECT_EQ(t.name, "lost-one");
    EXPECT_EQ(t.badge, "");
}

// Goes through save_from_row, so the tests below also cover how a stored row is read. The path
// joins kind and time, as in "/s/auto1013", which keeps rows apart.
SaveChoice row(const char* kind, int64_t at, const char* label = "", bool valid = true, const char* reason = "") {
    Json r = {{"path", std::string("/s/") + kind + std::to_string(at)}, {"kind", kind}, {"saved_at", at}, {"valid", valid},
              {"reason", reason}, {"summary", {{"label", label}, {"level", 12}, {"area", "north-road"}, {"name", "Wren"}}}};
    return save_from_row(r);
}

TEST_F(UtcZone, SavesSplitIntoThreeColumnsOfAtMostTenNewestFirst) {
    std::vector<SaveChoice> saves;
    // Fourteen autosaves at 1000 to 1013 go in oldest first. The column must turn them round and
    // keep ten, 1013 down to 1004, dropping the four oldest.
    for (int i = 0; i < 14; ++i) saves.push_back(row("auto", 1000 + i));
    saves.push_back(row("quick", 50));
    saves.push_back(row("manual", 60, "Before the crypt, with every potion I own"));
    saves.push_back(row("manual", 70, "", false, "made by a newer build of the game"));
    std::vector<BucketColumn> cols = bucket_columns(saves);
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].heading, "Quicksave");
    EXPECT_EQ(cols[1].heading, "Autosaves");
    EXPECT_EQ(cols[2].heading, "Manual Saves");
    ASSERT_EQ(cols[1].rows.size(), 10u);
    EXPECT_EQ(cols[1].rows.front().save.saved_at, 1013);
    EXPECT_EQ(cols[1].rows.back().save.saved_at, 1004);
    EXPECT_EQ(cols[1].rows.front().title, "Level 12");
    EXPECT_EQ(cols[1].rows.front().sub, "north-road");
    ASSERT_EQ(cols[2].rows.size(), 2u);
    // The invalid one is newer: first, its reason where the area would be (cut to 26).
    EXPECT_FALSE(cols[2].rows[0].save.valid);
    EXPECT_EQ(cols[2].rows[0].sub, "made by a newer build of t");
    // A labelled save: the label in quotes cut to 24, then the level and area.
    EXPECT_EQ(cols[2].rows[1].title, "\"Before the crypt, with ");
    EXPECT_EQ(cols[2].rows[1].sub, "L12 \u00b7 north-road");
    // Fifty seconds after the epoch is still midnight, which the 12-hour clock writes as 12:00 AM.
    EXPECT_EQ(cols[0].rows[0].time, "Jan 01  12:00 AM");
    EXPECT_EQ(bucket_heading(saves, "wren"), "Wren \u2014 Saves");
    // With no save to take a name from, the heading falls back to the slug.
    EXPECT_EQ(bucket_heading({}, "wren"), "wren \u2014 Saves");
}

TEST(CutText, NeverSplitsACharacter) {
    EXPECT_EQ(cut_text("\u00e9\u00e9\u00e9", 2), "\u00e9\u00e9");
    EXPECT_EQ(cut_text("ab", 5), "ab");
    // Lengths count characters, not bytes: the dash is three bytes in UTF-8, so a cut to one
    // character returns all three. Together with z and a two-byte letter it makes six bytes but a
    // length of three.
    EXPECT_EQ(cut_text("\xe2\x80\x94z", 1), "\xe2\x80\x94");
    EXPECT_EQ(text_length("\xe2\x80\x94z\u00e9"), 3u);
}

TEST(DeleteConfirm, NamesTheHeroInQuotes) {
    EXPECT_EQ(delete_confirm_lines("Wren"), (std::vector<std::string>{"Delete this hero?", "\"Wren\" and all of their saves",
                                                                      "will be gone for good. This cannot be undone."}));
}

TEST(Thousands, GroupsOfThree) {
    EXPECT_EQ(with_thousands(0), "0");
    EXPECT_EQ(with_thousands(999), "999");
    EXPECT_EQ(with_thousands(1000), "1,000");
    EXPECT_EQ(with_thousands(1234567), "1,234,567");
    // The minus sign is not counted as a digit when the commas are placed.
    EXPECT_EQ(with_thousands(-45000), "-45,000");
}

TEST_F(UtcZone, TheHallListsEachNonEmptyBoardThenTheFallen) {
    HallSnapshot hall;
    EXPECT_TRUE(hall.empty());
    EXPECT_TRUE(hall_rows(hall).empty());
    hall.boards["highest_level"] = {Json{{"name", "Wren"}, {"value", 31}}, Json{{"name", ""}, {"value", 9}}};
    hall.boards["greatest_fortune"] = {Json{{"name", "Tamsin"}, {"value", 1234567}}};
    // A board that exists but has no entries must not produce a heading.
    hall.boards["mightiest_kill"] = {};
    hall.deaths = {Json{{"name", "Ash"}, {"level", 14}, {"area", "old-mine"}, {"died_at", 1717621620}, {"continued", true}},
                   Json{{"level", 3}}};
    EXPECT_FALSE(hall.empty());
    std::vector<HallRow> rows = hall_rows(hall);
    std::vector<std::string> left, right;
    for (const HallRow& r : rows) left.push_back(r.left), right.push_back(r.right);
    EXPECT_EQ(left, (std::vector<std::string>{"Greatest Heroes", "1.  Wren", "2.  ?", "Greatest Fortune", "1.  Tamsin", "The Fallen",
                                              "Ash", "an unknown soul"}));
    EXPECT_EQ(right[1], "Level 31");
    EXPECT_EQ(right[4], "1,234,567 gold");
    EXPECT_EQ(rows[0].gap_before, 14);
    EXPECT_EQ(rows[0].height, 46);
    EXPECT_EQ(rows[1].height, 34);
    EXPECT_EQ(rows[6].height, 86);
    EXPECT_EQ(rows[6].where, "Fell in old-mine   \u00b7   Jun 05  9:07 PM");
    EXPECT_EQ(rows[6].fate, "Carried on in Normal.");
    // A death with no area or time keeps its line: the place gets a stock phrase and the part
    // after the dot stays empty.
    EXPECT_EQ(rows[7].where, "Fell in parts unknown   \u00b7   ");
    EXPECT_EQ(rows[7].fate, "Laid to rest.");

    hall.boards["mightiest_kill"] = {Json{{"name", "Wren"}, {"value", 22}, {"label", "the bone king"}},
                                     Json{{"name", "Ash"}, {"value", 12}, {"label", ""}}};
    rows = hall_rows(hall);
    // The filled board takes its place after the three rows of Greatest Heroes, ahead of Greatest
    // Fortune. An empty label becomes "foe" in the second deed.
    EXPECT_EQ(rows[3].left, "Mightiest Deeds");
    EXPECT_EQ(rows[4].right, "slew a level-22 the bone king");
    EXPECT_EQ(rows[5].right, "slew a level-12 foe");
}

}  // namespace
}  // namespace tw
