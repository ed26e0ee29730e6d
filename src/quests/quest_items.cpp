/*
 * Works out which objects a giver can ask for at a level. errandable walks the eligible creatures,
 * takes the ids each one holds from held_item_ids, looks them up among the area's own items and
 * keeps those is_errandable accepts. pick_errand_target then draws one of the resulting offers.
 */
#include "quests/quest_items.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "quests/quest_targets.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

void add_id(const Json& value, std::vector<std::string>& out) {
    if (value.is_string() && !value.get<std::string>().empty()) out.push_back(value.get<std::string>());
}

bool in_list(const std::string& value, const auto& list) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

}  // namespace

bool is_errandable(const Json& item) {
    if (!item.is_object()) return false;
    // A name of blanks only is refused, because the name is what the player is told to look for.
    if (get_str(item, "id").empty() || trim(get_str(item, "name")).empty()) return false;
    std::string type = get_str(item, "item_type");
    if (in_list(type, FURNITURE_TYPES) || !in_list(type, ERRAND_ITEM_TYPES)) return false;
    return get_str(item, "source_type") != SHOP_SOURCE;
}

// Worn things come before carried ones, and errandable keeps the first object of each name, so
// this order decides which id is offered.
std::vector<std::string> held_item_ids(const Json& mob) {
    std::vector<std::string> out;
    if (const Json* equipment = find_key(mob, "equipment"); equipment && equipment->is_object()) {
        for (const Json& value : *equipment) {
            if (value.is_array())
                for (const Json& entry : value) add_id(entry, out);
            else
                add_id(value, out);
        }
    }
    if (const Json* inventory = find_key(mob, "inventory"); inventory && inventory->is_array())
        for (const Json& entry : *inventory) add_id(entry, out);
    return out;
}

std::vector<ErrandTarget> errandable(World& world, const AssetManager* assets, int64_t level, bool champion) {
    std::vector<ErrandTarget> out;
    std::set<std::string> offered;  // object names, trimmed and lower-cased
    std::string items_area;
    std::map<std::string, Json> items_by_id;  // the current area's authored items
    for_each_quarry(world, assets, level, champion, [&](const Json& mob, const std::string& area_id) {
        // The item table is rebuilt whenever the area changes, so creatures of one area arriving
        // together share a single build.
        if (area_id != items_area) {
            items_area = area_id;
            items_by_id.clear();
            for (const Json& item : world.peek_items(area_id))
                if (std::string id = get_str(item, "id"); !id.empty()) items_by_id.emplace(id, item);
        }
        for (const std::string& id : held_item_ids(mob)) {
            auto found = items_by_id.find(id);
            // An id without a record in the holder's own area is passed over, even if another area
            // defines it.
            if (found == items_by_id.end() || !is_errandable(found->second)) continue;
            std::string name = trim(get_str(found->second, "name"));
            // "Iron Ring" and " iron ring" share one entry, so an object held by many creatures is
            // no likelier to be drawn.
            if (!offered.insert(to_lower(name)).second) continue;
            out.push_back(ErrandTarget{id, name, level, area_id});
        }
    });
    return out;
}

std::optional<ErrandTarget> pick_errand_target(World& world, const AssetManager* assets, int64_t level,
                                               RandomSource& rng, bool champion) {
    std::vector<ErrandTarget> offers = errandable(world, assets, level, champion);
    if (offers.empty()) return std::nullopt;
    // A single offer is returned without using the random source.
    if (offers.size() == 1) return offers.front();
    return rng.choice(offers);
}

}  // namespace tw
