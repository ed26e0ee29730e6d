/*
 * Pins the small helpers the rest of the program leans on, mostly through tables of input and
 * expected output. The first half covers reading loose JSON records, rounding, path checks, floor
 * division and markup; the second half builds on these to name creatures in messages, fill in
 * tokens, wrap text and map between screen and grid. The message tests need a player, JSON
 * creatures wrapped in Entity and, for tokens, the fixture assets.
 */
#include "data/utilities.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw {

TEST(RecordReaders, ToleratesMissingNullAndWrongTypes) {
    Json rec = Json::parse(R"({"n": 5, "f": 2.9, "s": "x", "b": true, "z": null, "arr": [], "neg": -2.5})");
    EXPECT_EQ(get_int(rec, "n"), 5);
    EXPECT_EQ(get_int(rec, "f"), 2);
    // Truncation goes toward zero, so -2.5 reads as -2 where a floor would give -3.
    EXPECT_EQ(get_int(rec, "neg"), -2);
    EXPECT_EQ(get_int(rec, "s", 7), 7);
    EXPECT_EQ(get_int(rec, "z", 7), 7);
    EXPECT_EQ(get_int(rec, "missing", 7), 7);
    EXPECT_EQ(get_str(rec, "n", "d"), "d");
    EXPECT_EQ(get_str(rec, "s"), "x");
    EXPECT_TRUE(get_bool(rec, "b"));
    EXPECT_TRUE(get_bool(rec, "z", true));
    EXPECT_DOUBLE_EQ(get_double(rec, "n"), 5.0);
    EXPECT_EQ(get_int(Json::array(), "n", 3), 3);  // not a record at all
}

TEST(RecordReaders, Truthiness) {
    Json rec = Json::parse(R"({"a": 0, "b": "", "c": [], "d": {}, "e": false, "f": null,
                               "g": 1, "h": "x", "i": [0], "j": 0.5})");
    for (const char* k : {"a", "b", "c", "d", "e", "f", "missing"}) EXPECT_FALSE(is_truthy(rec, k)) << k;
    // A container counts by whether it has elements, not by what they are: [0] is true although
    // its one element is falsy.
    for (const char* k : {"g", "h", "i", "j"}) EXPECT_TRUE(is_truthy(rec, k)) << k;
}

// A tie goes to the even neighbour: 1.5 and 2.5 both round to 2, and -1.5 to -2. 2.4999 is no tie
// and simply rounds down.
TEST(Rounding, HalfToEvenAndTruncation) {
    struct Case {
        double in;
        int64_t even;
        int64_t trunc;
    } cases[] = {{0.5, 0, 0}, {1.5, 2, 1}, {2.5, 2, 2}, {-0.5, 0, 0}, {-1.5, -2, -1}, {2.4999, 2, 2}, {-2.7, -3, -2}};
    for (const Case& c : cases) {
        EXPECT_EQ(round_half_even(c.in), c.even) << c.in;
        EXPECT_EQ(truncate_to_int(c.in), c.trunc) << c.in;
    }
}

// A finite value out of range saturates, while infinity and NaN have no sensible end to stop at
// and become 0. Casting such a double straight to int64_t would be undefined behaviour.
TEST(Rounding, ValuesBeyondTheIntegerRangeStopAtItsEnds) {
    constexpr int64_t TOP = std::numeric_limits<int64_t>::max();
    constexpr int64_t BOTTOM = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* name;
        double in;
        int64_t out;
    } cases[] = {{"huge", 1e300, TOP},         {"huge negative", -1e300, BOTTOM}, {"just past the top", 9.3e18, TOP},
                 {"exact bottom", -9223372036854775808.0, BOTTOM}, {"infinity", INFINITY, 0}, {"not a number", NAN, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(truncate_to_int(c.in), c.out) << c.name;
        EXPECT_EQ(round_half_even(c.in), c.out) << c.name;
    }
    // An unsigned integer above the signed range reads as the top, never as a negative number.
    EXPECT_EQ(as_int(Json::parse("18446744073709551615")), TOP);
    EXPECT_EQ(as_int(Json::parse("9223372036854775808")), TOP);
    // The largest signed value must come through exactly; a detour through double would round it
    // up to 2^63.
    EXPECT_EQ(get_int(Json::parse(R"({"n": 9223372036854775807})"), "n"), TOP);
}

// The rule applies to each part between slashes: a part may not be empty, "." or "..", yet two
// dots inside a longer name are fine. A path that climbs out is refused even when it first enters
// a folder.
TEST(SafeRelativePath, OnlyNamesThatStayInsideTheirFolder) {
    struct Case {
        const char* name;
        const char* path;
        bool safe;
    } cases[] = {
        {"plain file", "sword.png", true},          {"sub folder", "weapons/sword.png", true},
        {"dots inside a name", "old..sword.png", true}, {"empty", "", false},
        {"absolute", "/etc/passwd", false},         {"climbs out", "../secret.png", false},
        {"climbs out later", "weapons/../../x.png", false}, {"current folder part", "./sword.png", false},
        {"empty part", "weapons//sword.png", false}, {"trailing slash", "weapons/", false},
        {"back slash", "..\\secret.png", false},    {"drive letter", "C:secret.png", false},
        {"control character", "a\nb.png", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_safe_relative_path(c.path), c.safe) << c.name;
}

// The results satisfy a = b x div + mod with mod from 0 to b - 1, also for negative a: -41 = 40 x
// -2 + 39. Plain C++ division would give -1 and -1 there.
TEST(TileMaths, FloorDivAndModAcrossSeams) {
    struct Case {
        int64_t a, b, div, mod;
    } cases[] = {{5, 40, 0, 5}, {-1, 40, -1, 39}, {-40, 40, -1, 0}, {-41, 40, -2, 39}, {80, 40, 2, 0}, {79, 40, 1, 39}};
    for (const Case& c : cases) {
        EXPECT_EQ(floor_div(c.a, c.b), c.div) << c.a;
        EXPECT_EQ(floor_mod(c.a, c.b), c.mod) << c.a;
    }
}

// Leading blanks and tags are stepped over, and so is a shouted word of two or more capitals
// ending in "!", so the sentence after it gets the capital. A digit or an unclosed tag ends the
// search with the text unchanged.
TEST(CapStatusLine, CapitalisesFirstVisibleLetter) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"hello", "Hello"},
        {"<red>goblin</red> hits you", "<red>Goblin</red> hits you"},
        {"  <combat><red>rat</red></combat>", "  <combat><red>Rat</red></combat>"},
        {"CRITICAL! you strike", "CRITICAL! You strike"},
        {"EXCEPTIONAL!!! <green>you</green> win", "EXCEPTIONAL!!! <green>You</green> win"},
        {"A cat", "A cat"},
        {"I! am", "I! am"},  // a one-letter run is not a call-out
        {"<unclosed hello", "<unclosed hello"},
        {"123 go", "123 go"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cap_status_line(c.in), c.out) << c.in;
        // A second pass must change nothing, so a line may be capitalised again on its way to the
        // screen.
        EXPECT_EQ(cap_status_line(cap_status_line(c.in)), c.out) << "twice: " << c.in;
    }
}

TEST(Markup, StripAndEscape) {
    EXPECT_EQ(strip_markup_tags("The healer says: <green>You are whole again.</green>"),
              "The healer says: You are whole again.");
    // A loose "<", a capital tag name and a digit are not markup and stay in the text.
    EXPECT_EQ(strip_markup_tags("a < b and <B>x</B> <1>"), "a < b and <B>x</B> <1>");
    std::string escaped = escape_markup("<red>Bob</red>");
    EXPECT_EQ(escaped.find('<'), std::string::npos);
    EXPECT_EQ(strip_markup_tags(escaped), escaped);
}

}  // namespace tw

#include "actors/player.hpp"
#include "data/entity_resources.hpp"
#include "fixture_assets.hpp"

namespace tw {

TEST(MessageNames, ArticlesAndReferences) {
    Player hero;
    hero.name = "Ada";
    auto rat = std::make_shared<Json>(Json::parse(R"({"name": "rat"})"));
    auto tom = std::make_shared<Json>(Json::parse(R"({"name": "old tom", "proper_name": true})"));
    auto nameless = std::make_shared<Json>(Json::object());
    Player anonymous;
    anonymous.name = "";
    // Creatures take an article and red unless flagged as a proper name, which drops the article;
    // players take no article and green. An empty player name falls back to "you", a missing
    // creature name to "creature".
    struct Case {
        Entity entity;
        const char* the;
        const char* The;
        const char* a;
        const char* colored;
    } cases[] = {
        {Entity(rat), "the rat", "The rat", "a rat", "the <red>rat</red>"},
        {Entity(tom), "old tom", "Old tom", "old tom", "<red>old tom</red>"},
        {Entity(nameless), "the creature", "The creature", "a creature", "the <red>creature</red>"},
        {Entity(hero), "Ada", "Ada", "Ada", "<green>Ada</green>"},
        {Entity(anonymous), "you", "You", "you", "<green>you</green>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(the_mob(c.entity), c.the);
        EXPECT_EQ(The_mob(c.entity), c.The);
        EXPECT_EQ(a_mob(c.entity), c.a);
        EXPECT_EQ(colored_entity_ref(c.entity), c.colored);
    }
    // The given text replaces the name only; article and colour still come from the entity.
    EXPECT_EQ(colored_entity_ref(Entity(rat), std::string_view("giant rat")), "the <red>giant rat</red>");
    EXPECT_EQ(with_indefinite_article("Amulet"), "an amulet");
    // The article follows the first letter, not the sound, hence "a hour" and "an unicorn".
    EXPECT_EQ(with_indefinite_article("hour"), "a hour");
    EXPECT_EQ(with_indefinite_article("unicorn"), "an unicorn");
}

TEST(MessageNames, TypedNamesNeverBecomeMarkup) {
    Player hero;
    hero.name = "<red>Bob</red>";
    EXPECT_EQ(hero.name, "<red>Bob</red>");  // stored as typed
    for (const std::string& text : {the_mob(Entity(hero)), colored_entity_ref(Entity(hero))}) {
        EXPECT_EQ(strip_markup_tags(text).find("Bob</red>"), std::string::npos) << text;
        EXPECT_EQ(text.find("<red>"), std::string::npos) << text;
    }
    auto assets = test::load_assets(test::basic_data_dir());
    std::string said = substitute_message_tokens("Hail, <name>!", &hero, assets.get(), Entity());
    EXPECT_EQ(said.find('<'), std::string::npos) << said;
}

TEST(MessageTokens, CaseRulesAndUnknownTokens) {
    auto assets = test::load_assets(test::basic_data_dir());
    Player hero;
    hero.name = "Ada";
    hero.race = "001";  // Elf
    auto rat = std::make_shared<Json>(Json::parse(R"({"name": "rat"})"));
    // The token's case drives the result: all capitals give capitals, and lower case turns "Elf"
    // into "elf". A name is the exception, keeping its own case for anything but all capitals.
    // Unknown tokens such as <gold> pass through, so colour tags survive.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<race>", "elf"},
        {"<RACE>", "ELF"},
        {"<Race>", "Elf"},
        {"<class> <CLASS>", "warrior WARRIOR"},
        {"<name> <NAME> <nAme>", "Ada ADA Ada"},
        {"<mob> says hi", "rat says hi"},
        {"<gold>coins</gold>", "<gold>coins</gold>"},
        {"in <area>", "in Riverside"},
        {"no tokens", "no tokens"},
        {"<race", "<race"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(substitute_message_tokens(c.in, &hero, assets.get(), Entity(rat), std::string_view("Riverside")), c.out)
            << c.in;
    }
    EXPECT_EQ(substitute_message_tokens("<area> <name>", nullptr, nullptr, Entity()), "<area> <name>");
}

TEST(TextHelpers, JoinWrapAndMitigation) {
    EXPECT_EQ(join_with_and({}), "");
    EXPECT_EQ(join_with_and({"a"}), "a");
    EXPECT_EQ(join_with_and({"a", "b"}), "a and b");
    EXPECT_EQ(join_with_and({"a", "b", "c"}), "a, b, and c");

    // Ten units a character makes a width of 100 hold ten characters: "the quick" fits at 90,
    // adding " brown" would need 150.
    TextMeasure by_chars = [](std::string_view s) { return static_cast<int>(s.size()) * 10; };
    EXPECT_EQ(wrap_text("the quick brown fox", by_chars, 100), (std::vector<std::string>{"the quick", "brown fox"}));
    // A word wider than the line gets a line of its own and is not split.
    EXPECT_EQ(wrap_text("a supercalifragilistic b", by_chars, 50),
              (std::vector<std::string>{"a", "supercalifragilistic", "b"}));
    EXPECT_TRUE(wrap_text("   ", by_chars, 50).empty());

    EXPECT_EQ(mitigation_lead(10, 0, true), "for ");
    EXPECT_EQ(mitigation_lead(10, 3, true), "for 10, but armor stops 3, dealing ");
    EXPECT_EQ(mitigation_lead(10, 3, false), "for 10, but 3 is resisted, dealing ");
}

TEST(ScreenCoordinates, GridAndPanels) {
    ScreenRect view{100, 50, 640, 480};
    // Player at (20, 13), tiles of 64: the player's tile corner sits at the panel centre.
    EXPECT_EQ(screen_to_grid(view, 100 + 320, 50 + 240, 20, 13, 64, 1.0), std::make_pair(int64_t{20}, int64_t{13}));
    // One pixel up and left already belongs to the neighbouring tile, so the offset must be
    // floored, not truncated.
    EXPECT_EQ(screen_to_grid(view, 100 + 319, 50 + 239, 20, 13, 64, 1.0), std::make_pair(int64_t{19}, int64_t{12}));
    // The panel corner is 320 / 64 = 5 tiles left and 240 / 64 = 3.75 tiles up, which floors to
    // -4.
    EXPECT_EQ(screen_to_grid(view, 100, 50, 0, 0, 64, 1.0), std::make_pair(int64_t{-5}, int64_t{-4}));  // a neighbour
    // Zoom 0.5 shrinks a tile to 32 pixels, so 48 pixels are 1.5 tiles and land on 21; at zoom 1
    // they would stay on 20.
    EXPECT_EQ(screen_to_grid(view, 100 + 320 + 48, 50 + 240, 20, 13, 64, 0.5), std::make_pair(int64_t{21}, int64_t{13}));
    EXPECT_EQ(screen_to_grid(std::nullopt, 400, 300, 20, 13, 64, 1.0), std::make_pair(int64_t{0}, int64_t{0}));
    EXPECT_EQ(grid_to_screen(3, 4, 10, 20, 64), std::make_pair(int64_t{182}, int64_t{236}));

    ScreenRect dialog = center_in_world_panel(view, 1024, 768, 900, 300);
    // The requested 900 is cut to the panel's 640 less 40, then centred: 100 + (640 - 600) / 2 =
    // 120.
    EXPECT_EQ(dialog.w, 600);
    EXPECT_EQ(dialog.x, 120);
    EXPECT_EQ(dialog.y, 50 + 90);
    ScreenRect plain = center_in_world_panel(std::nullopt, 1024, 768, 301, 200);
    // Without a panel the whole screen is used: (1024 - 301) / 2 = 361.5, cut to 361.
    EXPECT_EQ(plain.x, 361);
    EXPECT_EQ(plain.y, 284);
    EXPECT_FALSE(copy_to_clipboard(""));
}

}  // namespace tw
