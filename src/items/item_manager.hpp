#pragma once
// The player's item actions: wearing and taking off (two-handed weapons, the off hand, the metal rule
// and curses, all through one equip core and its mirror), dropping, sacrificing and picking up,
// containers, keys, lock picking, doors and door battering, and the curse services the Witch sells.
// Every action posts its own messages and returns true on success; a refusal changes nothing.
// It does not run item skills (the item-skill manager does; it is told of every equip and unequip so
// that worn passives grant their traits), and it does not decide where an authored item lives (the
// item-state registry is told of every hand-over).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/json_types.hpp"
#include "items/item_records.hpp"

namespace tw {

class GameServices;
class Player;
class RandomSource;
struct Area;

// The answer of the off-hand gate: allowed, or the reason it is not.
struct GateResult {
    bool allowed = true;
    std::string message;
};

class ItemManager {
public:
    explicit ItemManager(GameServices& services);

    // Siblings and content this manager asks. By default they reach the item-state registry, the
    // watch and the skill bar through the services facade, and the skill kits and materials through
    // the content; tests replace them to watch or to script.
    struct Hooks {
        std::function<void(const std::string& item_id, const Json& item)> track_item;
        std::function<void(const std::string& item_id, const std::string& status)> update_item_status;
        std::function<void(const std::string& lockable_id, const std::string& area_id)> note_container_opened;
        std::function<void(const std::string& cry)> witness_crime;
        std::function<void(const std::string& item_id)> remove_from_skill_bar;
        // Whether sacrificing this item pays now (an authored item pays once; it comes home again).
        std::function<bool(const std::string& item_id, const Json& item)> sacrifice_pays;
        // Whether an item's material is metal.
        std::function<bool(const Json& item)> is_metal;
        // Whether the player knows a dual-wield skill.
        std::function<bool(const Player& player)> knows_dual_wield;
        // The name of the lock-picking skill when the player knows it.
        std::function<std::optional<std::string>(const Player& player)> pick_lock_skill_name;
        // Lets the player click one of several locks within reach (skill targeting joins here).
        std::function<void(const std::string& skill_name)> aim_lock_pick;
        // The random source of lock picking; null means the game's.
        RandomSource* random = nullptr;
    };
    Hooks hooks;

    // Wearing. `equip_item` chooses the slot from the race's body; the starting kit passes no
    // announcing. An item may come from the pack or straight from the item cache.
    bool equip_item(const std::string& item_id, bool announce = true);
    bool equip_item_to_slot(const std::string& item_id, const std::string& slot);
    GateResult offhand_weapon_gate(const Json& item_data, std::string_view slot) const;
    // Taking off, by slot or by the item wherever it is worn; a cursed item stays on.
    bool unequip_item(const std::string& slot);
    bool direct_unequip(const std::string& slot, const std::string& item_id);

    // The pack and the ground.
    bool drop_item(const std::string& item_id);
    bool sacrifice_item(const std::string& item_id);
    // Takes that very ground record (from whichever loaded area holds it) into the pack.
    bool pick_up_item(const RecordPtr& ground_item);
    // What a Get on a tile of `area` may take: items lying there or in a reachable container there,
    // never containers or doors, never what the player cannot sense.
    std::vector<RecordPtr> pickable_items_at(const Area& area, int x, int y) const;
    // The Get command's work on a tile relative to the current area (possibly across a seam): the
    // item with that id when given, else the first that may be taken.
    bool get_at(int tile_x, int tile_y, const std::string& item_id = {});

    // Containers of the current area.
    RecordPtr get_container(const std::string& container_id) const;
    bool open_container(const std::string& container_id);
    bool close_container(const std::string& container_id);
    bool toggle_container(const std::string& container_id);
    std::vector<RecordPtr> get_container_contents(const std::string& container_id) const;
    bool can_access_container_item(const Json& item) const;
    bool get_item_from_container(const std::string& container_id, const std::string& item_id);
    bool put_item_in_container(const std::string& item_id, const std::string& container_id);

    // Keys. An empty key id lets any fitting key in the pack serve.
    bool unlock_container(const std::string& container_id, const std::string& key_id = {});
    bool unlock_door(const std::string& door_id, const std::string& key_id = {});
    // The Open path: passes an unlocked lock, unlocks with a fitting key, else says what would help.
    bool try_unlock(const RecordPtr& lockable, const std::string& lockable_id);

    // Lock picking.
    bool knows_lock_picking() const;
    bool attempt_pick(const RecordPtr& lockable, const std::string& lockable_id);
    // Locked, pickable doors and containers of the current area within one tile of the player.
    std::vector<RecordPtr> adjacent_lockables() const;
    bool pick_lock_at(int grid_x, int grid_y);
    bool activate_pick_lock_skill(const std::string& skill_name);

    // Doors of the current area.
    RecordPtr get_door(const std::string& door_id) const;
    bool open_door(const std::string& door_id);
    bool close_door(const std::string& door_id);
    // One blow on a closed door; true when it breaks.
    bool damage_door(const RecordPtr& door, int64_t amount);

    // The Open command's work on a tile of the current area: a door opens or closes, else the first
    // container there (unlocked first when needed, its contents told when it opens).
    bool open_at(int grid_x, int grid_y);

    // Takes a carried item out of the pack and the skill bar into the registry's respawn pool, where it
    // waits to come back home whole (sacrifices, spent keys, used-up consumables, quest hand-ins). A pack
    // entry that is a bare id is reported with `data` (the item's full record) when given.
    void release_to_pool(const RecordPtr& item, const Json* data = nullptr);

    // Curse services (the Witch).
    std::vector<std::string> get_cursed_items() const;
    int64_t curse_removal_cost(const std::string& item_id) const;
    bool uncurse_item(const std::string& item_id);
    std::vector<std::string> reversible_items() const;
    int64_t affix_flip_cost(const std::string& item_id) const;
    bool flip_item_affixes(const std::string& item_id);

private:
    // The container when it exists, is unlocked and open; else null, with the reason said.
    RecordPtr reachable_container(const std::string& container_id);
    struct Resolved {
        RecordPtr record;
        bool from_pack = false;
    };
    Resolved resolve(const std::string& item_id);
    // The pack entry with that id as a full, up-to-date record: a bare id is replaced in place by the
    // cache's record of it, and old keys are folded. Null when the pack lacks it.
    RecordPtr pack_record(const std::string& item_id);
    // A worn or carried entry as a full record (a bare id becomes the cache's record of it).
    RecordPtr full_record(const RecordPtr& entry) const;
    bool equip_into_slot(const Resolved& item, const std::string& slot, bool announce);
    // Empties a worn slot the equip core needs, sending a real item back to the pack.
    void displace(const std::string& slot);
    // Takes a worn item off its slot (curses already checked) and puts it back in the pack.
    RecordPtr take_off(const std::string& slot);
    bool unequip_found_slot(const std::string& slot, const std::string& shown_slot);
    void clear_locks_naming(const std::string& slot);
    // What a worn entry's bonuses and passives are read from.
    RecordPtr worn_data(const RecordPtr& entry) const;
    void put_on_effects(const RecordPtr& item);
    void take_off_effects(const RecordPtr& item);
    void bind_curse(const RecordPtr& item);
    bool class_forbids_metal(std::string& class_name) const;
    // Removes that very record from the pack (the first with its id when it is not there).
    void remove_from_pack(const RecordPtr& item);
    // The record of a held item wherever it is (pack first, then worn), or null.
    RecordPtr held_item(const std::string& item_id) const;
    RecordPtr fitting_key(const std::string& lock_id, const std::string& key_id) const;
    void unlock_with_key(const RecordPtr& lockable, const RecordPtr& key, std::string_view suffix);
    RecordPtr lockable_at(int grid_x, int grid_y, bool locked_only) const;
    void start_reset_clock(const std::string& lockable_id);
    void announce_contents(const std::string& container_id);
    RandomSource& random();
    Player& player() const;
    Area* current_area() const;
    void say(const std::string& text) const;

    GameServices& services_;
    RecordPtr materials_;  // the materials table the stand-in metal test reads
};

}  // namespace tw
