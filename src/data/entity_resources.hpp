#pragma once
// The one accessor layer over the two shapes of combatant: the Player object and a creature record.
// Every read or write of a live entity that may be either kind goes through here, so the difference
// between the shapes (the player's `current_hp` is a creature's `hp`, positions are `x`/`y` against
// `grid_x`/`grid_y`) lives in exactly one place.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"
#include "rules/combat_formulas.hpp"

namespace tw {

class AssetManager;
class Player;

// A combatant: the player, a creature record, or nothing. Identity is the player object or the
// record pointer.
class Entity {
public:
    Entity() = default;
    Entity(Player* player) : player_(player) {}
    Entity(Player& player) : player_(&player) {}
    Entity(RecordPtr record) : record_(std::move(record)) {}

    // The player object, or null.
    Player* player() const { return player_; }
    // The creature record, or null (also for a pointer that does not hold a key-value record).
    Json* record() const { return record_ && record_->is_object() ? record_.get() : nullptr; }
    const RecordPtr& record_ptr() const { return record_; }
    bool is_null() const { return !player_ && !record(); }
    bool operator==(const Entity& other) const { return player_ == other.player_ && record_ == other.record_; }

private:
    Player* player_ = nullptr;
    RecordPtr record_;
};

// Shape
bool is_mob(const Entity& entity);
bool is_player(const Entity& entity);

// Generic fields, by the same name on either shape.
Json get_field(const Entity& entity, std::string_view key, const Json& def = nullptr);
void set_field(const Entity& entity, std::string_view key, const Json& value);
// Removes a transient flag and returns its previous value (`def` when absent).
Json pop_field(const Entity& entity, std::string_view key, const Json& def = nullptr);
// A copy of a list field, or an empty list.
Json get_list(const Entity& entity, std::string_view key);
// The live list of one field, for appending: what is pushed lands in the entity itself, whichever
// shape it has. A creature's list is its record's own; the player's typed lists (traits, learned
// skills, the pack, identified ids, auto-use skills, discovered shrines) take values through their own
// operations (a pushed item record enters the pack through its one add path); the player's other
// lists are its own JSON lists. Short-lived: use it at once, never keep it.
class EntityList {
public:
    void push_back(const Json& value);
    // Appends the record itself (identity kept) to the pack; other lists take a copy.
    void push_back(const RecordPtr& item);
    size_t size() const;
    // A copy of the list as it stands.
    Json snapshot() const;
    // The JSON list itself, when the field is one; null for the player's typed lists.
    Json* json() const { return json_; }

private:
    friend EntityList ensure_list(const Entity& entity, std::string_view key);
    Player* player_ = nullptr;
    std::string key_;
    Json* json_ = nullptr;
};

// The live list, created empty when absent (for appending). Null entity: a scratch list.
EntityList ensure_list(const Entity& entity, std::string_view key);
void set_list(const Entity& entity, std::string_view key, const Json& values);

// Identity
std::string get_name(const Entity& entity, std::string_view def = "creature");
int64_t get_level(const Entity& entity, int64_t def = 1);
std::optional<std::string> get_race(const Entity& entity);
std::optional<std::string> get_class_id(const Entity& entity);
// Raw stats (a copy); set_stat writes one.
StatMap get_stats(const Entity& entity);
void set_stat(const Entity& entity, std::string_view stat, int64_t value);
// The worn gear as a record of slot -> item record (or id, or null). A snapshot for reading: the
// player's worn records are changed through the Player, a creature's through its record.
Json get_equipment(const Entity& entity);
// The same gear read in place, for the rolls every swing makes: `visit(slot, entry)` for each worn slot
// (the entry an item record, an id text, a lock marker or null), and one slot's entry (null when the
// body has no such slot). Nothing is copied.
void for_each_worn(const Entity& entity, const std::function<void(std::string_view slot, const Json& entry)>& visit);
const Json* worn_entry(const Entity& entity, std::string_view slot);

// Traits: the player's include buff-granted ones; a creature's are its record's own list.
std::vector<std::string> get_traits(const Entity& entity);
bool has_trait(const Entity& entity, std::string_view trait);  // case-insensitive
// A creature's complete lower-cased trait list: own, then its race's, then the amphibious pair for
// swimmers. Perception, sight, stealth and terrain passability of creatures all use this one list.
std::vector<std::string> full_mob_traits(const AssetManager& assets, const Json& mob);

// Position
std::optional<std::pair<int64_t, int64_t>> get_xy(const Entity& entity);
void set_xy(const Entity& entity, int64_t x, int64_t y);

// Pools
int64_t get_hp(const Entity& entity);
int64_t get_max_hp(const Entity& entity);  // a creature without `max_hp` reports its `hp`
void set_hp(const Entity& entity, int64_t hp);
bool is_alive(const Entity& entity);
int64_t get_mp(const Entity& entity);
int64_t get_max_mp(const Entity& entity);  // 0: no mana pool
void set_mp(const Entity& entity, int64_t mp);
// Mana minus cost, floored at 0; stored and returned.
int64_t spend_mp(const Entity& entity, int64_t cost);

}  // namespace tw
