/*
 * Works out the stats, armour, hit bonus and damage bonus that an authored creature should carry
 * for its race, class and level, and writes them into its record. expected_gear_offset only
 * calculates, bake_gear_offset stores its result, and bake_area_mobs does this across an area's
 * list. Creatures marked hand_tuned keep the values they have.
 */
#include "actors/mob_authoring.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "rules/combat_formulas.hpp"
#include "rules/mob_power.hpp"

namespace tw {

namespace {

// The computed block below writes these same four keys, so a new baked value belongs in both
// places.
constexpr const char* BAKED_KEYS[] = {"stats", "armor", "hit_bonus", "damage_bonus"};
// Levels read from authored creatures are kept to this range.
constexpr int64_t MAX_MOB_LEVEL = 1000;

}  // namespace

Json expected_gear_offset(const AssetManager& assets, const Json& mob) {
    if (!mob.is_object()) return nullptr;
    if (get_bool(mob, "hand_tuned", false)) {
        Json carried = Json::object();
        // Keys the creature lacks are left out, so this block can be smaller than a computed one.
        for (const char* key : BAKED_KEYS)
            if (const Json* v = find_key(mob, key)) carried[key] = *v;
        return carried;
    }
    std::string race = get_str(mob, "race", get_str(mob, "race_id"));
    std::string cls = record_class_id(mob).value_or("");
    int64_t level = std::clamp<int64_t>(get_int(mob, "level", 1), 1, MAX_MOB_LEVEL);

    // A midpoint stands in for a roll, so the same creature gives the same result each time.
    StatMap baseline = assets.creation_stats(race, cls, Json(assets.stat_roll_midpoint("normal")));
    StatMap caps;
    for (const auto& [stat, value] : baseline) caps[stat] = assets.creation_stat_cap(race, cls, stat);
    const Json* cls_rec = assets.get_class(cls);
    const Json* modifiers = cls_rec ? find_key(*cls_rec, "stat_modifiers") : nullptr;
    BakedPower power = apply_gear_offset(baseline, caps, modifiers && modifiers->is_object() ? *modifiers : Json::object(),
                                         level);
    Json block = Json::object();
    block["stats"] = stats_to_json(power.stats);
    block["armor"] = power.armor;
    block["hit_bonus"] = power.hit;
    block["damage_bonus"] = power.damage;
    return block;
}

Json bake_gear_offset(const AssetManager& assets, Json& mob) {
    Json block = expected_gear_offset(assets, mob);
    if (!block.is_object() || get_bool(mob, "hand_tuned", false)) return block;
    // Old values are overwritten and are not inputs to the calculation, so baking twice does not
    // add up.
    for (auto it = block.begin(); it != block.end(); ++it) mob[it.key()] = it.value();
    return block;
}

void bake_area_mobs(const AssetManager& assets, Json& area) {
    if (!area.is_object()) return;
    auto mobs = area.find("mobs");
    if (mobs == area.end() || !mobs->is_array()) return;
    // An entry that is not an object yields a null block and stays as it is.
    for (Json& mob : *mobs) bake_gear_offset(assets, mob);
}

}  // namespace tw
