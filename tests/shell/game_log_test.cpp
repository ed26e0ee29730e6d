#include "shell/game_log.hpp"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "shell/watch_args.hpp"
#include "test_support.hpp"

namespace tw {

namespace fs = std::filesystem;

TEST(GameLog, PruningKeepsTheNewestFourOldLogsBeforeTheNewOne) {
    test::TempDir dir;
    auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 7; ++i) {
        auto p = dir.write("tarnwick_2026010" + std::to_string(i) + "_000000.log", "old");
        fs::last_write_time(p, now - std::chrono::hours(10 - i));
    }
    dir.write("notes.txt", "keep me");
    auto path = game_log::init_logging(dir.path(), /*tee_streams=*/false);
    ASSERT_TRUE(path.has_value());
    game_log::log_game_message("The healer says: <green>You are whole again.</green>", 12);
    game_log::log_game_message("no round yet", std::nullopt);
    game_log::shutdown_logging();

    std::vector<std::string> logs;
    for (auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".log") logs.push_back(e.path().filename().string());
    std::sort(logs.begin(), logs.end());
    ASSERT_EQ(logs.size(), 5u);
    EXPECT_EQ(logs[0], "tarnwick_20260103_000000.log");  // the four newest old ones survive
    EXPECT_TRUE(fs::exists(dir.path() / "notes.txt"));

    std::ifstream in(*path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    EXPECT_EQ(text.rfind("Tarnwick log\nversion 0.2.12", 0), 0u);
    EXPECT_NE(text.find("\nstarted "), std::string::npos);
    EXPECT_NE(text.find(std::string(60, '=')), std::string::npos);
    EXPECT_NE(text.find(" t12] The healer says: You are whole again.\n"), std::string::npos);
    EXPECT_NE(text.find("] no round yet\n"), std::string::npos);
}

// Two runs started in the same second shared one file (opened for appending, named to the second), the
// second header written into the first run's log. Now a taken name gets the next free suffix.
TEST(GameLog, ARunStartedInATakenSecondGetsAFileOfItsOwn) {
    test::TempDir dir;
    // Another run holds the names of this second and the next two, however the clock ticks meanwhile.
    std::time_t now = std::time(nullptr);
    std::vector<fs::path> taken;
    for (int i = 0; i < 3; ++i) {
        std::time_t t = now + i;
        std::tm tm{};
        localtime_r(&t, &tm);
        char name[64];
        std::strftime(name, sizeof name, "tarnwick_%Y%m%d_%H%M%S.log", &tm);
        taken.push_back(dir.write(name, "the other run's log\n"));
    }
    auto path = game_log::init_logging(dir.path(), /*tee_streams=*/false);
    ASSERT_TRUE(path.has_value());
    game_log::shutdown_logging();
    EXPECT_EQ(path->filename().string().substr(path->filename().string().size() - 6), "_2.log") << *path;
    for (const fs::path& p : taken) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(), "the other run's log\n") << p;
    }
    std::ifstream in(*path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    EXPECT_EQ(text.rfind("Tarnwick log\n", 0), 0u);
    EXPECT_EQ(text.find("Tarnwick log", 1), std::string::npos) << "the header is written once";
}

TEST(GameLog, MessagesWithoutALogAreIgnored) {
    EXPECT_FALSE(game_log::is_logging());
    game_log::log_game_message("nothing happens", 1);  // must not fail
}

TEST(GameLog, UnwritableFolderDisablesLoggingWithOneLine) {
    test::TempDir dir;
    auto blocker = dir.write("file", "x");
    test::CaptureStdout out;
    auto path = game_log::init_logging(blocker / "logs", false);
    EXPECT_FALSE(path.has_value());
    EXPECT_NE(out.text().find("(game logging disabled: "), std::string::npos);
}

namespace {

std::string read_all(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The only log file in a folder.
fs::path the_log(const fs::path& dir) {
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".log") return e.path();
    return {};
}

// The console of a child process goes nowhere, so its tee copies only to the log.
void silence_console() {
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::close(devnull);
}

}  // namespace

// Runs in a child process (gtest forks for each EXPECT_EXIT); the log it leaves is read afterwards.
TEST(GameLogDeathTest, AFatalSignalStillLeavesTheLastOutputInTheLog) {
    test::TempDir dir;
    EXPECT_EXIT(
        {
            silence_console();
            game_log::init_logging(dir.path(), true);
            // More than the pump copies in one go, written straight into the tee an instant before the crash.
            std::string words(60000, '.');
            words += "LAST WORDS\n";
            ssize_t written = ::write(1, words.data(), words.size());
            (void)written;
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    std::string log = read_all(the_log(dir.path()));
    EXPECT_NE(log.find(std::string(60000, '.') + "LAST WORDS\n"), std::string::npos) << log.size() << " bytes logged";
    EXPECT_NE(log.find("==== FATAL SIGNAL SIGSEGV ===="), std::string::npos);
}

TEST(GameLogDeathTest, QuittingDoesNotWaitForAChildHoldingTheStreams) {
    test::TempDir dir;
    EXPECT_EXIT(
        {
            ::alarm(20);  // a quit that hangs ends the child here, and the test fails
            silence_console();
            game_log::init_logging(dir.path(), true);
            int hold[2];
            if (::pipe(hold) != 0) ::_exit(3);
            pid_t child = ::fork();
            if (child == 0) {
                // A browser or an updater started by the game: it inherited the teed streams. It waits
                // until its parent lets it go (or a while, should the parent never get that far).
                ::alarm(30);
                ::close(hold[1]);
                char c;
                ssize_t got = ::read(hold[0], &c, 1);
                ::_exit(got < 0 ? 1 : 0);
            }
            ::close(hold[0]);
            std::printf("said before quitting\n");
            game_log::shutdown_logging();
            ::close(hold[1]);  // lets the child go
            ::waitpid(child, nullptr, 0);
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_NE(read_all(the_log(dir.path())).find("said before quitting\n"), std::string::npos);
}

TEST(GameLogDeathTest, TheFailureBlockIsWrittenWithoutATee) {
    test::TempDir dir;
    EXPECT_DEATH(
        {
            game_log::init_logging(dir.path(), /*tee_streams=*/false);
            // A failure nothing catches ends in the terminate handler with the failure still current.
            try {
                throw std::runtime_error("the floor gave way");
            } catch (...) {
                std::terminate();
            }
        },
        "");
    std::string log = read_all(the_log(dir.path()));
    EXPECT_NE(log.find("\n==== UNCAUGHT EXCEPTION ====\nstd::runtime_error: the floor gave way\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("FATAL SIGNAL"), std::string::npos);  // the abort that follows is not a second report
}

TEST(GameLog, MessageLineFormat) {
    std::time_t t = 0;
    std::string line = game_log::format_game_message("<gold>10 gold</gold> <b>x</b>", 3, t);
    EXPECT_EQ(line.substr(0, 1), "[");
    EXPECT_EQ(line.substr(9), " t3] 10 gold x");
}

TEST(WatchArgs, ClassThenRaceDefaultingToZero) {
    struct Case {
        std::vector<std::string> args;
        bool watch;
        const char* cls;
        const char* race;
        double speed = 1.0;
    } cases[] = {
        {{}, false, "000", "000"},
        {{"--watch", "003"}, true, "003", "000"},
        {{"002", "--watch", "--fast", "005"}, true, "002", "005"},
        // The speed is one argument and never taken for a class or race; nonsense leaves 1.
        {{"--watch", "--watch-speed=8", "004"}, true, "004", "000", 8.0},
        {{"--watch-speed=abc", "--watch", "001", "002"}, true, "001", "002", 1.0},
        {{"--watch", "--watch-speed=0", "--watch-speed"}, true, "000", "000", 1.0},
    };
    for (const Case& c : cases) {
        WatchArgs w = parse_watch_args(c.args);
        EXPECT_EQ(w.watch, c.watch);
        EXPECT_EQ(w.class_id, c.cls);
        EXPECT_EQ(w.race_id, c.race);
        EXPECT_DOUBLE_EQ(w.speed, c.speed);
    }
}

}  // namespace tw
