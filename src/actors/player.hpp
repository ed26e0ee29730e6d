#pragma once
// The hero: the one player object of a game. Character creation and loading a save fill the same
// instance in place. It holds identity, position, stats, pools, pack and worn gear, traits, effects,
// identification memory, skills and shrine bindings, and keeps the bookkeeping that must stay
// consistent (trait union, identification and renaming of held items, adding and removing gear
// bonuses, the one-shot combat flags). Stat totals and pools come from the shared formulas through
// the asset manager. Generic code reaches fields by name through get_field/set_field.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"
#include "rules/combat_formulas.hpp"

namespace tw {

class AssetManager;

// The bind point: where recall and death return the player.
struct ShrineSpot {
    std::string area;
    int64_t x = 0;
    int64_t y = 0;
};

// A shrine the player has found (a travel destination).
struct DiscoveredShrine {
    std::string area;
    std::string name;
    int64_t x = 0;
    int64_t y = 0;
};

// Worn gear in slot order: slot id -> item record, two-handed lock marker, or null.
using EquipmentMap = nlohmann::ordered_map<std::string, RecordPtr>;

// One line of the character sheet's stat breakdown: where a stat's points come from.
struct StatSource {
    std::string name;
    int64_t amount = 0;
};
struct StatBreakdown {
    int64_t base = 0;
    std::vector<StatSource> sources;
    int64_t total = 0;
};

// The id of an item given as a record (its `id`) or as a bare id text; "" otherwise.
std::string get_item_id(const Json& item_or_id);
std::string get_item_id(const RecordPtr& item);
// The key under which a consumable disguise is remembered: "POTION:crimson".
std::string appearance_key(std::string_view item_type, std::string_view appearance);
// A slot holding the second-hand marker of a two-handed weapon.
bool is_two_handed_lock(const RecordPtr& entry);

class Player {
public:
    Player();

    // Identity and position
    std::string name = "Adventurer";  // stored as typed; escaped where it enters tagged text
    std::string race = "000";
    std::string char_class = "000";
    int64_t level = 1;
    int64_t experience = 0;  // total, not per level
    int64_t money = 0;
    std::string area_id = "test-hub";
    int64_t x = 20;
    int64_t y = 13;
    ShrineSpot bound_shrine{"test-hub", 20, 20};
    std::vector<DiscoveredShrine> discovered_shrines{{"test-hub", "Tarnwick", 20, 20}};
    Json grave = nullptr;      // {area, x, y, xp, killer} or null
    Json _last_hit = nullptr;  // {by, type, kind, label} or null; read once for the death message
    bool hardcore = false;

    // Stats are raw sums (creation value plus worn gear), never capped when stored.
    StatMap stats;
    int64_t max_hp = 0;
    int64_t current_hp = 0;
    int64_t max_mp = 0;  // 0 for classes without mana
    int64_t current_mp = 0;

    // Pack and worn gear
    std::vector<RecordPtr> inventory;
    EquipmentMap equipment;

    // Traits, effects, knowledge
    std::vector<std::string> traits;  // permanent: race, class, passive skills, item passives, curses
    Json buffs = Json::array();
    Json debuffs = Json::array();
    Json active_effects = Json::array();
    std::set<std::string> identified_items;
    std::set<std::string> identified_appearances;
    Json skill_proficiency = Json::object();
    std::vector<std::string> learned_skills;
    std::set<std::string> auto_use_skills;

    // One-shot combat flags
    bool skip_next_attack = false;
    bool off_balance = false;

    // Gear-derived, rebuilt on load
    int64_t damage_bonus = 0;
    int64_t hit_bonus = 0;
    Json resistances = Json::object();  // damage type -> percent

    // Movement state (owned by the movement code)
    double movement_speed = 4.0;  // tiles per second, never below MIN_MOVEMENT_SPEED
    int64_t movement_cooldown = 0;
    bool moving = false;
    Json movement_path = Json::array();
    int64_t global_x = 0;
    int64_t global_y = 0;
    bool is_moving_globally = false;
    Json global_movement_target = nullptr;
    Json global_path = Json::array();

    // The asset manager, remembered by update_stats; needed by stat_breakdown and the gear bookkeeping.
    AssetManager* assets = nullptr;

    static constexpr double MIN_MOVEMENT_SPEED = 0.1;

    // Name-keyed access for the few places that treat the player like a record. Keys are the field
    // names above; a key the player has no field for is kept in a side record.
    std::optional<Json> get_field(std::string_view key) const;
    void set_field(std::string_view key, const Json& value);
    // Removes a transient field: a real field is reset to `def`, a side key is erased; returns the old value.
    Json pop_field(std::string_view key, const Json& def);
    // The live list of a list-valued record field (buffs, debuffs, active_effects, paths, side keys).
    // Not for the typed lists below, which are no JSON lists.
    Json& list_field(std::string_view key);
    // Lists held as typed members: traits, learned_skills, inventory, identified_items,
    // identified_appearances, auto_use_skills, discovered_shrines.
    static bool is_typed_list(std::string_view key);
    // Appends to a typed list through its own operation: a trait through add_trait, an item record
    // into the pack through add_item, an id into its set; a value of the wrong shape is ignored.
    void append_to_list(std::string_view key, const Json& value);
    // A typed list as JSON (the permanent traits only, without those buffs grant).
    Json typed_list(std::string_view key) const;
    // The keys kept in the side record (regeneration carries, immunity rounds ...), for saving.
    const Json& side_fields() const { return extra_; }
    void set_side_fields(const Json& fields) { extra_ = fields.is_object() ? fields : Json::object(); }

    // Stats from race and class: baseline stats, equipment layout, full pools, traits.
    void update_stats(AssetManager& assets);
    // The race-and-class baseline every stat reset uses (creation, update_stats, loading a save).
    static StatMap baseline_stats(const AssetManager& assets, std::string_view race, std::string_view char_class);
    // After a load: stats back to the baseline, gear bonuses applied once, saved pools restored.
    void rebuild_gear_derived_fields(AssetManager& assets);
    // Adds the traits of every passive skill the character knows; never removes any.
    void refresh_traits(const AssetManager& assets);
    // The skill ids the character knows: its race and class kits at its level, and what it was taught.
    std::set<std::string> known_skill_ids(const AssetManager& assets) const;

    // Position
    void move(int64_t dx, int64_t dy);
    void teleport(std::string_view area, int64_t new_x, int64_t new_y);
    Json get_position() const;

    // Shrines
    void record_shrine(std::string_view area, std::string_view shrine_name, int64_t sx, int64_t sy);
    void attune_shrine(std::string_view area, std::string_view shrine_name, int64_t sx, int64_t sy);

    // Traits: permanent ones plus those granted by buffs.
    bool has_trait(std::string_view trait) const;
    std::vector<std::string> get_all_traits() const;
    bool add_trait(std::string_view trait);
    bool remove_trait(std::string_view trait);
    bool toggle_trait(std::string_view trait);

    // Identification memory; learning either re-syncs the names of every held item.
    bool identify_item(std::string_view item_id);
    bool is_item_identified(std::string_view item_id) const;
    bool is_appearance_identified(std::string_view item_type, std::string_view appearance) const;
    bool identify_appearance(std::string_view item_type, std::string_view appearance);
    // Reveals a held item's true name when the player knows it, and marks its id identified.
    void sync_item_identity(Json& item);

    // The pack
    void add_item(const RecordPtr& item);
    bool remove_item(std::string_view item_id);
    RecordPtr get_inventory_item(std::string_view item_id) const;
    bool has_item(std::string_view item_id) const;
    std::vector<std::string> get_inventory_ids() const;

    // Worn gear
    RecordPtr get_equipped_item(std::string_view slot) const;
    std::optional<std::string> get_equipped_item_id(std::string_view slot) const;

    void set_movement_speed(double speed);
    void modify_movement_speed(double multiplier);

    // Character sheet: base, the named sources, and the capped total.
    StatBreakdown stat_breakdown(std::string_view stat) const;

    // Gear bonuses: pools follow stat-scaled changes at once; current values are never raised.
    void apply_item_bonuses(const Json* item_data);
    void remove_item_bonuses(const Json* item_data);

    // One-shot combat flags
    void set_skip_next_attack(bool value) { skip_next_attack = value; }
    void set_off_balance(bool value) { off_balance = value; }
    void clear_combat_states();
    bool consume_skip_attack();
    bool consume_off_balance();

private:
    void sync_held_items();
    void change_item_bonuses(const Json* item_data, int sign);

    Json extra_ = Json::object();
};

}  // namespace tw
