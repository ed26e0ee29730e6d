// The aim mode: the footprint each shape shows, and what one click does, in its order (the player's
// own tile, bare ground, the stealth requirement, sight, range), with the fight replaced by a recorder
// so each test sees exactly which fight calls a click makes. Also aiming across an area seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "combat/combat_manager.hpp"
#include "skill_fixture.hpp"
#include "skills/skill_targeting.hpp"
#include "ui/range_indicator.hpp"

namespace tw::test {
namespace {

// ---- Footprints ----

struct FootprintCase {
    // Becomes part of the test's name through the generator at the end of the suite, so it must be
    // unique among the cases and hold just letters, digits and underscores.
    const char* name;
    const char* shape;
    int64_t size;
    TileXY mouse;
    std::vector<TileXY> expected;  // sorted
};

// Gives the (2r + 1) by (2r + 1) block of tiles centred on c: r = 1 around (10, 10) is the nine
// tiles from (9, 9) to (11, 11). The loops run row by row, while pairs compare by x first, so the
// sort is what brings the result into the order the test compares in.
std::vector<TileXY> square(TileXY c, int64_t r) {
    std::vector<TileXY> out;
    for (int64_t y = c.second - r; y <= c.second + r; ++y)
        for (int64_t x = c.first - r; x <= c.first + r; ++x) out.emplace_back(x, y);
    std::sort(out.begin(), out.end());
    return out;
}

constexpr TileXY PLAYER{10, 10};

class Footprint : public ::testing::TestWithParam<FootprintCase> {};

// Sorting the result first leaves the order of the cells free, but a missing, extra or repeated
// cell still fails.
TEST_P(Footprint, CoversTheCellsOfItsShape) {
    const FootprintCase& c = GetParam();
    std::vector<TileXY> cells = footprint_cells(c.shape, c.size, PLAYER, c.mouse);
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, c.expected);
}

// The whirlwind cases put the mouse at (20, 20) to show that it has no say. A line begins beside
// the player and steps on both axes until one is level with the mouse: toward (12, 14) it takes
// (11, 11) and (12, 12), then x is done and y alone grows to 13 and 14. Size 9 is cut to five
// cells, x 11 to 15, and size 5 ends after two cells when the mouse is at x 12.
INSTANTIATE_TEST_SUITE_P(
    ByShape, Footprint,
    ::testing::Values(
        FootprintCase{"whirlwind_squares_the_player", "whirlwind", 1, {20, 20}, square(PLAYER, 1)},
        FootprintCase{"whirlwind_size_zero_counts_as_one", "whirlwind", 0, {20, 20}, square(PLAYER, 1)},
        FootprintCase{"burst_squares_the_mouse", "burst", 2, {15, 12}, square({15, 12}, 2)},
        FootprintCase{"line_steps_toward_the_mouse", "line", 3, {20, 10}, {{11, 10}, {12, 10}, {13, 10}}},
        FootprintCase{"line_goes_diagonally_then_straight", "line", 4, {12, 14},
                      {{11, 11}, {12, 12}, {12, 13}, {12, 14}}},
        FootprintCase{"line_is_at_most_five_long", "line", 9, {30, 10},
                      {{11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}}},
        FootprintCase{"line_stops_at_the_mouse", "line", 5, {12, 10}, {{11, 10}, {12, 10}}},
        FootprintCase{"chain_marks_the_mouse_tile", "chain", 3, {14, 9}, {{14, 9}}},
        FootprintCase{"single_shows_nothing", "single", 1, {14, 9}, {}},
        FootprintCase{"cone_shows_nothing", "cone", 2, {14, 9}, {}}),
    [](const ::testing::TestParamInfo<FootprintCase>& info) { return std::string(info.param.name); });

// ---- Clicks ----

// Skills aimed in these tests, added to the skill fixture's.
const char* AIM_SKILLS = R"([
  {"skill_id": "blast", "name": "Blast", "skill_type": "damage", "category": "spell", "min_damage": 5,
   "max_damage": 5, "damage_type": "fire", "range": 6, "aoe_shape": "burst", "aoe_size": 1},
  {"skill_id": "whirl", "name": "Whirl", "skill_type": "damage", "min_damage": 5, "max_damage": 5,
   "range": 1, "aoe_shape": "whirlwind", "aoe_size": 1},
  {"skill_id": "hex", "name": "Hex", "skill_type": "debuff", "category": "spell", "effect_type": "armor",
   "effect_value": 2, "duration_ticks": 3, "range": 5},
  {"skill_id": "soothe", "name": "Soothe", "skill_type": "healing", "target_type": "ally", "min_healing": 4,
   "max_healing": 4, "range": 4},
  {"skill_id": "stab", "name": "Backstab", "skill_type": "damage", "min_damage": 9, "max_damage": 9,
   "range": 1, "requires_hidden": true},
  {"skill_id": "lance", "name": "Lance", "skill_type": "damage", "min_damage": 5, "max_damage": 5,
   "range": 3}
])";

// What the aim mode asked of the fight.
struct FightLog {
    std::vector<RecordPtr> opened;
    std::vector<RecordPtr> engaged;
    std::vector<std::string> cast_in_fight;  // skill id
    std::vector<std::string> used_directly;
    // Filled by both the cast_in_fight and the use_directly hook, in call order, so an index here
    // need not match one in either list of skill ids.
    std::vector<Entity> targets;
    // Read by the in_combat hook and set by open_fight, so a click's later questions see the fight
    // that the click itself opened.
    bool in_combat = false;
    // Set by a test to stand for a round whose skill is already spent; no hook changes it.
    bool used_this_round = false;
};

// Runs clicks against a real game world whose fight hooks are swapped for lambdas that write to
// log. GoogleTest builds a new object per test, so world and log start fresh, but within one test
// the log adds up over several clicks. The targeting pointer is borrowed from the game inside
// world.
class Aiming : public ::testing::Test {
protected:
    void SetUp() override {
        // Both skill lists go into one file, and that file and the areas are written before start
        // so that the game comes up with them.
        Json skills = Json::parse(SKILL_RECORDS);
        for (const Json& s : Json::parse(AIM_SKILLS)) skills.push_back(s);
        world.write("skills.json", skills.dump());
        world.dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub", "1,0": "east"}})");
        // A wall two rows below the player's spot (10, 10), from x 8 to 12.
        world.dir.write("areas/test-hub.area",
                        ascii_area({"", "", "", "", "", "", "", "", "", "", "", "", "........#####"}));
        world.dir.write("areas/east.area", ascii_area({}));
        world.start();
        world.place("test-hub", 10, 10);
        // Taken from the started game. The hooks are overwritten in place on its own object, so
        // the clicks run through the aim mode the game itself holds.
        targeting = world.game->skill_targeting();
        SkillTargeting::Hooks& h = targeting->hooks;
        h.in_combat = [this] { return log.in_combat; };
        h.skill_used_this_round = [this] { return log.used_this_round; };
        h.open_fight = [this](const RecordPtr& mob, int64_t) {
            log.opened.push_back(mob);
            // Mimics a real opening: from here in_combat answers true, and the rest of the same
            // click runs as if the fight were on.
            log.in_combat = true;
            return true;
        };
        h.engage = [this](const RecordPtr& mob) { log.engaged.push_back(mob); };
        h.cast_in_fight = [this](Skill& s, const Entity& t) {
            log.cast_in_fight.push_back(s.skill_id);
            log.targets.push_back(t);
            return true;
        };
        h.use_directly = [this](Skill& s, const Entity& t) {
            log.used_directly.push_back(s.skill_id);
            log.targets.push_back(t);
            return true;
        };
    }

    // Aims the skill and clicks a tile relative to the current area; returns the messages it posted.
    std::vector<std::string> aim_and_click(const std::string& id, int64_t x, int64_t y) {
        targeting->activate(world.skill(id));
        // Marked after activating, so the returned messages are those of the click alone.
        uint64_t from = world.game->message_serial();
        // The tile may lie past the area's edge: the seam tests pass x 41, while the hub's last
        // column is x 39.
        EXPECT_TRUE(targeting->handle_tile(x, y));
        EXPECT_FALSE(targeting->active) << "every click ends the aim";
        return world.messages_since(from);
    }

    SkillWorld world;
    SkillTargeting* targeting = nullptr;
    FightLog log;
};

TEST_F(Aiming, ActivatingShowsTheReachAndHoldsTheClock) {
    targeting->activate(world.skill("hex"));
    EXPECT_TRUE(world.game->is_awaiting_choice());
    EXPECT_EQ(world.game->tick_manager().pause_reason(), PauseReason::skill_targeting);
    RangeIndicator* indicator = world.game->range_indicator();
    EXPECT_TRUE(indicator->active);
    EXPECT_EQ(indicator->max_range, 5);
    EXPECT_EQ(targeting->prompt_text(), "Select target for Hex (Range: 5) - ESC to cancel");
    // Cancelling has to undo both things that activating did: the shown range and the wait for the
    // player's choice.
    EXPECT_TRUE(targeting->handle_escape());
    EXPECT_EQ(world.last_message(), "Targeting cancelled.");
    EXPECT_FALSE(indicator->active);
    EXPECT_FALSE(world.game->is_awaiting_choice());
    EXPECT_FALSE(targeting->handle_escape()) << "Escape with no aim is left to others";
}

// The player's own tile: friendly skills land on the player; hostile ones find no one there and never
// open a fight with a stand-in record.
TEST_F(Aiming, OwnTileGivesFriendlySkillsToThePlayerOnly) {
    std::vector<std::string> said = aim_and_click("soothe", 10, 10);
    ASSERT_EQ(log.used_directly, std::vector<std::string>{"soothe"});
    // Compared by address, so the target must be the live player object and not a copy or a
    // made-up record.
    EXPECT_EQ(log.targets.front().player(), &world.player());

    said = aim_and_click("lance", 10, 10);
    EXPECT_EQ(said, std::vector<std::string>{"No target at that location."});
    // The log was not cleared between the two clicks, so these empty lists speak for soothe as
    // well as for lance.
    EXPECT_TRUE(log.opened.empty());
    EXPECT_TRUE(log.cast_in_fight.empty());
}

TEST_F(Aiming, EmptyGroundIsNoTargetForASingleTargetSkill) {
    EXPECT_EQ(aim_and_click("lance", 12, 10), std::vector<std::string>{"No target at that location."});
    EXPECT_TRUE(log.opened.empty());
}

TEST_F(Aiming, DamageSkillOpensTheFightAndCasts) {
    // Two tiles away in plain view, inside lance's range of 3, so the click gets past the checks
    // and on to the fight calls.
    RecordPtr rat = world.add_mob(12, 10);
    aim_and_click("lance", 12, 10);
    EXPECT_EQ(log.opened, std::vector<RecordPtr>{rat});
    EXPECT_EQ(log.cast_in_fight, std::vector<std::string>{"lance"});
}

TEST_F(Aiming, AfterThisRoundsSkillANewFoeIsEngagedButNothingIsCast) {
    RecordPtr rat = world.add_mob(12, 10);
    log.used_this_round = true;
    aim_and_click("lance", 12, 10);
    // Opening and casting are separate steps: the spent round stops the cast but still lets the
    // fight begin.
    EXPECT_EQ(log.opened, std::vector<RecordPtr>{rat});
    EXPECT_TRUE(log.cast_in_fight.empty());
}

// A debuff takes another path than a damage skill: with no fight on, it goes through use_directly
// and open_fight is not called, where lance on the same tile would open one.
TEST_F(Aiming, DebuffOutsideAFightLandsWithoutStartingOne) {
    RecordPtr rat = world.add_mob(13, 10);
    std::vector<std::string> said = aim_and_click("hex", 13, 10);
    EXPECT_EQ(said, std::vector<std::string>{"You use Hex on the rat!"});
    EXPECT_TRUE(log.opened.empty());
    EXPECT_EQ(log.used_directly, std::vector<std::string>{"hex"});
}

// The click's checks, in order: a refusal earlier in the ladder hides the later ones.
struct RefusalCase {
    const char* name;
    const char* skill;
    TileXY mob;
    bool hidden;
    const char* expected;
};

// Aiming already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ClickRefusal : public Aiming, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ClickRefusal, SaysWhyAndSpendsNothing) {
    const RefusalCase& c = GetParam();
    // A creature stands on the clicked tile in these cases, so the answer for a missing target
    // can't hide the refusal being tested.
    world.add_mob(c.mob.first, c.mob.second);
    if (c.hidden) world.player().add_trait("hidden");
    EXPECT_EQ(aim_and_click(c.skill, c.mob.first, c.mob.second), std::vector<std::string>{c.expected});
    EXPECT_TRUE(log.opened.empty());
    EXPECT_TRUE(log.cast_in_fight.empty());
    EXPECT_TRUE(log.used_directly.empty());
    EXPECT_EQ(world.skill(c.skill)->ticks_remaining, 0);
}

// Range is the larger of the two axis distances: (12, 11) is 2 across and 1 down from (10, 10),
// which reads as 2, not 3. The tile (11, 14) is 4 away with the wall row at y 12 between, so stab
// without stealth fails all three checks there and lance fails two; the message shows which check
// ran first.
INSTANTIATE_TEST_SUITE_P(
    InOrder, ClickRefusal,
    ::testing::Values(
        // Out of reach and behind the wall, yet the stealth line comes first.
        RefusalCase{"stealth_before_sight_and_range", "stab", {11, 14}, false,
                    "You must be hidden to use Backstab \xE2\x80\x94 slip into Stealth first."},
        RefusalCase{"sight_before_range", "lance", {11, 14}, true, "You can't see your target."},
        RefusalCase{"out_of_range", "lance", {14, 10}, false, "Target out of range (range 4, need 3)."},
        RefusalCase{"hidden_but_out_of_reach", "stab", {12, 11}, true, "Target out of range (range 2, need 1)."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(Aiming, BurstOnBareGroundOpensOnTheNearestAndEngagesAll) {
    RecordPtr near = world.add_mob(13, 10);
    RecordPtr far = world.add_mob(14, 11);
    // The burst covers x 13 to 15 and y 9 to 11, which holds both creatures though neither is on
    // the clicked tile. They are 3 and 4 tiles from the player, so the one at 3 opens the fight,
    // and then both are engaged, the opener included.
    std::vector<std::string> said = aim_and_click("blast", 14, 10);
    EXPECT_EQ(log.opened, std::vector<RecordPtr>{near});
    EXPECT_EQ(log.engaged, (std::vector<RecordPtr>{near, far}));
    ASSERT_EQ(log.cast_in_fight, std::vector<std::string>{"blast"});
    // With no creature on the clicked tile, the cast is aimed at a placeholder record that stands
    // for the ground.
    EXPECT_EQ(get_str(*log.targets.front().record(), "name"), "that spot");
    EXPECT_EQ(said, std::vector<std::string>{"You unleash Blast across the area!"});
}

TEST_F(Aiming, BurstThatCatchesNoOneCostsNothing) {
    // Outside the burst's x 13 to 15, so there is no one to open a fight with and the cast is
    // never reached.
    world.add_mob(20, 10);
    EXPECT_EQ(aim_and_click("blast", 14, 10), std::vector<std::string>{"You unleash Blast, but it catches no one."});
    EXPECT_TRUE(log.opened.empty());
    EXPECT_TRUE(log.cast_in_fight.empty());
}

TEST_F(Aiming, BurstSpotOutOfRangeOrUnseen) {
    // No creature is near this spot, yet the answer is about range, so the range check comes
    // before the search for who is caught.
    EXPECT_EQ(aim_and_click("blast", 17, 10), std::vector<std::string>{"That spot is out of range (range 7, need 6)."});
    // Inside the burst around (10, 14), so the refusal is due to the wall at y 12 and not to an
    // empty area.
    world.add_mob(10, 15);
    EXPECT_EQ(aim_and_click("blast", 10, 14), std::vector<std::string>{"You can't see that spot."});
    EXPECT_TRUE(log.opened.empty());
}

TEST_F(Aiming, AreaShapesLeaveServiceCharactersOutOfTheFight) {
    RecordPtr rat = world.add_mob(13, 10);
    world.add_mob(15, 10, R"({"name": "merchant", "behavior": "SHOPKEEPER"})");
    // The burst covers x 13 to 15 and y 10 to 12, so the merchant is within it and is left out for
    // its behavior, not its place.
    aim_and_click("blast", 14, 11);
    EXPECT_EQ(log.engaged, std::vector<RecordPtr>{rat});
}

TEST_F(Aiming, AreaShapesAloneWithAServiceCharacterCatchNoOne) {
    world.add_mob(14, 10, R"({"name": "merchant", "behavior": "SHOPKEEPER"})");
    EXPECT_EQ(aim_and_click("blast", 14, 9), std::vector<std::string>{"You unleash Blast, but it catches no one."});
    EXPECT_TRUE(log.opened.empty());
}

TEST_F(Aiming, WhirlwindFiresAroundTheCasterWithoutAPrompt) {
    RecordPtr rat = world.add_mob(11, 11);
    ASSERT_TRUE(SkillTargeting::is_caster_centred(*world.skill("whirl")));
    // Called without activate: the skill needs no clicked tile, as its square is centred on the
    // caster, and the rat at (11, 11) is a corner of it.
    EXPECT_TRUE(targeting->cast_caster_centred(world.skill("whirl")));
    EXPECT_FALSE(targeting->active);
    EXPECT_EQ(log.opened, std::vector<RecordPtr>{rat});
    EXPECT_EQ(log.cast_in_fight, std::vector<std::string>{"whirl"});
}

// A creature across the open seam to the east is pulled into the player's area and fought.
TEST_F(Aiming, AcrossASeamTheCreatureIsPulledInAndFought) {
    // From x 38 the clicked x 41 is 3 away, just within lance's range. The wolf ends at x 39, so
    // this distance belongs to the tile it stood on before being pulled in.
    world.place("test-hub", 38, 10);
    Area* east = world.game->world().get_live_area("east");
    ASSERT_NE(east, nullptr);
    RecordPtr wolf = world.mob(R"({"name": "wolf", "grid_x": 1, "grid_y": 10})");
    east->mobs.push_back(wolf);
    aim_and_click("lance", 41, 10);  // the east area's (1, 10), three tiles away
    Area* hub = world.game->world().current_area();
    EXPECT_NE(std::find(hub->mobs.begin(), hub->mobs.end(), wolf), hub->mobs.end());
    // Leaving the old list matters as much as joining the new one; otherwise one record would
    // stand in two areas.
    EXPECT_EQ(std::find(east->mobs.begin(), east->mobs.end(), wolf), east->mobs.end());
    EXPECT_EQ(get_int(*wolf, "grid_x"), 39) << "it lands on the near edge";
    EXPECT_EQ(log.opened, std::vector<RecordPtr>{wolf});
    EXPECT_EQ(log.cast_in_fight, std::vector<std::string>{"lance"});
}

// The player on the very edge tile the creature would land on: it lands beside the player, never on the
// player's tile, and its record names the area it now stands in.
TEST_F(Aiming, AcrossASeamTheCreatureNeverLandsOnThePlayer) {
    world.place("test-hub", 39, 10);
    Area* east = world.game->world().get_live_area("east");
    ASSERT_NE(east, nullptr);
    RecordPtr wolf = world.mob(R"({"name": "wolf", "grid_x": 1, "grid_y": 10, "area_id": "east"})");
    east->mobs.push_back(wolf);
    aim_and_click("lance", 41, 10);
    Area* hub = world.game->world().current_area();
    ASSERT_NE(std::find(hub->mobs.begin(), hub->mobs.end(), wolf), hub->mobs.end());
    // One coordinate may still match the player's; only the pair together would put both on one
    // tile.
    EXPECT_FALSE(get_int(*wolf, "grid_x") == 39 && get_int(*wolf, "grid_y") == 10) << "not on the player";
    EXPECT_EQ(get_str(*wolf, "area_id"), hub->id);
}

TEST_F(Aiming, AcrossASeamRangeIsStillMeasured) {
    world.place("test-hub", 38, 10);
    // Column 5 of the east area is x 45 as seen from the hub, 7 tiles from the player at x 38.
    RecordPtr wolf = world.mob(R"({"name": "wolf", "grid_x": 5, "grid_y": 10})");
    world.game->world().get_live_area("east")->mobs.push_back(wolf);
    EXPECT_EQ(aim_and_click("lance", 45, 10), std::vector<std::string>{"Target out of range (range 7, need 3)."});
    EXPECT_TRUE(log.opened.empty());
}

// Through the real fight: a hostile skill clicked on a creature opens the fight with it, and the aim ends.
TEST_F(Aiming, TheRealFightOpensWithTheClickedCreatureAndTheAimEnds) {
    // Replaces the recorder with the hooks a newly built aim mode sets up for the same services.
    // The temporary ends with this statement, so the hooks must not depend on that object itself.
    targeting->hooks = SkillTargeting(world.services()).hooks;
    // Lets the random source go on past scripted values, since the real fight may roll and this
    // test scripts nothing.
    world.rng->lenient = true;
    RecordPtr foe = world.add_mob(12, 10);
    aim_and_click("lance", 12, 10);
    EXPECT_FALSE(targeting->active);
    // The log stays empty with the real hooks in place, so the outcome is read from the combat
    // manager.
    const CombatManager* combat = world.game->combat_manager();
    EXPECT_TRUE(combat->in_combat);
    EXPECT_EQ(combat->target, foe);
}

}  // namespace
}  // namespace tw::test
