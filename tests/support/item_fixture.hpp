#pragma once
// A headless game for item tests: the movement fixture's folder with classes, skills and materials made
// for items (a plain fighter, a thief who picks locks and fights with two blades, a druid barred from
// metal, a brute who reads no scrolls and channels no wands, a passive gift of flight), a one-area world
// whose items the test writes, and recorders on the item managers' reports.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "items/item_manager.hpp"
#include "items/item_skill_manager.hpp"
#include "movement_fixture.hpp"
#include "scripted_random.hpp"

namespace tw::test {

inline const char* ITEM_CLASSES = R"([
  {"id": "000", "name": "Fighter", "player_allowed": true, "skills": {"bolt": 1}},
  {"id": "001", "name": "Thief", "player_allowed": true, "skills": {"0024": 1, "0010": 1}},
  {"id": "002", "name": "Druid", "player_allowed": true, "traits": ["no_metal"], "skills": {}},
  {"id": "003", "name": "Brute", "player_allowed": true, "traits": ["no_scroll", "no_wand"], "skills": {}},
  {"id": "004", "name": "Flyer", "player_allowed": true, "skills": {"wings": 1}}
])";

inline const char* ITEM_SKILLS = R"([
  {"skill_id": "bolt", "name": "Bolt", "skill_type": "damage", "target_type": "enemy", "min_damage": 3, "max_damage": 5},
  {"skill_id": "mend", "name": "Mend", "skill_type": "healing", "target_type": "self", "min_healing": 5, "max_healing": 9},
  {"skill_id": "0024", "name": "Pick Lock", "skill_type": "pick_lock", "target_type": "self"},
  {"skill_id": "0010", "name": "Dual Wield", "skill_type": "passive_dual_wield", "target_type": "passive"},
  {"skill_id": "flight_gift", "name": "Gift of Flight", "skill_type": "passive", "target_type": "passive",
   "grants_traits": ["flight"]},
  {"skill_id": "drill_gift", "name": "Drillmaster's Gift", "skill_type": "passive", "target_type": "passive",
   "grants_traits": ["drilled", "steady"]},
  {"skill_id": "wings", "name": "Wings", "skill_type": "passive", "target_type": "passive", "grants_traits": ["flight"]}
])";

inline const char* ITEM_MATERIALS = R"({"materials": {
  "iron": {"is_metal": true}, "steel": {"is_metal": true}, "leather": {"is_metal": false}, "wood": {}}})";

class ItemWorld {
public:
    ItemWorld() {
        std::filesystem::remove(w.dir.path() / "data" / "classes.json");
        std::filesystem::remove(w.dir.path() / "data" / "skills.json");
        w.dir.write("data/classes.json", ITEM_CLASSES);
        w.dir.write("data/skills.json", ITEM_SKILLS);
        w.dir.write("data/random_items.json", ITEM_MATERIALS);
        w.world_file(R"({"areas": {"0,0": "test-hub"}})");
        w.limbo_file(R"({"areas": {}})");
    }

    // Starts the game with these authored items (a JSON list) in the hub; the player stands at (20, 13).
    Game& start(const std::string& items_json = "[]", const std::vector<std::string>& picture = {}) {
        w.area("test-hub", picture, R"({"items": )" + items_json + "}");
        Game& g = w.start();
        ItemManager& im = items();
        im.hooks.track_item = [this](const std::string& id, const Json& item) { tracked.push_back({id, item}); };
        im.hooks.witness_crime = [this](const std::string& cry) { crimes.push_back(cry); };
        im.hooks.random = &rng;
        return g;
    }

    Game& game() { return *w.game; }
    Player& player() { return w.player(); }
    ItemManager& items() { return *w.game->item_manager(); }
    ItemSkillManager& item_skills() { return *w.game->item_skill_manager(); }
    Area& hub() { return *w.game->world().current_area(); }

    // Puts a new record into the pack and returns it.
    RecordPtr give(const std::string& item_json) {
        auto item = std::make_shared<Json>(Json::parse(item_json));
        player().add_item(item);
        return item;
    }
    // Lays a new record in the hub and returns it.
    RecordPtr lay(const std::string& item_json) {
        auto item = std::make_shared<Json>(Json::parse(item_json));
        hub().items.push_back(item);
        return item;
    }
    // Makes the player a character of that class and level, bare-handed.
    void become(const std::string& class_id, int64_t level = 1) {
        player().char_class = class_id;
        player().level = level;
        player().update_stats(game().assets());
    }
    const std::string& last_message() const { return w.last_message(); }
    bool said(const std::string& text) const { return w.said(text); }

    struct Tracked {
        std::string id;
        Json item;
    };
    std::vector<Tracked> tracked;
    std::vector<std::string> crimes;
    ScriptedRandom rng;
    MovementWorld w;
};

}  // namespace tw::test
