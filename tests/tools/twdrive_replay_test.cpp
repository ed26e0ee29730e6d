// A run replays from its root seed: the same seed and the same script give the same answers, line for
// line, through creation, a fight, contracts, creatures wandering for many rounds and a second character.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "twdrive_runner.hpp"

namespace tw {
namespace {

// About three hundred commands that draw on every generator of the game: the world coming to life
// (creature loot and its item ids), the fight's rolls, the contract draws, creature wandering, skill
// fizzles, and a new character built from the same seed.
std::string replay_script() {
    std::vector<std::string> lines = {"new_character Wren 000 003", "pack", "skills", "teleport millbrook-fields 27 22",
                                      "loot 28 22", "attack 28 22"};
    for (int i = 0; i < 25; ++i) lines.insert(lines.end(), {"advance 2000", "fight"});
    lines.insert(lines.end(), {"messages 40", "pack", "journal", "teleport test-hub 20 13", "quest request MOBMASTER",
                               "quest request QUESTMASTER", "journal", "teleport millbrook-fields 20 20"});
    const char* const directions[] = {"right", "down", "left", "up"};
    for (int i = 0; i < 55; ++i) {
        lines.insert(lines.end(), {"rounds 3", "mobs", std::string("hold ") + directions[i % 4] + " 500", "position"});
        if (i % 5 == 0) lines.insert(lines.end(), {"gen_item " + std::to_string(3 + i / 5) + " " + std::to_string(i), "area"});
    }
    lines.insert(lines.end(), {"seed 99", "new_character Tam 000 000", "player", "pack", "teleport millbrook-fields 20 20",
                               "rounds 10", "mobs", "messages 20"});
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    return script;
}

// `rounds` reports the wall time it took, the one figure no seed can fix.
std::vector<std::string> without_wall_time(std::vector<std::string> lines) {
    static const std::regex seconds("\"seconds\":[-+0-9.eE]+");
    for (std::string& line : lines) line = std::regex_replace(line, seconds, "\"seconds\":_");
    return lines;
}

TEST(TwdriveReplay, TheSameSeedAndScriptGiveTheSameAnswersLineForLine) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    const std::string script = replay_script();
    const size_t commands = static_cast<size_t>(std::count(script.begin(), script.end(), '\n'));
    ASSERT_GE(commands, 300u);

    std::vector<std::string> first = without_wall_time(test::run_twdrive_lines(script, "--seed 4242"));
    std::vector<std::string> second = without_wall_time(test::run_twdrive_lines(script, "--seed 4242"));
    ASSERT_EQ(first.size(), commands);
    ASSERT_EQ(second.size(), commands);
    for (size_t i = 0; i < commands; ++i) EXPECT_EQ(first[i], second[i]) << "answer " << i + 1 << " differs";

    // A leading `seed` line seeds the world as it comes to life, exactly as the switch does.
    std::vector<std::string> by_command = without_wall_time(test::run_twdrive_lines("seed 4242\n" + script));
    ASSERT_EQ(by_command.size(), commands + 1);
    for (size_t i = 0; i < commands; ++i) EXPECT_EQ(by_command[i + 1], first[i]) << "answer " << i + 1 << " differs";

    // And the script does draw on the seed: another one plays differently.
    std::vector<std::string> other = without_wall_time(test::run_twdrive_lines(script, "--seed 4243"));
    EXPECT_NE(other, first);
}

TEST(TwdriveReplay, ABadSeedIsRefusedPlainly) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    EXPECT_TRUE(test::run_twdrive_lines("state\n", "--seed 4294967296").empty());
    EXPECT_TRUE(test::run_twdrive_lines("state\n", "--seed -1").empty());
}

}  // namespace
}  // namespace tw
