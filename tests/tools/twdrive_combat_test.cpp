// The headless driver's fight commands on the shipped world: a fight beside the hub played round by
// round to its end, and a death far from home with the grave reclaimed.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "twdrive_runner.hpp"

namespace tw {
namespace {

using nlohmann::json;

// Every blow of a fight reads as a sentence: a swing line names both sides and ends with "!" or ".".
bool is_blow(const std::string& line) {
    static const std::regex blow("(hits|misses|dodges|slashes|stabs|bites|claws|strikes|crushes|ripostes|overpowers|"
                                 "takes a swing|cannot reach|recovering)");
    return std::regex_search(line, blow);
}

std::string script_rounds(int rounds) {
    std::string s;
    for (int i = 0; i < rounds; ++i) s += "advance 2000\nfight\n";
    return s;
}

TEST(TwdriveCombat, AFightBesideTheHubEndsInAKillOrADeathWithinAHundredRounds) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    // A barn rat of the fields south of the hub stands at (28, 22).
    constexpr int ROUNDS = 100;
    auto answers = test::run_twdrive_script("teleport millbrook-fields 27 22\nrange 28 22\nattack 28 22\n" +
                                            script_rounds(ROUNDS) + "messages 500\n");
    ASSERT_EQ(answers.size(), 3u + 2u * ROUNDS + 1u);
    const json& range = answers[1];
    ASSERT_TRUE(range.value("ok", false)) << range.dump();
    EXPECT_EQ(range["range"], 1);
    EXPECT_TRUE(range["in_reach"].get<bool>());
    const json& attack = answers[2];
    ASSERT_TRUE(attack.value("ok", false)) << attack.dump();
    EXPECT_TRUE(attack["started"].get<bool>());

    int ended_at = -1;
    for (int i = 0; i < ROUNDS; ++i) {
        const json& fight = answers[3 + 2 * i + 1];
        ASSERT_TRUE(fight.value("ok", false)) << fight.dump();
        if (!fight["in_combat"].get<bool>()) {
            ended_at = i;
            break;
        }
        EXPECT_EQ(fight["target"]["name"], "barn rat");
    }
    EXPECT_GE(ended_at, 0) << "the fight was still going after " << ROUNDS << " rounds";

    std::vector<std::string> lines = answers.back()["messages"].get<std::vector<std::string>>();
    bool kill = false, death = false;
    int blows = 0;
    for (const std::string& line : lines) {
        kill |= line.find("have defeated") != std::string::npos;
        death |= line.find("You have been defeated!") != std::string::npos;
        if (is_blow(line)) {
            ++blows;
            EXPECT_TRUE(line.back() == '!' || line.back() == '.') << line;
        }
    }
    EXPECT_TRUE(kill || death);
    EXPECT_GT(blows, 0);
}

TEST(TwdriveCombat, ADeathFarFromHomeLeavesAGraveThatAClickReclaims) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    // A crag troll of the high crags stands at (21, 4); the player, a fresh level-3 character, earns
    // some experience first so that a death has something to cost.
    constexpr int ROUNDS = 60;
    std::string script = "xp 400\nteleport cragfoot 21 5\nattack 21 4\n" + script_rounds(ROUNDS) +
                         "grave\nposition\nhurt 5\n";
    auto answers = test::run_twdrive_script(script);
    ASSERT_EQ(answers.size(), 3u + 2u * ROUNDS + 3u);
    const json& award = answers[0];
    ASSERT_TRUE(award.value("ok", false)) << award.dump();
    EXPECT_EQ(award["awarded"], 400);
    const json& grave = answers[3 + 2 * ROUNDS];
    ASSERT_TRUE(grave["grave"].is_object()) << grave.dump();
    EXPECT_EQ(grave["grave"]["area"], "cragfoot");
    EXPECT_GT(grave["grave"]["xp"].get<int64_t>(), 0);
    const json& where = answers[3 + 2 * ROUNDS + 1];
    EXPECT_EQ(where["area"], "test-hub");
    EXPECT_EQ(answers.back()["hp"], 5);

    int gx = grave["grave"]["x"].get<int>(), gy = grave["grave"]["y"].get<int>();
    int64_t lost = grave["last_death"]["xp_lost"].get<int64_t>();
    int64_t stored = grave["grave"]["xp"].get<int64_t>();
    EXPECT_GT(lost, stored);

    // Clicking the grave from beside it, and from afar (the walk ends beside it), both give it back.
    for (int offset : {1, 3}) {
        std::string again = script + "teleport cragfoot " + std::to_string(gx + offset) + " " + std::to_string(gy) +
                            "\nplayer\nwalk " + std::to_string(gx) + " " + std::to_string(gy) + "\ngrave\nplayer\n";
        // The same script replays the same death only when the world rolls alike; re-read its grave.
        auto replay = test::run_twdrive_script(again);
        ASSERT_EQ(replay.size(), answers.size() + 5u);
        const json& its_grave = replay[3 + 2 * ROUNDS];
        if (!its_grave["grave"].is_object()) continue;  // this run's fight went otherwise
        int rx = its_grave["grave"]["x"].get<int>(), ry = its_grave["grave"]["y"].get<int>();
        if (rx != gx || ry != gy) continue;
        const json& after = replay[replay.size() - 2];
        EXPECT_TRUE(after["grave"].is_null()) << "offset " << offset << ": " << after.dump();
        const json& before_click = replay[replay.size() - 4];
        const json& after_click = replay.back();
        EXPECT_EQ(after_click["experience"].get<int64_t>() - before_click["experience"].get<int64_t>(),
                  its_grave["grave"]["xp"].get<int64_t>());
    }
}

}  // namespace
}  // namespace tw
