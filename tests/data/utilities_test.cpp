#include "data/utilities.hpp"

#include <gtest/gtest.h>

namespace tw {

TEST(RecordReaders, ToleratesMissingNullAndWrongTypes) {
    Json rec = Json::parse(R"({"n": 5, "f": 2.9, "s": "x", "b": true, "z": null, "arr": [], "neg": -2.5})");
    EXPECT_EQ(get_int(rec, "n"), 5);
    EXPECT_EQ(get_int(rec, "f"), 2);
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
    for (const char* k : {"g", "h", "i", "j"}) EXPECT_TRUE(is_truthy(rec, k)) << k;
}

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

TEST(TileMaths, FloorDivAndModAcrossSeams) {
    struct Case {
        int64_t a, b, div, mod;
    } cases[] = {{5, 40, 0, 5}, {-1, 40, -1, 39}, {-40, 40, -1, 0}, {-41, 40, -2, 39}, {80, 40, 2, 0}, {79, 40, 1, 39}};
    for (const Case& c : cases) {
        EXPECT_EQ(floor_div(c.a, c.b), c.div) << c.a;
        EXPECT_EQ(floor_mod(c.a, c.b), c.mod) << c.a;
    }
}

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
        EXPECT_EQ(cap_status_line(cap_status_line(c.in)), c.out) << "twice: " << c.in;
    }
}

TEST(Markup, StripAndEscape) {
    EXPECT_EQ(strip_markup_tags("The healer says: <green>You are whole again.</green>"),
              "The healer says: You are whole again.");
    EXPECT_EQ(strip_markup_tags("a < b and <B>x</B> <1>"), "a < b and <B>x</B> <1>");
    std::string escaped = escape_markup("<red>Bob</red>");
    EXPECT_EQ(escaped.find('<'), std::string::npos);
    EXPECT_EQ(strip_markup_tags(escaped), escaped);
}

}  // namespace tw
