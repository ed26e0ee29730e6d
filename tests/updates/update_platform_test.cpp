/*
 * Exercises the platform side of installing an update: writing the Windows swap script, deciding
 * which builds may update themselves, clearing leftovers, unpacking zip files and starting a
 * program. Most tests act on real files in a temporary folder and then look at the disk, so both
 * what changed and what had to stay are checked. Windows and macOS behaviour is chosen through
 * UpdateSettings::platform rather than by the host. The last launch test does depend on the host:
 * it needs /bin/sh, waitpid and /proc.
 */
#include "updates/update_platform.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "zip_maker.hpp"

namespace tw::updates {
namespace {

// Binary mode keeps line endings as stored. A file that can't be opened gives an empty string, so
// comparing the result with non-empty text also proves that the file exists.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The script is compared whole, because its meaning depends on order and quoting. The paths hold a
// space, &, ^, % and non-ASCII letters: only the percent sign is changed, doubled so that the
// batch parser turns it back into one.
TEST(SwapScriptTest, GoldenScriptWithAwkwardPaths) {
    SwapScript script = windows_swap_script(R"(C:\Games\R&D 100% ^fun\.tw_update_new.exe)",
                                            R"(C:\Games\R&D 100% ^fun\Tarnwick.exe)",
                                            R"(C:\Users\Ærin Ölm\AppData\Local\Temp\tw_update_42_failed.txt)");
    ASSERT_FALSE(script.error);
    // chcp 65001 comes before the set lines so that the UTF-8 paths are read as such. The counter
    // rises after each failed move and is tested before the wait, so the script tries 30 moves
    // with 29 waits of at most a second between them, then opens the failure text in Notepad. A
    // successful move deletes that text and starts the program. Both paths meet at :finish, where
    // (goto) ends the batch context so that the script can delete its own file.
    const std::string expected =
        "@echo off\r\n"
        "setlocal EnableExtensions DisableDelayedExpansion\r\n"
        "chcp 65001 >nul\r\n"
        "set \"TW_NEW=C:\\Games\\R&D 100%% ^fun\\.tw_update_new.exe\"\r\n"
        "set \"TW_TARGET=C:\\Games\\R&D 100%% ^fun\\Tarnwick.exe\"\r\n"
        "set \"TW_FAILED=C:\\Users\\Ærin Ölm\\AppData\\Local\\Temp\\tw_update_42_failed.txt\"\r\n"
        "set /a TW_TRIES=0\r\n"
        ":retry\r\n"
        "move /y \"%TW_NEW%\" \"%TW_TARGET%\" >nul 2>&1\r\n"
        "if not errorlevel 1 goto launch\r\n"
        "set /a TW_TRIES+=1\r\n"
        "if %TW_TRIES% geq 30 goto give_up\r\n"
        "waitfor /t 1 OrvethUpd >nul 2>&1\r\n"
        "goto retry\r\n"
        ":launch\r\n"
        "del \"%TW_FAILED%\" >nul 2>&1\r\n"
        "start \"\" \"%TW_TARGET%\"\r\n"
        "goto finish\r\n"
        ":give_up\r\n"
        "start \"\" notepad.exe \"%TW_FAILED%\"\r\n"
        ":finish\r\n"
        "(goto) 2>nul & del \"%~f0\"\r\n";
    EXPECT_EQ(script.text, expected);
}

// A value is written as set "NAME=value", so a double quote would close the quoting early and a
// line break would start a new command. Such text has no escaped form here: batch_set_value
// returns nullopt and windows_swap_script sets its error.
TEST(SwapScriptTest, PathsNoScriptCanHoldAreRefused) {
    EXPECT_EQ(batch_set_value("a%b%c"), "a%%b%%c");
    EXPECT_EQ(batch_set_value("a&b^c|d<e>f!g"), "a&b^c|d<e>f!g");
    // The third string needs its explicit length of 6 to keep the zero byte and the letter after
    // it. Built from the literal alone it would end at the zero and become the acceptable path
    // C:\a.
    for (std::string bad : {std::string("C:\\a\"b"), std::string("C:\\a\r\nb"), std::string("C:\\a\0b", 6)}) {
        EXPECT_EQ(batch_set_value(bad), std::nullopt);
        EXPECT_TRUE(windows_swap_script(bad, "C:\\t.exe", "C:\\n.txt").error);
    }
}

// The name becomes the suffix of the generated test name, so it must be unique and hold only
// letters, digits and underscores.
struct SupportCase {
    const char* name;
    UpdatePlatform platform;
    bool packaged;
    const char* executable;
    bool supported;
};

// A Windows build needs only the packaged flag, while macOS also needs the program to sit in a
// bundle. The row mac_not_an_app has the right Contents/MacOS folders, but the folder above them
// lacks the .app ending, so it is refused.
const SupportCase SUPPORT_CASES[] = {
    {"windows_packaged", UpdatePlatform::Windows, true, "C:/Games/Tarnwick/Tarnwick.exe", true},
    {"windows_source_tree", UpdatePlatform::Windows, false, "C:/src/build/Tarnwick.exe", false},
    {"mac_bundle", UpdatePlatform::MacOS, true, "/Applications/Tarnwick.app/Contents/MacOS/Tarnwick", true},
    {"mac_loose_program", UpdatePlatform::MacOS, true, "/opt/tarnwick/Tarnwick", false},
    {"mac_not_an_app", UpdatePlatform::MacOS, true, "/opt/Tarnwick/Contents/MacOS/Tarnwick", false},
    {"linux_packaged", UpdatePlatform::Linux, true, "/opt/tarnwick/tarnwick", false},
};

class SupportTest : public ::testing::TestWithParam<SupportCase> {};

// The answer comes from the settings alone: the supported rows pass although their paths need not
// exist on the machine running the test.
TEST_P(SupportTest, OnlyPackagedWindowsAndMacBundlesInstall) {
    const SupportCase& c = GetParam();
    UpdateSettings s;
    s.platform = c.platform;
    s.packaged = c.packaged;
    s.executable = c.executable;
    EXPECT_EQ(supports_self_update(s), c.supported);
}

INSTANTIATE_TEST_SUITE_P(Table, SupportTest, ::testing::ValuesIn(SUPPORT_CASES),
                         [](const ::testing::TestParamInfo<SupportCase>& info) { return info.param.name; });

// GoogleTest builds a new fixture for each test, so each one gets its own temporary folder and may
// delete from it freely.
class CleanupTest : public ::testing::Test {
protected:
    // A folder holding our bundle, another game's bundle, the saves folder and update debris.
    UpdateSettings mac_layout() {
        fs::path root = dir.path();
        dir.write("Tarnwick.app/Contents/MacOS/Tarnwick", "program");
        dir.write(".Tarnwick.app.old/Contents/MacOS/Tarnwick", "old program");
        // This differs from our own backup only in the bundle name, so a cleanup that matched
        // every name ending in .app.old would be caught.
        dir.write(".Other.app.old/Contents/MacOS/Other", "someone else's");
        dir.write(".tw_update.zip", "partial");
        dir.write(".tw_update_new/Tarnwick.app/Contents/MacOS/Tarnwick", "half extracted");
        dir.write("saves/hero/manual.json", "the player's hours");
        // These two carry the names of real debris but lie inside the saves folder, so a cleanup
        // that searched subfolders by name would delete them and fail the test.
        dir.write("saves/.tw_update.zip", "not ours to judge");
        dir.write("saves/.Tarnwick.app.old/keep", "inside saves");
        UpdateSettings s;
        s.platform = UpdatePlatform::MacOS;
        s.packaged = true;
        s.executable = root / "Tarnwick.app/Contents/MacOS/Tarnwick";
        s.saves_dir = root / "saves";
        return s;
    }
    test::TempDir dir;
};

TEST_F(CleanupTest, MacRemovesOnlyOurDebris) {
    UpdateSettings s = mac_layout();
    std::vector<fs::path> removed = cleanup_leftovers(s);
    const fs::path root = dir.path();
    // The three are the old bundle, the partial download and the half-extracted folder. The exact
    // count also catches a path reported as removed beyond those.
    EXPECT_EQ(removed.size(), 3u);
    EXPECT_FALSE(fs::exists(root / ".Tarnwick.app.old"));
    EXPECT_FALSE(fs::exists(root / ".tw_update.zip"));
    EXPECT_FALSE(fs::exists(root / ".tw_update_new"));
    EXPECT_EQ(read_file(root / "Tarnwick.app/Contents/MacOS/Tarnwick"), "program");
    EXPECT_TRUE(fs::exists(root / ".Other.app.old/Contents/MacOS/Other"));
    EXPECT_EQ(read_file(root / "saves/hero/manual.json"), "the player's hours");
    EXPECT_TRUE(fs::exists(root / "saves/.tw_update.zip"));
    EXPECT_TRUE(fs::exists(root / "saves/.Tarnwick.app.old/keep"));
}

TEST_F(CleanupTest, LinksAreRemovedNotFollowed) {
    UpdateSettings s = mac_layout();
    const fs::path root = dir.path();
    // The real folders have to go first, since a link can't be created under a name already in
    // use.
    fs::remove_all(root / ".tw_update_new");
    fs::remove_all(root / ".Tarnwick.app.old");
    fs::create_directory_symlink(root / "saves", root / ".tw_update_new");
    fs::create_directory_symlink(root / "saves/hero", root / ".Tarnwick.app.old");
    cleanup_leftovers(s);
    // symlink_status looks at the link itself. A plain exists(path) follows the link, so it would
    // report on the target instead of on the name being removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / ".tw_update_new")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / ".Tarnwick.app.old")));
    EXPECT_EQ(read_file(root / "saves/hero/manual.json"), "the player's hours");
}

// On Windows the unpacked update is a single program, .tw_update_new.exe, where macOS has a
// folder. Only that and the download may go; the installed program beside them stays.
TEST_F(CleanupTest, WindowsRemovesDownloadAndNewProgram) {
    const fs::path root = dir.path();
    dir.write("Tarnwick.exe", "program");
    dir.write(".tw_update.zip", "partial");
    dir.write(".tw_update_new.exe", "new");
    dir.write("saves/hero/manual.json", "the player's hours");
    UpdateSettings s;
    s.platform = UpdatePlatform::Windows;
    s.packaged = true;
    s.executable = root / "Tarnwick.exe";
    s.saves_dir = root / "saves";
    EXPECT_EQ(cleanup_leftovers(s).size(), 2u);
    EXPECT_TRUE(fs::exists(root / "Tarnwick.exe"));
    EXPECT_FALSE(fs::exists(root / ".tw_update_new.exe"));
    EXPECT_TRUE(fs::exists(root / "saves/hero/manual.json"));
}

// The debris is present during both calls, so an empty result can only come from the packaged flag
// or the platform. The flag is set back to true before the Linux call so that the platform alone
// decides there.
TEST_F(CleanupTest, UnpackagedAndLinuxBuildsTouchNothing) {
    UpdateSettings s = mac_layout();
    s.packaged = false;
    EXPECT_TRUE(cleanup_leftovers(s).empty());
    s.packaged = true;
    s.platform = UpdatePlatform::Linux;
    EXPECT_TRUE(cleanup_leftovers(s).empty());
    EXPECT_TRUE(fs::exists(dir.path() / ".tw_update.zip"));
}

// The entries carry Unix modes, and a true fourth value marks a symbolic link whose content is its
// target. Here Current points to MacOS beside it, so reading Current/Tarnwick has to reach the
// program.
TEST(ZipTreeTest, KeepsProgramsAndLinks) {
    test::TempDir dir;
    const fs::path zip = dir.path() / "a.zip";
    ASSERT_TRUE(test::make_zip(zip, {{"Tarnwick.app/", "", 0755},
                                     {"Tarnwick.app/Contents/MacOS/Tarnwick", "new program", 0755},
                                     {"Tarnwick.app/Contents/Info.plist", "<plist/>", 0644},
                                     {"Tarnwick.app/Contents/Current", "MacOS", 0777, true}}));
    const fs::path out = dir.path() / "out";
    ASSERT_EQ(extract_zip_tree(zip, out), std::nullopt);
    const fs::path program = out / "Tarnwick.app/Contents/MacOS/Tarnwick";
    EXPECT_EQ(read_file(program), "new program");
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
    // The plist was stored as 0644. Checking that it stays non-executable shows that modes are
    // restored per entry and not set alike for the whole tree.
    EXPECT_EQ(fs::status(out / "Tarnwick.app/Contents/Info.plist").permissions() & fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_TRUE(fs::is_symlink(out / "Tarnwick.app/Contents/Current"));
    EXPECT_EQ(read_file(out / "Tarnwick.app/Contents/Current/Tarnwick"), "new program");
}

struct HostileCase {
    const char* name;
    std::vector<test::ZipEntry> entries;
};

// Each row has a name or link target that must make extraction fail. For example,
// a/b/../../../escaped.txt goes down two folders and up three, ending one above the output folder.
// In link_through_link, a/here is another name for a, so a/here/up would be created at a different
// depth than its name suggests.
const HostileCase HOSTILE_CASES[] = {
    {"parent_folder", {{"../escaped.txt", "x"}}},
    {"deep_parent", {{"a/b/../../../escaped.txt", "x"}}},
    {"absolute", {{"/tmp/escaped.txt", "x"}}},
    {"backslash", {{"a\\..\\..\\escaped.txt", "x"}}},
    {"absolute_link", {{"link", "/etc", 0777, true}}},
    {"escaping_link", {{"a/link", "../..", 0777, true}}},
    {"link_through_link", {{"a/", ""}, {"a/here", ".", 0777, true}, {"a/here/up", "..", 0777, true}}},
};

class ZipTreeHostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(ZipTreeHostileTest, NothingLandsOutside) {
    test::TempDir dir;
    const fs::path zip = dir.path() / "a.zip";
    ASSERT_TRUE(test::make_zip(zip, GetParam().entries));
    // The output folder sits two levels down, so a file that climbed one or two levels would still
    // land inside the temporary folder, where the checks below look for it.
    const fs::path out = dir.path() / "deep/out";
    std::optional<std::string> failed = extract_zip_tree(zip, out);
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->find("update package"), std::string::npos) << *failed;
    EXPECT_FALSE(fs::exists(dir.path() / "deep/escaped.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "escaped.txt"));
}

INSTANTIATE_TEST_SUITE_P(Table, ZipTreeHostileTest, ::testing::ValuesIn(HOSTILE_CASES),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// The wanted entry comes last and in other letter case, after an unrelated program and a deeper
// file with the exact name. Picking it shows that the top-level position counts, not order or
// case.
TEST(NamedEntryTest, TakesTheGamesProgramNotTheFirstExe) {
    test::TempDir dir;
    const fs::path zip = dir.path() / "a.zip";
    ASSERT_TRUE(test::make_zip(zip, {{"tools/uninstall.exe", "uninstaller"},
                                     {"extras/Tarnwick.exe", "deeper copy"},
                                     {"TARNWICK.EXE", "the game"}}));
    const fs::path out = dir.path() / "new.exe";
    ASSERT_EQ(extract_named_entry(zip, "Tarnwick.exe", out), std::nullopt);
    EXPECT_EQ(read_file(out), "the game");
    EXPECT_EQ(extract_named_entry(zip, "Orveth.exe", dir.path() / "other.exe"),
              "update package contained no Orveth.exe");
    // A failed lookup must not leave an empty or partial output file behind.
    EXPECT_FALSE(fs::exists(dir.path() / "other.exe"));
    EXPECT_NE(extract_named_entry(dir.path() / "missing.zip", "Tarnwick.exe", out), std::nullopt);
}

// TW_GEAR and LD_LIBRARY_PATHX show that names are matched whole: sharing a prefix with a
// packaging variable isn't enough to be dropped.
TEST(LaunchTest, EnvironmentDropsPackagingVariables) {
    for (const char* name : {"LD_LIBRARY_PATH", "LD_PRELOAD", "DYLD_LIBRARY_PATH", "TW_PACKAGE_ROOT", "APPDIR"})
        EXPECT_TRUE(is_packaging_variable(name)) << name;
    for (const char* name : {"HOME", "PATH", "LANG", "TW_GEAR", "LD_LIBRARY_PATHX"})
        EXPECT_FALSE(is_packaging_variable(name)) << name;
    // launch_environment takes no arguments and reads this process's own variables, so they are
    // set here. The package root is unset at the end so that later tests in the same process don't
    // see it.
    setenv("TW_PACKAGE_ROOT", "/old/build", 1);
    setenv("TW_GEAR", "1", 1);
    std::vector<std::string> env = launch_environment();
    EXPECT_EQ(std::count(env.begin(), env.end(), "TW_PACKAGE_ROOT=/old/build"), 0);
    EXPECT_EQ(std::count(env.begin(), env.end(), "TW_GEAR=1"), 1);
    unsetenv("TW_PACKAGE_ROOT");
}

TEST(LaunchTest, SpawnsDetachedWithArgumentsFolderAndEnvironment) {
    test::TempDir dir;
    const fs::path work = dir.path() / "a folder & 100%";
    fs::create_directories(work);
    // After -c and the script, "sh" becomes $0 and the next string $1. printf repeats its format
    // for each argument, giving "argument|mark|session|"; the session id is field 6 of
    // /proc/$$/stat.
    LaunchRequest request;
    // The argument with spaces and shell letters arrives as one argument, untouched.
    request.argv = {"/bin/sh", "-c", "pwd > out.txt; printf '%s|' \"$1\" \"$TW_MARK\" \"$(cut -d' ' -f6 /proc/$$/stat)\" > args.txt", "sh",
                    "one arg; $(rm -rf /) & more"};
    request.working_dir = work;
    // PATH is listed so that the shell can find cut.
    request.environment = {"TW_MARK=marked", "PATH=/usr/bin:/bin"};
    int64_t pid = 0;
    ASSERT_EQ(spawn_detached(request, &pid), std::nullopt);
    // The id must be positive before it goes to waitpid, which treats zero and negative values as
    // groups of children.
    ASSERT_GT(pid, 0);
    int status = 0;
    // Waiting ensures that both output files are complete before they are read. It also requires
    // the program to remain a direct child of this process, since waitpid fails for others.
    ASSERT_EQ(waitpid(static_cast<pid_t>(pid), &status, 0), static_cast<pid_t>(pid));
    EXPECT_EQ(read_file(work / "out.txt"), work.string() + "\n");
    std::string args = read_file(work / "args.txt");
    EXPECT_EQ(args.substr(0, args.find('|') + 1), "one arg; $(rm -rf /) & more|");
    EXPECT_NE(args.find("|marked|"), std::string::npos);
    // Its own session: the shell leads it (its session id is its own id).
    EXPECT_EQ(args, "one arg; $(rm -rf /) & more|marked|" + std::to_string(pid) + "|");

    // A program that can't be started must be reported by spawn_detached itself, not only through
    // a child that exits early.
    LaunchRequest missing;
    missing.argv = {(dir.path() / "no-such-program").string()};
    EXPECT_NE(spawn_detached(missing), std::nullopt);
}

}  // namespace
}  // namespace tw::updates
