// Runs the headless driver's character and map commands on the shipped content: a new character of
// every playable race and class is created, walks across the hub to a talker, looks at it, talks to it,
// and attacks a creature of the neighbouring area.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "source_dir.hpp"
#include "twdrive_runner.hpp"

namespace tw {
namespace {

using nlohmann::json;

// Parsing runs with exceptions off: a missing or malformed file comes back as a discarded value
// instead of throwing here.
json read_json(const std::string& relative) {
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/" + relative);
    return json::parse(in, nullptr, false);
}

// A tile in an area's own grid coordinates.
struct Spot {
    int x = 0;
    int y = 0;
};

// The authored creature `id` of an area and a free, passable tile beside it.
bool creature_and_free_tile(const std::string& area_id, const std::string& id, Spot& creature, Spot& stand) {
    // The area file gives only the authored position; whether a neighbouring tile is free is asked
    // of the running driver below.
    json area = read_json("areas/" + area_id + ".area");
    for (const json& mob : area.value("mobs", json::array())) {
        // An entry without grid_x has no authored place and is skipped; one that has it must carry
        // grid_y too.
        if (mob.value("id", "") != id || !mob.contains("grid_x")) continue;
        creature = {mob["grid_x"].get<int>(), mob["grid_y"].get<int>()};
        // The teleport goes first so that the tile queries are asked in the right area. Its own
        // answer takes index 0.
        std::string script = "teleport " + area_id + " " + std::to_string(creature.x) + " " + std::to_string(creature.y) + "\n";
        std::vector<Spot> around;
        // Row by row through the 3x3 block, leaving out the centre: a creature at 8 7 gives 7 6, 8
        // 6, 9 6, 7 7, 9 7 and so on, eight tiles in all.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) {
                    // The list and the script grow together, so around[i] is the tile that
                    // answers[i + 1] describes.
                    around.push_back({creature.x + dx, creature.y + dy});
                    script += "tile " + std::to_string(creature.x + dx) + " " + std::to_string(creature.y + dy) + "\n";
                }
        std::vector<json> answers = test::run_twdrive_script(script);
        if (answers.size() != around.size() + 1) return false;
        // The area is compared as well, because a coordinate past the edge can resolve to a tile
        // of the adjoining area. The first tile that passes wins.
        for (size_t i = 0; i < around.size(); ++i)
            if (answers[i + 1].value("area", "") == area_id && answers[i + 1].value("passable", false) &&
                answers[i + 1]["mobs"].empty()) {
                stand = around[i];
                return true;
            }
    }
    return false;
}

// Ids in file order; a record without the player_allowed flag counts as not playable.
std::vector<std::string> playable(const std::string& file) {
    std::vector<std::string> ids;
    for (const json& rec : read_json("data/" + file))
        if (rec.value("player_allowed", false)) ids.push_back(rec.value("id", ""));
    return ids;
}

// Matches a substring, skips entries that are not strings, and gives false for an empty list.
bool any_line_has(const json& lines, const std::string& text) {
    for (const json& line : lines)
        if (line.is_string() && line.get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

TEST(TwdriveMap, ANewCharacterOfEveryRaceAndClassWalksLooksTalksAndFights) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    std::vector<std::string> races = playable("races.json"), classes = playable("classes.json");
    // Lower bounds rather than exact counts: new races or classes may be added, but the loops
    // below can't pass by running over nothing.
    ASSERT_GE(races.size(), 2u);
    ASSERT_GE(classes.size(), 8u);
    Spot innkeeper, by_inn, foe, by_foe;
    ASSERT_TRUE(creature_and_free_tile("test-hub", "hub-innkeeper", innkeeper, by_inn));
    ASSERT_TRUE(creature_and_free_tile("wendle-crossing", "wendle-tollmaster", foe, by_foe));
    auto xy = [](const Spot& s) { return std::to_string(s.x) + " " + std::to_string(s.y); };

    // Must equal the number of commands each pair adds to the script: new_character, walk, look,
    // talk, teleport and attack, answered at offsets 0 to 5.
    constexpr size_t STEPS = 6;
    std::string script;
    for (const std::string& race : races)
        for (const std::string& cls : classes)
            script += "new_character Wren Ashby " + race + " " + cls + "\n" + "walk " + xy(by_inn) + "\n" + "look " +
                      xy(innkeeper) + "\n" + "talk " + xy(innkeeper) + "\n" + "teleport wendle-crossing " + xy(by_foe) +
                      "\n" + "attack " + xy(foe) + "\n";
    // All pairs share one script; two races and eight classes would make 16 blocks, or 96 answers.
    std::vector<json> a = test::run_twdrive_script(script);
    // Fatal, because the loop indexes up to a[i + 5] and one answer too many or too few would
    // shift every later block.
    ASSERT_EQ(a.size(), races.size() * classes.size() * STEPS);

    for (size_t i = 0; i < a.size(); i += STEPS) {
        const json& made = a[i];
        // Puts the start of the creation answer into any failure below, which tells which race and
        // class it came from.
        SCOPED_TRACE(made.dump().substr(0, 200));
        ASSERT_TRUE(made.value("ok", false));
        EXPECT_EQ(made.value("name", ""), "Wren Ashby");
        EXPECT_EQ(made.value("level", 0), 3);
        EXPECT_EQ(made["hp"]["current"], made["hp"]["max"]);
        EXPECT_EQ(made["mp"]["current"], made["mp"]["max"]);
        // A missing neck entry falls back to null, so it fails just as an empty slot does.
        EXPECT_FALSE(made["worn"].value("neck", json()).is_null()) << "the lucky charm is worn";
        ASSERT_EQ(made["pack"].size(), 3u);

        const json& walked = a[i + 1];
        EXPECT_EQ(walked.value("x", -1), by_inn.x) << walked.dump();
        EXPECT_EQ(walked.value("y", -1), by_inn.y) << walked.dump();

        const json& looked = a[i + 2];
        ASSERT_EQ(looked["messages"].size(), 1u) << looked.dump();
        // rfind with position 0 tests for a prefix, so the rest of the description may change
        // freely.
        EXPECT_EQ(looked["messages"][0].get<std::string>().rfind("A red-cheeked innkeeper", 0), 0u) << looked.dump();

        const json& talked = a[i + 3];
        EXPECT_TRUE(talked.value("open", false)) << talked.dump();
        EXPECT_FALSE(talked["topics"].empty()) << talked.dump();

        // The Attack reaches the fight: neither out of reach nor missing its foe. (Whether the fight
        // then runs is the combat manager's to show.)
        const json& attacked = a[i + 5];
        EXPECT_FALSE(any_line_has(attacked["messages"], "too far away")) << attacked.dump();
        EXPECT_FALSE(any_line_has(attacked["messages"], "nothing there")) << attacked.dump();
    }
}

// One conversation followed from refusal to goodbye. The order of the script matters: rooms is
// asked before talk to be refused, news after it to be answered.
TEST(TwdriveMap, RefusalsAndTopics) {
    Spot innkeeper, by_inn;
    ASSERT_TRUE(creature_and_free_tile("test-hub", "hub-innkeeper", innkeeper, by_inn));
    auto xy = [](const Spot& s) { return std::to_string(s.x) + " " + std::to_string(s.y); };
    std::vector<json> a = test::run_twdrive_script(
        "new_character Wren 999 000\n"
        "new_character Wren 000 100\n"
        "new_character   000 000\n"
        "place test-hub " + xy(by_inn) + "\n"
        "say_topic rooms\n"
        "talk " + xy(innkeeper) + "\n"
        "say_topic news\n"
        "say_topic weather\n"
        "say_topic bye\n");
    ASSERT_EQ(a.size(), 9u);
    // The fallback is true, so an answer lacking the ok field fails the check too.
    EXPECT_FALSE(a[0].value("ok", true));
    // The comparison stops at the opening bracket: the race's name is left open, but 000 has to be
    // the first playable race listed.
    EXPECT_EQ(a[0].value("error", "").rfind("Unknown race \"999\". Playable races: 000 (", 0), 0u) << a[0].dump();
    EXPECT_EQ(a[1].value("error", "").rfind("Unknown class \"100\". Playable classes: 000 (", 0), 0u) << a[1].dump();
    // The third command has only blanks where the name belongs, and the character gets the default
    // name.
    EXPECT_EQ(a[2].value("name", ""), "Adventurer");
    EXPECT_FALSE(a[4].value("ok", true)) << "no conversation is open yet";
    ASSERT_TRUE(a[5].value("open", false)) << a[5].dump();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(a[5]["topics"], (json{"rooms", "news", "ale"})) << "topics in authored order";
    ASSERT_TRUE(a[6].value("ok", false)) << a[6].dump();
    EXPECT_EQ(a[6]["messages"][0].get<std::string>().rfind("Innkeeper says: \"", 0), 0u) << a[6].dump();
    // weather is not among the three topics. The refusal leaves the conversation open, so the bye
    // that follows still has one to end.
    EXPECT_FALSE(a[7].value("ok", true));
    EXPECT_FALSE(a[8].value("open", true));
    EXPECT_EQ(a[8]["messages"][0], "You end your conversation with innkeeper.");
}

}  // namespace
}  // namespace tw
