/*
 * Checks the geometry of combat: distance between combatants, weapon reach, which creatures an
 * area skill catches, and where a skill's movement ends. The tests build a Field, take a
 * CombatGround from it and pass that to the functions under test, which see the world through its
 * callbacks and player pointer. Most of them run tables of cases, with a SCOPED_TRACE or a
 * streamed value naming the row that failed. Movement tests also read the player or creature
 * record back afterwards, because moving changes that record as well as returning a result.
 */
#include "combat/ranges.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "fixture_assets.hpp"

namespace tw {
namespace {

// Malformed JSON makes parse throw, so a typo in a test's record ends that test rather than giving
// an empty creature. The record is shared: a test can keep its pointer and see changes made
// through an Entity.
RecordPtr mob(const std::string& json) { return std::make_shared<Json>(Json::parse(json)); }

// The extra fields are parsed first and the position is written over them, so the x and y
// arguments win over any grid_x or grid_y in the text.
RecordPtr mob_at(int64_t x, int64_t y, const std::string& extra = "{}") {
    RecordPtr m = mob(extra);
    (*m)["grid_x"] = x;
    (*m)["grid_y"] = y;
    // Hit points are filled in only when absent, so a record given "hp": 0 stays dead while other
    // creatures count as living.
    if (!m->contains("hp")) (*m)["hp"] = 10;
    return m;
}

using Spot = std::tuple<std::string, int64_t, int64_t>;

// A small world: the player in "here", a loaded neighbour "east", and sets of blocked tiles.
struct Field {
    Player hero;
    // "east" lies one area to the right of "here", both 40 tiles wide. Column 0 of "east" is
    // therefore column 40 as counted from "here", one step beyond its last column, 39.
    std::map<std::string, AreaPlacement> areas{{"here", {0, 0, 40}}, {"east", {1, 0, 40}}};
    std::map<std::string, std::vector<RecordPtr>> mobs;
    // Each spot carries its area's id, so a tile blocked in "here" leaves the same coordinates in
    // "east" free.
    std::set<Spot> water, doors, exits;

    // The hero must be alive to count as a creature's enemy, and the area shape tables give their
    // offsets from this tile, (10, 10).
    Field() {
        hero.current_hp = 10;
        hero.x = 10;
        hero.y = 10;
    }
    // The result points into this Field through the player pointer and the captured this, so it
    // must not outlive the Field, and the Field must stay where it is. The callbacks look things
    // up when called, so tiles or creatures added later are still seen. The asset manager is left
    // for a test to set.
    CombatGround ground() {
        CombatGround g;
        g.player = &hero;
        g.current_area = "here";
        // An id missing from the map yields nullopt, which is how a test makes an area count as
        // not loaded.
        g.area = [this](std::string_view id) -> std::optional<AreaPlacement> {
            auto it = areas.find(std::string(id));
            if (it == areas.end()) return std::nullopt;
            return it->second;
        };
        // Asking for an area without creatures adds an empty list to the map. The lambda returns a
        // copy of the list, but its pointers still lead to the same records.
        g.creatures = [this](std::string_view id) { return mobs[std::string(id)]; };
        // Dry tiles let everyone through; water needs the exact lower-case trait "swimming". The
        // caller has to lower the case of a creature's traits first, or one written "Swimming"
        // would be stopped.
        g.passable = [this](std::string_view id, int64_t x, int64_t y, const std::vector<std::string>& traits) {
            if (!water.count({std::string(id), x, y})) return true;
            return std::find(traits.begin(), traits.end(), "swimming") != traits.end();
        };
        g.closed_door = [this](std::string_view id, int64_t x, int64_t y) { return doors.count({std::string(id), x, y}) > 0; };
        g.transition_source = [this](std::string_view id, int64_t x, int64_t y) {
            return exits.count({std::string(id), x, y}) > 0;
        };
        return g;
    }
};

// ---------------------------------------------------------------------------------------------------
// Ranges

TEST(CombatRanges, RangeBetweenCombatants) {
    Field f;
    // The hero stands on the last column of "here", so that a creature in column 0 of "east" is
    // adjacent across the seam.
    f.hero.x = 39;
    f.hero.y = 13;
    CombatGround g = f.ground();
    Entity hero(f.hero);
    struct Case {
        const char* what;
        Entity other;
        int64_t range;
    } cases[] = {
        {"same area", Entity(mob_at(35, 20)), 7},
        {"named current area", Entity(mob_at(36, 13, R"({"area_id": "here"})")), 3},
        {"across the east seam", Entity(mob_at(0, 13, R"({"area_id": "east"})")), 1},
        {"diagonal across the seam", Entity(mob_at(2, 10, R"({"area_id": "east"})")), 3},
        {"area not loaded", Entity(mob_at(0, 13, R"({"area_id": "faraway"})")), UNREACHABLE_RANGE},
        {"no position", Entity(mob(R"({"hp": 5})")), UNREACHABLE_RANGE},
        {"nobody", Entity(), UNREACHABLE_RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Range is the larger of the two axis distances. From (39, 13) to (35, 20) the differences
        // are 4 and 7, giving 7; (2, 10) in "east" counts as (42, 10), so 3 and 3 give 3.
        EXPECT_EQ(calculate_range(g, hero, c.other), c.range);
        // The same range must come out with the two swapped, also when the first one is empty or
        // has no position.
        EXPECT_EQ(calculate_range(g, c.other, hero), c.range);
    }
    // The limit is inclusive: a creature 7 tiles away is in range for 7 but not for 6.
    EXPECT_TRUE(is_in_range(g, hero, Entity(mob_at(0, 13, R"({"area_id": "east"})")), 1));
    EXPECT_FALSE(is_in_range(g, hero, Entity(mob_at(35, 20)), 6));
    EXPECT_TRUE(is_in_range(g, hero, Entity(mob_at(35, 20)), 7));
}

TEST(CombatRanges, WeaponReach) {
    auto assets = test::load_assets(test::basic_data_dir());
    // Registered under its id so that equipment naming just "longbow" can be resolved to an item
    // with range 6. An id that resolves to nothing falls back to reach 1.
    assets->items["longbow"] = mob(R"({"id": "longbow", "item_type": "WEAPON", "range": 6})");
    Field f;
    CombatGround g = f.ground();
    g.assets = assets.get();
    struct Case {
        const char* what;
        const char* equipment;
        // Without a slot both hands are considered, and the bow's 6 wins over the sword's 1.
        // Naming a slot restricts the answer to that hand.
        std::optional<std::string_view> slot;
        int64_t reach;
    } cases[] = {
        {"nothing worn", "{}", {}, 1},
        {"sword", R"({"mainhand": {"item_type": "WEAPON"}})", {}, 1},
        {"off-hand bow beside a sword", R"({"mainhand": {"item_type": "WEAPON", "range": 1}, "offhand": "longbow"})", {},
         6},
        {"main hand asked for", R"({"mainhand": {"item_type": "WEAPON", "range": 1}, "offhand": "longbow"})",
         std::string_view("mainhand"), 1},
        {"off hand asked for", R"({"mainhand": {"item_type": "WEAPON"}, "offhand": "longbow"})",
         std::string_view("offhand"), 6},
        {"shield does not count", R"({"offhand": {"item_type": "ARMOR", "range": 5}})", {}, 1},
        {"spear", R"({"mainhand": {"item_type": "weapon", "range": 2}})", {}, 2},
        {"bow elsewhere does not count", R"({"back": "longbow"})", {}, 1},
        {"unknown item", R"({"mainhand": "lost_blade"})", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Entity e(mob(std::string(R"({"equipment": )") + c.equipment + "}"));
        EXPECT_EQ(get_equipped_weapon_range(g, e, c.slot), c.reach);
    }
    // The player holds the item record itself in the slot rather than an id in JSON, and the reach
    // must come out the same.
    f.hero.equipment["offhand"] = mob(R"({"id": "longbow", "item_type": "WEAPON", "range": 6})");
    EXPECT_EQ(get_equipped_weapon_range(g, Entity(f.hero)), 6);
}

// ---------------------------------------------------------------------------------------------------
// Area shapes

TEST(CombatRanges, AreaShapesOfThePlayer) {
    // The cone angle is measured to either side of the aim: with 60, an enemy at (1, 1), 45
    // degrees off, is caught. One at (2, 1) is only about 27 degrees off but too far for size 2,
    // so cone distance is not the larger axis difference that ranges use. A chain's size is the
    // length of one jump: from (2, 0) with size 2 it takes (3, 1), one tile off, before (4, 0),
    // two tiles off.
    struct Case {
        const char* what;
        const char* skill;
        std::vector<std::pair<int64_t, int64_t>> enemies;  // relative to the caster on (10, 10)
        int anchor;                                        // index of the anchoring enemy; -1: a spot on `spot`
        // Also relative to the caster. It matters only when the anchor is -1; rows with an enemy
        // as anchor leave it empty.
        std::pair<int64_t, int64_t> spot;
        // Order is part of the check. A line too short for its anchor still lists that anchor
        // first, while max_targets cuts a burst in list order and can drop even the enemy it was
        // centred on.
        std::vector<int> caught;  // enemy indices in order; -1 stands for the spot
    } cases[] = {
        {"cone", R"({"aoe_shape": "cone", "aoe_size": 2, "aoe_angle": 60})", {{2, 0}, {1, 1}, {2, 1}, {-1, 0}}, 0, {},
         {0, 1}},
        {"cone at a spot", R"({"aoe_shape": "cone", "aoe_size": 2, "aoe_angle": 60})", {{1, 1}, {2, 1}, {-1, 0}}, -1,
         {2, 0}, {0}},
        {"cone's default half-angle is 45", R"({"aoe_shape": "cone", "aoe_size": 2})", {{2, 0}, {1, 1}, {1, 2}}, 0, {},
         {0, 1}},
        {"line", R"({"aoe_shape": "line", "aoe_size": 3})", {{3, 0}, {1, 0}, {4, 0}, {2, 1}, {-1, 0}}, 0, {}, {0, 1}},
        {"diagonal line", R"({"aoe_shape": "line", "aoe_size": 3})", {{2, 2}, {1, 1}, {2, 1}}, 0, {}, {0, 1}},
        {"line too short for its anchor", R"({"aoe_shape": "line", "aoe_size": 2})", {{1, 0}, {3, 0}}, 1, {}, {1, 0}},
        {"burst", R"({"aoe_shape": "burst", "aoe_size": 1})", {{6, 5}, {5, 5}, {7, 5}, {4, 4}}, 1, {}, {0, 1, 3}},
        {"burst size 0 counts as 1", R"({"aoe_shape": "burst", "aoe_size": 0})", {{5, 5}, {6, 6}}, 0, {}, {0, 1}},
        {"whirlwind ignores the aim", R"({"aoe_shape": "whirlwind", "aoe_size": 1})", {{5, 5}, {1, 1}, {2, 0}}, 0, {},
         {1}},
        {"chain stops at a gap of two", R"({"aoe_shape": "chain", "aoe_size": 1})", {{2, 0}, {3, 0}, {4, 1}, {6, 1}}, 0,
         {}, {0, 1, 2}},
        {"chain jumps to the nearest", R"({"aoe_shape": "chain", "aoe_size": 2})", {{2, 0}, {4, 0}, {3, 1}}, 0, {},
         {0, 2, 1}},
        // Cast at a bare spot, a chain starts at the nearest enemy within a jump of it (the first in list
        // order on a tie), never at whichever creature heads the area's list, wherever it stands.
        {"chain from the enemy nearest the spot", R"({"aoe_shape": "chain", "aoe_size": 1})", {{3, 3}, {1, 2}, {2, 3}},
         -1, {1, 1}, {1, 2, 0}},
        {"chain at a spot with no enemy within a jump", R"({"aoe_shape": "chain", "aoe_size": 1})", {{9, 0}, {4, 4}},
         -1, {4, 0}, {-1}},
        {"max targets", R"({"aoe_shape": "burst", "aoe_size": 2, "max_targets": 2})", {{1, 0}, {2, 0}, {0, 1}}, 2, {},
         {0, 1}},
        {"single", R"({"aoe_shape": "single"})", {{1, 0}, {2, 0}}, 1, {}, {1}},
        {"unknown shape", R"({"aoe_shape": "spiral", "aoe_size": 5})", {{1, 0}}, 0, {}, {0}},
        {"caught nobody at a spot", R"({"aoe_shape": "burst"})", {{5, 5}}, -1, {-5, -5}, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        std::vector<RecordPtr>& mobs = f.mobs["here"];
        for (auto [dx, dy] : c.enemies) mobs.push_back(mob_at(10 + dx, 10 + dy));
        // The spot is a record of its own, never put in the area's list, so it can appear in a
        // result only as the fallback when no enemy is caught.
        RecordPtr spot = mob_at(10 + c.spot.first, 10 + c.spot.second, R"({"name": "that spot"})");
        Entity anchor = c.anchor >= 0 ? Entity(mobs[static_cast<size_t>(c.anchor)]) : Entity(spot);
        std::vector<Entity> expected;
        for (int i : c.caught) expected.push_back(i >= 0 ? Entity(mobs[static_cast<size_t>(i)]) : Entity(spot));
        EXPECT_EQ(gather_aoe_targets(f.ground(), Entity(f.hero), anchor, Json::parse(c.skill)), expected);
    }
}

TEST(CombatRanges, AreaShapeEnemies) {
    Field f;
    RecordPtr dead = mob_at(11, 10, R"({"hp": 0})");
    RecordPtr live = mob_at(11, 11);
    // In its own area's coordinates this one would be a single tile from the hero, so it would be
    // caught if areas were ignored.
    RecordPtr elsewhere = mob_at(10, 11);
    f.mobs["here"] = {dead, live};
    f.mobs["east"] = {elsewhere};
    Json whirl = Json::parse(R"({"aoe_shape": "whirlwind", "aoe_size": 1})");
    // The dead are not caught; creatures of other areas are not the player's enemies here.
    EXPECT_EQ(gather_aoe_targets(f.ground(), Entity(f.hero), Entity(), whirl), std::vector<Entity>{Entity(live)});

    // A creature's only enemy is the player, when alive.
    RecordPtr caster = mob_at(9, 10);
    EXPECT_EQ(gather_aoe_targets(f.ground(), Entity(caster), Entity(), whirl), std::vector<Entity>{Entity(f.hero)});
    f.hero.current_hp = 0;
    // A fallen player is no longer an enemy, but an anchor passed in comes back when nothing is
    // caught. Without an anchor, as in the next check, the result is empty.
    EXPECT_EQ(gather_aoe_targets(f.ground(), Entity(caster), Entity(f.hero), whirl), std::vector<Entity>{Entity(f.hero)});
    EXPECT_TRUE(gather_aoe_targets(f.ground(), Entity(caster), Entity(), whirl).empty());
    // No enemies at all: the anchor alone.
    f.mobs["here"].clear();
    f.hero.current_hp = 10;
    EXPECT_EQ(gather_aoe_targets(f.ground(), Entity(f.hero), Entity(dead), whirl), std::vector<Entity>{Entity(dead)});
}

// ---------------------------------------------------------------------------------------------------
// Skill movement

TEST(CombatRanges, SkillMovement) {
    // A charge stops on the tile beside the foe: from 10 towards 14 it ends at 13 after 3 of its 5
    // steps. A blocked step ends the move there and keeps the tiles already covered. The strike
    // needs a move toward the foe, with_attack set and an end next to the foe, so a charge halted
    // by water at 12 ends at 11 without one. On a shared tile there is no direction to flee, and
    // the move goes along positive x.
    struct Case {
        const char* what;
        std::pair<int64_t, int64_t> user, foe;
        const char* direction;
        int64_t distance;
        bool with_attack;
        std::vector<std::pair<int64_t, int64_t>> water, creatures, doors, exits;
        std::pair<int64_t, int64_t> end;
        int64_t moved;
        bool strike;
    } cases[] = {
        {"charge", {10, 10}, {14, 10}, "toward", 5, true, {}, {}, {}, {}, {13, 10}, 3, true},
        {"short charge", {10, 10}, {16, 10}, "toward", 2, true, {}, {}, {}, {}, {12, 10}, 2, false},
        {"charge from adjacent", {10, 10}, {11, 11}, "toward", 3, true, {}, {}, {}, {}, {10, 10}, 0, true},
        {"charge without a strike", {10, 10}, {14, 10}, "toward", 5, false, {}, {}, {}, {}, {13, 10}, 3, false},
        {"diagonal charge", {10, 10}, {14, 13}, "toward", 5, true, {}, {}, {}, {}, {13, 13}, 3, true},
        {"disengage", {10, 10}, {11, 10}, "away", 3, true, {}, {}, {}, {}, {7, 10}, 3, false},
        {"any other word is away", {10, 10}, {11, 9}, "leap", 2, false, {}, {}, {}, {}, {8, 12}, 2, false},
        {"water stops a walker", {10, 10}, {14, 10}, "toward", 5, true, {{12, 10}}, {}, {}, {}, {11, 10}, 1, false},
        {"creature in the way", {10, 10}, {14, 10}, "toward", 5, true, {}, {{11, 10}}, {}, {}, {10, 10}, 0, false},
        {"closed door", {10, 10}, {14, 10}, "toward", 5, true, {}, {}, {{13, 10}}, {}, {12, 10}, 2, false},
        {"area exit", {10, 10}, {5, 10}, "toward", 5, true, {}, {}, {}, {{8, 10}}, {9, 10}, 1, false},
        {"area edge", {1, 10}, {2, 10}, "away", 3, false, {}, {}, {}, {}, {0, 10}, 1, false},
        {"far edge", {38, 38}, {37, 37}, "away", 3, false, {}, {}, {}, {}, {39, 39}, 1, false},
        {"shared tile, away", {10, 10}, {10, 10}, "away", 2, false, {}, {}, {}, {}, {12, 10}, 2, false},
        {"shared tile, toward", {10, 10}, {10, 10}, "toward", 2, true, {}, {}, {}, {}, {10, 10}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Field f;
        f.hero.x = c.user.first;
        f.hero.y = c.user.second;
        RecordPtr foe = mob_at(c.foe.first, c.foe.second);
        // The foe is listed as a creature of the area as well as passed as the target, so its tile
        // is occupied in the usual way.
        f.mobs["here"].push_back(foe);
        for (auto [x, y] : c.water) f.water.insert({"here", x, y});
        for (auto [x, y] : c.creatures) f.mobs["here"].push_back(mob_at(x, y));
        for (auto [x, y] : c.doors) f.doors.insert({"here", x, y});
        for (auto [x, y] : c.exits) f.exits.insert({"here", x, y});

        std::optional<SkillMoveResult> r =
            apply_skill_movement(f.ground(), Entity(f.hero), Entity(foe), c.direction, c.distance, c.with_attack);
        // The result is dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(r);
        EXPECT_EQ(std::make_pair(f.hero.x, f.hero.y), c.end);
        // The end position is both written to the player and reported in the result; the two must
        // agree.
        EXPECT_EQ(std::make_pair(r->x, r->y), c.end);
        EXPECT_EQ(r->tiles_moved, c.moved);
        EXPECT_EQ(r->strike, c.strike);
        // The wording follows the direction alone, so a charge that covers no tiles still "charges
        // in".
        std::string verb = std::string(c.direction) == "toward" ? " charges in!" : " disengages!";
        EXPECT_EQ(r->message, "<green>Adventurer</green>" + verb);
    }
}

TEST(CombatRanges, CreaturesMoveByTheirOwnTraits) {
    Field f;
    f.hero.x = 14;
    f.hero.y = 10;
    f.water.insert({"here", 12, 10});
    struct Case {
        const char* traits;
        // The water lies at column 12 and the player stands at 14: a walker stops at 11, a swimmer
        // crosses and ends beside the player at 13.
        int64_t end_x;
    } cases[] = {{"[]", 11}, {R"(["Swimming"])", 13}};
    for (const Case& c : cases) {
        // Moving rewrites the record's position, so each case needs a fresh wolf back at column
        // 10.
        RecordPtr wolf = mob_at(10, 10, std::string(R"({"name": "wolf", "traits": )") + c.traits + "}");
        std::optional<SkillMoveResult> r =
            apply_skill_movement(f.ground(), Entity(wolf), Entity(f.hero), MOVE_TOWARD, 5, true);
        ASSERT_TRUE(r);
        EXPECT_EQ(get_int(*wolf, "grid_x"), c.end_x) << c.traits;
        EXPECT_EQ(r->message, "the <red>wolf</red> charges in!");
        EXPECT_EQ(r->strike, c.end_x == 13);
    }
    // A race's traits count for a creature when the asset manager is at hand.
    auto assets = test::load_assets(test::basic_data_dir());
    // The otter has no traits of its own, so it can get past the water only through its race,
    // looked up in the assets.
    assets->races["100"]["traits"] = Json::array({"swimming"});
    CombatGround g = f.ground();
    g.assets = assets.get();
    RecordPtr otter = mob_at(10, 10, R"({"race": "100"})");
    apply_skill_movement(g, Entity(otter), Entity(f.hero), MOVE_TOWARD, 5);
    EXPECT_EQ(get_int(*otter, "grid_x"), 13);
    // Without positions nothing moves.
    EXPECT_FALSE(apply_skill_movement(g, Entity(mob("{}")), Entity(f.hero), MOVE_TOWARD, 5));
    // An empty foe gives no direction either, so the result is empty rather than a move of zero
    // tiles.
    EXPECT_FALSE(apply_skill_movement(g, Entity(f.hero), Entity(), MOVE_AWAY, 5));
}

TEST(CombatRanges, CreatureStopsShortOfThePlayersTile) {
    // A creature leaping away from one tile of the player may not land on the player (here: the
    // player stands where the step would go because the foe is another creature record).
    Field f;
    f.hero.x = 12;
    f.hero.y = 10;
    RecordPtr foe = mob_at(10, 10);
    RecordPtr leaper = mob_at(11, 10);
    // Away from the foe at 10 leads from 11 to 12, the player's tile. Neither creature is in the
    // area's list, so only the check against the player can stop the step. The result still
    // exists, with zero tiles moved.
    std::optional<SkillMoveResult> r = apply_skill_movement(f.ground(), Entity(leaper), Entity(foe), MOVE_AWAY, 3);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->tiles_moved, 0);
    EXPECT_EQ(get_int(*leaper, "grid_x"), 11);
}

}  // namespace
}  // namespace tw
