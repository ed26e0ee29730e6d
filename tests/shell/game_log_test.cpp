#include "shell/game_log.hpp"

#include <fstream>
#include <sstream>
#include <thread>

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
    } cases[] = {
        {{}, false, "000", "000"},
        {{"--watch", "003"}, true, "003", "000"},
        {{"002", "--watch", "--fast", "005"}, true, "002", "005"},
    };
    for (const Case& c : cases) {
        WatchArgs w = parse_watch_args(c.args);
        EXPECT_EQ(w.watch, c.watch);
        EXPECT_EQ(w.class_id, c.cls);
        EXPECT_EQ(w.race_id, c.race);
    }
}

}  // namespace tw
