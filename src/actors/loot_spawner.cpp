/*
 * Rolls loot for creatures and treasure chests and keeps the item cache in step with what they
 * hold. Generated pieces pass through register_random_item, which gives them an id and caches them
 * before they are worn, carried or laid in a chest; coins skip this and are added to the
 * creature's money. The `random_rolled` flag on the creature or chest record is the shared guard
 * against a second roll. Nothing outlives a call except in the records, the area's item list and
 * the cache, so a load has to register held items again and a creature leaving play has to release
 * them.
 */
#include "actors/loot_spawner.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "rules/combat_formulas.hpp"
#include "rules/mob_power.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// Money read from a creature record is kept to this range; adding to it saturates.
constexpr int64_t MAX_MONEY = int64_t{1} << 50;

// `word` must be given in lower case, because just the list's entries are lowered before the
// comparison. A null pointer or a value that is not a list counts as not having the word.
bool has_text(const Json* list, std::string_view word) {
    if (!list || !list->is_array()) return false;
    for (const Json& v : *list)
        if (v.is_string() && to_lower(v.get<std::string>()) == word) return true;
    return false;
}

bool is_two_handed_item(const Json& item) {
    return get_bool(item, "two_handed", false) || has_text(find_key(item, "traits"), "two_handed");
}

bool is_gear(const Json& item) {
    std::string type = to_upper(get_str(item, "item_type"));
    return type == "WEAPON" || type == "ARMOR" || type == "JEWELRY";
}

// A creature record, as opposed to an item or anything else handed in by mistake.
bool is_creature(const Json& mob) { return mob.is_object() && !mob.contains("item_type"); }

std::string race_of(const Json& mob) { return get_str(mob, "race", get_str(mob, "race_id")); }

// The record behind an equipment entry: the entry itself, or the cache's record for its id.
const Json* entry_record(AssetManager& assets, const Json& entry, RecordPtr& hold) {
    // The pointer returned is borrowed: it points into the entry itself or into the record `hold`
    // keeps alive, so the caller must keep `hold` in scope while using it.
    if (entry.is_object()) return &entry;
    if (entry.is_string()) {
        hold = assets.get_item_data(entry.get<std::string>());
        return hold ? hold.get() : nullptr;
    }
    return nullptr;
}

// Either sign is enough, the shape of the id or the `random` flag. An entry that is a bare id
// string is never counted.
bool entry_is_random(const Json& entry) {
    return entry.is_object() && (AssetManager::is_random_item_id(get_str(entry, "id")) || get_bool(entry, "random", false));
}

// Every item entry a creature wears or carries, records only.
template <class Fn>
void each_held_record(const Json& mob, Fn&& fn) {
    if (const Json* eq = find_key(mob, "equipment"); eq && eq->is_object())
        for (const Json& entry : *eq)
            if (entry.is_object()) fn(entry);
    if (const Json* inv = find_key(mob, "inventory"); inv && inv->is_array())
        for (const Json& entry : *inv)
            if (entry.is_object()) fn(entry);
}

}  // namespace

std::string fresh_random_item_id(RandomSource& ids) {
    // The two draws are separate statements so that their order is fixed and a seeded source
    // repeats its ids. The mask keeps 48 bits, the low 16 of `high` and all of `low`: 0x12345678
    // and 0x9abcdef0 give "rnd_56789abcdef0".
    uint64_t high = ids.next_u32();
    uint64_t low = ids.next_u32();
    uint64_t bits = ((high << 32) | low) & 0xffffffffffffull;
    char text[16];
    std::snprintf(text, sizeof text, "%012llx", static_cast<unsigned long long>(bits));
    return std::string("rnd_") + text;
}

std::string register_random_item(Json& item, AssetManager& assets) {
    std::string id;
    // Draws again while the cache already holds the id, so a new item never takes over another's
    // entry.
    do {
        id = fresh_random_item_id(assets.item_id_source());
    } while (assets.items.count(id));
    // The id leads the record, so a dumped item reads from its id.
    Json out = Json::object();
    out["id"] = id;
    // The values are moved out, leaving `item` hollow until it is replaced below. An id the item
    // already had is dropped in favour of the new one.
    for (auto it = item.begin(); it != item.end(); ++it)
        if (it.key() != "id") out[it.key()] = std::move(it.value());
    out["random"] = true;
    item = std::move(out);
    // Registered last, so that the cached record carries the new id and the `random` mark.
    assets.register_item(item);
    return id;
}

bool mob_uses_gear(const AssetManager& assets, const Json& mob) {
    const Json* race = assets.get_race(race_of(mob));
    const Json* cls = assets.get_class(record_class_id(mob).value_or(""));
    // A race or class that cannot be found forbids nothing; one explicit false on either side is
    // enough to refuse gear.
    return (!race || get_bool(*race, "uses_gear", true)) && (!cls || get_bool(*cls, "uses_gear", true));
}

std::string creature_wear_slot(AssetManager& assets, const Json& mob, const Json& item) {
    const std::string race = race_of(mob);
    const Json empty = Json::object();
    const Json* eq = find_key(mob, "equipment");
    const Json& equipment = eq && eq->is_object() ? *eq : empty;
    // A slot counts as free when its key is absent or its value is not truthy, so an emptied slot
    // whose key remains can still be used.
    auto slot_free = [&equipment](const std::string& slot) {
        const Json* v = find_key(equipment, slot);
        return !v || !is_truthy(*v);
    };
    if (is_two_handed_item(item)) {
        auto pair = assets.find_two_weapon_slots(race, equipment);
        return pair ? pair->first : std::string();
    }
    std::optional<std::string> slot = assets.find_slot_for_item(race, item, &equipment);
    // The slot found for the item may already be occupied, and rolled gear must not push out what
    // is worn, so it is checked again here.
    if (!slot || !slot_free(*slot)) return {};
    // The second hand of a worn two-handed weapon stays empty.
    if (auto pair = assets.two_handed_slot_pair(race); pair && *slot == pair->second) {
        RecordPtr hold;
        const Json* entry = find_key(equipment, pair->first);
        const Json* held = entry ? entry_record(assets, *entry, hold) : nullptr;
        if (held && is_two_handed_item(*held)) return {};
    }
    return *slot;
}

void roll_mob_loot(Json& mob, const ItemGenerator& generator, AssetManager& assets, RandomSource& rng) {
    if (!is_creature(mob) || is_truthy(mob, "random_rolled")) return;
    // Marked before the roll, so a creature that rolls nothing has still had its one chance.
    mob["random_rolled"] = true;
    int64_t level = std::max<int64_t>(1, get_int(mob, "level", 1));
    int64_t bonus = get_bool(mob, "elite", false) ? elite_bonus_items(assets.combat_config) : 0;
    std::vector<Json> loot = generator.roll_drop(level, rng, bonus);
    if (loot.empty()) return;

    const bool wears = mob_uses_gear(assets, mob);
    const Json* cls = assets.get_class(record_class_id(mob).value_or(""));
    const bool no_metal = cls && has_text(find_key(*cls, "traits"), "no_metal");
    for (Json& item : loot) {
        if (to_upper(get_str(item, "item_type")) == "COINS") {
            // Both amounts are clamped to 0..2^50 first, so their sum is at most 2^51 and cannot
            // overflow before the cap applies. Money of -5 and coins worth 12 leave 12.
            int64_t money = std::clamp<int64_t>(get_int(mob, "money", 0), 0, MAX_MONEY);
            int64_t amount = std::clamp<int64_t>(get_int(item, "cost", 0), 0, MAX_MONEY);
            mob["money"] = std::min(MAX_MONEY, money + amount);
            continue;
        }
        register_random_item(item, assets);
        bool metal_armor = to_upper(get_str(item, "item_type")) == "ARMOR" && generator.is_metal(item);
        if (wears && is_gear(item) && !(no_metal && metal_armor)) {
            // The slot is looked up afresh for each item against the equipment as it now stands,
            // so of two rolled helmets for one head slot the second is carried.
            if (std::string slot = creature_wear_slot(assets, mob, item); !slot.empty()) {
                Json& equipment = mob["equipment"];
                if (equipment.is_null()) equipment = Json::object();
                // Equipment that is neither null nor an object is left as it is, and the piece
                // falls through to the inventory.
                if (equipment.is_object()) {
                    equipment[slot] = item;
                    continue;
                }
            }
        }
        Json& inventory = mob["inventory"];
        if (inventory.is_null()) inventory = Json::array();
        if (!inventory.is_array()) {
            std::cout << "Warning: creature '" << get_str(mob, "id") << "' has an inventory that is not a list; its "
                      << get_str(item, "name") << " is lost" << std::endl;
            // The item was registered above but has no holder now; releasing it keeps a stray
            // entry out of the cache.
            assets.release_item(get_str(item, "id"));
            continue;
        }
        inventory.push_back(item);
    }
}

std::vector<RecordPtr> roll_container_loot(Json& container, Area& area, const ItemGenerator& generator,
                                           AssetManager& assets, RandomSource& rng) {
    std::vector<RecordPtr> out;
    int64_t level = 1;
    // The chest's own numeric level wins, then the area's `max_level`, then 1.
    if (const Json* l = find_key(container, "loot_level"); l && l->is_number()) level = as_int(*l);
    else if (area.level_range.is_object() && find_key(area.level_range, "max_level"))
        level = get_int(area.level_range, "max_level", 1);
    level = std::clamp<int64_t>(level, 1, MAX_ITEM_LEVEL);

    std::vector<std::string> plan;
    // A list of types plans one item per entry, and `loot_count` is read only without such a list.
    // An empty category stands for entries that are not text and for plain counted items.
    if (const Json* types = find_key(container, "loot_types"); types && types->is_array() && !types->empty()) {
        for (const Json& t : *types) plan.push_back(t.is_string() ? to_lower(t.get<std::string>()) : std::string());
    } else {
        int64_t count = std::clamp<int64_t>(get_int(container, "loot_count", 1), 1, MAX_CONTAINER_LOOT);
        plan.assign(static_cast<size_t>(count), std::string());
    }

    for (const std::string& category : plan) {
        Json best;
        for (int c = 0; c < CONTAINER_CANDIDATES; ++c) {
            Json candidate = generator.generate_item(level, rng, category);
            if (candidate.is_null()) continue;
            // Only a strictly higher cost replaces the best so far, so ties keep the earlier
            // candidate: costs of 40, 90 and 90 keep the second.
            if (best.is_null() || get_int(candidate, "cost", 0) > get_int(best, "cost", 0)) best = std::move(candidate);
        }
        if (best.is_null()) continue;
        // This link is what roll_area_containers looks for when it decides whether a chest already
        // has contents.
        best["container_id"] = get_str(container, "id");
        // The key is looked up first because indexing a missing key on the mutable record would
        // add it to the chest.
        best["grid_x"] = find_key(container, "grid_x") ? container["grid_x"] : Json(nullptr);
        best["grid_y"] = find_key(container, "grid_y") ? container["grid_y"] : Json(nullptr);
        best["status"] = "in_world";
        register_random_item(best, assets);
        auto record = std::make_shared<Json>(std::move(best));
        // The area and the returned list share one record, so a change made through either is seen
        // in both.
        area.items.push_back(record);
        out.push_back(record);
    }
    container["random_rolled"] = true;
    return out;
}

void roll_area_containers(Area& area, const ItemGenerator& generator, AssetManager& assets, RandomSource& rng) {
    // Filling a chest appends to `area.items`, which could invalidate iterators over it, so the
    // walk uses a copy.
    const std::vector<RecordPtr> snapshot = area.items;
    for (const RecordPtr& container : snapshot) {
        if (!container || get_str(*container, "item_type") != "CONTAINER") continue;
        if (!is_truthy(*container, "random_treasure") || is_truthy(*container, "random_rolled")) continue;
        const std::string id = get_str(*container, "id");
        // A chest without an id never counts as filled, since its empty id would match items that
        // name no container.
        bool filled = !id.empty() && std::any_of(area.items.begin(), area.items.end(), [&id](const RecordPtr& item) {
            return item && get_str(*item, "container_id") == id;
        });
        // Marking the chest here keeps it from being filled later, once its authored contents have
        // been taken out.
        if (filled) (*container)["random_rolled"] = true;
        else roll_container_loot(*container, area, generator, assets, rng);
    }
}

void reregister_mob_items(const Json& mob, AssetManager& assets) {
    each_held_record(mob, [&assets](const Json& entry) {
        if (entry_is_random(entry)) assets.register_item(entry);
    });
}

void reregister_player_items(const Player& player, AssetManager& assets) {
    auto add = [&assets](const RecordPtr& item) {
        if (item && !is_two_handed_lock(item)) assets.register_item(*item, /*replace=*/false);
    };
    for (const RecordPtr& item : player.inventory) add(item);
    for (const auto& [slot, item] : player.equipment) add(item);
}

int release_mob_items(const Json& mob, AssetManager& assets) {
    int released = 0;
    each_held_record(mob, [&](const Json& entry) {
        // Each held record is offered to the cache, and only those it reports as released are
        // counted.
        if (assets.release_item(get_str(entry, "id"))) ++released;
    });
    return released;
}

}  // namespace tw
