// Runs the headless driver on the shipped world: the hub's givers hand out a hunt and an errand at the
// first rung, say how the contracts stand, refuse early hand-ins, and wait after a contract is dropped.
#include <gtest/gtest.h>

#include "twdrive_runner.hpp"

namespace tw {
namespace {

using nlohmann::json;

TEST(TwdriveQuests, GiversHandOutExplainAndTakeBackContracts) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    auto answers = test::run_twdrive_script(
        "journal\n"
        "quest request MOBMASTER\n"
        "quest status mobmaster\n"
        "quest turnin MOBMASTER\n"
        "quest request QUESTMASTER\n"
        "journal\n"
        "quest abandon MOBMASTER\n"
        "quest request MOBMASTER\n"
        "quest dance MOBMASTER\n"
        "quest request HEALER\n");
    ASSERT_EQ(answers.size(), 10u);
    for (size_t i = 0; i < 8; ++i) ASSERT_TRUE(answers[i].value("ok", false)) << i << ": " << answers[i].dump();

    const json& fresh = answers[0];
    EXPECT_EQ(fresh["contracts"], json::array());
    EXPECT_EQ(fresh["tracks"]["MOBMASTER"]["level"], 5);
    EXPECT_EQ(fresh["quest_points"], 0);

    const json& hunt = answers[1];
    EXPECT_TRUE(hunt["done"].get<bool>()) << hunt.dump();
    const std::string target = hunt["quest"]["target_name"];
    EXPECT_EQ(hunt["quest"]["kind"], "hunt");
    EXPECT_EQ(hunt["quest"]["level"], 5);
    EXPECT_EQ(hunt["lines"][0], "\"Go and slay " + target + ". Come back when it's done.\"");
    EXPECT_EQ(hunt["entries"][0]["action"], "quest:status:MOBMASTER");
    EXPECT_EQ(hunt["entries"][1]["label"], "Give up the hunt");

    EXPECT_EQ(answers[2]["lines"][0], "\"You're hunting " + target + ". It still lives.\"");
    EXPECT_FALSE(answers[3]["done"].get<bool>());
    EXPECT_EQ(answers[3]["lines"][0], "\"Not yet -- " + target + " still draws breath.\"");

    const json& errand = answers[4];
    EXPECT_TRUE(errand["done"].get<bool>()) << errand.dump();
    EXPECT_EQ(errand["quest"]["kind"], "errand");
    EXPECT_EQ(errand["entries"][1]["label"], "Give up the search");

    const json& book = answers[5];
    ASSERT_EQ(book["contracts"].size(), 2u);
    EXPECT_EQ(book["contracts"][0]["giver_role"], "MOBMASTER");
    EXPECT_EQ(book["contracts"][1]["giver_role"], "QUESTMASTER");
    EXPECT_EQ(book["summary"][0], "<gold>Your contracts:</gold>");

    EXPECT_EQ(answers[6]["lines"][0],
              "You give up the hunt for " + target + ". \"Then we're done for now. Ask me again later.\"");
    EXPECT_EQ(answers[6]["entries"][0]["label"], "Ask for a hunting contract");
    const json& refused = answers[7];
    EXPECT_FALSE(refused["done"].get<bool>());
    const std::string wait = refused["lines"][0];
    EXPECT_EQ(wait.rfind("\"You walked away from my last contract. Come back in about ", 0), 0u) << wait;

    EXPECT_FALSE(answers[8].value("ok", true));
    EXPECT_FALSE(answers[9].value("ok", true));
}

}  // namespace
}  // namespace tw
