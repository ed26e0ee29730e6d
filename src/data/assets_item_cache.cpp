// The item cache: every item record by id (authored, area and generated), its migration to the
// current shape, and what a player perceives of it.
#include "data/assets.hpp"

#include <iostream>

#include "actors/player.hpp"
#include "data/asset_helpers.hpp"
#include "data/utilities.hpp"
#include "rules/item_skill_types.hpp"

namespace tw {

using namespace asset_detail;

namespace {

// Replaces the real description of an item that imperceptible_label masks, so the text gives away
// neither its name nor its type.
const char* const MASKED_DESCRIPTION =
    "You sense something here but can't make it out -- you'd need to detect it to know what it is.";

// Item trait, the player trait that perceives it, and the display flag.
struct DetectionPair {
    // Looked up among the item's traits, and also the word visible_detection_flags returns for a
    // perceived pair.
    const char* item_trait;
    const char* detect_trait;
    // Key set to true in the reduced copy from get_item_display_data. It is added only when the
    // player perceives the trait, so an absent key does not mean the item lacks it.
    const char* flag;
    const char* label;
};
// In label order.
const DetectionPair DETECTION_PAIRS[] = {
    {"magic", "detect_magic", "_is_magical", "Magical"},
    {"cursed", "detect_curse", "_is_cursed", "Cursed"},
    {"hidden", "detect_hidden", "_is_hidden", "Hidden"},
    {"invisible", "detect_invisible", "_is_invisible", "Invisible"},
};

// "Item 12" from "cave-i12"; "Item torch" from "torch".
std::string default_item_name(const std::string& id) {
    // The last dash counts, so an area name may hold dashes of its own: "old-cave-i12" gives "Item
    // 12". A tail that does not start with 'i' falls through to the whole id, so "cave-torch"
    // gives "Item cave-torch".
    size_t dash = id.rfind('-');
    if (dash != std::string::npos) {
        std::string last = id.substr(dash + 1);
        if (!last.empty() && last[0] == 'i') return "Item " + last.substr(1);
    }
    return "Item " + id;
}

// Item skills to the normal form, in place; a failed entry keeps its raw record.
void convert_item_skills(Json& item) {
    // The contains test comes first because operator[] on a mutable record would add a null
    // "skills" to an item that has none.
    Json* list = item.is_object() && item.contains("skills") ? &item["skills"] : nullptr;
    if (!list || !list->is_array()) return;
    for (Json& entry : *list) {
        if (!entry.is_object()) continue;
        // One try for each entry, so a bad skill does not stop the ones after it. The assignment
        // happens only once normalize_item_skill has returned, which is why a throw leaves the
        // entry as it was.
        try {
            entry = normalize_item_skill(entry);
        } catch (const std::exception& e) {
            std::cout << "Warning: Failed to process skill: " << e.what() << std::endl;
        }
    }
}


}  // namespace

// ---------------------------------------------------------------------------------------------------
// The item cache

void AssetManager::migrate_item_record(Json& item) {
    if (!item.is_object()) return;
    // The price moves from "value" to "cost", but a truthy cost already there wins: value 50 with
    // cost 0 ends as cost 50, value 50 with cost 20 stays at 20. Either way "value" goes, so a
    // second run finds nothing to do.
    if (auto it = item.find("value"); it != item.end()) {
        const Json* cost = find_key(item, "cost");
        if (!cost || !is_truthy(*cost)) item["cost"] = *item.find("value");
        item.erase("value");
    }
    // A boolean field becomes an entry in the traits list: "magic": true adds "magic" to traits,
    // while a falsy flag is just removed.
    for (const char* word : {"magic", "cursed"}) {
        auto it = item.find(word);
        if (it == item.end()) continue;
        // Read before the erase, which invalidates the iterator.
        bool set = is_truthy(*it);
        item.erase(it);
        if (!set) continue;
        // operator[] creates the member as null when the item has no traits, and the array check
        // below turns that into an empty list.
        Json& traits = item["traits"];
        if (!traits.is_array()) traits = Json::array();
        bool present = false;
        for (const Json& t : traits)
            if (t.is_string() && t.get<std::string>() == word) present = true;
        if (!present) traits.push_back(word);
    }
}

// Copies each record into a plain list, skipping null handles, so the cache never shares a record
// with the live area.
void AssetManager::add_area_items(std::string_view area_id, const std::vector<RecordPtr>& area_items) {
    Json list = Json::array();
    for (const RecordPtr& item : area_items)
        if (item) list.push_back(*item);
    add_area_items(area_id, list);
}

void AssetManager::add_area_items(std::string_view, const Json& area_items) {
    if (!area_items.is_array()) return;
    // Held by ownership: a later record with the same id replaces the cache's entry for it, and the
    // earlier record must still be alive when its image is loaded below.
    std::vector<RecordPtr> added;
    // A record without a non-empty string id is skipped, since the cache could not key it.
    for (const Json& source : area_items) {
        const Json* id_value = find_key(source, "id");
        if (!id_value || !id_value->is_string() || id_value->get_ref<const std::string&>().empty()) continue;
        std::string id = id_value->get<std::string>();
        auto item = std::make_shared<Json>(source);
        // A missing, empty or non-string name is filled in from the id, so later readers can count
        // on a string.
        if (!is_truthy(*item, "name") || !(*item)["name"].is_string()) (*item)["name"] = default_item_name(id);
        if (!item->contains("identified")) (*item)["identified"] = false;
        if (const Json* skills_list = find_key(*item, "skills"); skills_list && skills_list->is_array() && !skills_list->empty()) {
            Json converted = Json::array();
            // Unlike convert_item_skills, this builds a new list: an entry that is no object or
            // fails to normalise is dropped, and a failure is also kept for problems().
            for (const Json& entry : *skills_list) {
                if (!entry.is_object()) continue;
                try {
                    converted.push_back(normalize_item_skill(entry));
                } catch (const std::exception& e) {
                    report(cat("Warning: Failed to load skill for item ", id, ": ", e.what()));
                }
            }
            (*item)["skills"] = std::move(converted);
        }
        items[id] = item;
        added.push_back(item);
    }
    for (const RecordPtr& item : added) load_item_image(*item);
}

// Tries the sources from most to least current: live records first, then the cache, then the
// ground. Held items, and random items found live, come back as the game's own record, so a
// caller's change to the result changes the item in play; otherwise the result is the cache's
// copy.
RecordPtr AssetManager::get_item_data(std::string_view item_id) {
    if (item_id.empty()) return nullptr;
    Player* player = live_items_ ? live_items_->player() : nullptr;
    // Pack before gear, first match wins; null when there is no world or no player yet.
    auto held = [player, item_id]() -> RecordPtr {
        if (!player) return nullptr;
        for (const RecordPtr& item : player->inventory)
            if (item && get_item_id(item) == item_id) return item;
        for (const auto& [slot, item] : player->equipment)
            if (item && get_item_id(item) == item_id) return item;
        return nullptr;
    };

    // A random item has no authored home: its live record is the truth.
    if (live_items_ && is_random_item_id(item_id)) {
        // A random item that is neither held nor on the ground falls through to the cache, which
        // can still hold its registered record.
        RecordPtr live = held();
        if (!live) live = live_items_->find_ground_item(item_id);
        if (live) {
            migrate_item_record(*live);
            return live;
        }
    }
    // A held item changes in play, so it wins over any cached copy.
    if (RecordPtr live = held()) {
        convert_item_skills(*live);
        migrate_item_record(*live);
        return live;
    }
    if (auto it = items.find(item_id); it != items.end() && it->second) {
        migrate_item_record(*it->second);
        return it->second;
    }
    if (live_items_) {
        if (RecordPtr ground = live_items_->find_ground_item(item_id)) {
            // The ground record is copied before it is cached, so migration leaves the area's
            // record alone. Later calls are answered from this copy and do not search the ground
            // again.
            auto copy = std::make_shared<Json>(*ground);
            migrate_item_record(*copy);
            convert_item_skills(*copy);
            items[std::string(item_id)] = copy;
            return copy;
        }
    }
    return nullptr;
}

// Stores a private copy in the current shape, so later changes to the caller's record do not reach
// the cache. A record without an id is ignored.
void AssetManager::register_item(const Json& item, bool replace) {
    std::string id = get_str(item, "id");
    if (id.empty()) return;
    if (!replace && items.count(id)) return;
    auto copy = std::make_shared<Json>(item);
    convert_item_skills(*copy);
    migrate_item_record(*copy);
    items[id] = std::move(copy);
}

bool AssetManager::release_item(std::string_view item_id) {
    if (!is_random_item_id(item_id)) return false;
    auto it = items.find(item_id);
    if (it == items.end()) return false;
    // Drops only the cache's share of the record; a RecordPtr handed out earlier keeps it alive.
    items.erase(it);
    return true;
}

std::optional<std::string> AssetManager::imperceptible_label(std::string_view item_id, const Player* player) {
    if (!player) return std::nullopt;
    RecordPtr item = get_item_data(item_id);
    if (!item) return std::nullopt;
    std::vector<std::string> traits = item_traits(*item);
    // Invisible is tested before hidden, so an item with both traits reads "Invisible Item" until
    // the player has detect_invisible, and then "Hidden Item" until detect_hidden as well.
    if (has_trait_in(traits, "invisible") && !player->has_trait("detect_invisible")) return "Invisible Item";
    if (has_trait_in(traits, "hidden") && !player->has_trait("detect_hidden")) return "Hidden Item";
    return std::nullopt;
}

// Gives one of three views: a masked stub when the item can't be perceived, the full record when
// it is identified or there is no player, and otherwise a reduced copy.
std::optional<Json> AssetManager::get_item_display_data(std::string_view item_id, const Player* player) {
    RecordPtr item = get_item_data(item_id);
    if (!item) return std::nullopt;
    if (auto label = imperceptible_label(item_id, player)) {
        return Json{{"id", std::string(item_id)}, {"name", *label}, {"item_type", "MISC"},
                    {"description", MASKED_DESCRIPTION}, {"identified", false}, {"imperceptible", true}};
    }
    if (!player || player->is_item_identified(item_id)) return *item;
    Json out = Json::object();
    // A list of allowed fields, so anything else, such as skills and raw traits, stays out of the
    // view of an unidentified item. A new field stays unseen there until it is added here.
    for (const char* key : {"id", "name", "description", "item_type", "cost", "wear_location", "min_damage",
                            "max_damage", "range", "armor_value"}) {
        if (const Json* v = find_key(*item, key)) out[key] = *v;
    }
    // Written outright instead of copied, because the record's own flag may differ from what this
    // player knows.
    out["identified"] = false;
    std::vector<std::string> traits = item_traits(*item);
    for (const DetectionPair& pair : DETECTION_PAIRS) {
        if (has_trait_in(traits, pair.item_trait) && player->has_trait(pair.detect_trait)) out[pair.flag] = true;
    }
    return out;
}

// Returns item traits such as "magic", not the display flags. Identifying the item reveals all of
// its listed traits, otherwise each needs its detect trait; without a player the set is empty.
std::set<std::string> AssetManager::visible_detection_flags(std::string_view item_id, const Player* player) {
    std::set<std::string> out;
    RecordPtr item = get_item_data(item_id);
    if (!item) return out;
    bool identified = player && player->is_item_identified(item_id);
    std::vector<std::string> traits = item_traits(*item);
    for (const DetectionPair& pair : DETECTION_PAIRS) {
        if (!has_trait_in(traits, pair.item_trait)) continue;
        if (identified || (player && player->has_trait(pair.detect_trait))) out.insert(pair.item_trait);
    }
    return out;
}

std::vector<std::string> AssetManager::detection_flag_labels(std::string_view item_id, const Player* player) {
    std::set<std::string> flags = visible_detection_flags(item_id, player);
    std::vector<std::string> out;
    // Walks the table instead of the set, because the set is sorted by name and would put "cursed"
    // before "magic".
    for (const DetectionPair& pair : DETECTION_PAIRS)
        if (flags.count(pair.item_trait)) out.push_back(pair.label);
    return out;
}

// "IDed" comes first, and only for an item that can still be found, followed by the detection
// labels.
std::vector<std::string> AssetManager::item_flag_labels(std::string_view item_id, const Player* player) {
    std::vector<std::string> out;
    if (player && get_item_data(item_id) && player->is_item_identified(item_id)) out.push_back("IDed");
    for (std::string& label : detection_flag_labels(item_id, player)) out.push_back(std::move(label));
    return out;
}

// Types are matched exactly, in upper case; a missing or unlisted type gets the grey at the end.
Rgb AssetManager::get_item_color(const Json& item) {
    std::string type = get_str(item, "item_type", "MISC");
    if (type == "WEAPON") return {200, 50, 50};
    if (type == "ARMOR") return {50, 50, 200};
    if (type == "POTION") return {50, 200, 50};
    if (type == "SCROLL") return {200, 200, 50};
    if (type == "WAND" || type == "STAFF") return {200, 50, 200};
    if (type == "CONTAINER") return {139, 69, 19};
    if (type == "JEWELRY" || type == "RING" || type == "AMULET" || type == "BANNER") return {255, 215, 0};
    return {150, 150, 150};
}

}  // namespace tw
