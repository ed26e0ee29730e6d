/*
 * Exercises the creature manager through small worlds built by MobWorld: each test starts a world,
 * places the player, walls and creatures, calls the manager, then reads the outcome. Fighting is
 * represented by m.fight, which supplies settings such as chase speed and engagement distance and
 * records what the manager reports, such as foes, allies, lost sight and escapes. Creature records
 * are held by shared pointer, so a test sees changes to position, flags and area through the
 * pointer it got when adding the creature. Some tests call one heartbeat or step directly, others
 * run a whole round with on_tick.
 */
#include "actors/mob_manager.hpp"

#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "mob_fixture.hpp"
#include "shell/tick_manager.hpp"

namespace tw {
namespace {

using test::MobWorld;

// A call can stand inside an EXPECT macro, where a bare braced pair would be split at its comma.
std::pair<int64_t, int64_t> at(int64_t x, int64_t y) { return {x, y}; }

// ---------------------------------------------------------------------------------------------------
// The chase budget: a 250 ms heartbeat, the creature far off in plain sight.

struct BudgetCase {
    const char* name;
    double speed;                    // tiles per second
    std::vector<int> steps_per_beat;  // tiles moved on each heartbeat
};

class ChaseBudget : public ::testing::TestWithParam<BudgetCase> {};

// Each beat is a quarter second, so the budget is speed / 4 tiles and the unused fraction carries
// over. Speed 2 earns 0.5 a beat and steps on every second one; speed 6 earns 1.5, moves one tile,
// then two with the saved half. Speed 20 would earn five but is held to two.
TEST_P(ChaseBudget, StepsFollowTheSpeedAndNeverExceedTwoPerHeartbeat) {
    MobWorld m;
    m.start();
    m.fight.chase_speed = GetParam().speed;
    // The gap is 25 tiles, so 30 keeps the player in sight. Even eight steps leave the creature
    // far from adjacent, so nothing but the budget limits it.
    m.fight.engagement = 30;
    m.player_at(30, 20);
    RecordPtr mob = m.add(m.hub(), 5, 20, {{"in_combat", true}, {"movement", "CHASE"}});
    std::vector<int> moved;
    for (size_t i = 0; i < GetParam().steps_per_beat.size(); ++i) {
        // Comparing columns is enough because a step towards the player adds exactly one to x,
        // straight or diagonal.
        int64_t before = MobWorld::tile(mob).first;
        m.mobs().chase_heartbeat(m.hub(), mob);
        moved.push_back(static_cast<int>(MobWorld::tile(mob).first - before));
    }
    EXPECT_EQ(moved, GetParam().steps_per_beat);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ChaseBudget,
                         ::testing::Values(BudgetCase{"Speed2StepsEverySecondBeat", 2.0, {0, 1, 0, 1}},
                                           BudgetCase{"Speed4StepsEveryBeat", 4.0, {1, 1, 1, 1}},
                                           BudgetCase{"Speed6AlternatesOneAndTwo", 6.0, {1, 2, 1, 2}},
                                           BudgetCase{"Speed20StillTwoAtMost", 20.0, {2, 2, 2, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Losing sight

struct LostSightCase {
    const char* name;
    bool summoned;
    // Counted in heartbeats: 24 beats of 250 ms make 6 seconds, and 96 make 24 seconds for a
    // creature carrying _summoned.
    int give_up_at;
};

class LosingSight : public ::testing::TestWithParam<LostSightCase> {};

TEST_P(LosingSight, GivesUpOnExactlyTheLimitHeartbeat) {
    MobWorld m;
    m.start();
    // With no speed the creature stays behind the wall, so every beat is a blind one and the count
    // cannot be broken by regaining sight.
    m.fight.chase_speed = 0.0;
    m.player_at(20, 20);
    // A wall between them: no sight at all.
    for (int y = 0; y < 40; ++y) m.wall(m.hub(), 15, y);
    RecordPtr mob = m.add(m.hub(), 12, 20, {{"in_combat", true}, {"movement", "CHASE"}});
    if (GetParam().summoned) (*mob)["_summoned"] = true;
    // Runs one beat fewer than the limit, so the check after it proves that giving up does not
    // come early; the single call that follows must then report the creature exactly once.
    for (int beat = 1; beat < GetParam().give_up_at; ++beat) m.mobs().chase_heartbeat(m.hub(), mob);
    EXPECT_TRUE(m.fight.lost_sight.empty());
    m.mobs().chase_heartbeat(m.hub(), mob);
    ASSERT_EQ(m.fight.lost_sight.size(), 1u);
    EXPECT_EQ(m.fight.lost_sight[0], mob);
}

INSTANTIATE_TEST_SUITE_P(Chasers, LosingSight,
                         ::testing::Values(LostSightCase{"Ordinary", false, 24}, LostSightCase{"SummonedWatch", true, 96}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MobChase, WithoutSightWalksToTheLastSeenTileThenSearches) {
    MobWorld m;
    m.start();
    // Speed 4 gives one tile a beat, so two beats lead from (10, 10) to the remembered (12, 10),
    // and the third is the first with nowhere left to walk to.
    m.fight.chase_speed = 4.0;
    m.player_at(30, 30);
    RecordPtr mob = m.add(m.hub(), 10, 10, {{"in_combat", true}, {"movement", "CHASE"},
                                            {"_chase_last_seen", Json::array({12, 10})}});
    m.mobs().chase_heartbeat(m.hub(), mob);  // out of the engagement distance: no sight
    m.mobs().chase_heartbeat(m.hub(), mob);
    EXPECT_EQ(MobWorld::tile(mob), at(12, 10));
    m.mobs().chase_heartbeat(m.hub(), mob);
    EXPECT_NE(MobWorld::tile(mob), at(12, 10)) << "it searches around the spot";
    // Blind beats count from the first one, including the two spent walking to the remembered
    // tile, so the search does not get a fresh allowance.
    EXPECT_EQ((*mob)["_chase_lost_ticks"].get<int>(), 3);
}

TEST(MobChase, AChaserStopsWhenAdjacent) {
    MobWorld m;
    m.start();
    // The budget allows two tiles on each beat. The first beat uses both, from 17 to 19, and the
    // second uses none because the creature already stands next to the player at 20.
    m.fight.chase_speed = 20.0;
    m.player_at(20, 20);
    RecordPtr mob = m.add(m.hub(), 17, 20, {{"in_combat", true}, {"movement", "CHASE"}});
    m.mobs().chase_heartbeat(m.hub(), mob);
    EXPECT_EQ(MobWorld::tile(mob), at(19, 20));
    m.mobs().chase_heartbeat(m.hub(), mob);
    EXPECT_EQ(MobWorld::tile(mob), at(19, 20));
}

// ---------------------------------------------------------------------------------------------------
// Flight and parting swings

TEST(MobFlight, ACreatureCutDownByAPartingSwingStopsMoving) {
    MobWorld m;
    m.start();
    m.fight.chase_speed = 20.0;  // two steps this heartbeat if it lived
    m.fight.engagement = 10;
    m.fight.parting_swing_kills = true;
    m.player_at(20, 20);
    RecordPtr mob = m.add(m.hub(), 21, 20, {{"in_combat", true}, {"movement", "FLEE"}});
    // The first step, from (21, 20) to (22, 20), leaves the player's side and draws the killing
    // swing. The second step of the same beat must then be dropped, so the creature's life has to
    // be checked after every step, not once per beat.
    m.mobs().flee_heartbeat(m.hub(), mob);
    EXPECT_EQ(m.fight.parting_swings.size(), 1u);
    EXPECT_EQ(MobWorld::tile(mob), at(22, 20));
}

TEST(MobFlight, AFleeingCreatureRunsTwoTilesAndTheParingSwingComesOnlyFromAdjacent) {
    MobWorld m;
    m.start();
    m.fight.chase_speed = 20.0;
    m.fight.engagement = 10;
    m.player_at(20, 20);
    // Diagonal neighbours count as adjacent. The step from (21, 21) to (22, 22) therefore draws a
    // swing, while the next, to (23, 23), starts two tiles away and draws none.
    RecordPtr mob = m.add(m.hub(), 21, 21, {{"in_combat", true}, {"movement", "FLEE"}});
    m.mobs().flee_heartbeat(m.hub(), mob);
    EXPECT_EQ(MobWorld::tile(mob), at(23, 23));
    EXPECT_EQ(m.fight.parting_swings.size(), 1u);
    // Reading a missing key this way yields null, and get<bool> throws on null, so the flag has to
    // be written as false and not merely left out.
    EXPECT_FALSE((*mob)["_flee_cornered"].get<bool>());
}

TEST(MobFlight, BeyondTheEngagementDistanceItEscapes) {
    MobWorld m;
    m.start();
    m.fight.engagement = 5;
    m.player_at(20, 20);
    // Six tiles away against an engagement distance of five: the escape is reported before any
    // step is taken, so the tile stays as it was.
    RecordPtr mob = m.add(m.hub(), 26, 20, {{"in_combat", true}, {"movement", "FLEE"}});
    m.mobs().flee_heartbeat(m.hub(), mob);
    ASSERT_EQ(m.fight.fled.size(), 1u);
    EXPECT_EQ(MobWorld::tile(mob), at(26, 20));
}

TEST(MobFlight, ACorneredCreatureIsMarked) {
    MobWorld m;
    m.start();
    m.fight.chase_speed = 4.0;
    m.fight.engagement = 10;
    m.player_at(38, 20);
    // Column 39 is the last one. With the player on its west side, the free tiles along the edge
    // are still adjacent to the player, so no step gains any distance.
    RecordPtr mob = m.add(m.hub(), 39, 20, {{"in_combat", true}, {"movement", "FLEE"}});
    m.mobs().flee_heartbeat(m.hub(), mob);
    EXPECT_TRUE((*mob)["_flee_cornered"].get<bool>());
}

// ---------------------------------------------------------------------------------------------------
// Where a creature may stand

struct TileCase {
    const char* name;
    const char* terrain;     // terrain of the target tile (10, 10)
    Json mob;                // keys over a plain walker at (9, 10)
    // Handed straight to is_valid_mob_position as its last argument.
    bool transition_allowed;
    const char* extra;       // "door", "occupied", "player", "transition" or ""
    bool valid;
};

class TileValidity : public ::testing::TestWithParam<TileCase> {};

// Each row builds one situation on (10, 10) and asks whether the walker could stand there. The
// walker is a loose record that is not added to the hub, so it cannot block the tile as an
// occupant itself.
TEST_P(TileValidity, Table) {
    const TileCase& c = GetParam();
    MobWorld m;
    m.start();
    Area& hub = m.hub();
    hub.terrain_data[10][10] = c.terrain;
    std::string extra = c.extra;
    // The type is written in capitals and the row expects a refusal, so recognising a door must
    // not depend on lower case.
    if (extra == "door")
        hub.items.push_back(std::make_shared<Json>(
            Json{{"id", "door_x"}, {"item_type", "DOOR"}, {"is_open", false}, {"grid_x", 10}, {"grid_y", 10}}));
    if (extra == "occupied") m.add(hub, 10, 10);
    if (extra == "player") m.player_at(10, 10);
    if (extra == "transition")
        hub.transitions.push_back({{"source_x", 10}, {"source_y", 10}, {"dest_file", "east.area"}, {"dest_x", 1}, {"dest_y", 1}});
    Json mob = {{"id", "walker"}, {"grid_x", 9}, {"grid_y", 10}, {"movement", "WANDER"}};
    // Keys of the case replace the walker's defaults, so a row that gives a movement overrides
    // WANDER while one that gives only traits keeps it.
    for (auto& [k, v] : c.mob.items()) mob[k] = v;
    // The walker stands on water when it is a swimmer, so it enters water from water.
    if (mob["movement"] == "AQUATIC") hub.terrain_data[10][9] = "006";
    EXPECT_EQ(m.mobs().is_valid_mob_position(hub, mob, 10, 10, c.transition_allowed), c.valid);
}

// Several rows come in pairs that share the terrain and differ in the creature, which pins the
// rule to the creature. The chase row matters most: its current movement says nothing of water, so
// original_movement has to keep it off the land. The explorer row carries both the EXPLORE
// movement and the permission to use transitions.
INSTANTIATE_TEST_SUITE_P(
    Tiles, TileValidity,
    ::testing::Values(
        TileCase{"OpenGrass", "000", Json::object(), false, "", true},
        TileCase{"Wall", "004", Json::object(), false, "", false},
        TileCase{"WaterForAWalker", "006", Json::object(), false, "", false},
        TileCase{"WaterForAnAquatic", "006", {{"movement", "AQUATIC"}}, false, "", true},
        TileCase{"DeepWaterForAnAquatic", "017", {{"movement", "AQUATIC"}}, false, "", true},
        TileCase{"GrassForAnAquatic", "000", {{"movement", "AQUATIC"}}, false, "", false},
        TileCase{"GrassForAnAquaticInAChase", "000", {{"movement", "CHASE"}, {"original_movement", "AQUATIC"}}, false, "", false},
        TileCase{"WaterForASwimmer", "006", {{"movement", "SWIMMER"}}, false, "", true},
        TileCase{"ClosedDoor", "000", Json::object(), false, "door", false},
        TileCase{"AnotherCreature", "000", Json::object(), false, "occupied", false},
        TileCase{"ThePlayer", "000", Json::object(), false, "player", false},
        TileCase{"TransitionForAWalker", "000", Json::object(), false, "transition", false},
        TileCase{"TransitionForAnExplorer", "000", {{"movement", "EXPLORE"}}, true, "transition", true},
        TileCase{"EmbersBite", "030", Json::object(), false, "", false},
        TileCase{"EmbersForTheFireproof", "030", {{"traits", Json::array({"Fireproof"})}}, false, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TileValidity, OutsideTheGridIsNeverValid) {
    MobWorld m;
    m.start();
    Json mob = {{"id", "walker"}, {"grid_x", 0}, {"grid_y", 0}};
    // Coordinates run from 0 to 39, so -1 and 40 are the nearest values outside on either side.
    // The bounds must be checked before the terrain is indexed.
    EXPECT_FALSE(m.mobs().is_valid_mob_position(m.hub(), mob, -1, 0));
    EXPECT_FALSE(m.mobs().is_valid_mob_position(m.hub(), mob, 0, 40));
}

TEST(MobRoaming, AnAquaticCreatureNeverLeavesTheWater) {
    MobWorld m;
    m.start();
    m.player_at(2, 2);
    // A pond of ten by ten tiles that mixes both water terrains, so the fish has to pass between
    // them. Its start has (20 + 20) % 3 = 1, which makes it \"006\".
    for (int y = 15; y < 25; ++y)
        for (int x = 15; x < 25; ++x) m.hub().terrain_data[y][x] = (x + y) % 3 ? "006" : "017";
    RecordPtr fish = m.add(m.hub(), 20, 20, {{"movement", "AQUATIC"}, {"original_movement", "AQUATIC"}});
    bool moved = false;
    for (int round = 0; round < 300; ++round) {
        // Calls the step directly instead of running a round, so only this creature's own roaming
        // is at work.
        m.mobs().idle_move(m.hub(), fish);
        auto [x, y] = MobWorld::tile(fish);
        moved = moved || x != 20 || y != 20;
        // Terrain is indexed by row first, then column, the reverse of the (x, y) order used for
        // tiles.
        const std::string terrain = m.hub().terrain_data[y][x];
        ASSERT_TRUE(terrain == "006" || terrain == "017") << "at " << x << "," << y;
    }
    EXPECT_TRUE(moved);
}

// ---------------------------------------------------------------------------------------------------
// Perception

struct PerceiveCase {
    const char* name;
    std::vector<std::string> player;
    std::vector<std::string> mob;
    bool perceives;
};

class Perception : public ::testing::TestWithParam<PerceiveCase> {};

// Each concealment needs its own answer: a player both hidden and invisible stays unseen by a
// creature that has only detect_hidden. The Detect_Hidden row shows that trait names match
// whatever their capitals. No position is given to the creature, so distance and walls play no
// part in this answer.
TEST_P(Perception, ConcealmentNeedsTheMatchingDetection) {
    MobWorld m;
    m.start();
    for (const std::string& t : GetParam().player) m.w.player().add_trait(t);
    Json mob = {{"id", "eye"}, {"traits", GetParam().mob}};
    EXPECT_EQ(m.mobs().perceives_player(mob), GetParam().perceives);
}

INSTANTIATE_TEST_SUITE_P(
    Concealment, Perception,
    ::testing::Values(PerceiveCase{"OpenToAll", {}, {}, true},
                      PerceiveCase{"InvisibleUnseen", {"invisible"}, {}, false},
                      PerceiveCase{"InvisibleSeenByDetectInvisible", {"invisible"}, {"detect_invisible"}, true},
                      PerceiveCase{"InvisibleNotSeenByDetectHidden", {"invisible"}, {"detect_hidden"}, false},
                      PerceiveCase{"HiddenSeenByDetectHidden", {"hidden"}, {"Detect_Hidden"}, true},
                      PerceiveCase{"BothNeedBoth", {"hidden", "invisible"}, {"detect_hidden"}, false},
                      PerceiveCase{"BothSeenWithBoth", {"hidden", "invisible"}, {"detect_hidden", "detect_invisible"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Aggression, assistance and the watch

TEST(MobAggro, TwoAggressorsInRangeBothJoinOneFight) {
    MobWorld m;
    m.start();
    m.player_at(20, 20);
    // Both stand three tiles from the player, one to the east and one to the north; the third is
    // ten away on each axis and must stay out.
    RecordPtr a = m.add(m.hub(), 23, 20, {{"behavior", "AGGRESSIVE"}});
    RecordPtr b = m.add(m.hub(), 20, 17, {{"behavior", "AGGRESSIVE"}});
    RecordPtr far = m.add(m.hub(), 30, 30, {{"behavior", "AGGRESSIVE"}});
    m.mobs().on_tick(1);
    EXPECT_EQ(m.fight.initiations, 1) << "one fight is started; the second joins it";
    // The comparison is ordered: the starter of the fight comes first, the one that joins second.
    EXPECT_EQ(m.fight.foes, (std::vector<RecordPtr>{a, b}));
    EXPECT_FALSE((*far).value("in_combat", false));
    EXPECT_TRUE(m.w.said("The goblin notices you!"));
}

// The player slips away and the same creature takes up the fight again: it says it noticed the player
// only the first time, until it has walked home and forgotten.
TEST(MobAggro, RenewedAggressionOfTheSameCreatureIsNotAnnouncedAgain) {
    MobWorld m;
    m.start();
    m.player_at(20, 20);
    RecordPtr goblin = m.add(m.hub(), 23, 20, {{"behavior", "AGGRESSIVE"}});
    // Adds one for each matching line in the whole message list, so it tells a repeated notice
    // from a single one, which a plain search for the text could not.
    auto notices = [&m] {
        int n = 0;
        for (const std::string& line : m.w.game->messages()) n += line == "The goblin notices you!";
        return n;
    };
    m.mobs().on_tick(1);
    ASSERT_EQ(m.fight.initiations, 1);
    EXPECT_EQ(notices(), 1);
    // The fight ends with the creature where it stood; it sees the player again.
    m.fight.foes.clear();
    (*goblin)["in_combat"] = false;
    (*goblin)["movement"] = "STATIC";
    // Only the fight state was reset by hand, and the creature has not walked home, so what it
    // remembers of the first notice must still hold. The second initiation proves that it did
    // attack again, in silence.
    m.mobs().on_tick(2);
    ASSERT_EQ(m.fight.initiations, 2);
    EXPECT_EQ(notices(), 1);
}

TEST(MobAggro, AWallHidesThePlayerAndAnAuthoredRangeReachesFurther) {
    MobWorld m;
    m.start();
    m.player_at(20, 20);
    // The wall fills column 18 from top to bottom, between the player and the creature at 16. The
    // keen one stands on the open side, 7 tiles off and inside its own aggression_range of 8.
    for (int y = 0; y < 40; ++y) m.wall(m.hub(), 18, y);
    RecordPtr behind = m.add(m.hub(), 16, 20, {{"behavior", "AGGRESSIVE"}});
    RecordPtr keen = m.add(m.hub(), 27, 20, {{"behavior", "AGGRESSIVE"}, {"aggression_range", 8}});
    m.mobs().on_tick(1);
    EXPECT_EQ(m.fight.foes, std::vector<RecordPtr>{keen});
    EXPECT_FALSE((*behind).value("in_combat", false));
}

TEST(MobAssist, AHelpfulCreatureJoinsUnlessTheFightIsAgainstTheWatch) {
    // Both passes use the same places and differ only in the foe's behavior. A GUARD among the
    // foes keeps the helpful creature out, and the line must be missing along with the ally.
    for (bool against_watch : {false, true}) {
        MobWorld m;
        m.start();
        m.player_at(20, 20);
        RecordPtr foe = m.add(m.hub(), 21, 20, {{"behavior", against_watch ? "GUARD" : "NORMAL"}, {"in_combat", true}});
        m.fight.foes.push_back(foe);
        RecordPtr friendly = m.add(m.hub(), 20, 23, {{"behavior", "HELPFUL"}, {"name", "hound"}});
        m.mobs().on_tick(1);
        EXPECT_EQ(m.fight.allies.size(), against_watch ? 0u : 1u) << against_watch;
        EXPECT_EQ(m.w.said("The hound leaps in to fight at your side!"), !against_watch);
    }
}

TEST(MobAssist, AGuardStepsInOnlyForItsOwnKind) {
    MobWorld m;
    m.start();
    m.player_at(20, 20);
    RecordPtr villager = m.add(m.hub(), 21, 20, {{"race", "000"}, {"in_combat", true}});
    m.fight.foes.push_back(villager);
    // Both guards stand four tiles from the player, so the race shared with the villager decides
    // who steps in, not the distance.
    RecordPtr kin = m.add(m.hub(), 20, 24, {{"behavior", "GUARD"}, {"race", "000"}, {"name", "watchman"}});
    RecordPtr stranger = m.add(m.hub(), 24, 20, {{"behavior", "GUARD"}, {"race", "100"}});
    m.mobs().on_tick(1);
    EXPECT_TRUE((*kin).value("in_combat", false));
    EXPECT_FALSE((*stranger).value("in_combat", false));
    EXPECT_TRUE(m.w.said("The watchman moves to stop you -- \"Halt! You'll answer for this!\""));
}

TEST(MobWatch, AWoundedGuardWhistlesOnceAtHalfHealth) {
    MobWorld m;
    m.start();
    m.player_at(20, 20);
    // Six of ten is just above half, so the first call does nothing; five of ten is exactly half
    // and already triggers the whistle.
    RecordPtr caller = m.add(m.hub(), 21, 20, {{"behavior", "GUARD"}, {"race", "000"}, {"in_combat", true},
                                               {"hp", 6}, {"max_hp", 10}});
    m.fight.foes.push_back(caller);
    // Seven tiles from the caller and within reach of the whistle, while the next guard is fifteen
    // rows away and is not.
    RecordPtr near = m.add(m.hub(), 28, 20, {{"behavior", "GUARD"}, {"race", "000"}});
    RecordPtr far = m.add(m.hub(), 21, 35, {{"behavior", "GUARD"}, {"race", "000"}});
    m.mobs().wounded_call(m.hub(), caller);
    EXPECT_TRUE(m.fight.foes.size() == 1u) << "above half: no call";
    (*caller)["hp"] = 5;
    m.mobs().wounded_call(m.hub(), caller);
    EXPECT_TRUE(m.w.said("The goblin whistles sharply for the watch!"));
    // The same flag that gives a chaser the longer limit of 96 blind heartbeats.
    EXPECT_TRUE((*near).value("_summoned", false));
    EXPECT_FALSE((*far).value("in_combat", false)) << "beyond the whistle's reach";
    EXPECT_TRUE(m.w.said("The goblin answers the call and closes in!"));
    // Taken after the first call, since that one has already added the guard who answered; the
    // second must add nobody even though the caller is weaker still.
    size_t foes = m.fight.foes.size();
    (*caller)["hp"] = 2;
    m.mobs().wounded_call(m.hub(), caller);
    EXPECT_EQ(m.fight.foes.size(), foes) << "one call per fight";
}

TEST(MobWatch, ALeaderRalliesTheWholeAreaWatch) {
    MobWorld m;
    m.start();
    m.player_at(20, 20);
    // Four of ten is below half, so one call is enough. Leader and guard are tied by their
    // alignment here, with no race given.
    RecordPtr leader = m.add(m.hub(), 21, 20, {{"behavior", "LEADER"}, {"alignment", "lawful"}, {"in_combat", true},
                                               {"hp", 4}, {"max_hp", 10}, {"name", "captain"}});
    m.fight.foes.push_back(leader);
    // Nineteen columns and eighteen rows from the leader, farther than the guard that the whistle
    // failed to reach, so the rally must not be limited by that range.
    RecordPtr far = m.add(m.hub(), 2, 38, {{"behavior", "GUARD"}, {"alignment", "lawful"}});
    m.mobs().wounded_call(m.hub(), leader);
    EXPECT_TRUE(m.w.said("The captain bellows a rallying cry to the entire watch!"));
    EXPECT_TRUE((*far).value("in_combat", false));
}

TEST(MobWatch, ACrimeBringsTheWatchThatSeesIt) {
    MobWorld m;
    m.start();
    m.player_at(20, 20);
    RecordPtr seeing = m.add(m.hub(), 23, 20, {{"behavior", "GUARD"}, {"name", "watchman"}});
    RecordPtr distant = m.add(m.hub(), 35, 20, {{"behavior", "GUARD"}});
    // Takes no arguments, so the manager works out the place of the crime from the player. The
    // guards stand on the same row, 3 and 15 tiles away, and only the nearer one reacts.
    m.mobs().witness_crime();
    EXPECT_TRUE((*seeing).value("in_combat", false));
    EXPECT_FALSE((*distant).value("in_combat", false));
    EXPECT_TRUE(m.w.said("The watchman closes in -- \"Stop, criminal!\""));
}

// ---------------------------------------------------------------------------------------------------
// Ambient lines

struct LineCase {
    const char* name;
    Json action;
    int mob_x;  // the player stands at (20, 20); the creature at (mob_x, 20)
    const char* shown;  // "" for nothing
};

class AmbientLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(AmbientLines, Table) {
    MobWorld m;
    m.start();
    m.player_at(20, 20);
    Json action = GetParam().action;
    // Written over the case's action so that the roll cannot be what silences a line; an empty
    // result then comes from distance or type.
    action["chance"] = 100;
    RecordPtr mob = m.add(m.hub(), GetParam().mob_x, 20, {{"actions", Json::array({action})}, {"name", "miller"}});
    // The serial reveals whether any message was added, which the last message alone could not
    // show when nothing is expected.
    uint64_t before = m.w.game->message_serial();
    m.mobs().ambient_action(m.hub(), mob);
    std::string shown = GetParam().shown;
    if (shown.empty()) EXPECT_EQ(m.w.game->message_serial(), before);
    else EXPECT_EQ(m.w.last_message(), shown);
}

// Talk is heard at 3 tiles but not at 8, a whisper at 3 but not at 4, and a shout still at 20. An
// authored distance of 15 replaces the reach of talk, so 14 tiles is near enough. Speech gets a
// capital and, unless it already ends in a mark such as ! or ?, a full stop; an emote gets the
// stop but keeps its small letter.
INSTANTIATE_TEST_SUITE_P(
    Lines, AmbientLines,
    ::testing::Values(
        LineCase{"TalkIsCapitalisedAndEnded", {{"type", "talk"}, {"message", "hello there"}}, 23,
                 "The miller says, \"Hello there.\""},
        LineCase{"TalkEightTilesAwayIsNotHeard", {{"type", "talk"}, {"message", "hello"}}, 28, ""},
        LineCase{"WhisperCarriesThreeTiles", {{"type", "whisper"}, {"message", "psst!"}}, 23, "The miller whispers, \"Psst!\""},
        LineCase{"WhisperFourTilesAwayIsLost", {{"type", "whisper"}, {"message", "psst"}}, 24, ""},
        LineCase{"ShoutCarriesAcrossTheArea", {{"type", "shout"}, {"message", "fire?"}}, 0, "The miller shouts, \"Fire?\""},
        LineCase{"EmoteHasNoQuotes", {{"type", "emote"}, {"message", "scratches its head"}}, 22,
                 "The miller scratches its head."},
        LineCase{"AnAuthoredDistanceWins", {{"type", "talk"}, {"message", "over here"}, {"distance", 15}}, 34,
                 "The miller says, \"Over here.\""},
        LineCase{"AnUnknownTypeShowsNothing", {{"type", "sing"}, {"message", "la"}}, 21, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Between areas

TEST(MobTransfers, TwoCrossingsOntoOneTileLandOnDifferentTiles) {
    MobWorld m;
    m.start();
    m.player_at(2, 2);
    RecordPtr a = m.add(m.hub(), 39, 10);
    RecordPtr b = m.add(m.hub(), 39, 11);
    // Queueing names the creature, the area it leaves, the area it enters and the landing tile.
    // Both ask for (0, 10), and the landing tile is settled one transfer at a time, so the second
    // must see the first already standing there.
    m.mobs().queue_transfer({a, "test-hub", "east", 0, 10});
    m.mobs().queue_transfer({b, "test-hub", "east", 0, 10});
    m.mobs().apply_pending_transfers();
    ASSERT_EQ(m.east().mobs.size(), 2u);
    EXPECT_TRUE(m.hub().mobs.empty());
    EXPECT_EQ(MobWorld::tile(a), at(0, 10));
    EXPECT_NE(MobWorld::tile(b), MobWorld::tile(a));
    // The record's own area_id has to follow the move between the two lists, or the creature would
    // claim an area it is no longer in.
    EXPECT_EQ((*b)["area_id"], "east");
    EXPECT_TRUE(m.mobs().pending_transfers().empty());
}

TEST(MobTransfers, APursuerIsPulledThroughTheSharedEdge) {
    MobWorld m;
    m.start();
    RecordPtr mob = m.add(m.east(), 1, 12, {{"in_combat", true}});
    // The hub's east edge meets the west edge of this area, so the landing column is 39 and the
    // row stays 12. The creature is pulled across from column 1, without having to stand on the
    // edge itself.
    auto landing = m.mobs().pull_pursuer_across(mob, "east", "test-hub");
    // The result may be empty, so it is tested before being dereferenced below.
    ASSERT_TRUE(landing);
    EXPECT_EQ(*landing, std::make_pair(39, 12));
    EXPECT_TRUE(m.east().mobs.empty());
    EXPECT_EQ(m.hub().mobs.size(), 1u);
}

TEST(MobReturn, AStuckReturnerIsPlacedHomeAfterThirtyRoundsWithoutProgress) {
    MobWorld m;
    m.start();
    m.player_at(2, 2);
    // Boxed in by walls in the next area, far from home.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy) m.wall(m.east(), 20 + dx, 20 + dy);
    RecordPtr mob = m.add(m.east(), 20, 20, {{"movement", "RETURNING"}, {"original_movement", "WANDER"},
                                             {"original_area", "test-hub"}, {"original_x", 30}, {"original_y", 8}});
    // The first call records the best distance and the other 29 each count as a round without
    // progress. The call after the loop is the thirtieth such round, and it places the creature
    // home.
    for (int round = 0; round < 30; ++round) m.mobs().return_walk(m.east(), mob);
    EXPECT_EQ(m.east().mobs.size(), 1u) << "the first round only sets the best distance";
    m.mobs().return_walk(m.east(), mob);
    EXPECT_EQ(m.hub().mobs.size(), 1u);
    EXPECT_EQ(MobWorld::tile(mob), at(30, 8));
    EXPECT_EQ((*mob)["movement"], "WANDER");
    // Settling has to clear the bookkeeping of the walk, or a later return would start with an old
    // stall count and an old movement to restore.
    EXPECT_FALSE(mob->contains("_return_stall"));
    EXPECT_FALSE(mob->contains("original_movement"));
}

TEST(MobReturn, AReturnerWalksHomeAcrossTheEdgeAndSettles) {
    MobWorld m;
    m.start();
    m.player_at(2, 2);
    // The way home is about eight steps: three to column 0, one over the edge to column 39 of the
    // hub and four more to 35. Forty rounds leave ample room for that.
    RecordPtr mob = m.add(m.east(), 3, 10, {{"movement", "RETURNING"}, {"original_movement", "STATIC"},
                                            {"original_area", "test-hub"}, {"original_x", 35}, {"original_y", 10}});
    for (int round = 0; round < 40 && (*mob)["movement"] == "RETURNING"; ++round) {
        // No transfer is applied by hand here, so the round itself must carry the creature over
        // the edge.
        m.mobs().on_tick(round + 1);
    }
    EXPECT_EQ((*mob)["movement"], "STATIC");
    EXPECT_EQ(MobWorld::tile(mob), at(35, 10));
    EXPECT_EQ(m.hub().mobs.size(), 1u);
}

TEST(MobPasses, NothingMovesWhileMovementIsPaused) {
    MobWorld m;
    m.start();
    m.player_at(2, 2);
    RecordPtr mob = m.add(m.hub(), 20, 20, {{"movement", "WANDER"}});
    // The rounds still run while this is set; a wanderer left free would have twenty chances to
    // step away.
    m.mobs().pause_movement = true;
    for (int round = 1; round <= 20; ++round) m.mobs().on_tick(round);
    EXPECT_EQ(MobWorld::tile(mob), at(20, 20));
}

}  // namespace
}  // namespace tw
