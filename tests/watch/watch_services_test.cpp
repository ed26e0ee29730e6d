// The automated player in town on the shipped world: with gold to spend it learns the trainer's skill,
// buys a piece that beats what it wears and puts it on, and takes the healer's blessings; honest and hurt
// beside the shrine, it rests there.
#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "shell/game.hpp"
#include "test_support.hpp"
#include "watch/watch_bot.hpp"
#include "watch/watch_mode.hpp"

namespace tw {
namespace {

constexpr int64_t FRAME_MS = 50;
constexpr int64_t DECISION_MS = 300;

// Plays `ms` of game time from `start`, a decision every 300 ms as watch mode does; returns the end.
int64_t play(Game& game, WatchBot& bot, int64_t start, int64_t ms) {
    for (int64_t now = start; now < start + ms; now += FRAME_MS) {
        if ((now - start) % DECISION_MS == 0) bot.decide();
        game.update(now);
    }
    return start + ms;
}

std::string log_of(Game& game) {
    std::string out;
    for (const auto& line : game.messages()) out += line + "\n";
    return out;
}

TEST(WatchBotInTown, SpendsGoldOnTrainingGearAndBlessings) {
    test::CaptureStdout quiet;
    Game game(true, nullptr, RootSeed{7});
    ASSERT_FALSE(start_watch_character(game, "000", "000").has_value());
    game.player().money = 3000;
    WatchBot bot(game, WatchBot::Options{false, 7});
    play(game, bot, 0, 4 * 60 * 1000);
    const WatchStats& s = bot.stats();
    EXPECT_EQ(s.skills_trained, 1) << log_of(game);
    EXPECT_GE(s.gear_bought, 1);
    // What it bought it wears (a bought piece that would not go on is never bought again).
    EXPECT_GE(s.items_worn, s.gear_bought > 0 ? 1 : 0);
    EXPECT_GE(s.blessings, 1);
    EXPECT_GT(s.gold_spent, 0);
    EXPECT_GE(game.player().money, 0);
}

TEST(WatchBotInTown, HonestAndHurtItRestsAtTheShrine) {
    test::CaptureStdout quiet;
    Game game(true, nullptr, RootSeed{3});
    ASSERT_FALSE(start_watch_character(game, "000", "000").has_value());
    Player& p = game.player();
    p.current_hp = p.max_hp / 2;
    WatchBot bot(game, WatchBot::Options{true, 3});
    play(game, bot, 0, 60 * 1000);
    EXPECT_GE(bot.stats().shrine_rests, 1) << log_of(game);
    EXPECT_EQ(p.current_hp, p.max_hp);
}

}  // namespace
}  // namespace tw
