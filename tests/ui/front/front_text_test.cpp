/*
 * Pins down the plain text rules behind the title screen: how release notes are read, which menu
 * entries appear, how a save's time is written, what a name may hold, which save Continue picks
 * and when a setup warning shows. The tests hand values straight to the functions and compare what
 * comes back, with no window involved. Two suites run one test body over a table of named rows, so
 * a new case is usually a new row. Outside state is limited to files read from disk and the TZ
 * variable, which a guard object restores.
 */
#include "ui/front/front_text.hpp"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "shell/paths.hpp"
#include "test_support.hpp"

namespace tw {
namespace {

// One row of the parser table. first_notes is how many notes the first version should hold, and
// first_note is the text of the first of them, compared when the parser found at least one.
struct NotesCase {
    const char* name;
    std::string text;
    std::vector<std::string> versions;
    size_t first_notes;
    std::string first_note;
};

class ReleaseNotes : public ::testing::TestWithParam<NotesCase> {};

TEST_P(ReleaseNotes, ReadAsTheTitleShowsThem) {
    const NotesCase& c = GetParam();
    std::vector<ReleaseNote> notes = parse_release_notes(c.text);
    std::vector<std::string> versions;
    for (const ReleaseNote& n : notes) versions.push_back(n.version);
    EXPECT_EQ(versions, c.versions);
    // Stops the test here on an empty result, because the checks below index notes[0].
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].notes.size(), c.first_notes);
    if (!notes[0].notes.empty()) {
        EXPECT_EQ(notes[0].notes[0], c.first_note);
    }
}

// Writes n headings from the highest number down, each with one note, so many_versions(25) begins
// "## 25" then "- change 25" and ends with version 1.
std::string many_versions(int n) {
    std::string text;
    for (int i = n; i >= 1; --i) text += "## " + std::to_string(i) + "\n- change " + std::to_string(i) + "\n";
    return text;
}

// Lists count numbers downwards from the first: counting_down(25, 20) runs from "25" to "6", the
// twenty versions left when parsing stops at the heading for 5.
std::vector<std::string> counting_down(int from, int count) {
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i) v.push_back(std::to_string(from - i));
    return v;
}

// In HashLinesSkipped the two notes are "- one" and "- two": the comment, the blank line and the
// last hash line add nothing, and the heading's extra spaces are trimmed from "0.3". Text without
// a version heading still gives one entry, with an empty version and a placeholder note, so the
// title has something to show.
INSTANTIATE_TEST_SUITE_P(
    Files, ReleaseNotes,
    ::testing::Values(
        NotesCase{"HashLinesSkipped", "# Title\n# a comment\n##  0.3 \n- one\n\n  - two  \n# not a note\n", {"0.3"}, 2, "- one"},
        NotesCase{"LinesBeforeTheFirstHeadingIgnored", "stray\n## 1\nnote\n", {"1"}, 1, "note"},
        NotesCase{"StopsAtThe21stHeading", many_versions(25), counting_down(25, 20), 1, "- change 25"},
        NotesCase{"EmptyFile", "", {""}, 1, "No release notes yet."},
        NotesCase{"OnlyComments", "# nothing\n\n", {""}, 1, "No release notes yet."},
        NotesCase{"WindowsLineEnds", "## 2\r\nfixed\r\n", {"2"}, 1, "fixed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReleaseNotesFile, AnUnreadableFileSaysSo) {
    test::TempDir dir;
    std::vector<ReleaseNote> notes = read_release_notes(dir.path() / "missing.md");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].notes, std::vector<std::string>{"Release notes unavailable."});
    // A folder where the file should be cannot be read either.
    std::filesystem::create_directory(dir.path() / "notes.md");
    EXPECT_EQ(read_release_notes(dir.path() / "notes.md")[0].notes[0], "Release notes unavailable.");
}

// Reads the real notes file from the bundle folder. The version must not be empty because an empty
// one is what the parser returns for text without headings.
TEST(ReleaseNotesFile, TheShippedNotesHaveAVersionWithNotes) {
    std::vector<ReleaseNote> notes = read_release_notes(paths::get_bundle_dir() / "playtest_notes.md");
    ASSERT_FALSE(notes.empty());
    EXPECT_FALSE(notes[0].version.empty());
    EXPECT_FALSE(notes[0].notes.empty());
}

// The first flag brings in Continue and Load Game together, the second brings in the Hall; the
// remaining entries keep their order around them.
TEST(TitleMenu, EntriesFollowWhatExists) {
    using V = std::vector<std::string>;
    EXPECT_EQ(title_menu_entries(false, false), (V{"New Game", "Settings", "Quit"}));
    EXPECT_EQ(title_menu_entries(false, true), (V{"New Game", "Hall of Legends", "Settings", "Quit"}));
    EXPECT_EQ(title_menu_entries(true, false), (V{"New Game", "Continue", "Load Game", "Settings", "Quit"}));
    EXPECT_EQ(title_menu_entries(true, true),
              (V{"New Game", "Continue", "Load Game", "Hall of Legends", "Settings", "Quit"}));
}

// Local time with a pinned zone, put back afterwards.
class PinnedZone {
public:
    // The old value is copied before setenv replaces it, since the pointer from getenv may not
    // stay valid. tzset makes the C library take up the new zone.
    explicit PinnedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // A variable that was not set before is removed again instead of being left as an empty
    // string, which would be a different setting.
    ~PinnedZone() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(CardTime, TwelveHourClockWithoutALeadingZero) {
    PinnedZone utc("UTC");
    EXPECT_EQ(format_card_time(1780617900), "Jun 05  12:05 AM");  // 2026-06-05 00:05 UTC
    EXPECT_EQ(format_card_time(1780693620), "Jun 05  9:07 PM");   // 21:07
    EXPECT_EQ(format_card_time(1780660800), "Jun 05  12:00 PM");  // noon
    // Zero gives no text at all, not a date in 1970.
    EXPECT_EQ(format_card_time(0), "");
    // POSIX zone strings count the offset westwards, so minus two lies east and 00:05 becomes 2:05
    // AM. This guard is destroyed before the outer one, so TZ goes back to UTC first and then to
    // its original value.
    PinnedZone east("UTC-2");  // two hours ahead of UTC
    EXPECT_EQ(format_card_time(1780617900), "Jun 05  2:05 AM");
}

TEST(NameField, EighteenCodePointsAndABackspaceThatKeepsTextWhole) {
    NameField name;
    EXPECT_TRUE(name.type("W\xC3\xA9n"));  // "Wén": three code points, four bytes
    EXPECT_EQ(name.length(), 3u);
    name.backspace();
    EXPECT_EQ(name.text(), "W\xC3\xA9");
    name.backspace();
    EXPECT_EQ(name.text(), "W");
    name.type("\xE2\x9C\xA8");  // a three-byte sparkle
    name.backspace();
    EXPECT_EQ(name.text(), "W");
    // One code point is already there, so 17 of the 30 fit. The limit counts code points and not
    // bytes: the full field holds 1 + 17 * 2 = 35 bytes.
    for (int i = 0; i < 30; ++i) name.type("\xC3\xB8");
    EXPECT_EQ(name.length(), 18u);
    EXPECT_FALSE(name.type("x"));
    EXPECT_EQ(name.text().substr(0, 1), "W");
    // Emptied first, or the refusal below could come from the full field and not from the control
    // characters.
    name.clear();
    EXPECT_FALSE(name.type("\x01\t\x7F"));  // control characters never enter
    EXPECT_TRUE(name.type("a\xC3"));        // a broken tail is dropped
    EXPECT_EQ(name.text(), "a");
    name.backspace();
    name.backspace();  // nothing left: nothing happens
    EXPECT_EQ(name.text(), "");
}

SaveChoice save_at(const char* path, const char* kind, bool valid, int64_t at) {
    SaveChoice s;
    s.path = path;
    s.kind = kind;
    s.valid = valid;
    s.saved_at = at;
    return s;
}

// The vector is changed step by step, each step ruling out the save chosen before. At first
// quick_mid (300) wins: quick_bad is newer but invalid, and auto_new is newer but gives way to
// manual and quick saves.
TEST(ContinueChoice, PrefersTheNewestKeptSaveAndSkipsInvalidOnes) {
    std::vector<SaveChoice> saves{
        save_at("auto_new", "auto", true, 500),
        save_at("manual_old", "manual", true, 100),
        save_at("quick_bad", "quick", false, 900),
        save_at("quick_mid", "quick", true, 300),
    };
    EXPECT_EQ(choose_continue_save(saves)->path, "quick_mid");
    saves[3].valid = false;
    EXPECT_EQ(choose_continue_save(saves)->path, "manual_old");
    saves[1].valid = false;
    EXPECT_EQ(choose_continue_save(saves)->path, "auto_new");  // nothing kept: the newest valid of any kind
    saves[0].valid = false;
    EXPECT_FALSE(choose_continue_save(saves));
}

struct WarningCase {
    const char* name;
    bool packaged, macos;
    const char* exe;
    const char* temp;
    bool warns;
};
class SetupWarning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(SetupWarning, OnlyAPackagedBuildInAPlaceItsSavesWillNotSurvive) {
    const WarningCase& c = GetParam();
    std::string text = setup_warning_for(c.packaged, c.macos, c.exe, c.temp);
    EXPECT_EQ(!text.empty(), c.warns) << text;
    if (c.warns) {
        // The advice differs by platform, and rfind from position 0 matches only when the text
        // begins with these words.
        const char* start = c.macos ? "Move Tarnwick.app out of Downloads" : "You're running Tarnwick from inside the zip";
        EXPECT_EQ(text.rfind(start, 0), 0u) << text;
    }
}

// The sibling case guards against a bare prefix comparison: "/tmpgames" starts with "/tmp" but is
// a different folder. An empty temp path must not count as a parent of everything, so it gives no
// warning.
INSTANTIATE_TEST_SUITE_P(
    Places, SetupWarning,
    ::testing::Values(
        WarningCase{"InsideTemp", true, false, "/tmp/Temp1_tarnwick.zip/tarnwick/tarnwick", "/tmp", true},
        WarningCase{"TempWithTrailingSlash", true, false, "/tmp/x/tarnwick", "/tmp/", true},
        WarningCase{"ASiblingFolderIsNotInside", true, false, "/tmpgames/tarnwick/tarnwick", "/tmp", false},
        WarningCase{"OwnFolder", true, false, "/home/ada/games/tarnwick/tarnwick", "/tmp", false},
        WarningCase{"UnpackagedNeverWarns", false, false, "/tmp/build/tarnwick", "/tmp", false},
        WarningCase{"Translocated", true, true,
                    "/private/var/folders/x/T/AppTranslocation/ABC/d/Tarnwick.app/Contents/MacOS/tarnwick", "/private/var/folders/x/T",
                    true},
        WarningCase{"MacAppInApplications", true, true, "/Applications/Tarnwick.app/Contents/MacOS/tarnwick", "/private/tmp", false},
        WarningCase{"NoTempFolderKnown", true, false, "/tmp/x/tarnwick", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
