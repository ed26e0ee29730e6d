/*
 * Checks the clock that turns frame times into heartbeats and groups heartbeats into rounds. The
 * first tests feed a bare TickManager hand-picked times; Recorder listeners write what they
 * receive into one journal, which shows the order of the calls. The later tests use a headless
 * Game, whose update drives its own tick manager, to check pausing, listener errors, the message
 * log, admin mode and the scratch save folder. Listeners are registered by pointer, so those that
 * are local to a test on the game are unregistered before they go out of scope.
 */
#include "shell/tick_manager.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "shell/game.hpp"
#include "shell/game_config.hpp"
#include "test_support.hpp"

namespace tw {

namespace {

// Records every call it receives, in one shared journal so the order across listeners shows.
struct Recorder : TickListener {
    // The journal is held by reference, so the vector must be declared before the recorder and
    // outlive it.
    Recorder(std::string n, std::vector<std::string>& j) : name(std::move(n)), journal(j) {}
    void on_tick(int64_t t) override { journal.push_back(name + ":tick" + std::to_string(t)); }
    void on_heartbeat(int64_t h) override { journal.push_back(name + ":beat" + std::to_string(h)); }
    std::string listener_name() const override { return name; }
    std::string name;
    std::vector<std::string>& journal;
};

struct Thrower : TickListener {
    void on_tick(int64_t) override { throw std::runtime_error("boom"); }
    std::string listener_name() const override { return "Thrower"; }
};

// The path does not exist, so the configuration keeps its built-in values. The times in the tests
// below rely on them: a heartbeat of 250 ms and eight heartbeats to a round.
GameConfig default_config() {
    test::CaptureStdout quiet;
    GameConfig cfg;
    cfg.load(std::filesystem::path("/nonexistent/game_constants.json"));
    return cfg;
}

}  // namespace

TEST(TickManager, FiresAtMostOneHeartbeatPerCallWithoutCatchUp) {
    TickManager tm(default_config());
    tm.update(250);
    EXPECT_EQ(tm.get_current_heartbeat(), 1);
    tm.update(350);
    tm.update(450);
    EXPECT_EQ(tm.get_current_heartbeat(), 1);  // 100 and 200 ms after the beat
    tm.update(500);
    EXPECT_EQ(tm.get_current_heartbeat(), 2);
    // The last beat was at 500, so 5000 ms have passed, enough for twenty beats, yet only one is
    // counted.
    tm.update(5500);  // a very late frame counts once
    EXPECT_EQ(tm.get_current_heartbeat(), 3);
    tm.update(5700);  // the next beat is measured from the late one
    EXPECT_EQ(tm.get_current_heartbeat(), 3);
    // This is exactly 250 ms after the late beat at 5500; the call at 5700 was 50 ms short.
    tm.update(5750);
    EXPECT_EQ(tm.get_current_heartbeat(), 4);
}

TEST(TickManager, RoundsFallEveryEighthHeartbeatAfterTheHeartbeatListeners) {
    TickManager tm(default_config());
    std::vector<std::string> journal;
    Recorder mob("mob", journal), respawn("respawn", journal);
    tm.register_listener(&mob);
    tm.register_heartbeat_listener(&mob);
    tm.register_listener(&respawn);
    tm.register_listener(&mob);  // duplicates are ignored
    for (int t = 250; t <= 2000; t += 250) tm.update(t);
    EXPECT_EQ(tm.get_current_tick(), 1);
    // Eight heartbeats for mob plus one round for each of the two listeners make ten entries. A
    // duplicate registration that took effect would add an eleventh.
    ASSERT_EQ(journal.size(), 10u);
    EXPECT_EQ(journal[7], "mob:beat8");
    EXPECT_EQ(journal[8], "mob:tick1");
    EXPECT_EQ(journal[9], "respawn:tick1");

    tm.unregister_listener(&mob);  // from both lists
    journal.clear();
    for (int t = 2250; t <= 4000; t += 250) tm.update(t);
    // The second round still reaches respawn, while mob gets neither its eight heartbeats nor its
    // round.
    EXPECT_EQ(journal, std::vector<std::string>{"respawn:tick2"});
}

TEST(TickManager, ConversionsAndSummaryLine) {
    test::CaptureStdout out;
    TickManager tm(default_config());
    EXPECT_NE(out.text().find("Tick System initialized: 250ms heartbeat x 8 = 2000ms round (30 rounds/min)"),
              std::string::npos);
    // Three seconds are one and a half rounds of 2000 ms, and the conversion drops the half.
    EXPECT_EQ(tm.seconds_to_ticks(3), 1);
    EXPECT_DOUBLE_EQ(tm.ticks_to_seconds(3), 6.0);
    EXPECT_EQ(tm.ticks_per_minute(), 30);
}

TEST(TickManager, RoundBecomesAWholeNumberOfHeartbeats) {
    test::TempDir dir;
    // 2000 / 300 is about 6.67, which becomes 7 heartbeats, so the round grows to 7 x 300 = 2100
    // ms.
    auto path = dir.write("g.json", R"({"gameplay": {"tick_duration_ms": 2000, "heartbeat_ms": 300}})");
    test::CaptureStdout quiet;
    GameConfig cfg;
    cfg.load(path);
    TickManager tm(cfg);
    EXPECT_EQ(tm.heartbeats_per_round(), 7);
    EXPECT_EQ(tm.round_ms(), 2100);
}

class HeadlessGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::CaptureStdout quiet;
        game = std::make_unique<Game>(true);
    }
    std::unique_ptr<Game> game;
};

TEST_F(HeadlessGameTest, PauseCountsHeartbeatsButSkipsRounds) {
    std::vector<std::string> journal;
    Recorder mob("mob", journal);
    TickManager& tm = game->tick_manager();
    tm.register_listener(&mob);
    tm.register_heartbeat_listener(&mob);
    game->toggle_pause();
    EXPECT_EQ(pause_reason_name(*tm.pause_reason()), "manual_pause");
    for (int t = 250; t <= 2000; t += 250) game->update(t);
    EXPECT_EQ(tm.get_current_heartbeat(), 8);
    EXPECT_EQ(tm.get_current_tick(), 0);  // the boundary passed while paused is skipped
    // The recorder is in both lists, so an empty journal shows that heartbeats are counted during
    // a pause but not passed to listeners.
    EXPECT_TRUE(journal.empty());
    game->toggle_pause();
    EXPECT_FALSE(tm.pause_reason().has_value());
    for (int t = 2250; t <= 4000; t += 250) game->update(t);
    EXPECT_EQ(tm.get_current_tick(), 1);
    // The round after the pause may add a creature's ambient line, so the pair is looked for in order.
    const auto& log = game->messages();
    auto paused = std::find(log.begin(), log.end(), "Game paused");
    ASSERT_NE(paused, log.end());
    ASSERT_NE(paused + 1, log.end());
    EXPECT_EQ(*(paused + 1), "Game resumed");
    // The game lives until the fixture is torn down, after this recorder is gone, so the pointer
    // must be taken out here.
    tm.unregister_listener(&mob);
}

TEST_F(HeadlessGameTest, ListenerErrorIsReportedByNameAndPassedOn) {
    Thrower bad;
    game->tick_manager().register_listener(&bad);
    testing::internal::CaptureStderr();
    EXPECT_THROW(
        {
            for (int t = 250; t <= 2000; t += 250) game->update(t);
        },
        std::runtime_error);
    // This ends the capture as well as returning the text, so later errors reach the real stderr
    // again.
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("CRASH in round listener Thrower at round 1:"), std::string::npos);
    EXPECT_NE(err.find("boom"), std::string::npos);
    game->tick_manager().unregister_listener(&bad);
}

TEST_F(HeadlessGameTest, MessageLogCapsAndCapitalises) {
    EXPECT_EQ(game->messages().front().rfind("Welcome to Tarnwick! (v0.2.12", 0), 0u);
    for (int i = 0; i < 600; ++i) game->add_message("<red>line " + std::to_string(i) + "</red>");
    ASSERT_EQ(game->messages().size(), 500u);
    // Of 600 lines the newest 500 remain, numbers 100 to 599, and the welcome line is gone too.
    // The capital goes to the first letter after the opening tag, not to the tag.
    EXPECT_EQ(game->messages().front(), "<red>Line 100</red>");
    EXPECT_EQ(game->messages().back(), "<red>Line 599</red>");
}

TEST_F(HeadlessGameTest, AdminModeTogglesWithItsMessages) {
    game->toggle_admin_mode();
    EXPECT_TRUE(game->admin_mode);
    EXPECT_EQ(game->messages().back(), "Admin mode ENABLED - All detection abilities active");
    game->toggle_admin_mode();
    EXPECT_EQ(game->messages().back(), "Admin mode DISABLED - All detection abilities deactivated");
}

TEST_F(HeadlessGameTest, HeadlessSavesGoToAScratchFolder) {
    EXPECT_EQ(game->saves_dir().filename().string().rfind("tw_sim_saves_", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(game->saves_dir()));
    // The path is copied because the game that owns the folder is destroyed on the next line.
    auto dir = game->saves_dir();
    game.reset();
    EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace tw
