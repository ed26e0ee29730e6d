// Escape, leash, flight and the walk home of the combat manager (src/combat/combat_escape.cpp).
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat_fixture.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"

namespace tw {
namespace {

using test::CombatWorld;

// ---------------------------------------------------------------------------------------------------
// Leash

// A creature whose home tile is `distance` tiles east of where it stands, engaged in a fight.
RecordPtr strayed(CombatWorld& w, int64_t distance) {
    // The creature stands on column 11 and its home column is 11 + distance, so a distance of 60
    // puts its home at 71. The row is the same for both, which makes the distance purely
    // horizontal.
    std::string json = R"({"hp": 500, "max_hp": 500, "original_area": "test-hub", "original_y": 10, "original_x": )" +
                       std::to_string(11 + distance) + "}";
    RecordPtr rat = w.add_mob(11, 10, json);
    // The first creature starts the fight and later ones join it, so a test may call this
    // repeatedly with or without ending the fight in between.
    if (!w.combat().in_combat) w.combat().initiate_combat(w.hero(), rat, true, std::nullopt, true);
    else w.combat().engage(rat);
    return rat;
}

// The free radius includes its edge: at exactly 40 tiles the creature stays and the random source
// is not touched.
TEST(CombatLeash, WithinTheFreeRadiusNoRollIsMade) {
    CombatWorld w;
    w.begin();
    w.rng->lenient = false;  // any draw would fail the test
    for (int64_t distance : {0, 1, 39, 40}) {
        // Starting or joining a fight may draw random numbers, so draws are allowed during the
        // setup and forbidden again just before the roll under test.
        w.rng->lenient = true;
        RecordPtr rat = strayed(w, distance);
        w.rng->lenient = false;
        EXPECT_FALSE(w.combat().roll_leash(rat)) << distance;
        EXPECT_TRUE(w.combat().in_combat);
    }
    EXPECT_TRUE(w.rng->exhausted());
}

TEST(CombatLeash, AtSixtyTilesAboutAThirdOfRollsBreakOff) {
    // 0.05 + 20 x 0.015 = 0.35 at the defaults. A seeded source makes the count fixed; the bounds are
    // wide enough that any fair source lands inside them.
    CombatWorld w;
    w.begin();
    // Of 2000 rolls about 700 should succeed, with a standard deviation near 21, so the limits of
    // 600 and 800 lie more than four deviations away on either side.
    constexpr int TRIALS = 2000;
    int broke = 0;
    for (int i = 0; i < TRIALS; ++i) {
        RecordPtr rat = strayed(w, 60);
        if (w.combat().roll_leash(rat)) ++broke;
        // Ends the fight and empties the area after each roll, whatever its result, so every trial
        // has one creature in a new fight and the foes do not pile up.
        w.combat().end_combat();
        w.game->world().current_area()->mobs.clear();
    }
    EXPECT_GT(broke, TRIALS * 30 / 100);
    EXPECT_LT(broke, TRIALS * 40 / 100);
}

TEST(CombatLeash, BreakingOffSendsTheCreatureHome) {
    CombatWorld w;
    w.begin();
    RecordPtr rat = strayed(w, 60);
    // Queued after the creature is engaged, so that the setup cannot use it up. A draw of 0.0
    // falls below the 0.35 chance at 60 tiles and forces the break.
    w.rng->uniform(0.0);
    uint64_t before = w.mark();
    ASSERT_TRUE(w.combat().roll_leash(rat));
    EXPECT_TRUE(w.said_since(before, "loses interest and turns back toward its own territory."));
    EXPECT_FALSE(w.combat().in_combat);
    EXPECT_EQ(get_str(*rat, "movement"), "RETURNING");
    // The home column, 11 + 60. The chase target must be gone as well, or the creature would hold
    // two destinations at once.
    EXPECT_EQ(get_int(*rat, "return_target_x"), 71);
    EXPECT_FALSE(rat->contains("chase_target"));
}

// ---------------------------------------------------------------------------------------------------
// Escape by distance

TEST(CombatEscape, OneFoeStillWithinReachKeepsTheFightGoing) {
    // A fight ends by distance only when all foes are out of reach. The far rat being 12 tiles
    // away is not enough while the near one is still 5 away.
    CombatWorld w;
    w.begin();
    Player& p = w.player();
    // Plenty of hit points on both sides keep a stray blow from ending the fight before distance
    // does.
    p.current_hp = p.max_hp = 1000;
    RecordPtr near = w.add_mob(9, 10, R"({"name": "near rat", "hp": 500, "max_hp": 500})");
    RecordPtr far = w.add_mob(2, 10, R"({"name": "far rat", "hp": 500, "max_hp": 500})");
    CombatManager& c = w.combat();
    ASSERT_TRUE(c.initiate_combat(w.hero(), near, true, 20));
    c.engage(far);
    p.x = 14;  // near rat 5 away (its engagement distance), far rat 12 away
    c.update(0);
    EXPECT_TRUE(c.in_combat);
    // Now the near rat is 11 tiles off and the far one 18, so both are out of reach. The message
    // names the near rat, and both records must drop their combat flag.
    p.x = 20;
    uint64_t before = w.mark();
    c.update(0);
    EXPECT_FALSE(c.in_combat);
    EXPECT_TRUE(w.said_since(before, "You escaped from the near rat!"));
    EXPECT_FALSE(is_truthy(*near, "in_combat"));
    EXPECT_FALSE(is_truthy(*far, "in_combat"));
}

// Covers the step between standing in reach and escaping: the gap grows from 2 tiles to 3, which
// starts a pursuit but leaves the fight running.
TEST(CombatEscape, AFoeLeftBehindAtADistanceStartsPursuing) {
    CombatWorld w;
    w.begin();
    Player& p = w.player();
    p.current_hp = p.max_hp = 1000;
    RecordPtr rat = w.add_mob(12, 10, R"({"hp": 500, "max_hp": 500})");
    CombatManager& c = w.combat();
    ASSERT_TRUE(c.initiate_combat(w.hero(), rat, true, 5));
    (*rat)["movement"] = "WANDER";
    // Marked after the fight has started, so the pursuit message can only come from the update
    // below.
    uint64_t before = w.mark();
    // Moves the player by writing the position directly, leaving the next update to discover the
    // new distance by itself.
    p.x = 9;
    c.update(0);
    EXPECT_TRUE(c.in_combat);
    EXPECT_EQ(get_str(*rat, "movement"), "CHASE");
    EXPECT_TRUE(w.said_since(before, "The rat begins pursuing you!"));
}

// ---------------------------------------------------------------------------------------------------
// Pursuit across an area edge

// Three areas in a row on the world grid: the hub, "east-field" and "far-field".
struct EdgeWorld : CombatWorld {
    // The files are written in the constructor so that they exist before a test calls begin(),
    // which must in turn come before engaged_foe().
    EdgeWorld() {
        dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub", "1,0": "east-field", "2,0": "far-field"}})");
        for (const char* id : {"east-field", "far-field"}) dir.write(std::string("areas/") + id + ".area", test::ascii_area({}));
    }
    // A creature at home on `area`'s tile (x, 10), engaged with the player standing beside it.
    RecordPtr engaged_foe(const std::string& area, int64_t x, const std::string& home) {
        // The player stands one tile to the west, so x must be at least 1.
        place(area, static_cast<int>(x) - 1, 10);
        RecordPtr rat = mob(R"({"hp": 500, "max_hp": 500, "movement": "STATIC"})");
        (*rat)["grid_x"] = x;
        (*rat)["grid_y"] = 10;
        (*rat)["area_id"] = area;
        (*rat)["original_area"] = home;
        (*rat)["original_x"] = x;
        (*rat)["original_y"] = 10;
        // The record is put on the list of the area it names, so area_id and the list that holds
        // the creature agree before it crosses.
        game->world().get_live_area(area)->mobs.push_back(rat);
        // An EXPECT and not an ASSERT, because gtest's fatal checks can only be used in functions
        // that return void.
        EXPECT_TRUE(combat().initiate_combat(hero(), rat, true, 20));
        // One update runs while the two still stand together, so the crossing in each test falls
        // between two updates, as it would in play.
        combat().update(0);
        return rat;
    }
};

// The rat starts on column 39 of the hub with the hub as its home, so following takes it one area
// away, which is allowed.
TEST(CombatPursuit, AnAdjacentFoeFollowsAcrossTheEdge) {
    EdgeWorld w;
    w.begin();
    w.player().current_hp = w.player().max_hp = 1000;
    RecordPtr rat = w.engaged_foe("test-hub", 39, "test-hub");
    uint64_t before = w.mark();
    // The player lands on column 0, just over the seam from the rat. The next update has to see
    // the change of area and choose between pursuit and escape.
    w.place("east-field", 0, 10);
    w.combat().update(0);
    EXPECT_TRUE(w.said_since(before, "The rat pursues you across the boundary!"));
    EXPECT_FALSE(w.said_since(before, "by leaving the area"));
    EXPECT_TRUE(w.combat().in_combat);
    EXPECT_EQ(get_str(*rat, "area_id"), "east-field");
    // Checks the list as well as area_id, since a creature that changes only one of them would be
    // claimed by one area and held by another.
    auto& east = w.game->world().get_live_area("east-field")->mobs;
    EXPECT_NE(std::find(east.begin(), east.end(), rat), east.end());
    EXPECT_EQ(get_int(*rat, "grid_x"), 0) << "it lands on the near side of the seam";
}

TEST(CombatPursuit, AFoeTooFarFromHomeTurnsBackAtTheEdge) {
    EdgeWorld w;
    w.begin();
    w.player().current_hp = w.player().max_hp = 1000;
    // Its home is the hub; following into far-field would take it two areas from home.
    RecordPtr rat = w.engaged_foe("east-field", 39, "test-hub");
    uint64_t before = w.mark();
    w.place("far-field", 0, 10);
    w.combat().update(0);
    // Turning back must also leave the creature where it was: still in east-field, with no
    // boundary message, and walking home. As it was the only foe, the fight ends too.
    EXPECT_TRUE(w.said_since(before, "The rat won't be lured any further from its territory and turns back."));
    EXPECT_FALSE(w.said_since(before, "across the boundary"));
    EXPECT_FALSE(w.combat().in_combat);
    EXPECT_EQ(get_str(*rat, "area_id"), "east-field");
    EXPECT_EQ(get_str(*rat, "movement"), "RETURNING");
}

// ---------------------------------------------------------------------------------------------------
// Flight and the walk home

struct FleeCase {
    const char* name;
    const char* behavior;
    int64_t hp;
    bool cornered;
    bool flees;
};

// Asks should_flee about a bare record, so no fight or placed creature is needed.
class CombatFlight : public ::testing::TestWithParam<FleeCase> {};

TEST_P(CombatFlight, OnlyAHurtTimidCreatureRuns) {
    const FleeCase& k = GetParam();
    CombatWorld w;
    w.begin();
    Json mob{{"behavior", k.behavior}, {"hp", k.hp}, {"max_hp", 100}};
    // The key is added only when the row asks for it, so the other rows also cover a creature that
    // has never been marked as cornered.
    if (k.cornered) mob["_flee_cornered"] = true;
    EXPECT_EQ(w.combat().should_flee(mob), k.flees);
}

// With 100 maximum hit points the limit is 30 percent, not included: 29 flees and 30 stays. Being
// cornered overrides any wound, and a NORMAL creature stays even at 5.
INSTANTIATE_TEST_SUITE_P(Table, CombatFlight,
                         ::testing::Values(FleeCase{"TimidAndBadlyHurt", "WIMPY", 29, false, true},
                                           FleeCase{"TimidAtTheThreshold", "WIMPY", 30, false, false},
                                           FleeCase{"TimidButCornered", "WIMPY", 5, true, false},
                                           FleeCase{"BoldAndBadlyHurt", "NORMAL", 5, false, false}),
                         [](const ::testing::TestParamInfo<FleeCase>& info) { return std::string(info.param.name); });

// At 10 of 100 hit points the hare is under the flight limit from its first turn. The player's
// untouched total backs up the log check, since a blow worded differently would still show there.
TEST(CombatFlightScene, APanickedCreatureMakesNoAttackAndSaysSoOnce) {
    CombatWorld w;
    w.begin();
    Player& p = w.player();
    p.current_hp = p.max_hp = 1000;
    RecordPtr hare = w.add_mob(11, 10, R"({"name": "hare", "behavior": "WIMPY", "hp": 10, "max_hp": 100})");
    CombatManager& c = w.combat();
    ASSERT_TRUE(c.initiate_combat(w.hero(), hare, true, std::nullopt, true));
    uint64_t before = w.mark();
    // The argument is worked out anew for each call, one tick past the last turn recorded at that
    // moment. Two calls are needed to show that the panic message is not repeated.
    c.on_tick(c.last_turn_tick + 1);
    c.on_tick(c.last_turn_tick + 1);
    EXPECT_EQ(w.count_since(before, "The hare panics and tries to flee!"), 1);
    EXPECT_FALSE(w.said_since(before, "<red>hare</red> hits"));
    EXPECT_EQ(p.current_hp, 1000);
    // Takes the hare out of the battle directly, without waiting for it to gain distance. It is
    // the only foe, so the fight closes with it.
    c.mob_flees_combat(hare);
    EXPECT_FALSE(c.in_combat);
    EXPECT_TRUE(w.said_since(before, "The hare flees the battle!"));
}

struct ReturnCase {
    const char* name;
    const char* area;
    int64_t x;
    // The movement kept in original_movement, which the creature goes back to once it needs no
    // walk home.
    const char* resting;
    const char* movement;
    const char* message;
};

// Each row checks the new movement together with its message, since the rule's outcomes differ in
// both.
class CombatReturnRule : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(CombatReturnRule, SendsTheCreatureBackToItsPost) {
    const ReturnCase& k = GetParam();
    CombatWorld w;
    w.begin();
    // Home is (5, 5) in the hub and the row is already 5, so only the area and the column from the
    // table decide the outcome.
    RecordPtr rat = w.mob(R"({"original_area": "test-hub", "original_x": 5, "original_y": 5, "grid_y": 5})");
    (*rat)["area_id"] = k.area;
    (*rat)["grid_x"] = k.x;
    (*rat)["original_movement"] = k.resting;
    uint64_t before = w.mark();
    w.combat().apply_return_rule(rat);
    EXPECT_EQ(get_str(*rat, "movement"), k.movement);
    EXPECT_TRUE(w.said_since(before, k.message)) << w.last_message();
}

// The area is compared before the tile: column 5 in east-field matches the home column and still
// means a walk back. Inside the home area a STATIC creature must be on its exact tile, so column 9
// sends it back, while a WANDER creature may resume from there.
INSTANTIATE_TEST_SUITE_P(
    Table, CombatReturnRule,
    ::testing::Values(ReturnCase{"OutOfItsHomeArea", "east-field", 5, "WANDER", "RETURNING",
                                 "The rat breaks off and heads back to its own territory."},
                      ReturnCase{"AGuardPulledOffItsPost", "test-hub", 9, "STATIC", "RETURNING",
                                 "The rat begins returning to its original position."},
                      ReturnCase{"AGuardAtItsPost", "test-hub", 5, "STATIC", "STATIC", "The rat returns to standing guard."},
                      ReturnCase{"AWandererAnywhereAtHome", "test-hub", 9, "WANDER", "WANDER",
                                 "The rat resumes its normal behavior."}),
    [](const ::testing::TestParamInfo<ReturnCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
