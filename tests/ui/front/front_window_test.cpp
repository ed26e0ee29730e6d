// The title screen end to end in a real window on an X server of its own (Xvfb): a new character made
// through the front end, a few steps, Save & Quit to Menu, then Continue brings the character back where
// it stood with the same pack. Skipped, saying why, where there is no Xvfb to start.
#include "source_dir.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "test_support.hpp"
#include "twdrive_runner.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Xvfb on a display it picks itself (-displayfd), stopped when this goes.
class OwnXServer {
public:
    // Starts the server in a child process and waits on a pipe for the display number. On each
    // failure path display_ stays empty, which the test reads as a reason to skip.
    OwnXServer() {
        std::string xvfb = find_in_path("Xvfb");
        if (xvfb.empty()) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            // Silences the server's own output. The pipe's write end is a separate descriptor that
            // stays open across execl, and its number is passed as the -displayfd argument.
            int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, STDERR_FILENO);
                ::dup2(null, STDOUT_FILENO);
            }
            std::string fd = std::to_string(fds[1]);
            // A screen larger than the biggest window the test opens.
            ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2000x1200x24", "-nolisten", "tcp",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid_ < 0) {
            ::close(fds[0]);
            return;
        }
        // Xvfb writes the display number once it accepts connections.
        std::string number;
        // Reads byte by byte up to the newline. The parent has closed its copy of the write end,
        // so a child that exits early, for instance with 127 when execl fails, ends the loop with
        // end of file instead of leaving it waiting.
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    // The check on pid_ matters because kill with -1 would signal every process this user may
    // signal. Waiting afterwards reaps the child so no zombie is left.
    ~OwnXServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

    // Walks PATH entry by entry and returns the first executable match, or an empty string when
    // there is none. With PATH unset it tries /usr/bin and /bin.
    static std::string find_in_path(const std::string& name) {
        const char* path = std::getenv("PATH");
        std::string all = path ? path : "/usr/bin:/bin";
        size_t start = 0;
        // The comparison allows start to equal the length so that a trailing colon still yields
        // its last, empty entry. An empty entry means the current directory, by the usual PATH
        // convention.
        while (start <= all.size()) {
            size_t end = all.find(':', start);
            std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
            fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return "";
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Runs the driver once over a script and returns one JSON value per output line. If the driver
// cannot be started the list is empty, which the caller notices by its size.
std::vector<nlohmann::json> run_in_window(const std::string& display, const fs::path& saves, const std::string& script) {
    // Lives until the function returns, so the script file is there for as long as the driver may
    // read it.
    test::TempDir dir;
    fs::path file = dir.write("script.tw", script);
    std::string command = "SDL_VIDEODRIVER=x11 DISPLAY=" + display + " '" + test::twdrive_path().string() + "' --window --base '" TW_SOURCE_DIR
                          "' --seed " + test::TWDRIVE_TEST_SEED + " --saves '" + saves.string() + "' '" + file.string() + "' 2>/dev/null";
    std::vector<nlohmann::json> answers;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return answers;
    std::string line;
    // A line longer than the buffer arrives in several pieces; they are joined in line and parsed
    // once the newline has come.
    std::array<char, 65536> buf{};
    while (std::fgets(buf.data(), buf.size(), out)) {
        line += buf.data();
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            // The false argument turns exceptions off, so malformed output becomes a discarded
            // value and still takes its place in the count.
            answers.push_back(nlohmann::json::parse(line, nullptr, false));
            line.clear();
        }
    }
    ::pclose(out);
    return answers;
}

TEST(TitleInARealWindow, NewCharacterWalksSavesAndQuitsThenContinueBringsItBack) {
    OwnXServer x;
    if (x.display().empty()) GTEST_SKIP() << "no Xvfb to start (install the xvfb package): the real-window title test needs an X server";
    test::TempDir saves;
    // Each script line gives one answer, so a[n] belongs to line n counted from zero: a[9] is the
    // position before the walk, a[12] the player after it, a[13] the save and quit, a[16] the
    // player after Continue. Inserting a script line shifts the later indexes.
    std::vector<nlohmann::json> a = run_in_window(x.display(), saves.path(),
                                                  "title\n"
                                                  "resize 900 640\n"
                                                  "title_click New Game\n"
                                                  "title_click skip\n"
                                                  "title_click race:001\n"
                                                  "title_click class:002\n"
                                                  "title_type Wren\n"
                                                  "title_click begin\n"
                                                  "key escape\n"
                                                  "position\n"
                                                  "hold right 1200\n"
                                                  "hold down 1200\n"
                                                  "player\n"
                                                  "menu_action save_quit_menu\n"
                                                  "to_title\n"
                                                  "title_click Continue\n"
                                                  "player\n"
                                                  "title\n");
    ASSERT_EQ(a.size(), 18u) << "the driver stopped early";
    // An answer without an "ok" field counts as a failure, and the whole answer is printed to show
    // which command it was.
    for (const nlohmann::json& answer : a) ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
    // The title drew in the window, with only New Game to continue from.
    EXPECT_EQ(a[0]["screen"], "title");
    EXPECT_EQ(a[0]["menu"], (nlohmann::json{"New Game", "Settings", "Quit"}));
    EXPECT_EQ(a[6]["name"], "Wren");
    EXPECT_EQ(a[7]["decided"], "play");
    const nlohmann::json& before = a[12];
    EXPECT_EQ(before["name"], "Wren");
    EXPECT_EQ(before["race"], "001");
    EXPECT_EQ(before["class"], "002");
    // Rebuilt with the player record's field names so the two positions can be compared as JSON.
    // The walk tries right and then down, so a wall in one direction need not spoil the check.
    nlohmann::json start = {{"area_id", a[9]["area"]}, {"x", a[9]["x"]}, {"y", a[9]["y"]}};
    EXPECT_NE(before["position"], start) << "the walk went nowhere";
    EXPECT_EQ(a[13]["exit_to_menu"], true);
    // A fresh game's title: the character now exists.
    EXPECT_EQ(a[14]["screen"], "title");
    // (the Hall now holds the hero's level too)
    EXPECT_EQ(a[14]["menu"], (nlohmann::json{"New Game", "Continue", "Load Game", "Hall of Legends", "Settings", "Quit"}));
    EXPECT_EQ(a[15]["decided"], "play");
    // Compared with the record taken just before saving, not with fixed values, so the test does
    // not depend on where the walk ended or what the hero started with.
    const nlohmann::json& after = a[16];
    EXPECT_EQ(after["name"], "Wren");
    EXPECT_EQ(after["position"], before["position"]);
    EXPECT_EQ(after["pack"], before["pack"]);
    EXPECT_EQ(after["worn"], before["worn"]);
    EXPECT_EQ(after["level"], before["level"]);
}

}  // namespace
}  // namespace tw
