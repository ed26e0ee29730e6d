/*
 * Exercises the save store against real files, using a booted game from test::SaveWorld, and
 * judges it by what is left on disk and what the listing and loading calls then report. The early
 * tests cover how a hero's name becomes a folder, how old saves are rotated out, and which paths
 * may be deleted or loaded. The later ones damage files, fail single file operations and kill a
 * saving process, then check that what is still listed can be loaded. Tests need boot() before
 * they touch the store, and each builds its own world, so no saves carry over between them.
 */
#include "persistence/save_store.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "actors/player.hpp"
#include "data/json_reader.hpp"
#include "data/utilities.hpp"
#include "persistence/file_ops.hpp"
#include "save_fixture.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

struct SlugCase {
    // Becomes the suffix of the generated test's name, where GoogleTest accepts only letters,
    // digits and underscores.
    const char* name;
    const char* in;
    const char* out;
};

class Slugify : public ::testing::TestWithParam<SlugCase> {};

TEST_P(Slugify, GivesOnePlainFolderName) { EXPECT_EQ(SaveStore::slugify(GetParam().in), GetParam().out); }

// The expected values fit one rule: a run of other characters turns into a single hyphen, and
// hyphens at either end go. Thus "../../etc" leaves "etc", and the accented name keeps only its
// ASCII letters as "rin-r". A name with nothing left falls back to "hero". Con and COM1 are
// reserved device names on Windows, so they gain "-hero", while Console merely starts like one and
// stays as it is.
INSTANTIATE_TEST_SUITE_P(Names, Slugify,
                         ::testing::Values(SlugCase{"Spaces", "Old Oak 3!", "old-oak-3"}, SlugCase{"PunctuationOnly", "!!!", "hero"},
                                           SlugCase{"Empty", "", "hero"}, SlugCase{"Accents", "Ærin Þór", "rin-r"},
                                           SlugCase{"Climbing", "../../etc", "etc"}, SlugCase{"DeviceName", "Con", "con-hero"},
                                           SlugCase{"NumberedDevice", "COM1", "com1-hero"}, SlugCase{"NotADevice", "Console", "console"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses the error_code overloads, so a missing folder gives an empty list instead of an exception.
// The result is sorted because directory iteration has no defined order.
std::vector<fs::path> files_in(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SaveStore, SameNamesGetNumberedBucketsAndTheFirstSaveMakesOneWhenNoneIsActive) {
    test::SaveWorld w;
    w.boot();
    EXPECT_EQ(w.store().new_character("Old Oak 3!"), "old-oak-3");
    EXPECT_EQ(w.store().new_character("Old Oak 3!"), "old-oak-3-2");
    // Typed differently but with the same slug, so the clash is decided on the folder name and not
    // on the spelling.
    EXPECT_EQ(w.store().new_character("old oak 3"), "old-oak-3-3");
    // With no active character, the next save has to make the bucket itself and takes its name
    // from the player, hence "wren".
    w.store().set_active_character(std::nullopt);
    w.game->player().name = "Wren";
    fs::path p = w.save();
    EXPECT_EQ(*w.store().active_slug(), "wren");
    EXPECT_EQ(p.parent_path(), w.saves_root() / "wren" / "manual");
}

TEST(SaveStore, RotationKeepsTheNewestManualAndAutoSavesWithTheirPicturesAndOneQuickSave) {
    test::SaveWorld w;
    w.boot();
    // The limits are set low before any save, so that five manual and four automatic saves both
    // overflow them.
    w.store().manual_keep = 3;
    w.store().autosave_keep = 2;
    w.store().new_character("Wren");
    std::vector<fs::path> manual;
    for (int i = 0; i < 5; ++i) manual.push_back(*w.store().save(SAVE_MANUAL, std::string("png"), "m" + std::to_string(i)));
    for (int i = 0; i < 4; ++i) w.store().save(SAVE_AUTO);
    for (int i = 0; i < 3; ++i) w.store().quicksave(std::string("png"));
    fs::path bucket = w.saves_root() / "wren";
    // Counts all files in the folder, so it also shows that pictures and leftovers do not sit
    // beside the saves.
    EXPECT_EQ(files_in(bucket / "manual").size(), 3u);
    EXPECT_EQ(files_in(bucket / "auto").size(), 2u);
    EXPECT_EQ(files_in(bucket / "quick").size(), 1u);
    EXPECT_FALSE(fs::exists(manual[0]));
    EXPECT_FALSE(fs::exists(SaveStore::picture_path_for(manual[0])));
    EXPECT_TRUE(fs::exists(SaveStore::picture_path_for(manual[4])));
    EXPECT_TRUE(fs::exists(bucket / "shots" / "quicksave.png"));
    // The header names the newest save's summary; the listing is newest first.
    std::vector<Json> rows = w.store().list_saves("wren");
    // Three manual, two automatic and one quick save survive, which makes six. The quick save was
    // written last and so must head the list.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0]["kind"], "quick");
    Json header = read_json_file(bucket / CHARACTER_HEADER);
    EXPECT_EQ(header["slug"], "wren");
}

// With a limit of two and three files present, ordering by time alone would drop the new save,
// since both others are dated a day ahead. The new one must be spared and the lower-numbered
// future save removed in its place.
TEST(SaveStore, PruningNeverRemovesTheSaveJustWritten) {
    test::SaveWorld w;
    w.boot();
    w.store().manual_keep = 2;
    w.store().new_character("Wren");
    fs::path folder = w.saves_root() / "wren" / "manual";
    fs::create_directories(folder);
    // Two saves stamped in the future (a clock that was wrong): by time they are the newest.
    for (const char* name : {"manual_99999999999998.json", "manual_99999999999999.json"}) {
        // The temporary stream closes at the end of this statement. The time has to be set after
        // that, because a later write would overwrite it.
        std::ofstream(folder / name) << "{}";
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() + std::chrono::hours(24));
    }
    fs::path now = w.save();
    EXPECT_TRUE(fs::exists(now));
    EXPECT_TRUE(fs::exists(folder / "manual_99999999999999.json"));
    EXPECT_FALSE(fs::exists(folder / "manual_99999999999998.json"));
}

TEST(SaveStore, DeletingACharacterTakesOnlyOnePlainFolderOfTheSavesFolder) {
    test::SaveWorld w;
    w.boot();
    w.store().new_character("Wren");
    w.save();
    test::TempDir outside;
    outside.write("precious.txt", "keep me");
    // A plain name inside the saves folder that leads out of it, so checking the spelling of the
    // slug is not enough to refuse it.
    fs::create_directory_symlink(outside.path(), w.saves_root() / "linked");
    // The empty string and "." would resolve to the saves folder itself, ".." to its parent, and
    // the two with slashes to more than one path component. "nobody" is well formed but has no
    // folder.
    for (const char* slug : {"", ".", "..", "wren/manual", "../wren", "linked", "nobody"})
        EXPECT_FALSE(w.store().delete_character(slug)) << slug;
    EXPECT_TRUE(fs::exists(outside.path() / "precious.txt"));
    EXPECT_TRUE(w.store().delete_character("wren"));
    EXPECT_FALSE(fs::exists(w.saves_root() / "wren"));
    // Deleting the active character must also clear the selection, or later saves would aim at a
    // removed bucket.
    EXPECT_FALSE(w.store().active_slug().has_value());
}

TEST(SaveStore, APathOutsideTheSavesFolderIsRefused) {
    test::SaveWorld w;
    w.boot();
    fs::path good = w.save();
    test::TempDir outside;
    // An exact copy with a save-like name, so only its location can be the reason for refusal. The
    // original still loads at the end of the test.
    fs::path copy = outside.path() / "manual_5.json";
    fs::copy_file(good, copy);
    uint64_t serial = w.game->message_serial();
    EXPECT_FALSE(w.load(copy));
    // Begins with the saves folder as text but climbs out through "..", which a bare prefix
    // comparison would let through.
    EXPECT_FALSE(w.load(w.saves_root() / ".." / "elsewhere" / "x.json"));
    // The serial rises when a message is posted, so this proves the player was told of a refusal.
    EXPECT_GT(w.game->message_serial(), serial);
    EXPECT_TRUE(w.load(good));
}

TEST(SaveStore, ASealedCharacterIsListedButNeitherLoadsNorSavesAndTheSealSurvivesHeaderUpdates) {
    test::SaveWorld w;
    w.boot();
    std::string slug = w.store().new_character("Brave");
    fs::path save = w.save();
    w.store().mark_character_dead(slug);
    EXPECT_FALSE(w.store().save(SAVE_AUTO).has_value());
    // Updates the header after the seal was set. The dead mark must still be there, or the hero
    // could be saved and loaded again.
    w.store().clear_hardcore_in_header(slug);
    EXPECT_TRUE(w.store().is_character_dead(slug));
    EXPECT_FALSE(w.load(save));
    EXPECT_EQ(w.game->messages().back(), "This hardcore hero has fallen \u2014 their journey is over.");
    ASSERT_EQ(w.store().list_characters().size(), 1u);
    EXPECT_TRUE(get_bool(w.store().list_characters()[0], "dead"));
}

TEST(SaveStore, QuickLoadSaysWhenThereIsNothingToLoad) {
    test::SaveWorld w;
    w.boot();
    uint64_t serial = w.game->message_serial();
    EXPECT_FALSE(w.store().quickload());  // no character: nothing said
    EXPECT_EQ(w.game->message_serial(), serial);
    w.store().new_character("Wren");
    EXPECT_FALSE(w.store().quickload());
    EXPECT_EQ(w.game->messages().back(), "No quicksave to load.");
}

TEST(SaveStore, ADamagedHeaderHidesTheCharacterButKeepsItsSaves) {
    test::SaveWorld w;
    w.boot();
    w.store().new_character("Wren");
    fs::path save = w.save();
    // Opening the stream truncates the header, leaving text that cannot be parsed. Listing the
    // saves must therefore not depend on the header.
    std::ofstream(w.saves_root() / "wren" / CHARACTER_HEADER) << "{ broken";
    EXPECT_TRUE(w.store().list_characters().empty());
    EXPECT_TRUE(fs::exists(save));
    EXPECT_EQ(w.store().list_saves("wren").size(), 1u);
}

// A listing reads each save's envelope only as far as its summary; loading still reads and checks it whole.
TEST(SaveStore, ListingReadsTheSummaryAloneAndLoadingStillChecksTheWholeFile) {
    test::SaveWorld w;
    w.boot();
    w.store().new_character("Wren");
    fs::path good = w.save("good");
    const std::string text = read_text_file(good);
    // The two-space indent matches the key at the top level of the envelope. Everything before
    // this offset, the summary included, can then be reused with a different state behind it.
    const size_t state_at = text.find("\n  \"state\": ");
    ASSERT_NE(state_at, std::string::npos);
    const fs::path dir = good.parent_path();
    // A whole file whose state is damaged past its summary: listed, but refused at load.
    std::ofstream(dir / "manual_1.json") << text.substr(0, state_at) << "\n  \"state\": {\"player\": [}\n}\n";
    // A file cut short (a crash of another program, a full disk): not listed.
    std::ofstream(dir / "manual_2.json") << text.substr(0, text.find_last_not_of("}\n ", text.size() / 2) + 1);
    // A file whose envelope is not JSON at all.
    std::ofstream(dir / "manual_3.json") << "not json }";

    std::vector<Json> rows = w.store().list_saves("wren");
    std::vector<std::string> listed;
    for (const Json& r : rows) listed.push_back(fs::path(get_str(r, "path")).filename().string());
    // The listing comes newest first, so names are sorted to make the comparison independent of
    // write times.
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, (std::vector<std::string>{"manual_1.json", good.filename().string()}));
    // The damaged file carries the good save's summary, so both rows show the same label.
    for (const Json& r : rows) EXPECT_EQ(get_str(r["summary"], "label"), "good");
    // Hashing the game before and after shows that a refused load changes nothing, even when the
    // fault lies deep in the file.
    const std::string before = w.hash();
    EXPECT_FALSE(w.load(dir / "manual_1.json"));
    EXPECT_EQ(w.hash(), before);
    EXPECT_TRUE(w.load(good));
}

// Every file operation of a manual save failed in turn: each earlier file byte-identical or a complete
// new file, failure reported whenever the new envelope did not land, no temporary left, all listed load.
TEST(SaveStore, FailingEachFileOperationOfASaveLeavesEveryFileWhole) {
    test::SaveWorld w;
    w.boot();
    w.store().new_character("Wren");
    w.store().save(SAVE_MANUAL, std::string("old picture"), "first");
    FaultyFileOps ops;
    w.manager().set_file_ops(&ops);
    // A trial save with no fault set, made only to count the file operations one save takes. That
    // count bounds the loop below.
    w.store().save(SAVE_MANUAL, std::string("new picture"), "probe");
    const int64_t steps = ops.count();
    // Guards against a count so small that the loop would prove little.
    ASSERT_GT(steps, 14);
    fs::path bucket = w.saves_root() / "wren";
    // Maps each regular file in the bucket to its full contents, so that before and after can be
    // compared byte for byte.
    auto snapshot = [&] {
        std::map<fs::path, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(bucket))
            if (e.is_regular_file()) files[e.path()] = read_text_file(e.path());
        return files;
    };
    for (int64_t k = 1; k <= steps; ++k) {
        std::map<fs::path, std::string> before = snapshot();
        size_t saves_before = w.store().list_saves("wren").size();
        ops.fail_at(k);
        std::optional<fs::path> written;
        bool threw = false;
        try {
            test::CaptureStdout quiet;
            written = w.store().save(SAVE_MANUAL, std::string("new picture"), "k" + std::to_string(k));
        } catch (const std::exception&) {
            threw = true;
        }
        std::map<fs::path, std::string> after = snapshot();
        for (const auto& [path, text] : before) {
            if (!after.count(path)) continue;  // pruned or replaced
            if (after[path] != text) {
                // Only a header may have changed, and then to a complete record.
                EXPECT_EQ(path.filename(), CHARACTER_HEADER) << "operation " << k;
                EXPECT_NO_THROW(parse_json_text(after[path])) << "operation " << k;
            }
        }
        for (const auto& [path, text] : after) EXPECT_FALSE(is_atomic_temp_name(path.filename().string())) << path;
        size_t saves_after = w.store().list_saves("wren").size();
        if (threw) {
            // A failure may come before or after the new envelope lands. With three saves
            // beforehand, three or four are both acceptable once the error has been reported.
            EXPECT_TRUE(saves_after == saves_before || saves_after == saves_before + 1) << k;
        } else {
            // No exception means the save claims success, so exactly one more must be listed, even
            // if some lesser operation failed.
            EXPECT_EQ(saves_after, saves_before + 1) << "operation " << k << " failed silently";
        }
        if (!threw) {
            EXPECT_TRUE(written.has_value());
        }
    }
    // Restores normal file operations before the final loads, and drops the pointer before ops,
    // declared after w, is destroyed.
    w.manager().set_file_ops(nullptr);
    for (const Json& row : w.store().list_saves("wren")) EXPECT_TRUE(w.load(get_str(row, "path"))) << row["path"];
}

// A child process saves in a loop and is killed at random moments: every save the store lists
// afterwards loads, the header reads, and no temporary is listed; the next save sweeps them.
TEST(SaveStore, KilledMidSaveTwoHundredTimesEverySaveListedStillLoads) {
    test::SaveWorld w;
    w.boot();
    w.store().new_character("Wren");
    w.store().autosave_keep = 3;
    w.save();
    // A fixed seed repeats the same pauses on each run, though where a kill lands still depends on
    // scheduling.
    std::mt19937 seeded(20270104);
    std::uniform_int_distribution<int> pause_us(0, 4000);
    constexpr int KILLS = 200;
    for (int kill = 0; kill < KILLS; ++kill) {
        // Empties the stdio buffers before forking, since the child would otherwise inherit a copy
        // of pending output and could print it twice.
        std::fflush(nullptr);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must never leave this block, or it would run the rest of the test as a second
        // process. The endless loop and the catch-all keep it here until it is killed.
        if (child == 0) {
            ::close(STDOUT_FILENO);
            for (int n = 0;; ++n) {
                try {
                    w.game->player().money = n;
                    // Mixes the kinds and pictures: n = 0 is a manual save with an empty picture
                    // string, n = 1 and 2 are automatic with "pic", and n = 3 is automatic with an
                    // empty one.
                    w.store().save(n % 4 == 0 ? SAVE_MANUAL : SAVE_AUTO, std::string(n % 3 ? "pic" : ""));
                } catch (...) {
                }
            }
        }
        ::usleep(static_cast<useconds_t>(pause_us(seeded)));
        ::kill(child, SIGKILL);
        // Waiting for the child to end before the next fork keeps to one writer in the bucket at a
        // time.
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    Json header = read_json_file(w.saves_root() / "wren" / CHARACTER_HEADER);
    EXPECT_EQ(header["slug"], "wren");
    std::vector<Json> rows = w.store().list_saves("wren");
    ASSERT_FALSE(rows.empty());
    for (const Json& row : rows) {
        EXPECT_FALSE(is_atomic_temp_name(fs::path(get_str(row, "path")).filename().string()));
        EXPECT_TRUE(w.load(get_str(row, "path"))) << row["path"];
    }
    // One undisturbed save, after which neither folder may still hold a temporary left by a killed
    // child.
    w.save();
    for (const char* kind : {"manual", "auto"})
        for (const fs::path& p : files_in(w.saves_root() / "wren" / kind))
            EXPECT_FALSE(is_atomic_temp_name(p.filename().string())) << p;
}

}  // namespace
}  // namespace tw
