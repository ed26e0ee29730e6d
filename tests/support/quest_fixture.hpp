#pragma once
// A small content folder for the quest tests: the basic data with a behaviour registry that has the
// service roles, and a world of four places. "test-hub" (0,0), the town, is a settlement (a Mobmaster,
// a Questmaster, a guard and a rat at level 5); "wilds" (1,0) holds level-5 wolves (twice), a roaming
// level-5 rover, a bandit holding a blade, a ring and a cap, and a level-6 bear; "marsh" (-1,0) holds a
// level-5 guard of the town guard's kind outside any town, a level-10 troll with a tin ring and a
// level-10 champion carrying a crown; "den" is a portal-only place (limbo grid) with a level-7 spider
// holding a fang. Areas are open grass.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "fixture_assets.hpp"
#include "quests/journal.hpp"
#include "quests/quest_manager.hpp"
#include "shell/game.hpp"
#include "shell/paths.hpp"
#include "test_support.hpp"
#include "world/world.hpp"
#include "world_fixture.hpp"

namespace tw::test {

inline const char* QUEST_BEHAVIORS = R"(<?xml version="1.0"?>
<mob_behaviors>
  <behaviors>
    <behavior id="NORMAL" category="general"/>
    <behavior id="AGGRESSIVE" category="hostile"/>
    <behavior id="GUARD" category="watch"/>
    <behavior id="SHOPKEEPER" category="service"/>
    <behavior id="MOBMASTER" category="service"/>
    <behavior id="QUESTMASTER" category="service"/>
  </behaviors>
  <movement_types>
    <movement_type id="STATIC" movement_chance="0"/>
    <movement_type id="WANDER" movement_chance="0"/>
    <movement_type id="EXPLORE" movement_chance="0"/>
  </movement_types>
</mob_behaviors>)";

// An open 40 x 40 area of grass with these creatures and items (JSON lists).
inline std::string quest_area(const std::string& name, const std::string& mobs, const std::string& items = "[]") {
    Json extra = {{"area_name", name}, {"mobs", Json::parse(mobs)}, {"items", Json::parse(items)}};
    return ascii_area({}, extra.dump());
}

class QuestWorld {
public:
    QuestWorld() {
        std::filesystem::path data = copy_basic_fixture(dir);
        std::filesystem::remove(data / "mob_behaviors.xml");
        dir.write("data/mob_behaviors.xml", QUEST_BEHAVIORS);
        dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub", "1,0": "wilds", "-1,0": "marsh"}})");
        dir.write("areas/limbo.world", R"({"areas": {"0,0": "den"}})");
        dir.write("areas/test-hub.area", quest_area("Town", R"([
            {"id": "town-mobmaster", "name": "hunt warden", "race": "000", "class_type": "000", "level": 5,
             "behavior": "MOBMASTER", "movement": "STATIC", "grid_x": 10, "grid_y": 10},
            {"id": "town-questmaster", "name": "errand broker", "race": "000", "class_type": "001", "level": 5,
             "behavior": "QUESTMASTER", "movement": "STATIC", "grid_x": 12, "grid_y": 10},
            {"id": "town-guard", "name": "town guard", "race": "000", "class_type": "000", "level": 5,
             "behavior": "GUARD", "movement": "STATIC", "grid_x": 20, "grid_y": 5,
             "equipment": {"mainhand": "town-spear"}},
            {"id": "town-rat", "name": "cellar rat", "race": "100", "class_type": "000", "level": 5,
             "behavior": "NORMAL", "movement": "WANDER", "grid_x": 30, "grid_y": 30}])",
            R"([{"id": "town-spear", "name": "guard spear", "item_type": "WEAPON"}])"));
        dir.write("areas/wilds.area", quest_area("Wilds", R"([
            {"id": "wilds-wolf-1", "name": "grey wolf", "race": "100", "class_type": "000", "level": 5,
             "behavior": "NORMAL", "movement": "WANDER", "grid_x": 5, "grid_y": 5},
            {"id": "wilds-wolf-2", "name": "Grey Wolf ", "race": "100", "class_type": "000", "level": 5,
             "behavior": "NORMAL", "movement": "WANDER", "grid_x": 6, "grid_y": 5},
            {"id": "wilds-rover", "name": "rover", "race": "000", "class_type": "000", "level": 5,
             "behavior": "NORMAL", "movement": "EXPLORE", "grid_x": 7, "grid_y": 5,
             "equipment": {"mainhand": "rover-staff"}},
            {"id": "wilds-bandit", "name": "bandit", "race": "000", "class_type": "000", "level": 5,
             "behavior": "NORMAL", "movement": "WANDER", "grid_x": 8, "grid_y": 5,
             "equipment": {"mainhand": "bandit-blade", "rings": ["bandit-ring", 7]},
             "inventory": ["bandit-cap", "bandit-key", "bandit-bread"]},
            {"id": "wilds-bear", "name": "brown bear", "race": "100", "class_type": "000", "level": 6,
             "behavior": "NORMAL", "movement": "WANDER", "grid_x": 9, "grid_y": 5}])",
            R"([{"id": "rover-staff", "name": "rover's staff", "item_type": "WEAPON"},
                {"id": "bandit-blade", "name": "notched blade", "item_type": "WEAPON"},
                {"id": "bandit-ring", "name": " Tin Ring ", "item_type": "JEWELRY"},
                {"id": "bandit-cap", "name": "leather cap", "item_type": "ARMOR"},
                {"id": "bandit-key", "name": "iron key", "item_type": "KEY"},
                {"id": "bandit-bread", "name": "stale bread", "item_type": "FOOD"}])"));
        dir.write("areas/marsh.area", quest_area("Marsh", R"([
            {"id": "marsh-guard", "name": "town guard", "race": "000", "class_type": "000", "level": 5,
             "behavior": "GUARD", "movement": "STATIC", "grid_x": 4, "grid_y": 4},
            {"id": "marsh-troll", "name": "bog troll", "race": "000", "class_type": "001", "level": 10,
             "behavior": "NORMAL", "movement": "WANDER", "grid_x": 5, "grid_y": 4, "inventory": ["marsh-tin-ring"]},
            {"id": "marsh-king", "name": "bog king", "proper_name": "Old Mudlark", "elite": true, "race": "000",
             "class_type": "001", "level": 10, "behavior": "NORMAL", "movement": "STATIC", "grid_x": 6, "grid_y": 4,
             "inventory": ["marsh-crown"]}])",
            R"([{"id": "marsh-tin-ring", "name": "tin ring", "item_type": "JEWELRY"},
                {"id": "marsh-crown", "name": "reed crown", "item_type": "TREASURE"}])"));
        dir.write("areas/den.area", quest_area("Den", R"([
            {"id": "den-spider", "name": "cave spider", "race": "101", "class_type": "000", "level": 7,
             "behavior": "NORMAL", "movement": "WANDER", "grid_x": 4, "grid_y": 4,
             "equipment": {"mainhand": "den-fang"}}])",
            R"([{"id": "den-fang", "name": "spider fang", "item_type": "WEAPON"}])"));
    }
    ~QuestWorld() {
        game.reset();
        if (started_) paths::set_base_dir(old_base_);
    }

    // The world and the asset manager alone (for the target queries).
    World& world() {
        if (!world_) {
            CaptureStdout quiet;
            assets_ = load_assets(dir.path() / "data");
            world_ = std::make_unique<World>(dir.path() / "areas");
        }
        return *world_;
    }
    AssetManager& assets() {
        world();
        return *assets_;
    }

    // A headless game over the folder, the player in the town.
    Game& start() {
        old_base_ = paths::get_base_dir();
        paths::set_base_dir(dir.path());
        started_ = true;
        CaptureStdout quiet;
        game = std::make_unique<Game>(true);
        return *game;
    }
    QuestManager& manager() { return *game->quest_manager(); }
    Journal& journal() { return *game->journal(); }
    QuestLog& log() { return game->journal()->quests(); }
    Player& player() { return game->player(); }
    const std::string& last_message() const { return game->messages().back(); }

    TempDir dir;
    std::unique_ptr<Game> game;

private:
    std::unique_ptr<AssetManager> assets_;
    std::unique_ptr<World> world_;
    std::filesystem::path old_base_;
    bool started_ = false;
};

// A creature record from inline JSON.
inline RecordPtr creature(const std::string& json) { return std::make_shared<Json>(Json::parse(json)); }

}  // namespace tw::test
