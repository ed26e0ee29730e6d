/*
 * Writes small config files into a temporary folder, loads them into a GameConfig, and checks both
 * the values read back and the text printed on the way. The cases run from a missing file through
 * a partly wrong one to one that cannot be parsed, and in each of them load leaves usable defaults
 * behind. The last two tests cover the clock lengths and the round length derived from them.
 */
#include "shell/game_config.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace tw {

TEST(GameConfig, DefaultsWhenTheFileIsMissing) {
    test::TempDir dir;
    GameConfig cfg;
    // Capturing has to begin before load, because the notice is printed during the call.
    test::CaptureStdout out;
    cfg.load(dir.path() / "game_constants.json");
    EXPECT_NE(out.text().find("Config file not found at"), std::string::npos);
    EXPECT_EQ(cfg.heartbeat_ms(), 250);
    EXPECT_EQ(cfg.heartbeats_per_round(), 8);
    EXPECT_EQ(cfg.starting_gold(), 100);
    EXPECT_DOUBLE_EQ(cfg.sacrifice_return_percent(), 0.5);
    EXPECT_EQ(cfg.shopkeeper_buyback_ticks(), 150);
    EXPECT_EQ(cfg.shop_restock_interval_ticks(), 900);
    EXPECT_EQ(cfg.base_view_distance(), 12);
    EXPECT_EQ(cfg.mob_respawn_ticks(), 450);
}

TEST(GameConfig, MergeKeepsDefaultsOnWrongTypesAndNamesUnknownKeys) {
    test::TempDir dir;
    auto path = dir.write("game_constants.json", R"({
        "gameplay": {"heartbeat_ms": "fast", "tick_duration_ms": 2100.0, "new_key": 5, "save": {"autosave_enabled": true}},
        "economy": {"starting_gold": 250.7, "sacrifice_return_percent": 1},
        "combat": {"anything": true},
        "timers": "not a record"
    })");
    GameConfig cfg;
    test::CaptureStdout out;
    cfg.load(path);
    std::string text = out.text();
    EXPECT_NE(text.find("Config warning: Invalid type for 'heartbeat_ms', using default"), std::string::npos);
    EXPECT_NE(text.find("Config warning: Invalid type for 'timers', using default"), std::string::npos);
    // A misspelt key of a known section is named; a section other readers own, and the save block the
    // save policy reads, pass without a word.
    EXPECT_NE(text.find("Config warning: Unknown key 'gameplay.new_key', ignored"), std::string::npos) << text;
    EXPECT_EQ(text.find("combat"), std::string::npos);
    EXPECT_EQ(text.find("save"), std::string::npos);
    EXPECT_NE(text.find("Game config loaded from"), std::string::npos);
    EXPECT_EQ(cfg.heartbeat_ms(), 250);
    EXPECT_DOUBLE_EQ(cfg.tick_duration_ms(), 2100.0);
    EXPECT_EQ(cfg.starting_gold(), 250);  // integers and reals mix freely, read back as a whole number
    EXPECT_DOUBLE_EQ(cfg.sacrifice_return_percent(), 1.0);
    // This value comes from the default because the whole timers section was a string and was
    // turned down.
    EXPECT_EQ(cfg.item_despawn_ticks(), 300);
    // An unknown key is dropped rather than kept: the file gave it the number 5, yet get hands
    // back the null fallback.
    EXPECT_FALSE(cfg.get("gameplay", "new_key", Json(nullptr)).is_number());
    EXPECT_TRUE(cfg.get_section("nope").empty());
    // The file does not set this key, and the built-in default 2 wins over the fallback 0 passed
    // here.
    EXPECT_EQ(cfg.get("economy", "quest_points_base", 0), 2);
}

TEST(GameConfig, UnparsableFileGivesDefaults) {
    test::TempDir dir;
    // The text stops inside the object, after a complete heartbeat_ms of 100. The result must
    // still be 250, so nothing is taken from a file that fails to parse.
    auto path = dir.write("game_constants.json", "{ \"gameplay\": { \"heartbeat_ms\": 100, ");
    GameConfig cfg;
    test::CaptureStdout out;
    cfg.load(path);
    EXPECT_NE(out.text().find("Error parsing config file:"), std::string::npos);
    EXPECT_NE(out.text().find(", using defaults"), std::string::npos);
    EXPECT_EQ(cfg.heartbeat_ms(), 250);
}

TEST(GameConfig, HeartbeatsPerRoundRoundsHalfToEven) {
    struct Case {
        double tick, heartbeat;
        int64_t per_round;
    } cases[] = {{2000, 250, 8}, {2000, 300, 7}, {100, 250, 1}, {625, 250, 2}, {875, 250, 4}};
    for (const Case& c : cases) {
        test::TempDir dir;
        Json file;
        file["gameplay"]["tick_duration_ms"] = c.tick;
        file["gameplay"]["heartbeat_ms"] = c.heartbeat;
        auto path = dir.write("game_constants.json", file.dump());
        GameConfig cfg;
        test::CaptureStdout out;
        cfg.load(path);
        EXPECT_EQ(cfg.heartbeats_per_round(), c.per_round) << c.tick << "/" << c.heartbeat;
    }
}

// Zero and negative lengths have the right type, so a type check alone would let them in. A zero
// heartbeat would also be the divisor of the round length.
TEST(GameConfig, NonPositiveClockLengthsFallBack) {
    test::TempDir dir;
    auto path = dir.write("game_constants.json", R"({"gameplay": {"heartbeat_ms": 0, "tick_duration_ms": -5}})");
    GameConfig cfg;
    test::CaptureStdout out;
    cfg.load(path);
    EXPECT_EQ(cfg.heartbeat_ms(), 250);
    EXPECT_DOUBLE_EQ(cfg.tick_duration_ms(), 2000);
}

}  // namespace tw
