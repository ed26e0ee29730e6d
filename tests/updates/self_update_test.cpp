#include "updates/self_update.hpp"

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "https_test_server.hpp"
#include "test_support.hpp"
#include "updates/sha256.hpp"
#include "zip_maker.hpp"

namespace tw::updates {
namespace {

namespace fs = std::filesystem;
using Reply = test::HttpsTestServer::Reply;

// Binary mode keeps the bytes exact on every platform. A file that cannot be opened reads as an
// empty string, so whether a file exists has to be checked separately.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file under `root` with its bytes, and every link with its target.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // The map is sorted by path, so two snapshots compare equal whatever order the directory was
    // walked in.
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = it->path().lexically_relative(root).string();
        // Links are tested first because is_regular_file follows them and would record the
        // target's bytes instead. The iterator does not descend into linked directories either.
        if (it->is_symlink()) out[rel] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file()) out[rel] = read_file(it->path());
        else out[rel + "/"] = "";
    }
    // Directories were entered with a trailing slash and no content, so a leftover empty folder
    // also makes two snapshots differ.
    return out;
}

// Bytes that do not compress, so the archive is as large as its content.
std::string noise(size_t size) {
    std::string out(size, '\0');
    // A fixed start value gives the same bytes on each run. It must not be zero, because shifts
    // and xors of zero stay zero.
    uint32_t x = 2463534242u;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

class SelfUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // working server.
        ASSERT_EQ(server.failure(), "");
        fs::create_directories(install);
        fs::create_directories(temp);
    }

    // Besides returning settings this writes the old program into the install folder, so call it
    // before taking a snapshot.
    UpdateSettings windows_settings() {
        std::ofstream(install / "Tarnwick.exe", std::ios::binary) << "old build";
        UpdateSettings s;
        s.base_url = server.base_url() + "/builds/";
        s.release = true;
        s.current_version = "0.2.12";
        s.platform = UpdatePlatform::Windows;
        s.packaged = true;
        s.executable = install / "Tarnwick.exe";
        s.saves_dir = install / "saves";
        s.temp_dir = temp;
        s.process_id = 4242;
        s.ca_file = server.ca_file().string();
        s.check_timeout_ms = 2000;
        // The low limits let a stalled download fail after about a second instead of holding up
        // the test.
        s.low_speed_bytes = 100;
        s.low_speed_seconds = 1;
        // Stands in for starting a process: it keeps the request and returns nothing for success
        // or launch_failure as the error text. The lock is there because the updater works in the
        // background while the test thread owns the fixture.
        s.launcher = [this](const LaunchRequest& r) -> std::optional<std::string> {
            std::lock_guard lock(launch_mutex);
            launches.push_back(r);
            return launch_failure;
        };
        return s;
    }

    // Builds on the Windows settings, so the Tarnwick.exe they created is removed again before the
    // old bundle is laid out.
    UpdateSettings mac_settings() {
        UpdateSettings s = windows_settings();
        fs::remove(install / "Tarnwick.exe");
        s.platform = UpdatePlatform::MacOS;
        fs::create_directories(install / "Tarnwick.app/Contents/MacOS");
        std::ofstream(install / "Tarnwick.app/Contents/MacOS/Tarnwick") << "old build";
        std::ofstream(install / "Tarnwick.app/Contents/Info.plist") << "<plist>old</plist>";
        // A file written through a stream has no execute permission, which the program in a bundle
        // needs.
        fs::permissions(install / "Tarnwick.app/Contents/MacOS/Tarnwick", fs::perms::owner_all);
        s.executable = install / "Tarnwick.app/Contents/MacOS/Tarnwick";
        return s;
    }

    // Serves an archive of `entries` under `archive_name`, and a version file giving its digest under
    // `digest_key` (none when empty).
    void publish(const std::string& archive_name, const std::vector<test::ZipEntry>& entries,
                 const std::string& digest_key, const std::string& mode = "normal") {
        // The archive is built outside the install folder, so it never shows up in a snapshot.
        const fs::path zip = dir.path() / "published.zip";
        ASSERT_TRUE(test::make_zip(zip, entries));
        // Kept in the fixture so that a test can serve the same bytes again with other delivery
        // settings and the digest still matches.
        archive_bytes = read_file(zip);
        server.reply("/builds/" + archive_name, {200, archive_bytes, mode});
        std::string digest;
        // The fragment carries its own leading comma, so leaving it out still gives valid JSON:
        // {"version": "0.2.13"} without a key, and the same object with a second member with one.
        // The mode applies to the archive alone; the version file is sent normally.
        if (!digest_key.empty()) digest = ", \"" + digest_key + "\": \"" + sha256_hex(archive_bytes) + "\"";
        server.reply("/builds/version.json", {200, R"({"version": "0.2.13")" + digest + "}"});
    }

    // The observer is set before start so that the first status is not missed. The wait is
    // bounded, so an updater that never ends fails the test after 20 seconds.
    void run(SelfUpdater& updater) {
        updater.set_observer([this](const SelfUpdateStatus& s) {
            std::lock_guard lock(seen_mutex);
            seen.push_back(s);
        });
        updater.start();
        ASSERT_TRUE(updater.wait(20000));
    }
    std::vector<int> pcts() {
        std::lock_guard lock(seen_mutex);
        std::vector<int> out;
        for (const SelfUpdateStatus& s : seen) out.push_back(s.pct);
        return out;
    }

    // Members are built in this order, and the server and both folders take their paths from dir,
    // so dir has to stay first. The install folder's name has a space, an ampersand, a percent
    // sign and a non-ASCII letter to exercise the quoting in the script.
    test::TempDir dir;
    test::HttpsTestServer server{dir.path()};
    const fs::path install = dir.path() / "Program Files/R&D 100% Ærin";
    const fs::path temp = dir.path() / "tmp";
    std::string archive_bytes;
    std::mutex launch_mutex;
    std::vector<LaunchRequest> launches;
    // While empty, launches succeed. Set it before the run to make them fail with this text.
    std::optional<std::string> launch_failure;
    std::mutex seen_mutex;
    std::vector<SelfUpdateStatus> seen;
};

TEST_F(SelfUpdateTest, WindowsInstallsTheGamesProgramAndStartsTheSwapScript) {
    SelfUpdater updater(windows_settings());
    ASSERT_TRUE(updater.is_supported());
    EXPECT_EQ(updater.status().phase, "idle");
    const std::string program = noise(300000);
    // The other program comes first in the archive, so picking the first .exe found would install
    // the wrong one.
    publish("Tarnwick.zip", {{"Setup Helper.exe", "not the game"}, {"Tarnwick.exe", program}}, "sha256");
    run(updater);

    SelfUpdateStatus done = updater.status();
    EXPECT_EQ(done.phase, "ready") << done.error.value_or("");
    EXPECT_FALSE(done.active);
    EXPECT_EQ(done.pct, 100);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300 kB of noise.
    EXPECT_TRUE(read_file(install / ".tw_update_new.exe") == program) << "the new program arrived damaged";
    EXPECT_EQ(read_file(install / "Tarnwick.exe"), "old build") << "the script swaps, not the game";
    EXPECT_FALSE(fs::exists(install / ".tw_update.zip"));

    ASSERT_EQ(launches.size(), 1u);
    const LaunchRequest& r = launches.front();
    // The script's name carries the process id from the settings, 4242.
    const fs::path script = temp / "tw_update_4242.bat";
    EXPECT_EQ(r.argv, (std::vector<std::string>{"cmd.exe", "/d", "/c", script.string()}));
    EXPECT_TRUE(r.hidden_window);
    EXPECT_TRUE(r.own_process_group);
    EXPECT_EQ(r.working_dir, install);
    std::string text = read_file(script);
    std::string target = (install / "Tarnwick.exe").string();
    // A batch file reads a single percent sign as the start of a variable, so "100% Ærin" has to
    // be written as "100%% Ærin". The quotes around the whole assignment below keep the ampersand
    // from ending the command.
    target.replace(target.find('%'), 1, "%%");
    EXPECT_NE(text.find("set \"TW_TARGET=" + target + "\"\r\n"), std::string::npos) << text;
    // The launcher ran nothing, so this file was written by the updater itself before the script
    // had a chance to run.
    EXPECT_TRUE(fs::exists(temp / "tw_update_4242_failed.txt"));

    // The percentage climbs in chunks from 0 to 100 and never goes back.
    std::vector<int> p = pcts();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front(), 0);
    EXPECT_EQ(p.back(), 100);
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
    // 300000 / 65536 is about 4.6, so the noise alone fills five chunks, and the starting 0 adds
    // another value.
    EXPECT_GE(std::set<int>(p.begin(), p.end()).size(), 5u) << "300 kB in 64 kB chunks";
}

// A chunked reply announces no total size, so there is nothing to work a percentage out from, and
// it stays 0 even in the final status.
TEST_F(SelfUpdateTest, WithoutALengthThePercentageStaysZero) {
    SelfUpdater updater(windows_settings());
    publish("Tarnwick.zip", {{"Tarnwick.exe", noise(200000)}}, "sha256", "chunked");
    run(updater);
    EXPECT_EQ(updater.status().phase, "ready") << updater.status().error.value_or("");
    for (int pct : pcts()) EXPECT_EQ(pct, 0);
}

// One row per way an update is refused. The name becomes part of the test's name, so it may hold
// only letters, digits and underscores.
struct RefusalCase {
    const char* name;
    const char* archive_name;          // what the server serves
    std::vector<test::ZipEntry> entries;
    const char* digest;                // "good", "bad", "missing", "mac_only"
    const char* message;               // part of the error
};

// Elsewhere.zip is published in place of the archive the updater asks for, so that row's download
// gets a 404. The row with Uninstall.exe shows that another program in the archive is not taken
// instead of the game's.
const RefusalCase REFUSAL_CASES[] = {
    {"digest_mismatch", "Tarnwick.zip", {{"Tarnwick.exe", "new"}}, "bad", "SHA-256"},
    {"digest_missing", "Tarnwick.zip", {{"Tarnwick.exe", "new"}}, "missing", "no sha256 digest"},
    {"digest_of_other_platform", "Tarnwick.zip", {{"Tarnwick.exe", "new"}}, "mac_only", "no sha256 digest"},
    {"game_program_missing", "Tarnwick.zip", {{"Uninstall.exe", "not the game"}, {"notes.txt", "x"}}, "good",
     "update package contained no Tarnwick.exe"},
    {"archive_not_found", "Elsewhere.zip", {{"Tarnwick.exe", "new"}}, "good", "404"},
};

class SelfUpdateRefusalTest : public SelfUpdateTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SelfUpdateRefusalTest, FailsLeavingTheInstallFolderAsItWas) {
    const RefusalCase& c = GetParam();
    SelfUpdater updater(windows_settings());
    std::string d = std::string(c.digest);
    // Both "bad" and "missing" publish no digest at first; "bad" then replaces the version file.
    publish(c.archive_name, c.entries, d == "good" ? "sha256" : d == "mac_only" ? "sha256_mac" : "");
    // Sixty-four letters a have the shape of a digest, so this row fails at the comparison and not
    // for a missing or malformed value.
    if (d == "bad")
        server.reply("/builds/version.json", {200, R"({"version": "0.2.13", "sha256": ")" + std::string(64, 'a') + "\"}"});
    const auto before = snapshot(install);
    run(updater);

    SelfUpdateStatus done = updater.status();
    EXPECT_EQ(done.phase, "error");
    EXPECT_FALSE(done.active);
    ASSERT_TRUE(done.error);
    EXPECT_NE(done.error->find(c.message), std::string::npos) << *done.error;
    EXPECT_EQ(snapshot(install), before) << "the archive or a new program was left behind";
    EXPECT_TRUE(launches.empty());
    EXPECT_TRUE(fs::is_empty(temp));

    // A retry starts again at the download.
    updater.start();
    // The phase is read straight after start, so it has to leave "error" within that call, not
    // later in the background.
    EXPECT_EQ(updater.status().phase, "download");
    // Lets the second attempt end before the updater and the server are destroyed.
    ASSERT_TRUE(updater.wait(20000));
}

INSTANTIATE_TEST_SUITE_P(Table, SelfUpdateRefusalTest, ::testing::ValuesIn(REFUSAL_CASES),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(SelfUpdateTest, WindowsScriptThatCannotStartUndoesTheInstall) {
    SelfUpdater updater(windows_settings());
    // By the time the launch fails, the new program and the script have been written, so this
    // covers undoing a finished install, not just a download.
    launch_failure = "cmd.exe: No such file or directory";
    publish("Tarnwick.zip", {{"Tarnwick.exe", "new"}}, "sha256");
    const auto before = snapshot(install);
    run(updater);
    EXPECT_EQ(updater.status().phase, "error");
    EXPECT_NE(updater.status().error->find("could not start the update script"), std::string::npos);
    EXPECT_EQ(snapshot(install), before);
    EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(SelfUpdateTest, SlowButLiveDownloadIsNotCutOff) {
    UpdateSettings s = windows_settings();
    s.check_timeout_ms = 300;  // far shorter than the download: it must not apply to it
    SelfUpdater updater(s);
    publish("Tarnwick.zip", {{"Tarnwick.exe", noise(20000)}}, "sha256", "trickle");
    // Replaces the archive reply that publish registered with a slower one of the same bytes.
    server.reply("/builds/Tarnwick.zip", {200, archive_bytes, "trickle", "", 40});
    auto began = std::chrono::steady_clock::now();
    run(updater);
    // Twice the 300 ms check timeout, which proves that the download outlived it.
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(600));
    EXPECT_EQ(updater.status().phase, "ready") << updater.status().error.value_or("");
}

TEST_F(SelfUpdateTest, StalledDownloadFailsAtTheLowSpeedLimit) {
    SelfUpdater updater(windows_settings());
    publish("Tarnwick.zip", {{"Tarnwick.exe", "new"}}, "sha256", "stall");
    const auto before = snapshot(install);
    auto began = std::chrono::steady_clock::now();
    run(updater);
    // Well above the one second low-speed limit, yet far below the 20 seconds run would wait.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(5000));
    EXPECT_EQ(updater.status().phase, "error");
    EXPECT_EQ(snapshot(install), before);
}

TEST_F(SelfUpdateTest, ShutdownStopsADownloadAndRemovesIt) {
    UpdateSettings s = windows_settings();
    // With a minute allowed for a stall, the quick end below can only come from shutdown.
    s.low_speed_seconds = 60;
    SelfUpdater updater(s);
    publish("Tarnwick.zip", {{"Tarnwick.exe", "new"}}, "sha256", "stall");
    updater.start();
    // Bounded, so a request that never arrives fails the test instead of hanging it.
    for (int i = 0; i < 1000 && server.hits("/builds/Tarnwick.zip") == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(server.hits("/builds/Tarnwick.zip"), 0);
    auto began = std::chrono::steady_clock::now();
    updater.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(3000));
    EXPECT_EQ(updater.status().phase, "error");
    EXPECT_FALSE(fs::exists(install / ".tw_update.zip"));
}

TEST_F(SelfUpdateTest, MacSwapsTheBundleAndStartsTheNewOne) {
    SelfUpdater updater(mac_settings());
    ASSERT_TRUE(updater.is_supported());
    EXPECT_EQ(updater.platform_download_url(), server.base_url() + "/builds/Tarnwick-mac.zip");
    // The hidden file comes first and is executable, so the updater must skip it to find the real
    // program. The digest is under a key of its own, separate from the Windows one.
    publish("Tarnwick-mac.zip",
            {{"Tarnwick.app/Contents/MacOS/.hidden", "not it", 0755},
             {"Tarnwick.app/Contents/MacOS/Tarnwick", "new build", 0755},
             {"Tarnwick.app/Contents/Info.plist", "<plist>new</plist>"},
             {"Tarnwick.app/Contents/Resources/Current", "../MacOS", 0777, true}},
            "sha256_mac");
    run(updater);
    EXPECT_EQ(updater.status().phase, "ready") << updater.status().error.value_or("");
    const fs::path bundle = install / "Tarnwick.app";
    EXPECT_EQ(read_file(bundle / "Contents/MacOS/Tarnwick"), "new build");
    EXPECT_EQ(read_file(bundle / "Contents/Info.plist"), "<plist>new</plist>");
    // After a successful swap the previous bundle stays beside the new one under a hidden name,
    // while the unpacking folder and the archive are gone.
    EXPECT_EQ(read_file(install / ".Tarnwick.app.old/Contents/MacOS/Tarnwick"), "old build");
    EXPECT_FALSE(fs::exists(install / ".tw_update_new"));
    EXPECT_FALSE(fs::exists(install / ".tw_update.zip"));
    ASSERT_EQ(launches.size(), 1u);
    // The new build is started from the path where the old one was, now inside the swapped bundle.
    EXPECT_EQ(launches[0].argv, (std::vector<std::string>{(bundle / "Contents/MacOS/Tarnwick").string()}));
    EXPECT_EQ(launches[0].working_dir, install);
    EXPECT_TRUE(launches[0].own_process_group);
}

struct MacRefusalCase {
    const char* name;
    std::vector<test::ZipEntry> entries;
    bool launch_fails;
    const char* message;
};

// In the no_program row the hidden file has the execute bit and readme does not, so neither counts
// as the program. The last row is a good package whose launch fails.
const MacRefusalCase MAC_REFUSAL_CASES[] = {
    {"no_app", {{"Tarnwick/Contents/MacOS/Tarnwick", "x", 0755}}, false, "update package contained no .app"},
    {"no_program",
     {{"Tarnwick.app/Contents/MacOS/.DS_Store", "x", 0755}, {"Tarnwick.app/Contents/MacOS/readme", "x", 0644}},
     false,
     "new .app contained no executable"},
    {"hostile_path", {{"../../escaped", "x"}}, false, "unsafe path"},
    {"new_build_does_not_start", {{"Tarnwick.app/Contents/MacOS/Tarnwick", "new build", 0755}}, true,
     "could not start the new build"},
};

class MacRefusalTest : public SelfUpdateTest, public ::testing::WithParamInterface<MacRefusalCase> {};

TEST_P(MacRefusalTest, PutsTheRunningBundleBack) {
    const MacRefusalCase& c = GetParam();
    SelfUpdater updater(mac_settings());
    if (c.launch_fails) launch_failure = "exec format error";
    publish("Tarnwick-mac.zip", c.entries, "sha256_mac");
    const auto before = snapshot(install);
    run(updater);
    EXPECT_EQ(updater.status().phase, "error");
    ASSERT_TRUE(updater.status().error);
    EXPECT_NE(updater.status().error->find(c.message), std::string::npos) << *updater.status().error;
    // In the launch failure row the bundles had already been swapped, so equality here means that
    // the old one was moved back and the new one removed.
    EXPECT_EQ(snapshot(install), before);
    EXPECT_FALSE(fs::exists(dir.path() / "escaped"));
}

INSTANTIATE_TEST_SUITE_P(Table, MacRefusalTest, ::testing::ValuesIn(MAC_REFUSAL_CASES),
                         [](const ::testing::TestParamInfo<MacRefusalCase>& info) { return info.param.name; });

TEST_F(SelfUpdateTest, UnsupportedBuildsOpenTheDownloadPage) {
    UpdateSettings s = windows_settings();
    s.platform = UpdatePlatform::Linux;
    std::vector<std::string> opened;
    // Records the address instead of opening a browser. It holds a reference to the list, which
    // therefore has to outlive the updater.
    s.open_url = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    SelfUpdater updater(s);
    EXPECT_FALSE(updater.is_supported());
    updater.start();
    EXPECT_EQ(updater.status().phase, "idle") << "start is a no-op where installing is not supported";
    EXPECT_TRUE(updater.activate());
    // Linux is offered the same archive as Windows.
    EXPECT_EQ(opened, (std::vector<std::string>{server.base_url() + "/builds/Tarnwick.zip"}));
    EXPECT_EQ(server.hits(), 0);

    // No server address: nothing to open.
    s.base_url = "";
    SelfUpdater nowhere(s);
    EXPECT_FALSE(nowhere.activate());
}

}  // namespace
}  // namespace tw::updates
