/*
 * Turns a click on a tile into an attack, narrowing it in order: weapon reach, then the tile's
 * real area, then a living creature the player can see, and last a blocking door. Reach is
 * measured in the current area's frame, while creatures and doors are looked up with the local
 * coordinates that resolve_local_tile returns. A creature goes to one of the two hooks, depending
 * on whether a fight is running; a door is handled by batter_door without them.
 */
#include "commands/attack_command.hpp"

#include <algorithm>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat/ranges.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "services/game_services.hpp"
#include "world/doors.hpp"
#include "world/los.hpp"
#include "world/world.hpp"

namespace tw {

AttackCommand::AttackCommand(GameServices& services) : BaseCommand(services, CursorKind::attack) {
    // The services are asked for the combat manager at each call, so one that is absent at
    // construction can still be used later; while it is absent the hook returns false.
    hooks.switch_target = [this](const RecordPtr& mob) {
        CombatManager* combat = services_.combat();
        return combat && combat->set_attack_target(mob);
    };
    hooks.start_fight = [this](const RecordPtr& mob, std::optional<int64_t> engagement) {
        CombatManager* combat = services_.combat();
        Player* player = services_.player();
        return combat && player && combat->initiate_combat(Entity(player), mob, false, engagement);
    };
}

bool AttackCommand::perform(int tile_x, int tile_y) {
    World* world = services_.world();
    Player* player = services_.player();
    AssetManager* assets = services_.assets();
    Area* here = world ? world->current_area() : nullptr;
    if (!here || !player || !assets) {
        services_.add_message("No area loaded.");
        return false;
    }
    int64_t range = tile_distance(*player, tile_x, tile_y);
    // A player at (4, 4) clicking (6, 5) is at range 2, so a reach of 1 refuses and a reach of 2
    // goes on.
    int64_t reach = get_equipped_weapon_range(services_.combat_ground(), Entity(player));
    if (range > reach) {
        services_.add_message("That's too far away to attack (range " + std::to_string(range) + ", need " +
                              std::to_string(reach) + ").");
        return false;
    }
    std::optional<World::LocalTile> tile = world->resolve_local_tile(here, tile_x, tile_y);
    if (!tile || !tile->area) {
        services_.add_message("There's nothing there to attack.");
        return false;
    }
    RecordPtr foe;
    for (const RecordPtr& mob : creatures_on(*tile->area, tile->x, tile->y))
        if (is_alive(Entity(mob)) && mob_racially_visible(*player, mob, *assets)) {
            foe = mob;
            break;
        }
    if (!foe) {
        // An item with a container_id lies inside a container, so a door stored that way is not a
        // target.
        for (const RecordPtr& item : items_on(*tile->area, tile->x, tile->y))
            if (is_door(*item) && is_blocking(*item) && !is_truthy(*item, "container_id")) return batter_door(item);
        services_.add_message("There's nothing there to attack.");
        return false;
    }
    bool across_seam = tile->area != here;
    // A creature across the seam is pulled into pursuit over the edge once creatures move on their own.
    if (services_.in_combat()) return hooks.switch_target && hooks.switch_target(foe);
    return hooks.start_fight &&
           hooks.start_fight(foe, across_seam ? std::optional<int64_t>(ACROSS_SEAM_ENGAGEMENT) : std::nullopt);
}

bool AttackCommand::batter_door(const RecordPtr& door) {
    ItemManager* items = services_.item_manager();
    CombatResolver* resolver = services_.resolver();
    Player* player = services_.player();
    if (!items || !resolver || !player) return false;
    if (get_bool(*door, "unbreakable")) return items->damage_door(door, 0);  // it says why itself
    // There is no to-hit roll here, and a blow counts for at least 1: raw damage of 0.6 truncates
    // to 0 and is raised to 1.
    int64_t damage = std::max<int64_t>(1, truncate_to_int(resolver->calculate_base_damage(Entity(player)).raw));
    std::string name = get_str(*door, "name", "door");
    if (name.empty()) name = "door";
    if (items->damage_door(door, damage)) {
        services_.add_message("You batter the " + name + " down -- it splinters open!");
        return true;
    }
    // The hit points are read after damage_door, and a blow that leaves the door standing still
    // returns true.
    services_.add_message("You batter the " + name + ". (" + std::to_string(get_int(*door, "current_hp", 0)) + "/" +
                          std::to_string(get_int(*door, "max_hp", 0)) + " HP)");
    return true;
}

}  // namespace tw
