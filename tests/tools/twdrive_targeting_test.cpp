// Runs the headless driver's skill-bar and aiming commands on the shipped content: the bar's fifteen
// slots, binding a skill to the tenth and an extra slot, the 0 key, aiming and cancelling, and a
// hostile aim clicked on the player's own tile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "twdrive_runner.hpp"

namespace tw {
namespace {

using nlohmann::json;

bool has_line(const json& answer, const std::string& line) {
    if (!answer.contains("messages")) return false;
    for (const json& m : answer["messages"])
        if (m.is_string() && m.get<std::string>() == line) return true;
    return false;
}

// An active enemy skill of the starting character that is aimed at one creature, if any.
std::string enemy_skill() {
    std::vector<json> answers = test::run_twdrive_script("skills\n");
    if (answers.empty() || !answers[0].contains("skills")) return "";
    for (const json& s : answers[0]["skills"]) {
        if (s.value("target", "") != "enemy" || s.value("reason", json()).is_string()) continue;
        std::vector<json> probe = test::run_twdrive_script("aim " + s.value("id", "") + "\n");
        if (!probe.empty() && probe[0].value("shape", "") == "single") return s.value("id", "");
    }
    return "";
}

TEST(TwdriveTargeting, BarSlotsBindingAndTheZeroKey) {
    std::string skill = enemy_skill();
    ASSERT_FALSE(skill.empty()) << "the starting character has an aimed skill";
    std::vector<json> a = test::run_twdrive_script("skillbar\nbind 10 " + skill + "\nbind 11 " + skill +
                                                   "\nkey 0\nkey escape\nbind 99 " + skill + "\nbind 3 nothing\n");
    ASSERT_EQ(a.size(), 7u);
    ASSERT_EQ(a[0]["slots"].size(), 15u);
    EXPECT_EQ(a[0]["slots"][9]["hotkey"], "0");
    EXPECT_TRUE(a[0]["slots"][10]["hotkey"].is_null());
    EXPECT_TRUE(a[1]["ok"].get<bool>());
    EXPECT_EQ(a[1]["slots"][9]["id"], skill);
    ASSERT_EQ(a[2]["messages"].size(), 1u);
    EXPECT_NE(a[2]["messages"][0].get<std::string>().find("assigned to skill slot Extra"), std::string::npos);
    // The 0 key uses the tenth slot: the skill asks for its target.
    ASSERT_EQ(a[3]["messages"].size(), 1u);
    EXPECT_EQ(a[3]["messages"][0].get<std::string>().rfind("Click on a target for ", 0), 0u);
    EXPECT_TRUE(has_line(a[4], "Targeting cancelled."));
    EXPECT_FALSE(a[5]["ok"].get<bool>());
    EXPECT_FALSE(a[6]["ok"].get<bool>());
}

TEST(TwdriveTargeting, HostileAimOnTheOwnTileFindsNoOne) {
    std::string skill = enemy_skill();
    ASSERT_FALSE(skill.empty());
    std::vector<json> a = test::run_twdrive_script("position\naim " + skill + "\naiming\n");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_TRUE(a[1]["active"].get<bool>());
    EXPECT_EQ(a[1]["prompt"].get<std::string>().rfind("Select target for ", 0), 0u);
    int x = a[0]["x"].get<int>(), y = a[0]["y"].get<int>();
    std::vector<json> b = test::run_twdrive_script("aim " + skill + "\nclick " + std::to_string(x) + " " +
                                                   std::to_string(y) + "\naiming\nstate\n");
    ASSERT_EQ(b.size(), 4u);
    EXPECT_TRUE(has_line(b[1], "No target at that location."));
    EXPECT_FALSE(b[2]["active"].get<bool>());
}

TEST(TwdriveTargeting, SkillMenuListsTheKit) {
    std::vector<json> a = test::run_twdrive_script("skillmenu open\nkey s\nskillmenu\n");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_TRUE(a[0]["visible"].get<bool>());
    EXPECT_FALSE(a[0]["tiles"].empty());
    EXPECT_FALSE(a[2]["visible"].get<bool>()) << "S closes it again";
}

}  // namespace
}  // namespace tw
