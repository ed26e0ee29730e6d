#pragma once
// The item-state registry and the respawn clock. Every item an area file authors is one instance with
// one id; this registry says where that instance is (at home in the world, with its creature, with the
// player, dropped on the ground, in a shop's buyback, or waiting in limbo) and moves it along on timers:
// dropped items vanish from the ground, vanished world items come home, sold items leave the buyback
// list. It also brings defeated creatures back from their area's pristine definitions with whatever of
// their gear is free, and puts opened, picked, jammed or battered containers and doors back into their
// authored state once the player is away. Copies that never come back (shop copies, generated loot)
// are tracked while they are in play and forgotten when they leave it.
// It does not move items itself when the player acts (the item, shop and combat code do, and report
// every hand-over here), and it does not draw or talk: a round pass changes the world silently.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"
#include "shell/tick_manager.hpp"

namespace tw {

class GameConfig;
class RecordSink;
class GameServices;
struct Area;

// Where an authored item is.
enum class ItemState { in_world, with_mob, player, dropped, shop, limbo };
// The state's word ("in_world", "with_mob", "player", "dropped", "shop", "limbo").
std::string_view item_state_word(ItemState state);
// The state an item record's `status` word stands for; an unknown word counts as in the world.
ItemState item_state_for_status(std::string_view status);

// Origins of a tracked item: authored on the map, authored as a creature's gear; an empty origin marks
// a copy that never respawns.
inline constexpr const char* ORIGIN_WORLD = "world";
inline constexpr const char* ORIGIN_MOB = "mob";

// The registry's clocks, in rounds.
struct RespawnTimers {
    int64_t item_despawn_ticks = 300;          // a dropped item leaves the ground (player elsewhere)
    int64_t item_despawn_ticks_in_area = 300;  // the same while the player is in the item's home area
    int64_t item_respawn_ticks = 5;            // a world item in limbo comes home
    int64_t buyback_window_ticks = 150;        // a sold item stays recoverable
    int64_t mob_defeated_ticks = 5;            // a defeated creature passes to the respawn pool
    int64_t mob_respawn_ticks = 450;           // a pooled creature respawns (player elsewhere)
    int64_t mob_respawn_ticks_in_area = 450;   // the same while the player is in its area
    int64_t container_respawn_ticks = 300;     // a container or door returns to its authored state
    static RespawnTimers from_config(const GameConfig& config);
};

// One tracked item.
struct RegistryRecord {
    Json item;           // a copy of the item record; its `status` is the state word
    std::string origin;  // ORIGIN_WORLD, ORIGIN_MOB, or empty for a copy that never respawns
    // A world item: {area, x, y, container}; a creature's item: {area, mob_id}; null for an ephemeral one.
    Json home;
    ItemState state = ItemState::in_world;
    int64_t tick = 0;  // the round the state last changed
    // An authored item pays its sacrifice once: coming home again does not make it worth gold again.
    bool sacrifice_paid = false;
    // An authored world item is bought by a shop once: it comes home and could be sold again and again.
    bool sold_once = false;
    bool ephemeral() const { return origin.empty(); }
};

// A creature waiting to come back: "defeated" for a few rounds, then "pool" until it respawns.
struct DeadMob {
    std::string area;
    std::string state;
    int64_t tick = 0;
};

// A changed container or door, counting towards its reset.
struct LockableClock {
    std::string area;
    int64_t tick = 0;
};

class RespawnManager : public TickListener {
public:
    explicit RespawnManager(GameServices& services);

    RespawnTimers timers;

    // Items, then creatures, then lockables.
    void on_tick(int64_t tick_number) override;
    std::string listener_name() const override { return "RespawnManager"; }

    // Takes an area's items into the registry as it comes to life: ghosts of items the player or a shop
    // holds leave the ground, containers and doors learn their authored state (and start their reset
    // clock when they differ from it), and every id not yet known is registered where it lies.
    void register_area(Area& area);

    // Hand-overs. `track_item` records an item entering a new place (its `status` says which);
    // `update_item_status` changes only the state of a tracked item (false when untracked).
    void track_item(const std::string& item_id, const Json& item);
    bool update_item_status(const std::string& item_id, std::string_view status);
    // The registry's record and copy of an item, or null.
    const RegistryRecord* record(std::string_view item_id) const;
    const Json* get_item_data(std::string_view item_id) const;

    // Takes a pack item into limbo (quest hand-ins): the instance comes home later, or back to its
    // creature at the next respawn. Returns its data, or none with the refusal posted.
    std::optional<Json> release_held_item(const std::string& item_id);
    // Gives a pack item up for gold, as the item action does.
    bool sacrifice_item(const std::string& item_id);
    // Whether sacrificing this item now pays: a copy that never returns always pays; an authored item
    // pays the first time only (it comes home and could be given up again and again). Claims it.
    bool claim_sacrifice_reward(const std::string& item_id, const Json& item);

    // Whether a shop has already bought this authored world item from the player once (bought copies
    // and generated items never count), and the note of such a sale.
    bool already_sold_once(std::string_view item_id) const;
    void note_sold(const std::string& item_id);

    // A lockable's reset clock starts (or restarts); the area is the current one when empty.
    void note_container_opened(const std::string& lockable_id, const std::string& area_id = {});
    // A creature died (its gear already dropped and tracked, the creature already off its area).
    void handle_mob_defeat(const std::string& mob_id, const Json& mob);

    // Whether an item record is a copy that never respawns: a copy bought from a shop's unlimited
    // wares, or a generated item (a random id or the `random` mark).
    static bool is_ephemeral_item(const Json& item, std::string_view item_id);

    const std::map<std::string, RegistryRecord, std::less<>>& items() const { return items_; }
    const std::map<std::string, DeadMob, std::less<>>& dead_mobs() const { return dead_mobs_; }
    const std::map<std::string, LockableClock, std::less<>>& opened_containers() const { return clocks_; }
    // Rounds until a tracked item next moves on its own (despawn, return home, buyback expiry), or none.
    std::optional<int64_t> rounds_until_next_change(std::string_view item_id) const;

    // The saved registry: {items, dead_mobs, opened_containers} (respawn_state.cpp). Restoring replaces
    // all three and restarts every pending timer at `now`, so a load never fires them all at once;
    // malformed entries are skipped one by one.
    Json save_state() const;
    // The same record written piece by piece (a save's text is made straight from the registry).
    void write_state(RecordSink& out) const;
    void restore_state(const Json& state, int64_t now);

private:
    void items_pass(int64_t now);
    void creatures_pass(int64_t now);
    void lockables_pass(int64_t now);

    // Removes every world copy of the item (loaded areas, and a shop's sold entries), then deletes an
    // ephemeral record or sends the item to limbo.
    void leave_world(const std::string& item_id, int64_t now);
    void remove_world_copies(const std::string& item_id);
    void forget(const std::string& item_id);
    // A world item in limbo comes home; false while it has to wait.
    bool return_home(const std::string& item_id, RegistryRecord& rec, int64_t now);
    // A pooled creature comes back; false while it has to wait.
    bool respawn_creature(const std::string& mob_id, const DeadMob& dead, int64_t now);
    // Keeps the authored gear of a creature definition that is free, claiming it for the creature.
    void reclaim_gear(Json& definition, const std::string& area_id, const std::string& mob_id, int64_t now);
    bool claim_for_mob(const std::string& item_id, const std::string& area_id, const std::string& mob_id, int64_t now);
    void reset_lockable(const std::string& lockable_id, const LockableClock& clock);

    // The live area, loaded on demand; a load failure is reported once per area.
    Area* home_area(const std::string& area_id);
    std::string player_area() const;
    std::string current_area() const;
    RegistryRecord new_record(const Json& item, std::string_view item_id) const;

    GameServices& services_;
    std::map<std::string, RegistryRecord, std::less<>> items_;
    std::map<std::string, DeadMob, std::less<>> dead_mobs_;
    std::map<std::string, LockableClock, std::less<>> clocks_;
    std::set<std::string> unloadable_areas_;
};

}  // namespace tw
