// Runs the headless driver on the shipped content: every effect kind a shipped skill uses, tried through
// `use_skill` by a new character who has mastered it (so concentration never steals the try), on a
// creature of the hub's eastern neighbour or on the player for the kinds that act on oneself, with the
// movement skills tried in a fight; and the `effects` listing of what is left on each.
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

constexpr const char* NEIGHBOUR = "wendle-crossing";

struct Spot {
    int x = 0;
    int y = 0;
};

std::string at(const Spot& s) { return std::to_string(s.x) + " " + std::to_string(s.y); }

// A creature of the neighbour area and a free tile beside it.
bool creature_with_room(Spot& creature, Spot& stand) {
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/areas/" + NEIGHBOUR + ".area");
    json area = json::parse(in, nullptr, false);
    for (const json& mob : area.value("mobs", json::array())) {
        if (!mob.contains("grid_x") || !mob["grid_x"].is_number()) continue;
        Spot c{mob["grid_x"].get<int>(), mob["grid_y"].get<int>()};
        std::string script = std::string("teleport ") + NEIGHBOUR + " " + at(c) + "\n";
        std::vector<Spot> around;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) {
                    around.push_back({c.x + dx, c.y + dy});
                    script += "tile " + at(around.back()) + "\n";
                }
        std::vector<json> answers = test::run_twdrive_script(script);
        if (answers.size() != around.size() + 1) continue;
        for (size_t i = 0; i < around.size(); ++i)
            if (answers[i + 1].value("area", "") == NEIGHBOUR && answers[i + 1].value("passable", false) &&
                answers[i + 1]["mobs"].empty()) {
                creature = c;
                stand = around[i];
                return true;
            }
    }
    return false;
}

struct KindCase {
    const char* kind;
    const char* skill;
    bool on_creature;
    bool in_fight;
    std::vector<std::string> any_of;  // the effect's own words: at least one shows in the log
};

TEST(TwdriveEffects, EveryShippedEffectKindWorksThroughUseSkill) {
    ASSERT_TRUE(std::filesystem::exists(test::twdrive_path())) << test::twdrive_path();
    Spot creature, stand;
    ASSERT_TRUE(creature_with_room(creature, stand)) << "no creature with a free tile beside it in " << NEIGHBOUR;
    // In order: the kinds that act on oneself, the hostile ones, then movement in a fight, then damage.
    const std::vector<KindCase> cases = {
        {"buff", "0102", false, false, {"uses Shield Wall"}},
        {"heal", "0106", false, false, {"uses Second Wind"}},
        {"heal_over_time", "0305", false, false, {"is blessed with Renewal"}},
        {"cure", "0304", false, false, {"has nothing to cure.", "is cured of"}},
        {"batch_buff", "0210", false, false, {"Your standing enchantments snap into place!", "Your enchantments are already standing."}},
        {"identify", "0206", false, false, {"Nothing here needs identifying.", "You identify"}},
        {"stealth", "skill_stealth", false, false, {"You slip into the shadows, hidden."}},
        {"recall", "0306", false, false, {"You recall to the Shrine of Orveth."}},
        {"debuff", "0116", true, false, {"resists Sunder!", "reducing", "it never takes hold"}},
        {"dot", "0204", true, false, {"is afflicted by Kindle", "it never takes hold"}},
        {"control", "0105", true, false, {"by Shield Bash!", "resists Shield Bash!", "shakes off Shield Bash!"}},
        {"dispel", "0215", true, false, {"strips", "has no enchantments to dispel.", "the enchantments hold."}},
        {"movement toward a foe", "0111", true, true, {}},
        {"movement away from the foe", "0213", false, true, {}},
        {"damage", "0101", true, true, {"Heavy Strike"}},
    };
    std::string script;
    for (const KindCase& c : cases) {
        script += "new_character Tester 000 001\nlearn " + std::string(c.skill) + "\nmaster " + c.skill + "\n";
        script += std::string("teleport ") + NEIGHBOUR + " " + at(stand) + "\n";
        script += c.in_fight ? "mark_fight " + at(creature) + "\n" : "state\n";
        script += "use_skill " + std::string(c.skill) + (c.on_creature ? " " + at(creature) : "") + "\n";
        // The creature may not outlive the last blow, so the listing after damage is the player's.
        bool list_creature = c.on_creature && std::string(c.kind) != "damage";
        script += list_creature ? "effects " + at(creature) + "\n" : "effects\n";
    }
    std::vector<json> a = test::run_twdrive_script(script);
    ASSERT_EQ(a.size(), cases.size() * 7);
    for (size_t i = 0; i < cases.size(); ++i) {
        const KindCase& c = cases[i];
        SCOPED_TRACE(c.kind);
        const json& fight = a[i * 7 + 4];
        ASSERT_TRUE(fight.value("ok", false)) << fight.dump();
        const json& used = a[i * 7 + 5];
        ASSERT_TRUE(used.value("used", false)) << used.dump();
        EXPECT_FALSE(used.value("fizzled", true)) << "a mastered skill never loses concentration";
        std::string log;
        for (const json& line : used["messages"]) log += line.get<std::string>() + "\n";
        EXPECT_EQ(log.find("finds no foe"), std::string::npos) << log;
        if (!c.any_of.empty()) {
            bool told = false;
            for (const std::string& words : c.any_of) told = told || log.find(words) != std::string::npos;
            EXPECT_TRUE(told) << "the log does not show the effect: " << log;
        }
        const json& listed = a[i * 7 + 6];
        ASSERT_TRUE(listed.value("ok", false)) << listed.dump();
        EXPECT_TRUE(listed["buffs"].is_array() && listed["debuffs"].is_array() && listed["active_effects"].is_array());
    }
}

TEST(TwdriveEffects, TheListingShowsWhatLastsAndRefusesAnEmptyTile) {
    std::vector<json> a = test::run_twdrive_script(
        "new_character Tester 000 001\n"
        "learn 0305\nmaster 0305\nuse_skill 0305\n"
        "effects\n"
        "effects 0 0\n"
        "master nothing\n");
    ASSERT_EQ(a.size(), 7u);
    ASSERT_TRUE(a[3].value("used", false)) << a[3].dump();
    const json& mine = a[4];
    EXPECT_EQ(mine.value("target", ""), "you");
    ASSERT_EQ(mine["active_effects"].size(), 1u) << mine.dump();
    EXPECT_EQ(mine["active_effects"][0].value("name", ""), "Renewal");
    EXPECT_EQ(mine["active_effects"][0].value("kind", ""), "heal_over_time");
    EXPECT_GT(mine["active_effects"][0].value("rounds_left", 0), 0);
    EXPECT_EQ(a[5].value("error", ""), "No creature at that location.");
    EXPECT_EQ(a[6].value("error", ""), "no such skill: nothing");
}

}  // namespace
}  // namespace tw
