/*
 * Implements the hero's state changes and the bookkeeping that ties them together. Stats, gear
 * bonuses and pools are derived: a reset goes back to the race-and-class baseline and then folds
 * the worn gear in again, so the resets must come before the fold. Items enter the pack through
 * add_item, which also applies what the player has already identified, and new knowledge is pushed
 * back over the held items. The name-keyed accessors map text keys to members and fall back to a
 * side record for other keys. The gear code needs the asset manager pointer, which update_stats
 * and rebuild_gear_derived_fields store first.
 */
#include "actors/player.hpp"

#include <algorithm>
#include <cctype>

#include "combat/gear_bonuses.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "rules/data_limits.hpp"
#include "rules/item_skill_types.hpp"
#include "rules/saturating.hpp"

namespace tw {

namespace {

// A linear search, used before push_back so that a vector keeps its order and still gains no
// duplicate.
bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Lenient reader: a non-array gives an empty list and non-string elements are skipped, so ["a", 3,
// "b"] yields "a" and "b".
std::vector<std::string> string_list(const Json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) return out;
    for (const Json& v : value)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

// Starts from an explicit array so that an empty list becomes [] and not null.
Json to_json(const std::vector<std::string>& list) {
    Json out = Json::array();
    for (const std::string& s : list) out.push_back(s);
    return out;
}

// The output follows the set's sorted order, not the order in which entries were learned.
Json to_json(const std::set<std::string>& set) {
    Json out = Json::array();
    for (const std::string& s : set) out.push_back(s);
    return out;
}

const Json& get_field_or_null(const Json& rec, std::string_view key) {
    // The shared static null lets a missing key be returned by reference without dangling. A found
    // value still points into `rec`, which must outlive the result.
    static const Json null_value;
    const Json* v = find_key(rec, key);
    return v ? *v : null_value;
}

// Copies the record, so editing the resulting JSON does not touch the item itself. An empty slot
// becomes JSON null.
Json item_or_null(const RecordPtr& item) { return item ? *item : Json(nullptr); }

// The record whose `bonus` a worn entry contributes: the slot's own record when it carries one,
// else the item data by id. Lock markers and non-records give null.
const Json* worn_item_data(const RecordPtr& entry, AssetManager* assets, RecordPtr& holder) {
    // A lock marker only blocks the second hand. Counting it as gear would give a two-handed
    // weapon a second entry.
    if (!entry || !entry->is_object() || is_two_handed_lock(entry)) return nullptr;
    if (entry->contains("bonus")) return entry.get();
    if (!assets) return nullptr;
    std::string id = get_item_id(entry);
    if (id.empty()) return nullptr;
    // The returned pointer looks into this record, so the caller's `holder` shares ownership and
    // must stay alive as long as the pointer is used.
    holder = assets->get_item_data(id);
    return holder && holder->is_object() ? holder.get() : nullptr;
}

}  // namespace

std::string get_item_id(const Json& item_or_id) {
    if (item_or_id.is_string()) return item_or_id.get<std::string>();
    return get_str(item_or_id, "id");
}

std::string get_item_id(const RecordPtr& item) { return item ? get_item_id(*item) : std::string(); }

// Only the type is folded to upper case. The appearance is kept as given, so "crimson" and
// "Crimson" are different keys.
std::string appearance_key(std::string_view item_type, std::string_view appearance) {
    return to_upper(item_type) + ":" + std::string(appearance);
}

// The presence of the key decides; its value is not looked at.
bool is_two_handed_lock(const RecordPtr& entry) {
    return entry && entry->is_object() && entry->contains("_two_handed_lock");
}

// Gives each named stat a value before any asset manager is known. The pools stay at 0 until
// update_stats or a load fills them.
Player::Player() {
    for (std::string_view stat : STAT_NAMES) stats[std::string(stat)] = DEFAULT_STAT_STARTING;
}

// ---------------------------------------------------------------------------------------------------
// Name-keyed access

std::optional<Json> Player::get_field(std::string_view key) const {
    // Returns copies, so changing the result does not change the player. A field that holds JSON
    // null comes back as a null value, while nullopt means that neither a member nor a side key
    // matched.
    if (key == "name") return name;
    if (key == "race") return race;
    if (key == "char_class") return char_class;
    if (key == "level") return level;
    if (key == "experience") return experience;
    if (key == "money") return money;
    if (key == "area_id") return area_id;
    if (key == "x") return x;
    if (key == "y") return y;
    if (key == "bound_shrine") return Json{{"area", bound_shrine.area}, {"x", bound_shrine.x}, {"y", bound_shrine.y}};
    if (key == "discovered_shrines") {
        Json out = Json::array();
        for (const DiscoveredShrine& s : discovered_shrines)
            out.push_back({{"area", s.area}, {"name", s.name}, {"x", s.x}, {"y", s.y}});
        return out;
    }
    if (key == "grave") return grave;
    if (key == "_last_hit") return _last_hit;
    if (key == "hardcore") return hardcore;
    if (key == "stats") return stats_to_json(stats);
    if (key == "max_hp") return max_hp;
    if (key == "current_hp") return current_hp;
    if (key == "max_mp") return max_mp;
    if (key == "current_mp") return current_mp;
    if (key == "inventory") {
        // Keeps the position of null entries, so indexes in the JSON match those of the pack.
        Json out = Json::array();
        for (const RecordPtr& item : inventory) out.push_back(item_or_null(item));
        return out;
    }
    if (key == "equipment") {
        Json out = Json::object();
        for (const auto& [slot, item] : equipment) out[slot] = item_or_null(item);
        return out;
    }
    if (key == "traits") return to_json(traits);
    if (key == "buffs") return buffs;
    if (key == "debuffs") return debuffs;
    if (key == "active_effects") return active_effects;
    if (key == "identified_items") return to_json(identified_items);
    if (key == "identified_appearances") return to_json(identified_appearances);
    if (key == "skill_proficiency") return skill_proficiency;
    if (key == "learned_skills") return to_json(learned_skills);
    if (key == "auto_use_skills") return to_json(auto_use_skills);
    if (key == "skip_next_attack") return skip_next_attack;
    if (key == "off_balance") return off_balance;
    if (key == "damage_bonus") return damage_bonus;
    if (key == "hit_bonus") return hit_bonus;
    if (key == "resistances") return resistances;
    if (key == "movement_speed") return movement_speed;
    if (key == "movement_cooldown") return movement_cooldown;
    if (key == "moving") return moving;
    if (key == "movement_path") return movement_path;
    if (key == "global_x") return global_x;
    if (key == "global_y") return global_y;
    if (key == "is_moving_globally") return is_moving_globally;
    if (key == "global_movement_target") return global_movement_target;
    if (key == "global_path") return global_path;
    // Side keys are looked up last, so a side entry that shares a member's name is hidden by the
    // member here.
    if (const Json* v = find_key(extra_, key)) return *v;
    return std::nullopt;
}

// Writes the member directly, without the side effects of the dedicated operations: setting
// `equipment` applies no bonuses and setting `inventory` reveals no names. A value of the wrong
// shape leaves a text field unchanged but empties a list.
void Player::set_field(std::string_view key, const Json& v) {
    auto text = [&v](std::string& field) {
        if (v.is_string()) field = v.get<std::string>();
    };
    // The current value is passed as the fallback for input that as_int cannot read.
    auto integer = [&v](int64_t& field) { field = as_int(v, field); };
    auto flag = [&v](bool& field) { field = is_truthy(v); };
    auto list = [&v](Json& field) { field = v.is_array() ? v : Json::array(); };
    if (key == "name") text(name);
    else if (key == "race") text(race);
    else if (key == "char_class") text(char_class);
    else if (key == "level") integer(level);
    else if (key == "experience") integer(experience);
    else if (key == "money") integer(money);
    else if (key == "area_id") text(area_id);
    else if (key == "x") integer(x);
    else if (key == "y") integer(y);
    else if (key == "bound_shrine") bound_shrine = {get_str(v, "area", bound_shrine.area), get_int(v, "x", 0), get_int(v, "y", 0)};
    else if (key == "discovered_shrines") {
        // Cleared before the shape check, so a non-array value leaves no discovered shrines at
        // all.
        discovered_shrines.clear();
        if (v.is_array())
            for (const Json& s : v)
                if (s.is_object())
                    discovered_shrines.push_back({get_str(s, "area"), get_str(s, "name"), get_int(s, "x", 0), get_int(s, "y", 0)});
    } else if (key == "grave") grave = v;
    else if (key == "_last_hit") _last_hit = v;
    else if (key == "hardcore") flag(hardcore);
    else if (key == "stats") stats = stats_from_json(v);
    else if (key == "max_hp") integer(max_hp);
    else if (key == "current_hp") integer(current_hp);
    else if (key == "max_mp") integer(max_mp);
    else if (key == "current_mp") integer(current_mp);
    else if (key == "inventory") {
        // Replaces the whole pack with fresh copies of the records, so pointers taken from the old
        // pack no longer refer to items the player holds. Entries that are not objects are
        // dropped.
        inventory.clear();
        if (v.is_array())
            for (const Json& item : v)
                if (item.is_object()) inventory.push_back(std::make_shared<Json>(item));
    } else if (key == "equipment") {
        // Unlike the pack, a non-object entry keeps its key and becomes an empty slot. The slot
        // set matters because update_stats compares it with the race's layout.
        equipment.clear();
        if (v.is_object())
            for (auto it = v.begin(); it != v.end(); ++it)
                equipment[it.key()] = it.value().is_object() ? std::make_shared<Json>(it.value()) : nullptr;
    } else if (key == "traits") traits = string_list(v);
    else if (key == "buffs") list(buffs);
    else if (key == "debuffs") list(debuffs);
    else if (key == "active_effects") list(active_effects);
    else if (key == "identified_items") {
        // Going through a set collapses repeated ids.
        auto l = string_list(v);
        identified_items = {l.begin(), l.end()};
    } else if (key == "identified_appearances") {
        auto l = string_list(v);
        identified_appearances = {l.begin(), l.end()};
    } else if (key == "skill_proficiency") skill_proficiency = v.is_object() ? v : Json::object();
    else if (key == "learned_skills") learned_skills = string_list(v);
    else if (key == "auto_use_skills") {
        auto l = string_list(v);
        auto_use_skills = {l.begin(), l.end()};
    } else if (key == "skip_next_attack") flag(skip_next_attack);
    else if (key == "off_balance") flag(off_balance);
    else if (key == "damage_bonus") integer(damage_bonus);
    else if (key == "hit_bonus") integer(hit_bonus);
    else if (key == "resistances") resistances = v.is_object() ? v : Json::object();
    else if (key == "movement_speed") set_movement_speed(as_double(v, movement_speed));
    else if (key == "movement_cooldown") integer(movement_cooldown);
    else if (key == "moving") flag(moving);
    else if (key == "movement_path") list(movement_path);
    else if (key == "global_x") integer(global_x);
    else if (key == "global_y") integer(global_y);
    else if (key == "is_moving_globally") flag(is_moving_globally);
    else if (key == "global_movement_target") global_movement_target = v;
    else if (key == "global_path") list(global_path);
    else extra_[std::string(key)] = v;
}

Json Player::pop_field(std::string_view key, const Json& def) {
    // The side record is tried first because its keys can be erased outright. A member cannot
    // disappear, so it is overwritten with `def` through set_field, whose shape rules then apply:
    // popping `_last_hit` with a null default returns the old record and leaves null behind.
    if (auto it = extra_.find(key); it != extra_.end()) {
        Json old = *it;
        extra_.erase(it);
        return old;
    }
    // The old value is copied out before the reset, as set_field would overwrite it.
    std::optional<Json> old = get_field(key);
    if (!old) return def;
    set_field(key, def);
    return *old;
}

bool Player::is_typed_list(std::string_view key) {
    // Must stay in step with the vector and set members: a name missing here makes append_to_list
    // ignore the key. `equipment` is left out because it is a map.
    for (std::string_view typed : {"traits", "learned_skills", "inventory", "identified_items", "identified_appearances",
                                   "auto_use_skills", "discovered_shrines"})
        if (key == typed) return true;
    return false;
}

void Player::append_to_list(std::string_view key, const Json& value) {
    if (key == "traits") {
        // add_trait refuses a trait that is already present, so appending twice has no further
        // effect.
        if (value.is_string()) add_trait(value.get<std::string>());
    } else if (key == "inventory") {
        // Makes a new record from the value, so the caller's JSON and the pack item are
        // independent afterwards.
        if (value.is_object()) add_item(std::make_shared<Json>(value));
    } else if (key == "learned_skills") {
        if (value.is_string() && !contains(learned_skills, value.get<std::string>()))
            learned_skills.push_back(value.get<std::string>());
    } else if (is_typed_list(key)) {
        // The other typed lists take a round trip through JSON: copy out, append, write back.
        // set_field then filters the new element, so a number appended to identified_items is
        // dropped and a repeated id collapses in the set.
        Json list = typed_list(key);
        list.push_back(value);
        set_field(key, list);
    }
}

Json Player::typed_list(std::string_view key) const {
    if (key == "traits") return to_json(traits);
    std::optional<Json> v = get_field(key);
    return v && v->is_array() ? *v : Json::array();
}

Json& Player::list_field(std::string_view key) {
    // Returns a reference to the live member, so edits take effect at once, without set_field.
    if (key == "buffs") return buffs;
    if (key == "debuffs") return debuffs;
    if (key == "active_effects") return active_effects;
    if (key == "movement_path") return movement_path;
    if (key == "global_path") return global_path;
    // Typed lists (traits, pack, skills) have their own operations; other keys live in the side record.
    Json& slot = extra_[std::string(key)];
    // A new key starts as null and becomes an empty list here. An existing value of another type
    // is replaced, so its content is lost.
    if (!slot.is_array()) slot = Json::array();
    return slot;
}

// ---------------------------------------------------------------------------------------------------
// Stats from race and class

StatMap Player::baseline_stats(const AssetManager& assets, std::string_view race_id, std::string_view class_id) {
    StatMap out;
    // Two layers: the general starting value for each named stat, then the race-and-class values,
    // which replace and do not add. A stat that starts at 10 and is listed as 12 comes out as 12,
    // not 22.
    for (std::string_view stat : STAT_NAMES) out[std::string(stat)] = assets.stat_starting(stat);
    for (const auto& [stat, value] : assets.base_stats_for(race_id, class_id)) out[stat] = value;
    return out;
}

void Player::update_stats(AssetManager& asset_manager) {
    // Stored before anything else because apply_item_bonuses below reads this member to recompute
    // the pools.
    assets = &asset_manager;
    stats = baseline_stats(asset_manager, race, char_class);
    // Cleared together with the stats so that the gear loop further down adds to a clean base.
    // Without the reset, a second call would count worn gear twice.
    damage_bonus = 0;
    hit_bonus = 0;
    resistances = Json::object();

    // The body: one entry per layout slot. A body that no longer matches is rebuilt empty and its
    // worn items go back to the pack rather than vanish.
    std::vector<std::string> slot_ids;
    // Empty and repeated slot ids are skipped, so the size of this list can be compared directly
    // with the number of keys in `equipment`.
    for (const Json& slot : asset_manager.get_race_equipment_layout(race)) {
        std::string id = get_str(slot, "slot_id");
        if (!id.empty() && !contains(slot_ids, id)) slot_ids.push_back(id);
    }
    // Both sides hold unique ids, so equal size plus each layout slot being present means the same
    // set. An empty `equipment` counts as no match, which gives a new character its slots.
    bool matches = !equipment.empty() && equipment.size() == slot_ids.size() &&
                   std::all_of(slot_ids.begin(), slot_ids.end(), [this](const std::string& s) { return equipment.count(s) > 0; });
    if (!matches) {
        for (const auto& [slot, item] : equipment) {
            // Lock markers are dropped instead of moved, as they are no items and would turn up in
            // the pack as entries of their own.
            if (item && item->is_object() && !is_two_handed_lock(item)) {
                (*item)["status"] = "inventory";
                add_item(item);
            }
        }
        // Cleared only after the items were handed to the pack, which shares ownership of the same
        // records.
        equipment.clear();
        for (const std::string& s : slot_ids) equipment[s] = nullptr;
    }

    // The pools are taken from the bare body first, since the gear step adds only the change each
    // item causes. If the formula gives 100 bare and 112 with an item's stats, that item adds 12.
    max_hp = asset_manager.max_hp(*this);
    max_mp = asset_manager.max_mp(*this);
    // Gear still worn counts exactly as when it was put on.
    for (const auto& [slot, entry] : equipment) {
        RecordPtr holder;
        if (const Json* data = worn_item_data(entry, assets, holder)) apply_item_bonuses(data);
    }
    // Filled after the gear loop, because applying gear lowers current values at most and would
    // leave them short of the new maximum.
    current_hp = max_hp;
    current_mp = max_mp;

    // The list is built anew from race, class and passive skills, so traits from any other source
    // are gone after this call.
    traits.clear();
    for (const Json* rec : {asset_manager.get_race(race), asset_manager.get_class(char_class)}) {
        if (!rec) continue;
        for (const std::string& t : string_list(get_field_or_null(*rec, "traits")))
            if (!contains(traits, t)) traits.push_back(t);
    }
    // Comes last because clearing the list would also remove the traits granted by passive skills.
    refresh_traits(asset_manager);
}

void Player::rebuild_gear_derived_fields(AssetManager& asset_manager) {
    assets = &asset_manager;
    // The pools are set aside because the fold below can change them through flat hp and mp
    // bonuses. The loaded maximums already stand for the finished totals.
    int64_t hp = current_hp, hp_max = max_hp, mp = current_mp, mp_max = max_mp;
    stats = baseline_stats(asset_manager, race, char_class);
    damage_bonus = 0;
    hit_bonus = 0;
    resistances = Json::object();
    for (const auto& [slot, entry] : equipment) {
        RecordPtr holder;
        if (const Json* data = worn_item_data(entry, assets, holder)) {
            // Calls the fold directly and not through apply_item_bonuses, which would also
            // recompute the maximums and clamp the current values.
            if (const Json* bonus = find_key(*data, "bonus")) adjust_combat_bonuses(Entity(this), *bonus, +1);
        }
    }
    // Puts the pools back exactly as they were: a character loaded at 45 of 120 hp still has 45 of
    // 120 after the rebuild.
    current_hp = hp;
    max_hp = hp_max;
    current_mp = mp;
    max_mp = mp_max;
}

std::set<std::string> Player::known_skill_ids(const AssetManager& asset_manager) const {
    std::set<std::string> known;
    // Either lookup may give null for an unknown id; that source is then skipped and the other
    // still counts.
    for (const Json* rec : {asset_manager.get_race(race), asset_manager.get_class(char_class)}) {
        if (!rec) continue;
        const Json* kit = find_key(*rec, "skills");
        if (kit && kit->is_object()) {
            for (auto it = kit->begin(); it != kit->end(); ++it) {
                // In an object kit the value is the level at which the skill is gained. At level
                // 3, an entry of 3 or null is known and an entry of 5 is not; a value that cannot
                // be read falls back to 1.
                if (it.value().is_null() || as_int(it.value(), 1) <= level) known.insert(it.key());
            }
        } else if (kit && kit->is_array()) {
            // A kit given as an array carries no levels, so no level check is made here.
            for (const std::string& id : kit_skill_ids(*rec)) known.insert(id);
        }
    }
    // Taught skills are added whatever the level, and the set merges those that the kits also
    // list.
    known.insert(learned_skills.begin(), learned_skills.end());
    return known;
}

void Player::refresh_traits(const AssetManager& asset_manager) {
    for (const std::string& id : known_skill_ids(asset_manager)) {
        const Json* skill = asset_manager.get_skill(id);
        // Ids without skill data are passed over, and only passive skills grant lasting traits
        // here.
        if (!skill || get_str(*skill, "skill_type") != "passive") continue;
        for (const std::string& t : string_list(get_field_or_null(*skill, "grants_traits")))
            if (!contains(traits, t)) traits.push_back(t);
    }
}

// ---------------------------------------------------------------------------------------------------
// Position and shrines

void Player::move(int64_t dx, int64_t dy) {
    // A plain offset without any check for bounds or obstacles; the caller decides whether the
    // step is allowed.
    x += dx;
    y += dy;
}

void Player::teleport(std::string_view area, int64_t new_x, int64_t new_y) {
    // Changes only area and coordinates. Paths and movement flags keep their values.
    area_id = std::string(area);
    x = new_x;
    y = new_y;
}

Json Player::get_position() const { return Json{{"area_id", area_id}, {"x", x}, {"y", y}}; }

void Player::record_shrine(std::string_view area, std::string_view shrine_name, int64_t sx, int64_t sy) {
    // The list holds one shrine per area: finding another in a known area overwrites its name and
    // position instead of adding an entry.
    for (DiscoveredShrine& s : discovered_shrines) {
        if (s.area == area) {
            s.name = std::string(shrine_name);
            s.x = sx;
            s.y = sy;
            return;
        }
    }
    discovered_shrines.push_back({std::string(area), std::string(shrine_name), sx, sy});
}

void Player::attune_shrine(std::string_view area, std::string_view shrine_name, int64_t sx, int64_t sy) {
    // Binding also records the shrine, so the bind point is a known travel destination as well.
    record_shrine(area, shrine_name, sx, sy);
    bound_shrine = {std::string(area), sx, sy};
}

// ---------------------------------------------------------------------------------------------------
// Traits

bool Player::has_trait(std::string_view trait) const {
    // A buff grants a trait in two ways: by its effect type, which acts as a trait name, or by its
    // `grants_traits` list. get_all_traits must follow the same rule.
    if (contains(traits, trait)) return true;
    for (const Json& buff : buffs) {
        if (get_str(buff, "effect_type") == trait) return true;
        if (contains(string_list(get_field_or_null(buff, "grants_traits")), trait)) return true;
    }
    return false;
}

std::vector<std::string> Player::get_all_traits() const {
    // Permanent traits come first in their stored order, then those from buffs, with duplicates
    // left out.
    std::vector<std::string> out = traits;
    for (const Json& buff : buffs) {
        for (const std::string& t : string_list(get_field_or_null(buff, "grants_traits")))
            if (!contains(out, t)) out.push_back(t);
        std::string effect = get_str(buff, "effect_type");
        if (!effect.empty() && !contains(out, effect)) out.push_back(effect);
    }
    return out;
}

bool Player::add_trait(std::string_view trait) {
    if (contains(traits, trait)) return false;
    traits.emplace_back(trait);
    return true;
}

bool Player::remove_trait(std::string_view trait) {
    // Looks only at permanent traits, so a trait that a buff also grants still shows in has_trait
    // afterwards.
    auto it = std::find(traits.begin(), traits.end(), trait);
    if (it == traits.end()) return false;
    traits.erase(it);
    return true;
}

bool Player::toggle_trait(std::string_view trait) {
    // The result is the new state of the permanent list: false when the trait was just removed,
    // true when it was just added.
    if (remove_trait(trait)) return false;
    add_trait(trait);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Identification

bool Player::identify_item(std::string_view item_id) {
    // Returns true even for an id that was already known, and the names are synced again in that
    // case too.
    identified_items.insert(std::string(item_id));
    sync_held_items();
    return true;
}

bool Player::is_item_identified(std::string_view item_id) const {
    return identified_items.count(std::string(item_id)) > 0;
}

bool Player::is_appearance_identified(std::string_view item_type, std::string_view appearance) const {
    return identified_appearances.count(appearance_key(item_type, appearance)) > 0;
}

bool Player::identify_appearance(std::string_view item_type, std::string_view appearance) {
    if (appearance.empty()) return false;
    // The insert reports whether the key was new. A known appearance returns false and skips the
    // sync, as nothing has changed.
    if (!identified_appearances.insert(appearance_key(item_type, appearance)).second) return false;
    sync_held_items();
    return true;
}

void Player::sync_item_identity(Json& item) {
    if (!item.is_object()) return;
    std::string appearance = get_str(item, "appearance");
    std::string id = get_str(item, "id");
    // Either form of knowledge is enough: the appearance under its item type, or the item's own
    // id.
    bool known = (!appearance.empty() && is_appearance_identified(get_str(item, "item_type"), appearance)) ||
                 (!id.empty() && is_item_identified(id));
    if (!known) return;
    std::string reveal = get_str(item, "identified_name");
    // An explicit `identified_name` wins. Otherwise the name is built from two parts, so base
    // "Scroll" and spell "Light" give "Scroll of Light"; if either part is missing, the old name
    // stays.
    if (reveal.empty()) {
        std::string spell = get_str(item, "spell_name");
        std::string base = get_str(item, "base_name");
        if (!spell.empty() && !base.empty()) reveal = base + " of " + spell;
    }
    if (!reveal.empty()) item["name"] = reveal;
    // Carries knowledge from appearance to id, so later checks by id, such as the one in
    // stat_breakdown, also treat the item as identified.
    if (!id.empty()) identified_items.insert(id);
}

void Player::sync_held_items() {
    for (const RecordPtr& item : inventory)
        if (item) sync_item_identity(*item);
    for (const auto& [slot, item] : equipment)
        if (item && !is_two_handed_lock(item)) sync_item_identity(*item);
}

// ---------------------------------------------------------------------------------------------------
// The pack and worn gear

void Player::add_item(const RecordPtr& item) {
    // Takes shared ownership and edits the record in place, so other holders of the pointer see
    // the changes. Null and non-object records are ignored.
    if (!item || !item->is_object()) return;
    // The item now lies in the pack, so its link to a container no longer holds.
    item->erase("container_id");
    if (auto it = item->find("skills"); it != item->end() && it->is_array()) {
        for (Json& entry : *it) {
            if (!entry.is_object()) continue;
            // Caught per entry, so one unreadable skill neither stops the others from being
            // normalized nor keeps the item out of the pack.
            try {
                entry = normalize_item_skill(entry);
            } catch (const std::exception&) {
                // An entry that cannot be read stays as it was.
            }
        }
    }
    sync_item_identity(*item);
    inventory.push_back(item);
}

bool Player::remove_item(std::string_view item_id) {
    // Removes only the first match, so one of several equal items goes per call. Returning right
    // after the erase matters, since the iterator is no longer valid.
    for (auto it = inventory.begin(); it != inventory.end(); ++it) {
        if (get_item_id(*it) == item_id) {
            inventory.erase(it);
            return true;
        }
    }
    return false;
}

// Gives the first match as a shared pointer to the live record, so changes made through it reach
// the pack item.
RecordPtr Player::get_inventory_item(std::string_view item_id) const {
    for (const RecordPtr& item : inventory)
        if (get_item_id(item) == item_id) return item;
    return nullptr;
}

bool Player::has_item(std::string_view item_id) const { return get_inventory_item(item_id) != nullptr; }

std::vector<std::string> Player::get_inventory_ids() const {
    std::vector<std::string> out;
    // One id per pack entry, with duplicates kept; an entry without an id gives an empty string.
    for (const RecordPtr& item : inventory) out.push_back(get_item_id(item));
    return out;
}

RecordPtr Player::get_equipped_item(std::string_view slot) const {
    auto it = equipment.find(std::string(slot));
    // Null stands both for an empty slot and for a slot the body does not have.
    return it == equipment.end() ? nullptr : it->second;
}

std::optional<std::string> Player::get_equipped_item_id(std::string_view slot) const {
    RecordPtr item = get_equipped_item(slot);
    std::string id = get_item_id(item);
    if (id.empty()) return std::nullopt;
    return id;
}

// The floor keeps the speed above zero. Halving 4.0 gives 2.0, while a multiplier of 0 gives 0.1,
// and dividing the factor out again does not restore a speed that hit the floor.
void Player::set_movement_speed(double speed) { movement_speed = std::max(speed, MIN_MOVEMENT_SPEED); }

void Player::modify_movement_speed(double multiplier) { set_movement_speed(movement_speed * multiplier); }

// ---------------------------------------------------------------------------------------------------
// Character sheet and gear bonuses

StatBreakdown Player::stat_breakdown(std::string_view stat) const {
    auto raw = stats.find(stat);
    int64_t current = raw == stats.end() ? DEFAULT_STAT_STARTING : raw->second;
    // Without an asset manager neither baseline nor gear data can be looked up, so the stored raw
    // value serves as both base and total, with no sources.
    if (!assets) return {current, {}, current};
    StatBreakdown out;
    StatMap baseline = baseline_stats(*assets, race, char_class);
    out.base = baseline.count(std::string(stat)) ? baseline[std::string(stat)] : DEFAULT_STAT_STARTING;

    int64_t unidentified_total = 0;
    int unidentified_count = 0;
    for (const auto& [slot, entry] : equipment) {
        RecordPtr holder;
        const Json* data = worn_item_data(entry, assets, holder);
        if (!data) continue;
        // The bonus goes through the shared gear summation, here for a single item, and is then
        // clamped so that one record cannot exceed the data limit in either direction.
        Json bonus = sum_gear_bonuses({get_field_or_null(*data, "bonus")});
        int64_t amount = std::clamp(get_int(bonus, stat, 0), -MAX_DATA_BONUS, MAX_DATA_BONUS);
        if (amount == 0) continue;
        std::string id = get_str(*data, "id");
        // Unidentified gear is merged into one nameless line, so the sheet does not tell which
        // item gives what: +2 and +3 from two such items show as "Unidentified items" with 5. Gear
        // without an id is listed by name.
        if (!id.empty() && !is_item_identified(id)) {
            unidentified_total += amount;
            ++unidentified_count;
        } else {
            std::string item_name = get_str(*data, "name");
            out.sources.push_back({item_name.empty() ? "gear" : item_name, amount});
        }
    }
    if (unidentified_count > 0)
        out.sources.push_back({unidentified_count == 1 ? "Unidentified item" : "Unidentified items", unidentified_total});
    for (const Json& buff : buffs) {
        int64_t value = get_int(buff, "effect_value", 0);
        // Only buffs marked `flat_stat` are listed, and for those the effect type names the stat
        // they change.
        if (is_truthy(buff, "flat_stat") && get_str(buff, "effect_type") == stat && value != 0) {
            std::string buff_name = get_str(buff, "name");
            out.sources.push_back({buff_name.empty() ? "Buff" : buff_name, value});
        }
    }
    // The total comes from the shared formula and not from adding up the lines above, so it can
    // differ from their sum where a cap applies. The cast is there because Entity is built from a
    // non-const Player.
    out.total = assets->effective_stat(Entity(const_cast<Player*>(this)), stat, out.base);
    return out;
}

void Player::apply_item_bonuses(const Json* item_data) { change_item_bonuses(item_data, +1); }

// The exact counterpart of apply_item_bonuses; it must get the same bonus data that was applied,
// or a remainder stays in the stats.
void Player::remove_item_bonuses(const Json* item_data) { change_item_bonuses(item_data, -1); }

void Player::change_item_bonuses(const Json* item_data, int sign) {
    if (!item_data) return;
    const Json* bonus = find_key(*item_data, "bonus");
    // An item without bonuses leaves everything untouched, including the clamp at the end.
    if (!bonus || !bonus->is_object() || bonus->empty()) return;
    // Measured before the stats change, since only the difference is passed on to the pools. If
    // the formula goes from 100 to 106, max_hp gains 6, and taking the item off gives the 6 back.
    int64_t hp_before = assets ? assets->max_hp(*this) : 0;
    int64_t mp_before = assets ? assets->max_mp(*this) : 0;
    adjust_combat_bonuses(Entity(this), *bonus, sign);
    if (assets) {
        // Stat-scaled changes reach the pools at once, on top of the flat hp/mp the fold added.
        max_hp = saturating_add(max_hp, saturating_sub(assets->max_hp(*this), hp_before));
        max_mp = saturating_add(max_mp, saturating_sub(assets->max_mp(*this), mp_before));
    }
    // Losing gear can push a maximum below the current value: 50 hp with a new maximum of 45
    // becomes 45. A higher maximum leaves the current value alone.
    current_hp = std::min(current_hp, max_hp);
    current_mp = std::min(current_mp, max_mp);
}

// ---------------------------------------------------------------------------------------------------
// Combat flags

void Player::clear_combat_states() {
    skip_next_attack = false;
    off_balance = false;
}

bool Player::consume_skip_attack() {
    // Reads and clears in one step, so the flag costs one attack: a second call returns false
    // until it is set again.
    bool was = skip_next_attack;
    skip_next_attack = false;
    return was;
}

bool Player::consume_off_balance() {
    // Works the same way, so being off balance counts for a single use.
    bool was = off_balance;
    off_balance = false;
    return was;
}

}  // namespace tw
