// The save commands of the headless driver, across processes: a second run loads what the first
// saved into the very same state, and two runs that load one save play on identically.
#include "source_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "test_support.hpp"
#include "twdrive_runner.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Runs the driver on the shipped content with `--saves` and a seed; the answer lines as text.
std::vector<std::string> run_lines(const fs::path& saves, uint32_t seed, const std::string& script) {
    test::TempDir dir;
    fs::path file = dir.write("script.tw", script);
    std::string command = "SDL_VIDEODRIVER=dummy '" + test::twdrive_path().string() + "' --base '" TW_SOURCE_DIR "' --seed " +
                          std::to_string(seed) + " --saves '" + saves.string() + "' '" + file.string() + "' 2>/dev/null";
    std::vector<std::string> lines;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return lines;
    std::string line;
    std::array<char, 65536> buf{};
    while (std::fgets(buf.data(), buf.size(), out)) {
        line += buf.data();
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    ::pclose(out);
    return lines;
}

nlohmann::json parse(const std::string& line) { return nlohmann::json::parse(line, nullptr, false); }

// A varied morning: a fight won, loot picked up and worn, a sale with its buyback, explored ground in
// several areas; then a save.
const char* MORNING = R"(new_character Wren 000 000
gold 500
teleport ashgrove 20 20
advance 30000
walk 30 30
advance 30000
teleport test-hub 20 20
advance 5000
save a varied morning
)";

TEST(TwdriveSaves, ASecondRunLoadsTheSameStateAndTwoRunsFromOneSavePlayOnIdentically) {
    test::TempDir saves;
    std::vector<std::string> first = run_lines(saves.path(), 11, std::string(MORNING) + "load latest\nstate_hash\n");
    ASSERT_GE(first.size(), 3u);
    nlohmann::json saved = parse(first[first.size() - 3]);
    ASSERT_TRUE(saved.value("ok", false)) << first[first.size() - 3];
    std::string path = saved["path"];
    std::string hash_a = parse(first.back())["hash"];

    // The same file in a new process, with another seed: the same state, and saving right after the
    // load gives the same state again.
    std::vector<std::string> second = run_lines(saves.path(), 99, "load " + path + "\nstate_hash\nsave again\nload latest\nstate_hash\n");
    ASSERT_EQ(second.size(), 5u);
    EXPECT_TRUE(parse(second[0]).value("ok", false)) << second[0];
    EXPECT_EQ(parse(second[1])["hash"], hash_a);
    EXPECT_EQ(parse(second[4])["hash"], hash_a);

    // Two runs load the save and play the same 2,000 commands: the same answers, line for line.
    std::mt19937 pick(3);
    const char* commands[] = {"advance 250", "advance 1000", "key up",  "key down", "key left", "key right", "key kp7",
                              "key kp3",     "player",       "pack",    "fight",    "mobs",     "journal",   "position",
                              "registry",    "effects",      "skills",  "messages 2"};
    std::string play = "load " + path + "\n";
    for (int i = 0; i < 2000; ++i) play += std::string(commands[pick() % std::size(commands)]) + "\n";
    play += "state_hash\n";
    std::vector<std::string> a = run_lines(saves.path(), 1, play);
    std::vector<std::string> b = run_lines(saves.path(), 2, play);
    ASSERT_EQ(a.size(), 2002u);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "answer " << i;
}

TEST(TwdriveSaves, AScriptedRunHeadlessOrInAWindowLeavesTheRealSavesFolderAlone) {
    fs::path real = fs::path(TW_SOURCE_DIR) / "saves";
    auto listing = [&real] {
        std::vector<std::pair<std::string, uintmax_t>> out;
        std::error_code ec;
        if (!fs::exists(real, ec)) return out;
        for (fs::recursive_directory_iterator it(real, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().string().find("/logs/") != std::string::npos) continue;  // the run log is not a save
            std::error_code sec;
            out.push_back({it->path().string(), it->is_regular_file(sec) ? it->file_size(sec) : 0});
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    auto before = listing();
    // A driven window (here on SDL's dummy display) is a scripted run too: its saves stay out of the real folder.
    for (const char* options : {"", "--window"}) {
        SCOPED_TRACE(options);
        std::vector<nlohmann::json> answers;
        for (const std::string& line :
             test::run_twdrive_lines("new_character Wren 000 000\nsave\nquicksave\nxp 100000\ndie\nhall\n", options))
            answers.push_back(nlohmann::json::parse(line, nullptr, false));
        ASSERT_EQ(answers.size(), 6u);
        EXPECT_TRUE(answers[1].value("ok", false)) << answers[1].dump();
        EXPECT_EQ(answers[1].value("path", "").find(real.string()), std::string::npos) << answers[1].dump();
        EXPECT_EQ(answers[5].value("file", "").find(real.string()), std::string::npos);
        EXPECT_EQ(listing(), before);
    }
}

// resolve_death answers the hardcore prompt as the player's click does: the prompt closes, so the next
// key reaches the game again instead of the prompt that swallows every event.
TEST(TwdriveSaves, ResolvingAHardcoreDeathClosesItsPrompt) {
    std::vector<nlohmann::json> answers = test::run_twdrive_script(
        "new_character Wren 000 000\nsave\nhardcore on\ndie\nresolve_death continue\nresolve_death continue\n");
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_TRUE(answers[3].value("hardcore_prompt", false)) << answers[3].dump();
    EXPECT_TRUE(answers[4].value("ok", false)) << answers[4].dump();
    EXPECT_FALSE(answers[4].value("prompt_open", true));
    EXPECT_FALSE(answers[4].value("hardcore", true));
    EXPECT_FALSE(answers[5].value("ok", true));
}

}  // namespace
}  // namespace tw
