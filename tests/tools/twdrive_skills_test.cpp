// Runs the headless driver's skill commands on the shipped content: a new level-3 character of every
// class walks into the hub's eastern neighbour and uses an active skill on a creature there, and the
// message log tells what happened.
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

// The name serves three ways: as the stem of the area file, as the teleport target and as the area
// the `tile` answers must report, so all three have to agree.
constexpr const char* NEIGHBOUR = "wendle-crossing";

// Parsing runs with exceptions off, so a file that can't be opened or parsed gives a discarded
// value here, and the trouble shows only where the caller uses it.
json read_json(const std::string& relative) {
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/" + relative);
    return json::parse(in, nullptr, false);
}

struct Spot {
    int x = 0;
    int y = 0;
};

// A creature of the neighbour area and a free tile beside it to stand on.
bool find_creature_and_tile(Spot& creature, Spot& stand) {
    // Positions come from the area file, but whether a neighbouring tile is free is asked of the
    // running driver, one run per creature until one fits.
    json area = read_json(std::string("areas/") + NEIGHBOUR + ".area");
    for (const json& mob : area.value("mobs", json::array())) {
        if (!mob.contains("grid_x") || !mob["grid_x"].is_number()) continue;
        Spot at{mob["grid_x"].get<int>(), mob["grid_y"].get<int>()};
        // Teleporting onto the creature's own tile brings its area up first, because the `tile`
        // commands that follow name only coordinates.
        std::string script = std::string("teleport ") + NEIGHBOUR + " " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
        std::vector<Spot> around;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) {
                    // The tile and its command are added together, so around[i] is answered by
                    // answers[i + 1]; answer 0 belongs to the teleport. For a creature at (10, 6),
                    // around[0] is (9, 5) and its answer is answers[1].
                    around.push_back({at.x + dx, at.y + dy});
                    script += "tile " + std::to_string(at.x + dx) + " " + std::to_string(at.y + dy) + "\n";
                }
        std::vector<json> answers = test::run_twdrive_script(script);
        // One teleport and eight tiles make nine answers; with any other count the indices no
        // longer line up, so the next creature is tried.
        if (answers.size() != around.size() + 1) continue;
        for (size_t i = 0; i < around.size(); ++i) {
            const json& tile = answers[i + 1];
            // The area check rejects answers given from somewhere else, as when the teleport did
            // not arrive.
            if (tile.value("area", "") == NEIGHBOUR && tile.value("passable", false) && tile["mobs"].empty()) {
                // Both results are written only on success; after a false return they keep what
                // the caller put in.
                creature = at;
                stand = around[i];
                return true;
            }
        }
    }
    return false;
}

TEST(TwdriveSkills, ANewCharacterOfEveryClassUsesAnActiveSkillOnACreatureNextDoor) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    std::vector<std::string> classes;
    for (const json& cls : read_json("data/classes.json"))
        if (cls.value("player_allowed", false)) classes.push_back(cls.value("id", ""));
    ASSERT_GE(classes.size(), 8u);
    Spot creature, stand;
    ASSERT_TRUE(find_creature_and_tile(creature, stand)) << "no creature with a free tile beside it in " << NEIGHBOUR;

    // Which active skill each class can use on a foe at level 3.
    std::string listing;
    // Two commands per class put the kit of class c at kits[c * 2 + 1]: class 3 has its character
    // at 6 and its skills at 7.
    for (const std::string& cls : classes) listing += "new_character Tester 000 " + cls + "\nskills\n";
    std::vector<json> kits = test::run_twdrive_script(listing);
    ASSERT_EQ(kits.size(), classes.size() * 2);

    for (size_t c = 0; c < classes.size(); ++c) {
        SCOPED_TRACE("class " + classes[c]);
        const json& kit = kits[c * 2 + 1];
        ASSERT_EQ(kit.value("level", 0), 3);
        std::string chosen;
        // The first row that is both usable and aimed at an enemy wins, so the order of the
        // driver's listing decides which skill is tested.
        for (const json& row : kit["skills"])
            if (row.value("usable", false) && row.value("target", "") == "enemy") {
                chosen = row.value("id", "");
                break;
            }
        ASSERT_FALSE(chosen.empty()) << "no usable active skill against a foe: " << kit.dump();

        std::string where = std::to_string(creature.x) + " " + std::to_string(creature.y);
        // Each class gets a run of its own, so cooldowns, wounds or kills from one class can't
        // touch the next. The cast is answer 2 and the log answer 3.
        std::vector<json> run = test::run_twdrive_script(
            "new_character Tester 000 " + classes[c] + "\n" + "teleport " + NEIGHBOUR + " " + std::to_string(stand.x) + " " +
            std::to_string(stand.y) + "\n" + "use_skill " + chosen + " " + where + "\n" + "messages 3\n");
        ASSERT_EQ(run.size(), 4u);
        const json& used = run[2];
        ASSERT_TRUE(used.value("used", false)) << used.dump();
        const std::string name = used["skill"].value("name", "");
        ASSERT_FALSE(used["messages"].empty()) << used.dump();
        bool told = false;
        for (const json& line : used["messages"]) told = told || line.get<std::string>().find(name) != std::string::npos;
        EXPECT_TRUE(told) << "the log does not tell what " << name << " did: " << used.dump();
        // The same lines are in the game's message log.
        const json& log = run[3]["messages"];
        ASSERT_FALSE(log.empty());
        // Only the last lines are compared, since `messages 3` asks for three lines and a cast may
        // report a different number.
        EXPECT_EQ(log.back(), used["messages"].back());
    }
}

// The commands share one run and their order matters: the refused `new_character` must leave the
// first character in place, or the skill taught in the second command would be missing from the
// final list.
TEST(TwdriveSkills, SkillsLearnAndRefusals) {
    std::vector<json> a = test::run_twdrive_script(
        "new_character Tester 000 000\n"
        "learn 0201\n"
        "learn nothing\n"
        "new_character Tester 999 000\n"
        "use_skill 0103\n"
        "use_skill 0102\n"
        "use_skill 0102\n"
        "use_skill 9999\n"
        "use_skill 0203\n"
        "skills\n");
    ASSERT_EQ(a.size(), 10u);
    EXPECT_TRUE(a[1].value("ok", false)) << a[1].dump();
    EXPECT_FALSE(a[1].value("already_known", true));
    // The default is the opposite of what is expected, so an answer lacking the field fails the
    // test too.
    EXPECT_FALSE(a[2].value("ok", true));
    EXPECT_FALSE(a[3].value("ok", true));
    EXPECT_EQ(a[4].value("error", ""), "Guard Stance is passive: it works by itself");
    EXPECT_TRUE(a[5].value("used", false)) << a[5].dump();
    EXPECT_EQ(a[5].value("cooldown", 0), 12);
    EXPECT_FALSE(a[6].value("used", true));
    // No round passes between the two casts, so the full cooldown of 12 is still left.
    EXPECT_EQ(a[6].value("error", ""), "cooling down (12 rounds left)");
    EXPECT_EQ(a[7].value("error", ""), "no such skill: 9999");
    // An id the game has but the character lacks gets a different refusal from an unknown one such
    // as 9999.
    EXPECT_EQ(a[8].value("error", ""), "you do not know Frost Needle (0203)");
    bool listed = false;
    for (const json& row : a[9]["skills"]) listed = listed || row.value("id", "") == "0201";
    EXPECT_TRUE(listed) << "a taught skill is part of the player's skills";
}

TEST(TwdriveSkills, AFoeOutOfReachIsRefusedAndNothingIsSpent) {
    Spot creature, stand;
    ASSERT_TRUE(find_creature_and_tile(creature, stand));
    std::string where = std::to_string(creature.x) + " " + std::to_string(creature.y);
    // Standing four tiles along the creature's row gives the range 4 in the refusal. The last cast
    // aims at an empty spot one column and five rows from the player, also beyond reach 1, yet the
    // missing target is what gets reported.
    std::vector<json> a = test::run_twdrive_script(
        std::string("new_character Tester 000 000\n") + "teleport " + NEIGHBOUR + " " + std::to_string(creature.x + 4) + " " +
        std::to_string(creature.y) + "\n" + "use_skill 0101 " + where + "\n" + "skills\n" + "use_skill 0101 " +
        std::to_string(creature.x + 5) + " " + std::to_string(creature.y + 5) + "\n");
    ASSERT_EQ(a.size(), 5u);
    EXPECT_FALSE(a[2].value("used", true)) << a[2].dump();
    EXPECT_EQ(a[2].value("error", ""), "Target out of range (range 4, need 1).");
    EXPECT_EQ(a[3]["skills"][0].value("cooldown", -1), 0) << "nothing was spent";
    EXPECT_EQ(a[4].value("error", ""), "No target at that location.");
}

// A creature killed by `use_skill` went the fight's way no more than the driver did: it was left
// wandering at 0 hit points. The driver now casts as the aim and click do, so the kill is a kill.
TEST(TwdriveSkills, ACreatureKilledByASkillIsDefeatedAsInPlay) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    // A barn rat of the fields south of the hub stands at (28, 22).
    std::vector<json> a = test::run_twdrive_script(
        "seed 7\nnew_character Tester 000 000\nmaster 0101\nteleport millbrook-fields 27 22\nwound 28 22 1\n"
        "use_skill 0101 28 22\nmobs\njournal\nfight\n");
    // With the quarry wounded to 1 hit point first, one hit is enough; answers 5 to 8 are the
    // cast, the creatures, the journal and the fight.
    ASSERT_EQ(a.size(), 9u);
    const json& used = a[5];
    ASSERT_TRUE(used.value("used", false)) << used.dump();
    // A creature that is gone from the list passes, as does a live one that has moved onto the
    // tile; only a body at 0 or less fails.
    for (const json& mob : a[6]["mobs"])
        EXPECT_FALSE(mob.value("x", -1) == 28 && mob.value("y", -1) == 22 && mob.value("hp", 1) <= 0)
            << "a creature at 0 hit points still stands: " << mob.dump();
    // Exactly one kill shows that the death was counted, and counted once.
    EXPECT_EQ(a[7].value("kills", 0), 1) << a[7].dump();
    EXPECT_FALSE(a[8].value("in_combat", true)) << a[8].dump();
}

}  // namespace
}  // namespace tw
