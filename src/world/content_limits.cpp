/*
 * Lists authored numbers that fall out of range and weapon skills given to bodies with no hand for
 * a weapon. content_limit_problems drives the rest: it borrows the world's add_global_items hook
 * to capture the limbo items, indexes them and the area items by id, then walks the creatures and
 * last the races. The index has to be complete before the creatures are visited, because shop
 * wares are bare ids priced through it. The smaller checks share no state: they append to the
 * caller's list and leave the records as they were.
 */
#include "world/content_limits.hpp"

#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "rules/combat_formulas.hpp"
#include "rules/data_limits.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// Marks a bonus key as a resistance, which gives it the resistance limit instead of the plain
// bonus limit.
constexpr std::string_view RESIST_SUFFIX = "_resist";
constexpr const char* QUEST_GEAR_BEHAVIOR = "QUESTGEAR";

std::string in_quotes_(const std::string& text) { return "'" + text + "'"; }

// Whole numbers print without a fraction, so 5.0 reads "5", while 2.5 goes through the JSON writer
// and reads "2.5". The 9.0e15 bound keeps the cast well inside int64_t and below 2^53, where a
// double still holds whole numbers exactly.
std::string shown(double v) {
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15) return std::to_string(static_cast<int64_t>(v));
    Json j = v;
    return j.dump();
}

// A number outside [lo, hi] is a problem named with its key.
void in_range(const Json& record, const char* key, double lo, double hi, const std::string& where,
              std::vector<std::string>& out, const std::string& label = {}) {
    const Json* v = find_key(record, key);
    // An absent or non-numeric value is passed over in silence: the range is the sole concern
    // here. A caller that needs the number to exist tests that itself, as check_gold_ware does.
    if (!v || !v->is_number()) return;
    double d = v->get<double>();
    // Both ends belong to the range, so a value exactly at a limit is accepted.
    if (d >= lo && d <= hi) return;
    out.push_back(where + ": " + (label.empty() ? std::string(key) : label) + " " + shown(d) + " is outside " +
                  shown(lo) + " .. " + shown(hi));
}

// The text must be longer than the suffix, so a key that is nothing but "_resist" names no damage
// type and does not match.
bool ends_with(const std::string& text, std::string_view suffix) {
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void check_resistances(const Json& record, const std::string& where, std::vector<std::string>& out) {
    const Json* res = find_key(record, "resistances");
    if (!res || !res->is_object()) return;
    double top = static_cast<double>(MAX_DATA_RESISTANCE);
    for (auto it = res->begin(); it != res->end(); ++it)
        in_range(*res, it.key().c_str(), -top, top, where, out, "resistance " + it.key());
}

// The skills a creature of this race and class knows at its level (class kit, then race kit).
std::set<std::string> creature_skills(const AssetManager& assets, const Json& mob) {
    std::set<std::string> known;
    int64_t level = get_int(mob, "level", 1);
    // Either lookup may give null for an unknown class or race; that kit then adds nothing and the
    // other still counts.
    for (const Json* rec : {assets.get_class(get_str(mob, "class_type")), assets.get_race(get_str(mob, "race"))}) {
        if (!rec) continue;
        const Json* kit = find_key(*rec, "skills");
        if (kit && kit->is_object()) {
            // An object kit maps a skill id to the level it is learned at. With {"0102": 5} a
            // level 4 creature does not know 0102 and a level 5 one does; a value that is not a
            // number counts as known from the start.
            for (auto it = kit->begin(); it != kit->end(); ++it)
                if (!it.value().is_number() || as_int(it.value()) <= level) known.insert(it.key());
        } else if (kit && kit->is_array()) {
            // A list kit is taken whole, without comparing the creature's level.
            for (const std::string& id : kit_skill_ids(*rec)) known.insert(id);
        }
    }
    return known;
}

// Whether the race's body has a slot that takes a weapon (an unknown race, or one without a layout,
// has no slots at all).
bool race_holds_weapons(const AssetManager& assets, const std::string& race_id) {
    const Json* race = assets.get_race(race_id);
    const Json* layout = race ? find_key(*race, "equipment_layout") : nullptr;
    if (!layout || !layout->is_array()) return false;
    // One slot that accepts "weapon", in upper or lower case, is enough.
    for (const Json& slot : *layout)
        if (const Json* accepts = find_key(slot, "accepts"); accepts && accepts->is_array())
            for (const Json& w : *accepts)
                if (w.is_string() && to_lower(w.get<std::string>()) == "weapon") return true;
    return false;
}

}  // namespace

// Built on the first call and shared afterwards, so the returned reference stays valid for callers
// to keep.
const std::set<std::string, std::less<>>& hand_held_weapon_skills() {
    // The creatures' knife, shield and drilled-weapon skills, and the players' thrown, shot, bladed
    // and shield skills a creature might be given through a player class.
    static const std::set<std::string, std::less<>> skills{
        "mob_throw_knife", "mob_shield_bash", "mob_heavy_swing", "mob_sentinel_parry", "mob_sentinel_riposte",
        "0010",            "0102",            "0105",            "0109",               "0110",
        "0113",            "0401",            "0402",            "0501",               "0505",
        "0507",            "0511",            "0512",            "0514",               "0604",
        "0806"};
    return skills;
}

void check_item_limits(const Json& item, const std::string& where, std::vector<std::string>& out) {
    if (!item.is_object()) return;
    double bonus_top = static_cast<double>(MAX_DATA_BONUS);
    double pool_top = static_cast<double>(MAX_DATA_POOL);
    in_range(item, "level", static_cast<double>(MIN_DATA_LEVEL), static_cast<double>(MAX_DATA_LEVEL), where, out);
    in_range(item, "cost", 0, static_cast<double>(MAX_DATA_GOLD), where, out);
    in_range(item, "quest_cost", 0, static_cast<double>(MAX_DATA_GOLD), where, out);
    in_range(item, "armor_value", -bonus_top, bonus_top, where, out);
    const Json* bonus = find_key(item, "bonus");
    if (!bonus || !bonus->is_object()) return;
    for (auto it = bonus->begin(); it != bonus->end(); ++it) {
        std::string key = to_lower(it.key());
        // The limit follows the kind of bonus: "hp" and "mp" use the pool limit, "fire_resist" the
        // resistance limit, and a key such as "str" the plain bonus limit. The comparison uses the
        // lower-cased key, so "HP" is judged like "hp".
        double top = key == "hp" || key == "mp"      ? pool_top
                     : ends_with(key, RESIST_SUFFIX) ? static_cast<double>(MAX_DATA_RESISTANCE)
                                                     : bonus_top;
        // The lookup needs the key as authored; the lower-cased copy might not exist in the
        // record.
        in_range(*bonus, it.key().c_str(), -top, top, where, out, "bonus " + it.key());
    }
}

void check_creature_limits(const Json& mob, const std::string& where, std::vector<std::string>& out) {
    if (!mob.is_object()) return;
    double bonus_top = static_cast<double>(MAX_DATA_BONUS);
    in_range(mob, "level", static_cast<double>(MIN_DATA_LEVEL), static_cast<double>(MAX_DATA_LEVEL), where, out);
    for (const char* pool : {"hp", "max_hp", "mp", "max_mp"}) in_range(mob, pool, 0, static_cast<double>(MAX_DATA_POOL), where, out);
    in_range(mob, "money", 0, static_cast<double>(MAX_DATA_GOLD), where, out);
    for (const char* key : {"armor", "hit_bonus", "damage_bonus"}) in_range(mob, key, -bonus_top, bonus_top, where, out);
    check_resistances(mob, where, out);
    // Iterating a JSON object yields its values, so a list and a slot map are handled alike.
    // Entries that are bare ids are skipped here, since a record is needed to have numbers to
    // check.
    for (const char* list : {"inventory", "equipment"})
        if (const Json* held = find_key(mob, list); held && (held->is_array() || held->is_object()))
            for (const Json& entry : *held)
                if (entry.is_object()) check_item_limits(entry, where + " " + list + " " + in_quotes_(get_str(entry, "id")), out);
}

void check_gold_ware(const Json& ware, const std::string& where, std::vector<std::string>& out) {
    // Tested by hand because in_range ignores an absent or non-numeric cost, and for a ware that
    // is itself a problem. A cost of 0 or -5 is reported, 1 is not.
    const Json* cost = find_key(ware, "cost");
    if (!cost || !cost->is_number())
        out.push_back(where + ": a gold ware without a numeric cost would be given away");
    else if (cost->get<double>() <= 0.0)
        out.push_back(where + ": a gold ware priced " + shown(cost->get<double>()) + " would be given away");
}

void check_creature_skill_fit(const AssetManager& assets, const Json& mob, const std::string& where,
                              std::vector<std::string>& out) {
    if (!mob.is_object() || race_holds_weapons(assets, get_str(mob, "race"))) return;
    for (const std::string& id : creature_skills(assets, mob)) {
        if (!hand_held_weapon_skills().count(id)) continue;
        const Json* skill = assets.get_skill(id);
        // Falls back to the id when the skill has no record or no name, so the line still says
        // which skill is meant.
        std::string name = skill ? get_str(*skill, "name", id) : id;
        out.push_back(where + ": race " + in_quotes_(get_str(mob, "race")) + " has no hand for a weapon, but class " +
                      in_quotes_(get_str(mob, "class_type")) + " gives it " + in_quotes_(name));
    }
}

std::vector<std::string> content_limit_problems(const AssetManager& assets, World& world) {
    std::vector<std::string> out;
    Json limbo = Json::array();
    auto saved = world.hooks().add_global_items;
    world.hooks().add_global_items = [&](const std::vector<RecordPtr>& list) {
        for (const RecordPtr& item : list)
            if (item) limbo.push_back(*item);
    };
    world.load_global_items();
    world.hooks().add_global_items = saved;

    // Holds pointers into limbo and into the areas' own records, so neither may grow or be
    // reloaded while the map is in use. That is why limbo is filled completely first.
    std::map<std::string, const Json*> items;
    for (const Json& item : limbo) {
        // emplace keeps the first record for an id, and limbo goes in before the areas, so a limbo
        // item wins over an area item with the same id.
        items.emplace(get_str(item, "id"), &item);
        check_item_limits(item, "limbo.area item " + in_quotes_(get_str(item, "id")), out);
    }
    for (const auto& [area_id, area] : world.areas())
        for (const RecordPtr& item : area->items)
            if (item && item->is_object()) {
                items.emplace(get_str(*item, "id"), item.get());
                check_item_limits(*item, "area " + in_quotes_(area_id) + " item " + in_quotes_(get_str(*item, "id")), out);
            }
    std::set<std::string> kinds_fitted;
    for (const auto& [area_id, area] : world.areas())
        for (const RecordPtr& mob : area->mobs) {
            if (!mob || !mob->is_object()) continue;
            std::string where = "area " + in_quotes_(area_id) + " creature " + in_quotes_(get_str(*mob, "id"));
            check_creature_limits(*mob, where, out);
            // One line per kind of creature is enough to find the recipe to mend.
            std::string kind = get_str(*mob, "race") + "/" + get_str(*mob, "class_type") + "/" + get_str(*mob, "name");
            // insert reports whether the kind is new, so twenty goblins sharing race, class and
            // name give one line instead of twenty. The number checks above still run for each of
            // them.
            if (kinds_fitted.insert(kind).second) check_creature_skill_fit(assets, *mob, where, out);
            const Json* wares = find_key(*mob, "shopkeeper_inventory");
            if (!wares || !wares->is_array() || get_str(*mob, "behavior") == QUEST_GEAR_BEHAVIOR) continue;
            for (const Json& ware : *wares) {
                if (!ware.is_string()) continue;
                auto it = items.find(ware.get<std::string>());
                // An id with no record in the index has no price to judge and is passed over here.
                if (it != items.end()) check_gold_ware(*it->second, where + " ware " + in_quotes_(ware.get<std::string>()), out);
            }
        }
    // Races are read from the assets rather than from an area, so they are checked once, after the
    // world walk.
    for (auto it = assets.races.begin(); it != assets.races.end(); ++it)
        check_resistances(it.value(), "race " + in_quotes_(it.key()), out);
    return out;
}

}  // namespace tw
