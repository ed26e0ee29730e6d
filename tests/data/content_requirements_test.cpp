/*
 * Checks missing_required_content, which returns text lines naming content that the loaded assets
 * lack or define wrongly. The first test loads the basic fixture unchanged and looks for its known
 * gaps. The second rewrites data files in a scratch copy until the list is empty, then spoils two
 * of them and loads again to see the matching complaints appear.
 */
#include "data/content_requirements.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "fixture_assets.hpp"

namespace tw {
namespace {

// Matches a part of a line, so a short needle such as "terrain" rules out a whole family of
// complaints when a test expects false.
bool mentions(const std::vector<std::string>& lines, const std::string& needle) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; });
}

TEST(ContentRequirements, ListsWhatTheSmallFixtureLacks) {
    auto assets = test::load_assets(test::basic_data_dir());
    std::vector<std::string> missing = missing_required_content(*assets);
    for (const char* line : {"class '004' is missing", "skill '0024' is missing", "race '001' has no 'offhand' slot",
                             "behaviour 'WIMPY' is missing", "movement type 'RETURNING' is missing"}) {
        EXPECT_TRUE(mentions(missing, line)) << line;
    }
    for (const char* present : {"class '000'", "race '000'", "terrain", "stat '", "'normal' tier", "'SHOPKEEPER'"}) {
        EXPECT_FALSE(mentions(missing, present)) << present;
    }
}

TEST(ContentRequirements, CompleteContentHasNoProblems) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    Json classes = Json::array();
    // Gives ids 000 to 007; the fixed prefix makes three digits only while i stays below 10.
    for (int i = 0; i <= 7; ++i) classes.push_back({{"id", "00" + std::to_string(i)}});
    dir.write("data/classes.json", classes.dump());
    dir.write("data/races.json", R"([{"id": "000", "player_allowed": true, "equipment_layout": [
        {"slot_id": "mainhand", "accepts": ["weapon"]}, {"slot_id": "offhand", "accepts": ["offhand"]}]},
        {"id": "100", "name": "Wolf"}])");
    dir.write("data/skills.json", R"([{"skill_id": "0024"}, {"skill_id": "skill_stealth"}])");
    std::string behaviors = "<r><behaviors>";
    for (const char* b : {"NORMAL", "AGGRESSIVE", "GUARD", "LEADER", "HELPFUL", "WIMPY"})
        behaviors += std::string("<behavior id=\"") + b + "\"/>";
    for (const char* b : {"SHOPKEEPER", "QUESTGEAR", "LOREKEEPER", "WITCH", "HEALER", "TRAINER", "MOBMASTER", "QUESTMASTER"})
        behaviors += std::string("<behavior id=\"") + b + "\" category=\"service\"/>";
    behaviors += "</behaviors><movement_types>";
    for (const char* m : {"STATIC", "WANDER", "EXPLORE", "SWIMMER", "AQUATIC", "SLOW", "CHASE", "FLEE", "RETURNING"})
        behaviors += std::string("<movement_type id=\"") + m + "\"/>";
    dir.write("data/mob_behaviors.xml", behaviors + "</movement_types></r>");
    auto assets = test::load_assets(data);
    // Comparing with an empty list, not just testing its size, makes a failure print the lines
    // that are left.
    EXPECT_EQ(missing_required_content(*assets), std::vector<std::string>{});

    // A service role outside the service category, and a water tile anyone may walk into.
    dir.write("data/mob_behaviors.xml", "<r><behaviors><behavior id=\"HEALER\"/></behaviors></r>");
    // 006 is open to everyone and draws the complaint; 017 is closed except through its trait_pass
    // and draws none. 001 is open too, yet no complaint about it is expected.
    dir.write("data/terrain_types.json", R"([{"id": "001", "name": "Shrine of Dawn", "passable": "Yes"},
        {"id": "006", "passable": "Yes"}, {"id": "017", "passable": "No", "trait_pass": "swimming"}])");
    // The first assets were loaded before these two writes, so the edited files need a load of
    // their own.
    auto broken = test::load_assets(data);
    std::vector<std::string> missing = missing_required_content(*broken);
    EXPECT_TRUE(mentions(missing, "behaviour 'HEALER' is not in the category 'service'"));
    EXPECT_TRUE(mentions(missing, "terrain '006' is not water"));
    EXPECT_FALSE(mentions(missing, "terrain '017'"));
    EXPECT_FALSE(mentions(missing, "terrain '001'"));
}

}  // namespace
}  // namespace tw
