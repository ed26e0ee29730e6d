// Runs the headless driver's main-loop frames on the shipped content: standing still at the start
// of the hub (no portal in view, nothing moving between heartbeats) the frames after the first are
// not drawn again, and a new message is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "twdrive_runner.hpp"

namespace tw {
namespace {

TEST(TwdriveFrames, AStillGameIsDrawnOnceAndAgainOnlyWhenSomethingChanges) {
    auto answers = test::run_twdrive_script(
        "frames 1\n"
        "frames 30 4\n"
        "say <gold>A bell rings over the square.</gold>\n"
        "frames 1 4\n"
        "frames 5 4\n");
    ASSERT_EQ(answers.size(), 5u);
    for (const nlohmann::json& a : answers) ASSERT_TRUE(a.value("ok", false)) << a.dump();
    EXPECT_EQ(answers[0]["reasons"]["first"], 1);
    EXPECT_EQ(answers[1]["skipped"], 30) << answers[1].dump();
    EXPECT_EQ(answers[3]["last"], "changed");
    EXPECT_EQ(answers[4]["skipped"], 5) << answers[4].dump();
}

}  // namespace
}  // namespace tw
