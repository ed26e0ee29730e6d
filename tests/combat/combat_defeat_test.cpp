// Defeat, experience and drops of the combat manager (src/combat/combat_defeat.cpp).
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat_fixture.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "quests/journal.hpp"
#include "world/world.hpp"

namespace tw {
namespace {

using test::CombatWorld;

// ---------------------------------------------------------------------------------------------------
// Experience for a kill

struct XpCase {
    // Used by the suite's name function as the tail of the test's name, so it must be unique in
    // the table and hold only letters, digits and underscores, or gtest rejects it.
    const char* name;
    int64_t player_level;
    int64_t mob_level;
    double class_modifier;
    double xp_mult;
    int64_t expected;
};

// Runs one kill_xp call per table row, each in a fresh world, so a row's configuration cannot leak
// into the next.
class CombatKillXp : public ::testing::TestWithParam<XpCase> {};

// Pins the kill formula by writing every factor into the world's own config files. Smarts is set
// to 0.0 experience per point, so the player's attributes cannot shift the expected totals.
TEST_P(CombatKillXp, FollowsTheCurve) {
    const XpCase& k = GetParam();
    CombatWorld w;
    w.write("leveling_config.json", R"({"xp_curve": {"base_per_level": 500, "exponent": 1.0,
        "xp_per_mob_level": 2, "xp_gap_slope": 0.1, "smarts_xp_per_point": 0.0}})");
    // The modifier is spliced in as text, so 0.5 reaches the file as 0.500000. Like the curve
    // above it, this file is written before begin(), so the game starts with it in place.
    w.write("classes.json", std::string(R"([{"id": "000", "name": "Fighter", "player_allowed": true, "xp_modifier": )") +
                                std::to_string(k.class_modifier) + "}]");
    w.begin();
    w.player().level = k.player_level;
    EXPECT_EQ(w.combat().kill_xp(k.mob_level, w.player(), k.xp_mult), k.expected);
}

// The rows fit 2 x creature level x (1 + 0.1 x level gap), cut to a whole number. Level 10 against
// 12 gives 24 x 1.2 = 28.8, paid as 28; doubled it is 57.6, paid as 57 and not 56, so the cut
// comes after the multiplier. Level 17 against 10 gives 20 x 0.3 = 6, which plain binary
// arithmetic can leave just under 6 and cut to 5. A gap of -10 brings the factor to zero, and a
// wider one must not turn it negative.
INSTANTIATE_TEST_SUITE_P(
    Table, CombatKillXp,
    ::testing::Values(XpCase{"ATougherCreaturePaysMore", 10, 12, 0.0, 1.0, 28},
                      XpCase{"AnEvenFight", 10, 10, 0.0, 1.0, 20},
                      XpCase{"SeventeenAgainstTenIsSixNotFive", 17, 10, 0.0, 1.0, 6},
                      XpCase{"AGapOfMinusTenPaysNothing", 20, 10, 0.0, 1.0, 0},
                      XpCase{"ABiggerGapPaysNothingEither", 30, 10, 0.0, 1.0, 0},
                      XpCase{"ALowCreatureUnderOnePointPaysNothing", 12, 3, 0.0, 1.0, 0},
                      XpCase{"TheClassModifierAdds", 10, 10, 0.5, 1.0, 30},
                      XpCase{"TheEnvironmentMultiplierDoubles", 10, 12, 0.0, 2.0, 57}),
    [](const ::testing::TestParamInfo<XpCase>& info) { return std::string(info.param.name); });

struct XpMultCase {
    const char* name;
    // Null removes the variable from the environment, which is a separate case from setting it to
    // an empty string.
    const char* value;
    double expected;
};

// Each row is one state of TW_XP_MULT with the multiplier the manager must report for it.
class CombatXpMultiplier : public ::testing::TestWithParam<XpMultCase> {};

// The variable is changed after begin() and then removed, with the same manager asked both times.
// A value cached at start-up or at the first call would fail one of the two checks.
TEST_P(CombatXpMultiplier, IsReadAtEachAward) {
    CombatWorld w;
    w.begin();
    const XpMultCase& k = GetParam();
    // The last argument makes setenv overwrite, so a value inherited from the shell that runs the
    // tests cannot survive into the row.
    if (k.value) ::setenv("TW_XP_MULT", k.value, 1);
    else ::unsetenv("TW_XP_MULT");
    EXPECT_DOUBLE_EQ(w.combat().xp_multiplier(), k.expected);
    ::unsetenv("TW_XP_MULT");
    // The environment belongs to the whole process, so removing the variable also keeps this row
    // from scaling the experience in later tests.
    EXPECT_DOUBLE_EQ(w.combat().xp_multiplier(), 1.0);
}

// Text that is no number, a negative number and a non-finite one all fall back to 1.0. The last
// two need checks of their own, since "-1" and "nan" both parse as floating-point values.
INSTANTIATE_TEST_SUITE_P(Table, CombatXpMultiplier,
                         ::testing::Values(XpMultCase{"Unset", nullptr, 1.0}, XpMultCase{"Empty", "", 1.0},
                                           XpMultCase{"Two", "2", 2.0}, XpMultCase{"AHalf", "0.5", 0.5},
                                           XpMultCase{"NotANumber", "many", 1.0}, XpMultCase{"Negative", "-1", 1.0},
                                           XpMultCase{"NotFinite", "nan", 1.0}),
                         [](const ::testing::TestParamInfo<XpMultCase>& info) { return std::string(info.param.name); });

// The creature has 5 hit points, so the opening of the fight is enough to kill it and no update or
// tick is run before the rewards are checked.
TEST(CombatKill, AKillPaysOnceAndIsCountedInTheJournal) {
    CombatWorld w;
    w.begin("000", 3);
    w.arm_main(50);
    // Starts the total at the floor of level 3, so that level and experience agree before the
    // award is measured.
    w.player().experience = w.game->assets().xp_for_level(3);
    int64_t before_xp = w.player().experience;
    RecordPtr rat = w.add_mob(11, 10, R"({"level": 3, "hp": 5, "max_hp": 5})");
    ASSERT_TRUE(w.combat().initiate_combat(w.hero(), rat));
    EXPECT_GT(w.player().experience, before_xp);
    EXPECT_EQ(w.game->journal()->kills().size(), 1u);
    int64_t after = w.player().experience;
    // Reports the same dead creature a second time by the off-combat route. The total must not
    // move, so a death that reaches both routes is paid once.
    w.combat().handle_mob_death_offcombat(rat);
    EXPECT_EQ(w.player().experience, after);
}

// ---------------------------------------------------------------------------------------------------
// Drops

TEST(CombatDrops, GoldAndGearDropWhereTheCreatureStoodAndUnknownIdsBecomeItems) {
    CombatWorld w;
    w.begin();
    // The knife is a full item record, while the inventory entry is a bare id that matches no
    // item. The two forms exercise both ways a creature can carry things.
    RecordPtr rat = w.add_mob(12, 10, R"({"money": 12,
        "equipment": {"mainhand": {"id": "rusty_knife", "name": "rusty knife", "item_type": "WEAPON"}},
        "inventory": ["no_such_thing"]})");
    int64_t gold = w.player().money;
    uint64_t before = w.mark();
    w.combat().handle_mob_drops(rat);
    EXPECT_EQ(w.player().money, gold + 12);
    const auto& items = w.game->world().current_area()->items;
    // Counts matches instead of checking the length of the list, so other items lying in the area
    // do not matter, while a missing or doubled drop still shows.
    int found = 0;
    for (const RecordPtr& item : items) {
        if (get_str(*item, "id") == "rusty_knife" || get_str(*item, "id") == "no_such_thing") {
            ++found;
            EXPECT_EQ(get_int(*item, "grid_x"), 12);
            EXPECT_EQ(get_str(*item, "status"), "dropped");
        }
        // An id that cannot be resolved still yields an item: type MISC with the plain name
        // "Item", which the message below words as "an item".
        if (get_str(*item, "id") == "no_such_thing") {
            EXPECT_EQ(get_str(*item, "item_type"), "MISC");
            EXPECT_EQ(get_str(*item, "name"), "Item");
        }
    }
    EXPECT_EQ(found, 2);
    EXPECT_TRUE(w.said_since(before, "dropped a rusty knife and an item!")) << w.last_message();
}

// The player stays in the hub while the boar dies one area to the east, so a drop routine that
// used the player's current area would put the tusk on the wrong list.
TEST(CombatDrops, ACreatureKilledInANeighbouringAreaDropsAndIsRemovedThere) {
    CombatWorld w;
    w.dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub", "1,0": "east-field"}})");
    w.dir.write("areas/east-field.area", test::ascii_area({}));
    w.begin();
    // Column 39 is next to the seam, with the boar on column 0 of the next area in the same row.
    w.place("test-hub", 39, 10);
    Area* east = w.game->world().get_live_area("east-field");
    ASSERT_NE(east, nullptr);
    // mob() only builds the record, so the test puts it on the area's list itself. With hp 0 the
    // boar is already dead when its death is handled.
    RecordPtr boar = w.mob(R"({"name": "boar", "area_id": "east-field", "grid_x": 0, "grid_y": 10, "hp": 0, "max_hp": 9,
        "inventory": [{"id": "tusk", "name": "tusk", "item_type": "MISC"}]})");
    east->mobs.push_back(boar);
    w.combat().handle_mob_death_offcombat(boar);
    EXPECT_TRUE(east->mobs.empty());
    // Both lists are searched, because finding the tusk in the east alone would not rule out a
    // second copy in the hub.
    bool in_east = false, in_hub = false;
    for (const RecordPtr& item : east->items) in_east |= get_str(*item, "id") == "tusk";
    for (const RecordPtr& item : w.game->world().current_area()->items) in_hub |= get_str(*item, "id") == "tusk";
    EXPECT_TRUE(in_east);
    EXPECT_FALSE(in_hub);
}

// A creature's authored gear is listed, unplaced, among its home area's items. When it dies after
// crossing into the next area, its spear lies where it fell and nowhere else: the home area's entry goes,
// or the same authored item would stand in two places.
TEST(CombatDrops, GearOfACreatureThatDiedAwayFromHomeLeavesItsHomeList) {
    CombatWorld w;
    w.dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub", "1,0": "east-field"}})");
    w.dir.write("areas/east-field.area", test::ascii_area({}));
    w.begin();
    w.place("test-hub", 30, 10);
    Area* hub = w.game->world().current_area();
    Area* east = w.game->world().get_live_area("east-field");
    ASSERT_NE(east, nullptr);
    // The entry has a home_area but no grid position, which is how gear still carried by its owner
    // is listed.
    hub->items.push_back(std::make_shared<Json>(
        Json::parse(R"({"id": "raider-spear", "name": "spear", "item_type": "WEAPON", "home_area": "test-hub"})")));
    // The mainhand holds only the id, so the spear's record has to be found through the home
    // area's list.
    RecordPtr raider = w.mob(R"({"name": "raider", "area_id": "east-field", "grid_x": 0, "grid_y": 10, "hp": 0,
        "max_hp": 9, "equipment": {"mainhand": "raider-spear"}})");
    east->mobs.push_back(raider);
    w.combat().handle_mob_death_offcombat(raider);
    // Adds one for each matching entry and skips null ones; && binds tighter than +=, so the whole
    // condition is what gets added.
    auto count = [](const Area& a) {
        int n = 0;
        for (const RecordPtr& item : a.items) n += item && get_str(*item, "id") == "raider-spear";
        return n;
    };
    EXPECT_EQ(count(*east), 1) << "it lies where the raider fell";
    EXPECT_EQ(count(*hub), 0) << "and no longer in the raider's home list";
}

// ---------------------------------------------------------------------------------------------------
// The player's death

struct DeathCase {
    const char* name;
    // Experience held beyond the start of the current level, which is the most a death may take.
    int64_t above_floor;
    // Share of the level's whole span, not of the experience held.
    double penalty;
    int64_t lost;
    // The part of the loss that can be won back, at the 0.7 share passed to death_cost.
    int64_t grave;
};

// Calls the static death_cost directly, so these rows need no world, player or fight.
class CombatDeathCost : public ::testing::TestWithParam<DeathCase> {};

// Level 3 on a 500-per-level curve: the floor is 1500 and the next level 3000, a span of 1500.
TEST_P(CombatDeathCost, NeverCostsALevel) {
    const DeathCase& k = GetParam();
    CombatManager::DeathCost cost = CombatManager::death_cost(1500 + k.above_floor, 1500, 3000, k.penalty, 0.7);
    EXPECT_EQ(cost.lost, k.lost);
    EXPECT_EQ(cost.grave_xp, k.grave);
}

// The loss is the smaller of the experience above the floor and penalty x span. With 1000 above
// the floor it is 0.25 x 1500 = 375, and the grave keeps 375 x 0.7 = 262.5, cut to 262. With 100
// above, the floor is the limit: 100 lost and 70 kept. One point lost leaves 0.7, which is cut to
// nothing.
INSTANTIATE_TEST_SUITE_P(Table, CombatDeathCost,
                         ::testing::Values(DeathCase{"AtTheFloorNothingIsLost", 0, 0.25, 0, 0},
                                           DeathCase{"ALossOfAHundredLeavesSeventy", 100, 0.25, 100, 70},
                                           DeathCase{"AQuarterOfTheSpanAtMost", 1000, 0.25, 375, 262},
                                           DeathCase{"NoPenaltyConfigured", 1000, 0.0, 0, 0},
                                           DeathCase{"OnePointLeavesNoGrave", 1, 0.25, 1, 0}),
                         [](const ::testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

// Follows a death through a running fight: check_combat_end must notice the fallen player, charge
// the cost, record the grave and move the player, in an order that keeps the place of death.
TEST(CombatPlayerDeath, HalvesHitPointsClearsEffectsAndLeavesAGraveWhereItFell) {
    CombatWorld w;
    w.begin("000", 3);
    Player& p = w.player();
    // An odd maximum shows the rounding: half of 41 is 20.5 and the player wakes with 20.
    p.max_hp = 41;
    p.current_hp = -3;
    // A hundred points above the floor leave something to lose, without which no grave would be
    // made.
    p.experience = w.game->assets().xp_for_level(3) + 100;
    p.buffs = Json::array({Json{{"effect_type", "armor"}}});
    p.debuffs = Json::array({Json{{"effect_type", "poison"}}});
    p.active_effects = Json::array({Json{{"control", "stun"}}});
    w.place("test-hub", 5, 30);
    RecordPtr rat = w.add_mob(6, 30);
    w.combat().initiate_combat(w.hero(), rat, true, std::nullopt, true);
    // Set after the fight has begun, so this is the blow the defeat reads. The grave's killer
    // comes from "by", and with a null label the cause is worded from the type, giving "a pierce
    // blow". The record must be cleared afterwards, or a later death could be blamed on the rat.
    p._last_hit = Json{{"by", "the rat"}, {"type", "pierce"}, {"kind", "melee"}, {"label", nullptr}};
    EXPECT_TRUE(w.combat().check_combat_end());
    EXPECT_FALSE(w.combat().in_combat);
    EXPECT_EQ(p.current_hp, 20);
    EXPECT_TRUE(p.buffs.empty() && p.debuffs.empty() && p.active_effects.empty());
    // The amount depends on the configured penalty, so it is read back and checked against the new
    // total instead of being written here as a number.
    int64_t lost = w.combat().last_death["xp_lost"].get<int64_t>();
    EXPECT_GT(lost, 0);
    EXPECT_EQ(p.experience, w.game->assets().xp_for_level(3) + 100 - lost);
    ASSERT_TRUE(p.grave.is_object());
    EXPECT_EQ(get_int(p.grave, "x"), 5);
    EXPECT_EQ(get_int(p.grave, "y"), 30);
    EXPECT_EQ(get_str(p.grave, "killer"), "the rat");
    EXPECT_EQ(get_str(w.combat().last_death, "cause"), "a pierce blow");
    EXPECT_TRUE(p._last_hit.is_null());
    // The larger of the two axis distances is at most 1, so the player may wake on the tile (20,
    // 20) or any of the eight around it.
    EXPECT_LE(std::max(std::llabs(p.x - 20), std::llabs(p.y - 20)), 1);
    EXPECT_FALSE(is_truthy(*rat, "in_combat"));
}

TEST(CombatPlayerDeath, AtTheFloorThereIsNoLossAndNoGrave) {
    CombatWorld w;
    w.begin("000", 3);
    Player& p = w.player();
    p.experience = w.game->assets().xp_for_level(3);
    // A grave left by an earlier death. Dying again removes it even though this death loses
    // nothing and puts no new one in its place.
    p.grave = Json{{"area", "test-hub"}, {"x", 1}, {"y", 1}, {"xp", 50}};
    p.current_hp = 0;
    uint64_t before = w.mark();
    // Called without a fight, so the defeat path must not rely on there being an opponent.
    w.combat().handle_player_defeat();
    EXPECT_EQ(p.experience, w.game->assets().xp_for_level(3));
    EXPECT_TRUE(p.grave.is_null());
    EXPECT_FALSE(w.said_since(before, "You lost"));
    EXPECT_TRUE(w.said_since(before, "You wake at the Shrine of Orveth, feeling weakened..."));
}

TEST(CombatPlayerDeath, AShrineThatCannotBeReachedFallsBackToTheHub) {
    CombatWorld w;
    w.begin();
    Player& p = w.player();
    // Names an area that does not exist, so the wake-up place has to be chosen again and the
    // player must not be left in an unloadable area.
    p.bound_shrine = ShrineSpot{"nowhere-at-all", 5, 5};
    p.current_hp = 0;
    w.combat().handle_player_defeat();
    EXPECT_EQ(p.area_id, "test-hub");
    EXPECT_LE(std::max(std::llabs(p.x - 20), std::llabs(p.y - 20)), 1);
    EXPECT_GE(p.current_hp, 1);
}

}  // namespace
}  // namespace tw
