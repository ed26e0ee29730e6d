/*
 * Moves item records between the ground, the player's pack and the equipment slots, and runs
 * sacrifices, curse removal and affix flips on them. Records are shared JSON pointers, and pointer
 * identity decides which item is meant before its id does. Both ways to equip settle on a slot and
 * then meet in equip_into_slot, whose effects take_off reverses; both ways to unequip meet in
 * unequip_found_slot. A two-handed weapon lies in one slot and leaves a lock marker in its
 * partner, so code that walks the equipment must tell markers from items.
 */
#include "items/item_manager.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/json_reader.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "items/item_skill_manager.hpp"
#include "rules/lock_formulas.hpp"
#include "shell/game_config.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// A marker is a tiny record such as {"_two_handed_lock": "mainhand"} stored in the other hand; its
// value names the slot where the weapon really lies.
constexpr const char* LOCK_MARKER_KEY = "_two_handed_lock";
constexpr const char* SLOT_MAINHAND = "mainhand";
constexpr const char* SLOT_OFFHAND = "offhand";
constexpr const char* HELD_BY_TWO_HANDED = "That slot is held by a two-handed weapon. Unequip it first.";
constexpr const char* DUAL_WIELD_SKILL_TYPE = "passive_dual_wield";

// Curse services: a multiple of the item's price, never below a floor (gold).
constexpr double CURSE_REMOVAL_COST_MULT = 8.0;
// With the factor of 8 an item priced 62 would come to 496 and is raised to 500; from 63 (504) on
// the multiple decides.
constexpr int64_t CURSE_REMOVAL_COST_MIN = 500;
constexpr double AFFIX_FLIP_COST_MULT = 15.0;
// The factor of 15 meets this floor at a price of exactly 100 gold.
constexpr int64_t AFFIX_FLIP_COST_MIN = 1500;
// Prices read from data are kept inside this range before any arithmetic (gold).
constexpr int64_t MAX_ITEM_COST = 1'000'000'000;

// A null record or a negative price counts as 0. The upper bound keeps the later products small:
// 15 times a billion still fits easily in 64 bits and is exact as a double.
int64_t item_cost(const Json* item) {
    return item ? std::clamp<int64_t>(get_int(*item, "cost", 0), 0, MAX_ITEM_COST) : 0;
}

// The materials table of random_items.json, when that file is present: the metal test reads it.
Json load_materials(const std::filesystem::path& data_dir) {
    Json doc;
    try {
        doc = read_json_file(data_dir / "random_items.json");
    } catch (const std::exception&) {
        return Json::object();  // the item generator reports the file's trouble
    }
    // The pointer looks into the local document, so the table is copied out on return. A missing
    // or malformed table becomes an empty object, in which lookups simply find nothing.
    const Json* materials = find_key(doc, "materials");
    return materials && materials->is_object() ? *materials : Json::object();
}

// A skill of the character's kit at its level, by a test on its record.
template <typename Test>
const Json* known_skill_where(const Player& player, Test test) {
    if (!player.assets) return nullptr;
    // The first match in the order of the known ids wins.
    for (const std::string& id : player.known_skill_ids(*player.assets)) {
        const Json* skill = player.assets->get_skill(id);
        if (skill && test(*skill)) return skill;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Construction

ItemManager::ItemManager(GameServices& services) : services_(services) {
    materials_ = std::make_shared<Json>(services_.assets() ? load_materials(services_.assets()->data_dir) : Json::object());
    // These hooks capture this, so the manager has to stay at its address and outlive them; a
    // copied or moved hook set would still call back into the old object.
    hooks.track_item = [this](const std::string& id, const Json& item) { services_.track_item(id, item); };
    hooks.update_item_status = [this](const std::string& id, const std::string& status) {
        services_.update_item_status(id, status);
    };
    hooks.note_container_opened = [this](const std::string& id, const std::string& area) {
        services_.note_container_opened(id, area);
    };
    hooks.witness_crime = [this](const std::string& cry) { services_.witness_crime(cry); };
    hooks.remove_from_skill_bar = [this](const std::string& id) { services_.remove_item_from_skill_bar(id); };
    hooks.sacrifice_pays = [this](const std::string& id, const Json& item) { return services_.claim_sacrifice_reward(id, item); };
    // The item generator's materials decide what is metal; without a generator the file's table does.
    hooks.is_metal = [this](const Json& item) {
        // The generator is asked for on each call, so one that appears after construction takes
        // over from the file's table without rewiring the hook.
        if (const ItemGenerator* generator = services_.item_generator()) return generator->is_metal(item);
        // A material that the table doesn't list counts as not metal.
        const Json* entry = find_key(*materials_, get_str(item, "material"));
        return entry && get_bool(*entry, "is_metal");
    };
    // What the player knows is the skill manager's answer (kits at its level and what trainers taught);
    // the bare kits stand in for it in a game without one.
    hooks.knows_dual_wield = [this](const Player& p) {
        // The hook promises a const player while Entity is built from a non-const one, hence the
        // cast.
        if (SkillManager* skills = services_.skill_manager()) return !skills->get_dual_wield(Entity(const_cast<Player&>(p))).empty();
        return known_skill_where(p, [](const Json& s) { return get_str(s, "skill_type") == DUAL_WIELD_SKILL_TYPE; }) !=
               nullptr;
    };
    // Gives the skill's display name, or nothing when the player lacks it. The skill manager's kit
    // is matched by id or name; the bare kit is matched by name alone.
    hooks.pick_lock_skill_name = [this](const Player& p) -> std::optional<std::string> {
        bool knows = false;
        if (SkillManager* skills = services_.skill_manager()) {
            for (const SkillPtr& skill : skills->kit_of(Entity(const_cast<Player&>(p))).skills)
                if (skill && (skill->skill_id == PICK_LOCK_SKILL_ID || skill->name == PICK_LOCK_SKILL_NAME)) knows = true;
        } else {
            knows = known_skill_where(p, [](const Json& s) { return get_str(s, "name") == PICK_LOCK_SKILL_NAME; }) != nullptr;
        }
        if (knows) return std::string(PICK_LOCK_SKILL_NAME);
        return std::nullopt;
    };
    // A default that does nothing, so the hook can be called even when nobody has replaced it.
    hooks.aim_lock_pick = [](const std::string&) {};
}

// Dereferences without a check, so a player must exist before the methods that use it are called.
Player& ItemManager::player() const { return *services_.player(); }

// Null when there is no world; drop_item and get_at turn that into a message.
Area* ItemManager::current_area() const {
    World* world = services_.world();
    return world ? world->current_area() : nullptr;
}

void ItemManager::say(const std::string& text) const { services_.add_message(text); }

// A source set in the hooks takes precedence over the game's own generator.
RandomSource& ItemManager::random() { return hooks.random ? *hooks.random : services_.rng(); }

// ---------------------------------------------------------------------------------------------------
// Wearing

RecordPtr ItemManager::full_record(const RecordPtr& entry) const {
    // Null and full records come back as the same pointer, which keeps identity comparisons valid.
    // Anything else is a bare id and becomes a fresh copy of the cached record, so that edits to
    // this one item don't reach the cache, or a stub holding just the id.
    if (!entry || entry->is_object()) return entry;
    std::string id = get_item_id(entry);
    if (AssetManager* assets = services_.assets()) {
        auto cached = assets->items.find(id);
        if (cached != assets->items.end() && cached->second) return std::make_shared<Json>(*cached->second);
    }
    return std::make_shared<Json>(Json{{"id", id}});
}

// The loop variable is a reference, so a bare id is replaced by its full record inside the pack
// itself. The pointer returned is therefore the one the pack holds, which lets remove_from_pack
// find that exact entry later.
RecordPtr ItemManager::pack_record(const std::string& item_id) {
    for (RecordPtr& entry : player().inventory) {
        if (!entry || get_item_id(entry) != item_id) continue;
        entry = full_record(entry);
        AssetManager::migrate_item_record(*entry);
        return entry;
    }
    return nullptr;
}

// The pack is searched first. The flag tells equip_into_slot whether to move the record out of the
// pack (true) or to wear a copy of it (false).
ItemManager::Resolved ItemManager::resolve(const std::string& item_id) {
    if (RecordPtr held = pack_record(item_id)) return {held, true};
    RecordPtr data = services_.get_item_data(item_id);
    if (data) AssetManager::migrate_item_record(*data);
    return {full_record(data), false};
}

// Concerns just weapons bound for the off hand; everything else passes. An unset dual wield hook
// counts as not having the skill.
GateResult ItemManager::offhand_weapon_gate(const Json& item_data, std::string_view slot) const {
    if (slot != SLOT_OFFHAND || item_type_of(item_data) != "WEAPON") return {};
    if (is_two_handed_item(item_data)) return {false, "A two-handed weapon can't go in the off hand."};
    if (!hooks.knows_dual_wield || !hooks.knows_dual_wield(player()))
        return {false, "You need the Dual Wield skill to wield a weapon in your off hand."};
    return {};
}

// Chooses the slot itself: a two-handed weapon goes to the first slot of the race's pair, and
// other items go where find_slot_for_item puts them, given which slots are taken.
bool ItemManager::equip_item(const std::string& item_id, bool announce) {
    Resolved item = resolve(item_id);
    if (!item.record) {
        say("Can't find data for item " + item_id);
        return false;
    }
    const Json& data = *item.record;
    std::string wear = to_lower(get_str(data, "wear_location"));
    if (wear.empty() || wear == "none") {
        say("This item cannot be equipped.");
        return false;
    }
    Player& p = player();
    AssetManager& assets = *services_.assets();
    std::string slot;
    if (is_two_handed_item(data)) {
        std::optional<SlotPair> pair = assets.two_handed_slot_pair(p.race);
        if (!pair) {
            say("Your race can't wield a two-handed weapon.");
            return false;
        }
        slot = pair->first;
    } else {
        // Which slots are taken (a lock marker takes its slot too).
        Json worn = Json::object();
        for (const auto& [s, entry] : p.equipment) worn[s] = entry ? Json(true) : Json(nullptr);
        std::optional<std::string> found = assets.find_slot_for_item(p.race, data, &worn);
        if (!found) {
            say("Your race has no slot that accepts this item.");
            return false;
        }
        slot = *found;
        GateResult gate = offhand_weapon_gate(data, slot);
        // Two-handed weapons took the other branch, so a refusal here means the skill is lacking.
        // Example: a sword is in mainhand and a second one is offered offhand; the slot turns to
        // mainhand, and equip_into_slot sends the first sword to the pack.
        if (!gate.allowed) {
            // A second weapon without the skill for it replaces the first rather than failing.
            if (!assets.can_equip_to_slot(p.race, data, SLOT_MAINHAND)) {
                say(gate.message);
                return false;
            }
            slot = SLOT_MAINHAND;
        }
    }
    return equip_into_slot(item, slot, announce);
}

// The caller names the slot, so a refusal ends the attempt instead of falling back to another hand
// as equip_item does.
bool ItemManager::equip_item_to_slot(const std::string& item_id, const std::string& slot) {
    Resolved item = resolve(item_id);
    if (!item.record) {
        say("Can't find data for item " + item_id);
        return false;
    }
    // Tested before the race's slot rules so that the message names the real obstacle, the weapon
    // in the other hand.
    if (is_two_handed_lock(player().get_equipped_item(slot))) {
        say(HELD_BY_TWO_HANDED);
        return false;
    }
    if (!services_.assets()->can_equip_to_slot(player().race, *item.record, slot)) {
        say("Cannot equip this item in the " + slot + " slot.");
        return false;
    }
    GateResult gate = offhand_weapon_gate(*item.record, slot);
    if (!gate.allowed) {
        say(gate.message);
        return false;
    }
    return equip_into_slot(item, slot, true);
}

// Writes class_name only when it returns true. The default covers a missing name, and the check
// after it covers one that is present but empty.
bool ItemManager::class_forbids_metal(std::string& class_name) const {
    const Json* cls = services_.assets()->get_class(player().char_class);
    if (!cls || !item_has_trait(*cls, "no_metal")) return false;
    class_name = get_str(*cls, "name", "your class");
    if (class_name.empty()) class_name = "your class";
    return true;
}

// The one place an item goes onto the body: every side effect of wearing lives here, and its mirror
// in take_off.
bool ItemManager::equip_into_slot(const Resolved& item, const std::string& slot, bool announce) {
    // The refusals below all come before the first displace, so a failed attempt leaves the
    // equipment as it was and the item in the pack.
    Player& p = player();
    const Json& data = *item.record;
    std::string id = get_item_id(item.record);

    std::string class_name;
    if (item_type_of(data) == "ARMOR" && hooks.is_metal && hooks.is_metal(data) && class_forbids_metal(class_name)) {
        say("A " + class_name + " cannot wear metal armor.");
        return false;
    }
    // An empty slot is a key with a null entry; a missing key means this body has no such slot.
    // That is why clearing a slot assigns null and doesn't erase the key.
    if (!p.equipment.count(slot)) {
        say("Cannot equip this item in the " + slot + " slot.");
        return false;
    }
    // Worn already: putting it on again would make a second copy of it.
    for (const auto& [s, entry] : p.equipment) {
        // A pack item is compared by pointer alone, so a second item that shares an id with a worn
        // one can still be put on. An item from outside the pack is worn as a copy, which pointers
        // can't recognise, so its id is compared as well.
        if (entry == item.record || (!item.from_pack && !id.empty() && get_item_id(entry) == id)) {
            say(cap_first(item_name(data, id)) + " is already equipped.");
            return false;
        }
    }

    // A two-handed weapon also needs its partner hand; a curse there binds before anything moves.
    std::optional<std::string> partner;
    if (is_two_handed_item(data)) {
        std::optional<SlotPair> pair = services_.assets()->two_handed_slot_pair(p.race);
        if (!pair) {
            say("Your race can't wield a two-handed weapon.");
            return false;
        }
        // Either hand of the pair may be the chosen slot: for a pair of mainhand and offhand,
        // choosing offhand makes mainhand the partner.
        partner = slot == pair->first ? pair->second : pair->first;
        RecordPtr there = p.get_equipped_item(*partner);
        // A marker naming this very slot belongs to the weapon about to be replaced and goes away
        // with it. One naming another slot belongs to a weapon that stays, so it blocks.
        if (is_two_handed_lock(there) && get_str(*there, LOCK_MARKER_KEY) != slot) {
            say(HELD_BY_TWO_HANDED);
            return false;
        }
        if (there && !is_two_handed_lock(there) && item_has_trait(*there, "cursed")) {
            bind_curse(there);
            return false;
        }
    }
    RecordPtr current = p.get_equipped_item(slot);
    // equip_item doesn't look for a marker in the slot it picked, so this test has to stand here
    // too.
    if (is_two_handed_lock(current)) {
        say(HELD_BY_TWO_HANDED);
        return false;
    }
    if (current && item_has_trait(*current, "cursed")) {
        bind_curse(current);
        return false;
    }

    // The old item comes off first, taking its bonuses and any marker with it, before the new
    // one's effects go on.
    displace(slot);
    // An item put on straight from the cache is worn as its own full copy, so its bonuses can be read
    // back and taken off again.
    RecordPtr worn = item.record;
    if (item.from_pack) remove_from_pack(item.record);
    else worn = std::make_shared<Json>(*item.record);
    (*worn)["status"] = "equipped";
    p.equipment[slot] = worn;
    // The weapon's own slot is filled already; the partner is emptied into the pack and then
    // marked. With the weapon in mainhand, offhand receives a marker whose value is mainhand.
    if (partner) {
        displace(*partner);
        p.equipment[*partner] = std::make_shared<Json>(Json{{LOCK_MARKER_KEY, slot}});
    }
    put_on_effects(worn);
    if (!id.empty() && hooks.update_item_status) hooks.update_item_status(id, "equipped");
    if (announce) {
        std::string name = item_name(*worn, id);
        say(partner ? "Equipped " + name + " (two-handed)" : "Equipped " + name);
    }
    return true;
}

// A marker carries no bonuses and is simply cleared, while a real item goes through take_off into
// the pack. Curses aren't looked at here, so the caller must have tested them.
void ItemManager::displace(const std::string& slot) {
    Player& p = player();
    RecordPtr old = p.get_equipped_item(slot);
    if (!old) return;
    if (is_two_handed_lock(old)) {
        p.equipment[slot] = nullptr;
        return;
    }
    take_off(slot);
}

RecordPtr ItemManager::take_off(const std::string& slot) {
    Player& p = player();
    // A bare id is expanded first, because the status written below needs an object to go into.
    RecordPtr old = full_record(p.get_equipped_item(slot));
    if (!old || is_two_handed_lock(old)) return nullptr;
    take_off_effects(old);
    // Removing a two-handed weapon also frees the hand it was holding; otherwise that marker would
    // go on blocking a slot for a weapon that is gone.
    if (is_two_handed_item(*worn_data(old))) clear_locks_naming(slot);
    p.equipment[slot] = nullptr;
    (*old)["status"] = "inventory";
    p.add_item(old);
    std::string id = get_item_id(old);
    if (!id.empty() && hooks.update_item_status) hooks.update_item_status(id, "inventory");
    return old;
}

// Searches by the marker's value, so it works in whichever slot the marker sits and needs no
// knowledge of the race's pair.
void ItemManager::clear_locks_naming(const std::string& slot) {
    for (auto& [s, entry] : player().equipment)
        if (is_two_handed_lock(entry) && get_str(*entry, LOCK_MARKER_KEY) == slot) entry = nullptr;
}

RecordPtr ItemManager::worn_data(const RecordPtr& entry) const {
    // A record with its own bonus or skills speaks for itself. Otherwise the result may be the
    // cache's own record and not a copy, so treat it as read-only.
    if (!entry || entry->contains("bonus") || entry->contains("skills")) return entry;
    // A record of id and status only (an older save): the cache holds the item's numbers.
    AssetManager* assets = services_.assets();
    std::string id = get_item_id(entry);
    if (assets) {
        auto it = assets->items.find(id);
        if (it != assets->items.end() && it->second) return it->second;
    }
    return entry;
}

// take_off_effects finds the numbers by the same rule, so what goes on here comes off again as
// long as the record isn't edited in between. Whoever edits a worn item's bonuses must take them
// off first.
void ItemManager::put_on_effects(const RecordPtr& item) {
    RecordPtr data = worn_data(item);
    player().apply_item_bonuses(data.get());
    if (ItemSkillManager* skills = services_.item_skill_manager()) skills->apply_passive_item_skills(item);
}

void ItemManager::take_off_effects(const RecordPtr& item) {
    RecordPtr data = worn_data(item);
    player().remove_item_bonuses(data.get());
    if (ItemSkillManager* skills = services_.item_skill_manager()) skills->remove_passive_item_skills(item);
}

// Moves nothing: it identifies the item and tells the player, and the callers then refuse the
// change.
void ItemManager::bind_curse(const RecordPtr& item) {
    std::string id = get_item_id(item);
    if (!id.empty()) player().identify_item(id);
    say("A dark curse binds " + item_name(*item, id) + " to you -- only a Witch can lift it!");
}

bool ItemManager::unequip_item(const std::string& slot) {
    Player& p = player();
    std::string key = slot;
    // The exact spelling is tried first, then lower case, so "MainHand" finds "mainhand". Messages
    // keep the caller's spelling.
    if (!p.equipment.count(key) && p.equipment.count(to_lower(key))) key = to_lower(key);
    return unequip_found_slot(key, slot);
}

bool ItemManager::direct_unequip(const std::string& slot, const std::string& item_id) {
    Player& p = player();
    std::string found;
    // The given slot is tried first, which settles the choice when two worn items share an id. If
    // the item isn't there, the other slots are searched.
    if (get_item_id(p.get_equipped_item(slot)) == item_id && !item_id.empty()) found = slot;
    for (const auto& [s, entry] : p.equipment) {
        if (!found.empty()) break;
        if (entry && !is_two_handed_lock(entry) && get_item_id(entry) == item_id) found = s;
    }
    if (found.empty()) {
        say("Could not find item " + item_id + " in any equipment slot");
        return false;
    }
    return unequip_found_slot(found, found);
}

bool ItemManager::unequip_found_slot(const std::string& slot, const std::string& shown_slot) {
    Player& p = player();
    std::string key = slot;
    RecordPtr entry = p.get_equipped_item(key);
    // The second hand of a two-handed weapon takes the weapon off.
    if (is_two_handed_lock(entry)) {
        // Follows the marker to the weapon: asked to empty offhand with a marker naming mainhand,
        // it goes on with mainhand, while the message still names the slot the player chose.
        key = get_str(*entry, LOCK_MARKER_KEY);
        entry = p.get_equipped_item(key);
        if (!entry || is_two_handed_lock(entry)) {
            p.equipment[slot] = nullptr;  // a marker left behind by nothing
            entry = nullptr;
        }
    }
    if (!entry) {
        say("Nothing to unequip from " + shown_slot);
        return false;
    }
    // Tested after the marker is followed, so a cursed two-handed weapon holds from either hand.
    if (item_has_trait(*entry, "cursed")) {
        bind_curse(entry);
        return false;
    }
    // Cannot be null: the entry was found in this slot and is not a marker.
    RecordPtr item = take_off(key);
    say("Unequipped " + item_name(*item, get_item_id(item)) + " from " + shown_slot);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The pack and the ground

void ItemManager::remove_from_pack(const RecordPtr& item) {
    // The exact record goes first, so of two entries with one id the right one leaves. The id
    // serves only when the pointer isn't in the pack.
    std::vector<RecordPtr>& pack = player().inventory;
    auto it = std::find(pack.begin(), pack.end(), item);
    if (it != pack.end()) pack.erase(it);
    else player().remove_item(get_item_id(item));
}

// The pack comes before the body, so when an id occurs in both, the pack's record is the one
// returned.
RecordPtr ItemManager::held_item(const std::string& item_id) const {
    if (RecordPtr item = player().get_inventory_item(item_id)) return item;
    for (const auto& [slot, entry] : player().equipment)
        if (entry && !is_two_handed_lock(entry) && get_item_id(entry) == item_id) return entry;
    return nullptr;
}

void ItemManager::release_to_pool(const RecordPtr& item, const Json* data) {
    std::string id = get_item_id(item);
    remove_from_pack(item);
    // Without an id there is nothing to register, so the item just leaves the pack.
    if (id.empty()) return;
    if (hooks.remove_from_skill_bar) hooks.remove_from_skill_bar(id);
    Json copy;
    // The most specific source wins: the caller's data, then the item's own record, then the
    // record looked up by id, and last a stub with the id. The changes below are made to this
    // copy.
    if (data && data->is_object()) copy = *data;
    else if (item->is_object()) copy = *item;
    else if (RecordPtr cached = services_.get_item_data(id); cached && cached->is_object()) copy = *cached;
    else copy = Json{{"id", id}};
    copy.erase(ItemSkillManager::CHARGES_KEY);
    copy["status"] = "respawn_pool";
    if (hooks.track_item) hooks.track_item(id, copy);
}

bool ItemManager::drop_item(const std::string& item_id) {
    Player& p = player();
    RecordPtr item = pack_record(item_id);
    if (!item) {
        say("You don't have that item.");
        return false;
    }
    Area* area = current_area();
    if (!area) {
        say("You can't drop that here.");
        return false;
    }
    auto copy = std::make_shared<Json>(*item);
    // An item on the ground must not name a container, or pickable_items_at would look for it on
    // the container's tile instead of this one.
    copy->erase("container_id");
    (*copy)["grid_x"] = p.x;
    (*copy)["grid_y"] = p.y;
    (*copy)["status"] = "dropped";
    (*copy)["status_time"] = services_.now_ms();
    area->items.push_back(copy);
    remove_from_pack(item);
    if (hooks.remove_from_skill_bar) hooks.remove_from_skill_bar(item_id);
    if (hooks.track_item) hooks.track_item(item_id, *copy);
    say("You drop " + item_name(*copy, item_id) + ".");
    return true;
}

bool ItemManager::sacrifice_item(const std::string& item_id) {
    RecordPtr item = pack_record(item_id);
    if (!item) {
        say("You don't have that item.");
        return false;
    }
    int64_t cost = item_cost(item.get());
    if (cost <= 0) cost = 1;
    // The setting is multiplied in directly, so it acts as a fraction. At 0.1 a price of 250 gives
    // 25, and a price of 4 gives 0.4, which is cut to 0 and then raised to the minimum of 1.
    int64_t gold = std::max<int64_t>(1, truncate_to_int(static_cast<double>(cost) * get_config().sacrifice_return_percent()));
    std::string name = item_name(*item, item_id);
    // An authored item comes home after a sacrifice and could be given up again and again: it pays once.
    bool pays = !hooks.sacrifice_pays || hooks.sacrifice_pays(item_id, *item);
    release_to_pool(item);
    if (!pays) {
        say("You sacrifice " + name + "; the gods have had it from you before and give nothing for it now.");
        return true;
    }
    services_.credit_gold(gold);
    say("You sacrifice " + name + " and receive " + std::to_string(gold) + " gold.");
    return true;
}

bool ItemManager::pick_up_item(const RecordPtr& ground_item) {
    // Refuses containers and doors, then moves a copy of the record to the pack and registers it
    // as held.
    if (!ground_item || !ground_item->is_object()) return false;
    std::string type = item_type_of(*ground_item);
    if (type == "CONTAINER" || type == "DOOR") {
        say("The " + item_name(*ground_item, type == "DOOR" ? "door" : "container") +
            " stays where it is -- (O)pen it and take what's inside.");
        return false;
    }
    std::string id = get_item_id(ground_item);
    // That very record leaves the ground; only when no area holds it does the first of its id go.
    World* world = services_.world();
    bool removed = false;
    if (world) {
        for (const auto& [area_id, area] : world->areas()) {
            auto it = std::find(area->items.begin(), area->items.end(), ground_item);
            if (it != area->items.end()) {
                area->items.erase(it);
                removed = true;
                break;
            }
        }
        for (const auto& [area_id, area] : world->areas()) {
            // Runs only if the search by pointer found nothing, and needs an id, since records
            // without one can't be told apart.
            if (removed || id.empty()) break;
            auto it = std::find_if(area->items.begin(), area->items.end(),
                                   [&id](const RecordPtr& r) { return r && get_item_id(r) == id; });
            if (it != area->items.end()) {
                area->items.erase(it);
                removed = true;
            }
        }
    }
    auto copy = std::make_shared<Json>(*ground_item);
    AssetManager::migrate_item_record(*copy);
    (*copy)["status"] = "inventory";
    (*copy)["status_time"] = services_.now_ms();
    player().add_item(copy);
    say("You pick up " + item_name(*copy, id) + ".");
    if (!id.empty() && hooks.track_item) hooks.track_item(id, *copy);
    return true;
}

std::vector<RecordPtr> ItemManager::pickable_items_at(const Area& area, int x, int y) const {
    std::vector<RecordPtr> out;
    const Player& p = player();
    for (const RecordPtr& item : area.items) {
        if (!item || !item->is_object()) continue;
        const Json& it = *item;
        std::string type = item_type_of(it);
        if (type == "CONTAINER" || type == "DOOR") continue;
        // A missing coordinate reads as INT64_MIN, which no int tile can equal, so an item without
        // a position is never found lying on a tile.
        bool here = get_int(it, "grid_x", INT64_MIN) == x && get_int(it, "grid_y", INT64_MIN) == y;
        if (is_truthy(it, "container_id")) {
            // What lies in a container is taken from the container's own tile, once it is open.
            RecordPtr box;
            for (const RecordPtr& other : area.items)
                if (other && item_type_of(*other) == "CONTAINER" && get_item_id(other) == get_str(it, "container_id")) box = other;
            // The container must lie in the same area and be unlocked and open. Its tile then
            // replaces the item's own coordinates, which play no part for contained items.
            if (!box || get_bool(*box, "is_locked") || !get_bool(*box, "is_open")) continue;
            here = get_int(*box, "grid_x", INT64_MIN) == x && get_int(*box, "grid_y", INT64_MIN) == y;
        }
        if (here && perceives_item(p, it)) out.push_back(item);
    }
    return out;
}

bool ItemManager::get_at(int tile_x, int tile_y, const std::string& item_id) {
    World* world = services_.world();
    Area* here = current_area();
    if (!world || !here) {
        say("No area loaded.");
        return false;
    }
    const Player& p = player();
    // The larger of the two distances counts, so reach covers the player's tile and its eight
    // neighbours. From (5,5), tile (6,4) is at distance 1 and in reach; (7,5) is at 2 and is not.
    if (std::max(std::abs(tile_x - p.x), std::abs(tile_y - p.y)) > 1) {
        say("That's too far away to reach.");
        return false;
    }
    std::optional<World::LocalTile> tile = world->resolve_local_tile(here, tile_x, tile_y);
    std::vector<RecordPtr> found;
    // Searches the area and coordinates of the resolved tile, not the ones passed in, because the
    // tile comes with its own area.
    if (tile) found = pickable_items_at(*tile->area, tile->x, tile->y);
    // An empty id means whatever is there; the first match in the area's order is taken, one item
    // per call.
    if (!item_id.empty())
        found.erase(std::remove_if(found.begin(), found.end(), [&](const RecordPtr& r) { return get_item_id(r) != item_id; }),
                    found.end());
    if (found.empty()) {
        say("There's nothing there to pick up.");
        return false;
    }
    return pick_up_item(found.front());
}

// ---------------------------------------------------------------------------------------------------
// Curse services

std::vector<std::string> ItemManager::get_cursed_items() const {
    std::vector<std::string> out;
    // Pack items come first, then worn ones, with lock markers skipped.
    for (const RecordPtr& item : player().inventory)
        if (item && item_has_trait(*item, "cursed")) out.push_back(get_item_id(item));
    for (const auto& [slot, entry] : player().equipment)
        if (entry && !is_two_handed_lock(entry) && item_has_trait(*entry, "cursed")) out.push_back(get_item_id(entry));
    return out;
}

int64_t ItemManager::curse_removal_cost(const std::string& item_id) const {
    // An unknown item has a price of 0 and so costs the floor.
    RecordPtr data = services_.get_item_data(item_id);
    return std::max(CURSE_REMOVAL_COST_MIN, truncate_to_int(CURSE_REMOVAL_COST_MULT * static_cast<double>(item_cost(data.get()))));
}

// Edits the held record in place, so the pack or body sees the cure at once. It takes no gold;
// charging is left to the caller.
bool ItemManager::uncurse_item(const std::string& item_id) {
    RecordPtr item = held_item(item_id);
    if (!item || !item_has_trait(*item, "cursed")) return false;
    Json& traits = (*item)["traits"];
    Json kept = Json::array();
    // Drops each spelling of the trait, such as "Cursed" or "CURSED", and keeps the others in
    // order.
    for (const Json& t : traits)
        if (!(t.is_string() && to_lower(t.get<std::string>()) == "cursed")) kept.push_back(t);
    traits = kept;
    // The registry's copy learns of the cure, so it survives a drop or a sale.
    if (hooks.track_item) hooks.track_item(item_id, *item);
    return true;
}

// Lists held cursed items with at least one negative bonus; a cursed item whose bonuses are all
// zero or more is left out.
std::vector<std::string> ItemManager::reversible_items() const {
    auto has_penalty = [](const Json& item) {
        const Json* bonus = find_key(item, "bonus");
        if (!bonus || !bonus->is_object()) return false;
        for (const Json& v : *bonus)
            if (v.is_number() && as_double(v) < 0) return true;
        return false;
    };
    std::vector<std::string> out;
    for (const std::string& id : get_cursed_items()) {
        RecordPtr item = held_item(id);
        if (item && has_penalty(*worn_data(item))) out.push_back(id);
    }
    return out;
}

int64_t ItemManager::affix_flip_cost(const std::string& item_id) const {
    RecordPtr data = services_.get_item_data(item_id);
    return std::max(AFFIX_FLIP_COST_MIN, truncate_to_int(AFFIX_FLIP_COST_MULT * static_cast<double>(item_cost(data.get()))));
}

bool ItemManager::flip_item_affixes(const std::string& item_id) {
    RecordPtr item = held_item(item_id);
    if (!item) return false;
    Json* bonus = item->contains("bonus") ? &(*item)["bonus"] : nullptr;
    bool any_negative = false;
    if (bonus && bonus->is_object())
        for (const Json& v : *bonus)
            if (v.is_number() && as_double(v) < 0) any_negative = true;
    if (!any_negative) return false;
    // Decided by pointer, so another worn item with the same id doesn't count.
    bool worn = false;
    for (const auto& [slot, entry] : player().equipment)
        if (entry == item) worn = true;
    // A worn item's numbers change on the body at once: off with the old, on with the new.
    if (worn) player().remove_item_bonuses(item.get());
    for (auto it = bonus->begin(); it != bonus->end(); ++it) {
        // Integers are handled apart so that they stay integers: -3 becomes 3, not 3.0.
        if (it->is_number_integer() && it->get<int64_t>() < 0) *it = -it->get<int64_t>();
        else if (it->is_number() && as_double(*it) < 0) *it = -as_double(*it);
    }
    // The list is rebuilt without the curse, and an item that had no traits ends up with an empty
    // array.
    Json kept = Json::array();
    if (const Json* traits = find_key(*item, "traits"); traits && traits->is_array())
        for (const Json& t : *traits)
            if (!(t.is_string() && to_lower(t.get<std::string>()) == "cursed")) kept.push_back(t);
    (*item)["traits"] = kept;
    // Must follow the flip. For a bonus that is simply added, a stat of 10 worn with -3 stands at
    // 7, returns to 10 when the bonus comes off, and ends at 13.
    if (worn) player().apply_item_bonuses(item.get());
    if (hooks.track_item) hooks.track_item(item_id, *item);
    return true;
}

}  // namespace tw
