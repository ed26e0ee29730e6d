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

// The whole contract, end to end: with a fixed seed the Mobmaster names the same quarry in two runs, so
// a first run finds where its area file puts it and a second walks there, kills it and hands the hunt in.
TEST(TwdriveQuests, AHuntIsTakenKilledAndPaidInQuestPoints) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    auto scout = test::run_twdrive_script("seed 11\nquest request MOBMASTER\nquarry 5\n");
    ASSERT_EQ(scout.size(), 3u);
    const std::string kind = scout[1]["quest"]["target_key"];
    json quarry;
    for (const json& entry : scout[2]["quarry"])
        if (entry["kind"] == kind) {
            quarry = entry;
            break;
        }
    ASSERT_TRUE(quarry.is_object()) << kind << " is not among " << scout[2].dump();
    const std::string area = quarry["area"];
    const int x = quarry["x"], y = quarry["y"];

    std::string script = "seed 11\nquest request MOBMASTER\nxp 20000\n";
    // Stand on whichever neighbouring tile is open; later successes only move the player round the quarry.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy)
                script += "teleport " + area + " " + std::to_string(x + dx) + " " + std::to_string(y + dy) + "\n";
    // The fight is opened for real; the quarry is then brought to 0 so that its fall goes through the
    // fight's own end check (whatever the swings roll), which is where kills reach the journal.
    const std::string tile = std::to_string(x) + " " + std::to_string(y);
    script += "attack " + tile + "\nwound " + tile + " 0\nrounds 2\njournal\nquest turnin MOBMASTER\njournal\n";
    auto answers = test::run_twdrive_script(script);
    ASSERT_EQ(answers.size(), 17u);
    EXPECT_EQ(answers[1]["quest"]["target_key"], kind) << "the same seed names the same quarry";
    EXPECT_TRUE(answers[11].value("done", false)) << answers[11].dump();
    EXPECT_TRUE(answers[12].value("fight_over", false)) << answers[12].dump();

    const json& before = answers[14];
    ASSERT_EQ(before["contracts"].size(), 1u) << before.dump();
    EXPECT_TRUE(before["contracts"][0]["satisfied"].get<bool>()) << before.dump();
    EXPECT_EQ(before["quest_points"], 0);

    const json& turnin = answers[15];
    EXPECT_TRUE(turnin["done"].get<bool>()) << turnin.dump();
    const json& after = answers[16];
    EXPECT_EQ(after["quest_points"], 2) << "a rung-5 contract pays two Quest Points";
    EXPECT_EQ(after["contracts"], json::array());
    EXPECT_EQ(after["completed"], 1);
    EXPECT_EQ(after["tracks"]["MOBMASTER"]["done"], 1);
    EXPECT_GE(after["kills"], 1);
}

}  // namespace
}  // namespace tw
