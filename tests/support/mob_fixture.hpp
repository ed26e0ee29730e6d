/*
 * Builds a two-area world whose creature manager talks to recording lambdas instead of a real
 * fight. The constructor writes the data files, and start() must follow before any accessor is
 * used: it boots the game, empties the areas' creature lists and installs the fight hooks. The
 * hooks share one FightLog, which holds both what they were asked and the settings they answer
 * with, so a test can change those settings after start(). Tests then add creatures, drive the
 * manager and read the log.
 */
#pragma once
// A headless game for creature tests: the movement fixture's world with a behaviour file made for
// tests (every roaming kind always moves), deep water and smouldering embers in the terrain table, and a
// stand-in fight that records what the creature manager asks of it and keeps a plain list of foes.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/mob_manager.hpp"
#include "movement_fixture.hpp"
#include "world/world.hpp"

namespace tw::test {

// The ids match the strings add() puts on a creature: its default STATIC has a chance of 0, so it
// stays put unless a test gives it another movement.
inline const char* MOB_BEHAVIORS_XML = R"(<?xml version="1.0"?>
<mob_behaviors>
  <behaviors>
    <behavior id="NORMAL" chase_speed="2.0" engagement_distance="5"/>
    <behavior id="AGGRESSIVE" chase_speed="2.0" engagement_distance="6"/>
    <behavior id="GUARD"/>
    <behavior id="LEADER"/>
    <behavior id="HELPFUL"/>
    <behavior id="WIMPY"/>
  </behaviors>
  <movement_types>
    <movement_type id="STATIC" movement_chance="0"/>
    <movement_type id="WANDER" movement_chance="100"/>
    <movement_type id="EXPLORE" movement_chance="100"/>
    <movement_type id="AQUATIC" movement_chance="100"/>
    <movement_type id="SWIMMER" movement_chance="100"/>
    <movement_type id="RETURNING" movement_chance="100"/>
  </movement_types>
</mob_behaviors>
)";

// Id "004" is the one wall() paints. Embers are passable yet carry hazard_damage 4, unlike water,
// which is closed without one of its traits.
inline const char* MOB_TERRAIN = R"([
  {"id": "000", "name": "grass", "passable": "Yes"},
  {"id": "004", "name": "wall", "passable": "No", "trait_pass": "None", "sight_cost": 99},
  {"id": "006", "name": "shallow water", "passable": "No", "trait_pass": "swimming, waterbreath"},
  {"id": "017", "name": "deep water", "passable": "No", "trait_pass": "swimming, waterbreath"},
  {"id": "030", "name": "embers", "passable": "Yes", "hazard_damage": 4, "hazard_type": "fire", "hazard_pass": "fireproof"}
])";

// What the stand-in fight was asked.
struct FightLog {
    // Filled by initiate and engage, and read back by in_combat and combatants. No hook takes a
    // record out, so a creature that flees or loses sight still counts as a foe until a test
    // removes it.
    std::vector<RecordPtr> foes;
    std::vector<RecordPtr> allies;
    std::vector<RecordPtr> lost_sight;
    std::vector<RecordPtr> fled;
    std::vector<RecordPtr> parting_swings;
    // Counts initiate calls only; a creature joining through engage appears in foes without
    // raising this.
    int initiations = 0;
    // Returned for any creature, whatever its behaviour says; the same goes for engagement.
    double chase_speed = 2.0;
    int64_t engagement = 5;
    bool parting_swing_kills = false;
};

// The hooks keep a pointer to the fight member, so the object must not be copied or moved after
// start().
class MobWorld {
public:
    MobWorld() {
        w.dir.write("data/mob_behaviors.xml", MOB_BEHAVIORS_XML);
        w.dir.write("data/terrain_types.json", MOB_TERRAIN);
        w.world_file(R"({"areas": {"0,0": "test-hub", "1,0": "east"}})");
        w.limbo_file(R"({"areas": {}})");
        w.area("test-hub", {});
        w.area("east", {});
    }

    // Starts the game, clears the authored creatures and puts the stand-in fight in place.
    void start() {
        // Comes first because the live areas and the manager used below belong to the started
        // game.
        w.start();
        for (const auto& [id, area] : w.game->world().areas()) area->mobs.clear();
        MobManager& m = mobs();
        FightLog* log = &fight;
        // Shared by initiate and engage so both leave the same marks. It does not look for
        // duplicates: a creature that joins twice is listed twice.
        auto join = [log](const RecordPtr& mob) {
            (*mob)["in_combat"] = true;
            (*mob)["movement"] = "CHASE";
            log->foes.push_back(mob);
        };
        m.fight.initiate = [log, join](const RecordPtr& mob) {
            ++log->initiations;
            join(mob);
            return true;
        };
        m.fight.engage = join;
        // An ally is marked as fighting but keeps its movement and stays out of foes, so allies
        // alone leave in_combat false.
        m.fight.add_ally = [log](const RecordPtr& mob) {
            (*mob)["in_combat"] = true;
            log->allies.push_back(mob);
        };
        m.fight.end_by_lost_sight = [log](const RecordPtr& mob) { log->lost_sight.push_back(mob); };
        m.fight.flees = [log](const RecordPtr& mob) { log->fled.push_back(mob); };
        // Returns true whether or not the swing kills; with parting_swing_kills set, the
        // creature's hp is already 0 when the manager gets control back.
        m.fight.opportunity_attack = [log](const RecordPtr& mob) {
            log->parting_swings.push_back(mob);
            if (log->parting_swing_kills) (*mob)["hp"] = 0;
            return true;
        };
        m.fight.chase_speed = [log](const Json&) { return log->chase_speed; };
        m.fight.engagement_distance = [log](const Json&) { return log->engagement; };
        m.fight.in_combat = [log] { return !log->foes.empty(); };
        // Returns a copy, so the caller's list does not change if more creatures join while it is
        // being walked.
        m.fight.combatants = [log] { return log->foes; };
    }

    MobManager& mobs() { return *w.game->mob_manager(); }
    Area& hub() { return *w.game->world().get_live_area("test-hub"); }
    Area& east() { return *w.game->world().get_live_area("east"); }
    // A live creature on the area's list at (x, y); `extra` keys override the defaults.
    RecordPtr add(Area& area, int x, int y, const Json& extra = Json::object()) {
        // Home is the starting tile. Overriding grid_x through `extra` moves the creature but
        // leaves original_x at x, which places it away from home.
        auto mob = std::make_shared<Json>(Json{{"id", "mob_" + std::to_string(next_++)}, {"name", "goblin"},
                                               {"grid_x", x}, {"grid_y", y}, {"hp", 10}, {"max_hp", 10},
                                               {"behavior", "NORMAL"}, {"movement", "STATIC"},
                                               {"original_area", area.id}, {"original_x", x}, {"original_y", y}});
        for (auto& [k, v] : extra.items()) (*mob)[k] = v;
        // The area and the caller share the record, so a test sees the manager's changes through
        // the returned pointer.
        area.mobs.push_back(mob);
        return mob;
    }
    // Terrain is indexed by row first, hence y before x.
    void wall(Area& area, int x, int y) { area.terrain_data[y][x] = "004"; }
    void player_at(int x, int y) {
        w.player().x = x;
        w.player().y = y;
    }
    // Reads the creature's current position; get throws if either coordinate is missing or not a
    // number.
    static std::pair<int64_t, int64_t> tile(const RecordPtr& mob) {
        return {(*mob)["grid_x"].get<int64_t>(), (*mob)["grid_y"].get<int64_t>()};
    }

    MovementWorld w;
    FightLog fight;

private:
    int next_ = 1;
};

}  // namespace tw::test
