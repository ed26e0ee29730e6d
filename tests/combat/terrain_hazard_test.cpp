/*
 * Checks terrain hazards at two levels. HazardBites asks hazard_bites directly what a terrain id
 * deals to a set of traits. The HazardRound tests put a player or creature on lava in a running
 * game, call on_tick, and read hit points, messages and rewards. Both write HAZARD_TERRAIN before
 * begin(), so the game starts with that table.
 */
#include "combat/terrain_hazard.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat_fixture.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "world/world.hpp"

namespace tw {
namespace {

using test::CombatWorld;

// Lava that burns for 10 unless the walker is fireproof; a rift of 6 cold that reaches fliers; a pit of
// no hazard.
constexpr const char* HAZARD_TERRAIN = R"([
  {"id": "000", "name": "grass", "passable": "Yes"},
  {"id": "001", "name": "shrine", "passable": "Yes"},
  {"id": "004", "name": "wall", "passable": "No"},
  {"id": "006", "name": "shallow water", "passable": "No", "trait_pass": "swimming, waterbreath"},
  {"id": "011", "name": "bramble", "passable": "Yes"},
  {"id": "013", "name": "Lava", "passable": "Yes", "hazard_damage": 10, "hazard_pass": "fireproof"},
  {"id": "014", "name": "frost rift", "passable": "Yes", "hazard_damage": 6, "hazard_type": "cold", "no_flight": true},
  {"id": "015", "name": "pit", "passable": "Yes"}
])";

struct BiteCase {
    const char* name;
    const char* terrain;
    std::vector<std::string> traits;
    int64_t damage;  // 0: safe
    const char* type;
};

class HazardBites : public ::testing::TestWithParam<BiteCase> {};

TEST_P(HazardBites, AsTheTerrainSays) {
    const BiteCase& k = GetParam();
    CombatWorld w;
    w.write("terrain_types.json", HAZARD_TERRAIN);
    w.begin();
    auto bite = hazard_bites(w.game->assets(), k.terrain, k.traits);
    if (k.damage == 0) {
        EXPECT_FALSE(bite.has_value());
    } else {
        // Ends the test on an empty result, since reading through an empty optional below would be
        // undefined.
        ASSERT_TRUE(bite.has_value());
        EXPECT_EQ(bite->first, k.damage);
        EXPECT_EQ(bite->second, k.type);
    }
}

// Lava names no hazard_type, yet its bite is expected to be fire. Traits match whatever their
// case: Fireproof satisfies the fireproof in hazard_pass. Flight lifts a walker over lava but not
// over the rift, which sets no_flight.
INSTANTIATE_TEST_SUITE_P(
    Table, HazardBites,
    ::testing::Values(BiteCase{"LavaBurns", "013", {}, 10, "fire"},
                      BiteCase{"TheFireproofWalkOver", "013", {"Fireproof"}, 0, ""},
                      BiteCase{"FliersPassOver", "013", {"flight"}, 0, ""},
                      BiteCase{"LevitationToo", "013", {"levitate"}, 0, ""},
                      BiteCase{"ARiftReachesFliers", "014", {"flight"}, 6, "cold"},
                      BiteCase{"APlainPit", "015", {}, 0, ""},
                      BiteCase{"AnUnknownTerrain", "999", {}, 0, ""}),
    [](const ::testing::TestParamInfo<BiteCase>& info) { return std::string(info.param.name); });

struct HazardWorld {
    HazardWorld() {
        w.write("terrain_types.json", HAZARD_TERRAIN);
        w.begin();
        // Stats at the par of 10: no stat adds a resistance of its own.
        for (const char* stat : {"brawn", "agility", "fitness", "smarts", "sense", "presence", "fortune"})
            w.player().stats[stat] = 10;
        Area* area = w.game->world().current_area();
        // Tests that never call place need the player to start on one of these tiles; the others
        // move the player off the lava so only the creature burns.
        area->terrain_data[10][10] = "013";
        area->terrain_data[5][5] = "013";
    }
    CombatWorld w;
};

// Half of the lava's 10 is resisted: 10 * 50 / 100 = 5, so 100 falls to 95. The message gives the
// damage after resistance.
TEST(HazardRound, HalfFireResistanceHalvesTheBurn) {
    HazardWorld h;
    Player& p = h.w.player();
    p.resistances["fire"] = 50;
    p.current_hp = p.max_hp = 100;
    h.w.game->terrain_hazards()->on_tick(1);
    EXPECT_EQ(p.current_hp, 95);
    EXPECT_EQ(h.w.last_message(), "You take 5 fire damage from the lava!");
}

// The burn of 10 exceeds the 4 hit points left, and within the same tick the player is back up
// with half of max_hp, 40 / 2 = 20.
TEST(HazardRound, ABurnThatKillsThePlayerIsADeathByTheTerrain) {
    HazardWorld h;
    Player& p = h.w.player();
    p.current_hp = 4;
    p.max_hp = 40;
    uint64_t before = h.w.mark();
    h.w.game->terrain_hazards()->on_tick(1);
    EXPECT_TRUE(h.w.said_since(before, "The hazard overwhelms you!"));
    EXPECT_TRUE(h.w.said_since(before, "You have been defeated!"));
    EXPECT_EQ(get_str(h.w.game->combat_manager()->last_death, "cause"), "the lava");
    EXPECT_EQ(p.current_hp, 20);
}

// Only experience goes unpaid; the 4 money is still credited. The message reports the full 10
// although the rat had 3 left, and the dead creature must leave the area's mobs.
TEST(HazardRound, ACreatureOutsideTheFightIsConsumedAndPaysNothing) {
    HazardWorld h;
    h.w.place("test-hub", 30, 30);
    RecordPtr rat = h.w.add_mob(5, 5, R"({"hp": 3, "max_hp": 10, "money": 4})");
    int64_t xp = h.w.player().experience, gold = h.w.player().money;
    uint64_t before = h.w.mark();
    h.w.game->terrain_hazards()->on_tick(1);
    EXPECT_TRUE(h.w.said_since(before, "The rat takes 10 fire damage from the lava!"));
    EXPECT_TRUE(h.w.said_since(before, "The rat is consumed by the lava!"));
    EXPECT_EQ(h.w.player().experience, xp);
    EXPECT_EQ(h.w.player().money, gold + 4);  // its gold still reaches the player
    EXPECT_TRUE(h.w.game->world().current_area()->mobs.empty());
}

TEST(HazardRound, AFireproofCreatureStandsInLavaUnharmed) {
    HazardWorld h;
    h.w.place("test-hub", 30, 30);
    // A single bite of 10 would kill at 3 hit points, so an unchanged 3 shows nothing got through.
    RecordPtr salamander = h.w.add_mob(5, 5, R"({"name": "salamander", "hp": 3, "max_hp": 10, "traits": ["fireproof"]})");
    h.w.game->terrain_hazards()->on_tick(1);
    EXPECT_EQ(get_int(*salamander, "hp"), 3);
}

// During a fight the hazard tick must not finish off the foe itself: the combat manager's next
// tick announces the defeat once, pays the experience and ends the fight.
TEST(HazardRound, AFoeOfTheFightKilledByLavaIsDefeatedByTheFight) {
    HazardWorld h;
    h.w.place("test-hub", 5, 6);
    RecordPtr rat = h.w.add_mob(5, 5, R"({"level": 3, "hp": 3, "max_hp": 10})");
    CombatManager& c = *h.w.game->combat_manager();
    ASSERT_TRUE(c.initiate_combat(h.w.hero(), rat, true, std::nullopt, true));
    int64_t xp = h.w.player().experience;
    uint64_t before = h.w.mark();
    h.w.game->terrain_hazards()->on_tick(c.last_turn_tick);
    EXPECT_FALSE(h.w.said_since(before, "is consumed"));
    c.on_tick(c.last_turn_tick + 1);
    EXPECT_EQ(h.w.count_since(before, "have defeated"), 1);
    EXPECT_GT(h.w.player().experience, xp);
    EXPECT_FALSE(c.in_combat);
}

}  // namespace
}  // namespace tw
