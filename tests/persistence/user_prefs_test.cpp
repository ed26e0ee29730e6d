/*
 * Checks a preferences store that lays one JSON file over a set of defaults, serves later reads
 * from memory and writes the whole map back on each change. Each test prepares a temporary folder,
 * builds a UserPrefs on a path in it and compares the values read, the file written or the console
 * text. Two parameterized suites feed it files that hold no JSON object and single values of a
 * wrong type or range.
 */
#include "persistence/user_prefs.hpp"

#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "data/json_reader.hpp"
#include "test_support.hpp"

namespace tw {
namespace {

using test::CaptureStdout;
using test::TempDir;

// One state of the file that gives no usable map; name becomes the suffix of the generated test.
struct StoreCase {
    const char* name;
    const char* file;  // nullptr: no file at all
};

class DamagedStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(DamagedStore, GivesTheDefaults) {
    TempDir dir;
    std::filesystem::path file = dir.path() / "preferences.json";
    // The guard keeps the null case from creating a file, so the path stays absent there.
    if (GetParam().file) dir.write("preferences.json", GetParam().file);
    CaptureStdout quiet;
    UserPrefs prefs(file);
    EXPECT_EQ(prefs.load(), UserPrefs::defaults());
    // The fallback 0 differs from the default 0.7, so this shows that a known key's default wins
    // over the caller's fallback.
    EXPECT_DOUBLE_EQ(prefs.get_double("zoom", 0), 0.7);
    // A key without a default does get the caller's fallback.
    EXPECT_EQ(prefs.get_pref("unknown", 5), Json(5));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedStore,
                         ::testing::Values(StoreCase{"Missing", nullptr}, StoreCase{"AList", "[1, 2, 3]"},
                                           StoreCase{"InvalidJson", "{\"zoom\": 0.5,"}, StoreCase{"Empty", ""},
                                           StoreCase{"AString", "\"zoom\""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UserPrefsTest, AfterASetTheFileHoldsTheWholeMapAndIsNotReadAgain) {
    TempDir dir;
    std::filesystem::path file = dir.path() / "saves" / "preferences.json";  // the folder is made on the way
    UserPrefs prefs(file);
    EXPECT_EQ(prefs.set_pref("zoom", 0.5), Json(0.5));
    Json written = read_json_file(file);
    // Starting from the defaults and changing one key shows that a set writes every key, not just
    // the changed one.
    Json expected = UserPrefs::defaults();
    expected["zoom"] = 0.5;
    EXPECT_EQ(written, expected);
    // Changed behind its back, the file is not read again: memory serves every read.
    dir.write("saves/preferences.json", R"({"zoom": 0.9})");
    EXPECT_DOUBLE_EQ(prefs.get_double("zoom"), 0.5);
    // Attaching the same path again must not drop the loaded map, or the 0.9 now on disk would
    // replace 0.5.
    prefs.attach_file(file);
    EXPECT_DOUBLE_EQ(prefs.get_double("zoom"), 0.5);
    EXPECT_EQ(prefs.file_reads(), 1);
}

TEST(UserPrefsTest, TheFileOverlaysTheDefaultsAndKeepsKeysItDoesNotKnow) {
    TempDir dir;
    dir.write("preferences.json", R"({"sight_display": "blackout", "zoom": 0.25, "later_key": [1]})");
    UserPrefs prefs(dir.path() / "preferences.json");
    EXPECT_EQ(prefs.get_string("sight_display"), "blackout");
    // A well-typed value the settings do not offer is kept.
    EXPECT_DOUBLE_EQ(prefs.get_double("zoom"), 0.25);
    // An unknown key keeps its JSON type too: the list comes back as a list.
    EXPECT_EQ(prefs.get_pref("later_key"), Json::array({1}));
    // The file does not name this key, so its default, true, shows through.
    EXPECT_TRUE(prefs.get_bool("map_show_shrines"));
}

struct BadValue {
    const char* name;
    const char* key;
    // JSON text, parsed by the test, so a string value needs its own quotes inside the raw
    // literal.
    const char* value;
};

class UnusableValue : public ::testing::TestWithParam<BadValue> {};

// A value that would break its reader becomes the key's default with a console line, whether it comes
// from the file or from a set: never a division by zero or a type error in the frame loop.
TEST_P(UnusableValue, BecomesTheDefaultWithALine) {
    const BadValue& c = GetParam();
    Json bad = Json::parse(c.value);
    TempDir dir;
    dir.write("preferences.json", Json{{c.key, bad}}.dump());
    {
        CaptureStdout out;
        UserPrefs prefs(dir.path() / "preferences.json");
        EXPECT_EQ(prefs.get_pref(c.key), UserPrefs::defaults()[c.key]);
        EXPECT_NE(out.text().find(std::string("Preference '") + c.key + "'"), std::string::npos);
    }
    // A new capture and a store built without a path, so this half tests set_pref alone.
    CaptureStdout out;
    UserPrefs prefs;
    // The return value is what was stored, not what was passed in.
    EXPECT_EQ(prefs.set_pref(c.key, bad), UserPrefs::defaults()[c.key]);
    EXPECT_EQ(prefs.get_pref(c.key), UserPrefs::defaults()[c.key]);
    EXPECT_NE(out.text().find("unusable value"), std::string::npos);
}

// Zero and negative zooms are proper numbers, so a type check alone would let them through.
INSTANTIATE_TEST_SUITE_P(Values, UnusableValue,
                         ::testing::Values(BadValue{"ZoomText", "zoom", R"("close")"}, BadValue{"ZoomZero", "zoom", "0"},
                                           BadValue{"ZoomNegative", "zoom", "-0.5"},
                                           BadValue{"ZoomList", "zoom", "[0.5]"},
                                           BadValue{"SchemeNumber", "color_scheme", "3"},
                                           BadValue{"HelpText", "show_help_on_startup", R"("no")"},
                                           BadValue{"BarsObject", "health_bars", R"({"all": 1})"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UserPrefsTest, AFailedWriteKeepsTheValueForTheSessionAndSaysSoOnce) {
    TempDir dir;
    // A regular file named saves stops the folder from being made, so every write below it fails.
    dir.write("saves", "a regular file where the saves folder should be");
    UserPrefs prefs(dir.path() / "saves" / "preferences.json");
    CaptureStdout out;
    prefs.set_pref("zoom", 0.9);
    prefs.set_pref("show_gridlines", true);
    EXPECT_TRUE(prefs.write_failed());
    EXPECT_DOUBLE_EQ(prefs.get_double("zoom"), 0.9);
    EXPECT_TRUE(prefs.get_bool("show_gridlines"));
    std::string said = out.text();
    size_t first = said.find("Could not save preferences");
    ASSERT_NE(first, std::string::npos);
    // Searching from first + 1 would find a second notice; two failed sets must print just one.
    EXPECT_EQ(said.find("Could not save preferences", first + 1), std::string::npos);
}

TEST(UserPrefsTest, NonAsciiTextIsWrittenAsItself) {
    TempDir dir;
    UserPrefs prefs(dir.path() / "preferences.json");
    prefs.set_pref("note", "Tarnwick \xC3\xA9t\xC3\xA9");
    std::ifstream in(dir.path() / "preferences.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Tarnwick \xC3\xA9t\xC3\xA9"), std::string::npos);
    EXPECT_NE(text.find("\n  \"zoom\""), std::string::npos);  // indented by two
}

}  // namespace
}  // namespace tw
