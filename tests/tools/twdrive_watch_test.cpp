// Runs the headless driver's watch commands on the shipped world: the automated player starts on a
// fresh "WatchBot", says so, and follows its plans with one "[BOT]" line each.
#include <gtest/gtest.h>

#include "twdrive_runner.hpp"

namespace tw {
namespace {

using nlohmann::json;

TEST(TwdriveWatch, StartsPlaysAndReports) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    auto answers = test::run_twdrive_script(
        "seed 4\n"
        "watch_state\n"
        "watch 003\n"
        "watch_step 300\n"
        "watch_state\n"
        "watch 999\n");
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_FALSE(answers[1].value("ok", true));  // nothing to report before it starts
    const json& start = answers[2];
    ASSERT_TRUE(start.value("ok", false)) << start.dump();
    EXPECT_NE(start["messages"].dump().find("[BOT] watch mode -- playing through the world."), std::string::npos);
    const json& step = answers[3];
    ASSERT_TRUE(step.value("ok", false)) << step.dump();
    EXPECT_EQ(step["decisions"], 300);
    ASSERT_FALSE(step["bot_lines"].empty());
    // One line per new plan, never the same line twice in a row.
    for (size_t i = 1; i < step["bot_lines"].size(); ++i) EXPECT_NE(step["bot_lines"][i], step["bot_lines"][i - 1]);
    EXPECT_EQ(answers[4]["decisions"], 300);
    EXPECT_FALSE(answers[5].value("ok", true));  // no such class
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

TEST(TwdriveWatch, ExploreWalksTheHubUntilNothingIsLeft) {
    // Loot or a creature coming into view stops a walk; pressing X again goes on, so a few goes explore
    // the whole hub whatever lies about in it.
    std::string script = "seed 2\nnew_character Ann 000 000\n";
    constexpr int GOES = 12;
    for (int i = 0; i < GOES; ++i) script += "explore 600000\n";
    auto answers = test::run_twdrive_script(script);
    ASSERT_EQ(answers.size(), 2u + GOES);
    EXPECT_EQ(answers[2]["messages"].front(), "You set off exploring.");
    const nlohmann::json* done = nullptr;
    for (size_t i = 2; i < answers.size() && !done; ++i)
        if (answers[i].value("stopped", "") == "done") done = &answers[i];
    ASSERT_NE(done, nullptr) << answers.back().dump();
    EXPECT_EQ((*done)["messages"].back().get<std::string>().rfind("Done exploring. The nearest way onward", 0), 0u)
        << done->dump();
}

}  // namespace
}  // namespace tw
