#pragma once
// A headless game for the item-state registry and the shops: the hub (0,0) with a neutral trader, a
// greedy smith, a generous grocer and a Quest Gear quartermaster around the player's start (20, 13),
// world items at home (a sword, a lamp the trader also sells, a chest with a ring); and "east" (1,0)
// with a guard wearing an authored helm and blade, a sword on the ground, a locked iron door and a
// random-treasure crate. The random-item tables are small but real, so creatures roll loot and shops
// restock. Rounds are run through the registry's and the shops' own round calls, one round at a time,
// with the registry's timers at their usual values whatever the process configuration says.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "movement_fixture.hpp"
#include "shell/tick_manager.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "world/respawn_manager.hpp"

namespace tw::test {

inline const char* REGISTRY_TABLES = R"({
  "item_types": {
    "weapon": {"slash": {"blade": {"damage_min": 3, "damage_max": 7, "base_cost": 20}}},
    "armor": {"head": {"cap": {"allowed_materials": ["leather"], "base_armor": 1, "base_cost": 8}}},
    "jewelry": {"neck": {"pendant": {"base_value": 20}}}
  },
  "materials": {"leather": {"min_level": 1, "material_class": "leather", "can_be_weapon": true, "can_be_jewelry": true}},
  "consumable_spells": {"defensive": {"healing": [{"skill_id": "heal", "tier": 1, "name": "Mending"}]},
                        "offensive": {"fire": [{"skill_id": "bolt", "tier": 1, "name": "Spark"}]}}
})";

inline const char* REGISTRY_HUB = R"({
  "mobs": [
    {"id": "trader", "name": "trader", "race": "000", "behavior": "SHOPKEEPER", "level": 3, "grid_x": 20, "grid_y": 12,
     "shopkeeper_inventory": ["ware-dagger", "ware-potion", "hub-lamp", "ware-rag"],
     "restock": {"level": 3, "sets": [["weapon", 2]]}},
    {"id": "smith", "name": "smith", "race": "000", "behavior": "SHOPKEEPER", "personality": "greedy", "level": 3,
     "grid_x": 21, "grid_y": 12, "shopkeeper_inventory": ["ware-dagger"]},
    {"id": "grocer", "name": "grocer", "race": "000", "behavior": "SHOPKEEPER", "personality": "generous", "level": 3,
     "grid_x": 19, "grid_y": 12, "shopkeeper_inventory": ["ware-potion"]},
    {"id": "quartermaster", "name": "quartermaster", "race": "000", "behavior": "QUESTGEAR", "level": 3,
     "grid_x": 20, "grid_y": 14, "shopkeeper_inventory": ["qg-helm", "qg-tonic"]}],
  "items": [
    {"id": "hub-sword", "name": "old sword", "item_type": "WEAPON", "wear_location": "weapon", "cost": 40,
     "graphic_file": "sword.png", "grid_x": 22, "grid_y": 13},
    {"id": "hub-lamp", "name": "brass lamp", "item_type": "MISC", "cost": 10, "grid_x": 18, "grid_y": 13},
    {"id": "hub-chest", "name": "chest", "item_type": "CONTAINER", "is_open": false, "grid_x": 24, "grid_y": 13},
    {"id": "hub-ring", "name": "copper ring", "item_type": "JEWELRY", "wear_location": "ring", "cost": 50,
     "container_id": "hub-chest"},
    {"id": "ware-dagger", "name": "dagger", "item_type": "WEAPON", "wear_location": "weapon", "cost": 15,
     "graphic_file": "dagger.png"},
    {"id": "ware-potion", "name": "red potion", "item_type": "POTION", "cost": 20},
    {"id": "ware-rag", "name": "rag", "item_type": "MISC", "cost": 0},
    {"id": "qg-helm", "name": "warden's helm", "item_type": "ARMOR", "wear_location": "head", "cost": 0, "quest_cost": 5},
    {"id": "qg-tonic", "name": "tonic", "item_type": "POTION", "cost": 0, "quest_cost": 2}]})";

inline const char* REGISTRY_EAST = R"({
  "level_range": {"min_level": 2, "max_level": 4},
  "mobs": [
    {"id": "east-guard", "name": "guard", "race": "000", "class_type": "000", "level": 3, "grid_x": 10, "grid_y": 10,
     "hp": 5, "equipment": {"head": "east-helm", "mainhand": "east-blade"}},
    {"id": "east-wolf", "name": "wolf", "race": "100", "level": 2, "grid_x": 15, "grid_y": 15, "hp": 5}],
  "items": [
    {"id": "east-helm", "name": "guard's helm", "item_type": "ARMOR", "wear_location": "head", "cost": 12},
    {"id": "east-blade", "name": "guard's blade", "item_type": "WEAPON", "wear_location": "weapon", "cost": 30},
    {"id": "east-sword", "name": "rusty sword", "item_type": "WEAPON", "wear_location": "weapon", "cost": 40,
     "grid_x": 5, "grid_y": 5},
    {"id": "east-door", "name": "iron door", "item_type": "DOOR", "material": "iron", "is_open": false, "is_locked": true,
     "level": 1, "max_hp": 30, "grid_x": 30, "grid_y": 30},
    {"id": "east-crate", "name": "crate", "item_type": "CONTAINER", "random_treasure": true, "loot_types": ["weapon"],
     "grid_x": 12, "grid_y": 12}]})";

class RegistryWorld {
public:
    RegistryWorld() {
        w.dir.write("data/random_items.json", REGISTRY_TABLES);
        w.world_file(R"({"areas": {"0,0": "test-hub", "1,0": "east"}})");
        w.limbo_file(R"({"areas": {}})");
    }

    // `seed` makes the game's own random source (loot at spawn, restocks) repeatable.
    Game& start(const std::string& hub = REGISTRY_HUB, const std::string& east = REGISTRY_EAST, uint32_t seed = 20240611) {
        w.area("test-hub", {}, hub);
        w.area("east", {}, east);
        Game& g = w.start(std::make_unique<RandomSource>(seed));
        registry().timers = RespawnTimers{};
        shops().tuning = ShopTuning{};
        return g;
    }

    Game& game() { return *w.game; }
    Player& player() { return w.player(); }
    RespawnManager& registry() { return *w.game->respawn_manager(); }
    ShopkeeperManager& shops() { return *w.game->shopkeeper_manager(); }
    ItemManager& items() { return *w.game->item_manager(); }
    CombatManager& combat() { return *w.game->combat_manager(); }
    Area& area(const std::string& id) { return *w.game->world().get_live_area(id); }
    int64_t round() { return w.game->tick_manager().get_current_tick(); }

    // Runs every round up to and including `last` through the registry and the shops.
    void run_to(int64_t last) {
        TickManager& clock = w.game->tick_manager();
        for (int64_t t = clock.get_current_tick() + 1; t <= last; ++t) {
            clock.set_current_tick(t);
            registry().on_tick(t);
            shops().on_tick(t);
        }
    }
    void run(int64_t rounds) { run_to(round() + rounds); }

    // Puts the player on a tile (making its area current).
    void place(const std::string& area_id, int x, int y) { w.place(area_id, x, y); }
    // The creature with that id in any live area, or null.
    RecordPtr mob(const std::string& id) {
        for (const auto& [aid, a] : w.game->world().areas())
            for (const RecordPtr& m : a->mobs)
                if (m && get_str(*m, "id") == id) return m;
        return nullptr;
    }
    // The map copies of an item (lying on a tile or in a container) over every live area.
    std::vector<RecordPtr> placed(const std::string& id) {
        std::vector<RecordPtr> out;
        for (const auto& [aid, a] : w.game->world().areas())
            for (const RecordPtr& i : a->items)
                if (i && get_str(*i, "id") == id &&
                    ((find_key(*i, "grid_x") && (*i)["grid_x"].is_number()) || is_truthy(*i, "container_id")))
                    out.push_back(i);
        return out;
    }
    RecordPtr placed_one(const std::string& id) {
        std::vector<RecordPtr> all = placed(id);
        return all.empty() ? nullptr : all.front();
    }
    // Sets a shop up from its creature, as the shop window does when it opens.
    void open_shop(const std::string& shop) { shops().initialize_shopkeeper(shop, mob(shop).get()); }
    // Picks up the map copy of an item wherever it lies.
    bool pick_up(const std::string& id) {
        RecordPtr item = placed_one(id);
        return item && items().pick_up_item(item);
    }
    // Kills a creature outside a fight (its gear drops where it stands, the registry hears of it).
    void kill(const std::string& id) {
        if (RecordPtr m = mob(id)) {
            (*m)["hp"] = 0;
            combat().handle_mob_death_offcombat(m);
        }
    }
    std::string state_of(const std::string& id) {
        const RegistryRecord* rec = registry().record(id);
        return rec ? std::string(item_state_word(rec->state)) : std::string("untracked");
    }
    const std::string& last_message() const { return w.last_message(); }

    MovementWorld w;
};

}  // namespace tw::test
