/*
 * Computes combatant numbers from plain values and JSON records, keeping no state between calls.
 * Stats enter as a map or as race, class and roll records, with each number clamped on reading.
 * The hit-point and mana curves add a level-scaled part to a bonus total, which weighs each stat
 * by its distance from its starting value. The skill functions work as a pair: one collects the
 * ids that cost mana, the other lists a class's ids, and a single match makes the class a mana
 * user.
 */
#include "rules/combat_formulas.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "data/utilities.hpp"

namespace tw {

namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

const Json& empty_object() {
    // Static, so the references handed out by the lookup below stay valid after it returns.
    static const Json empty = Json::object();
    return empty;
}

const Json& definition_of(const Json& stat_definitions, std::string_view stat) {
    const Json* def = find_key(stat_definitions, stat);
    return def && def->is_object() ? *def : empty_object();
}

// A stat number from data, within MAX_STAT_NUMBER of zero.
int64_t stat_number(const Json& value) { return std::clamp<int64_t>(as_int(value), -MAX_STAT_NUMBER, MAX_STAT_NUMBER); }
int64_t stat_number(const Json& rec, std::string_view key, int64_t def) {
    const Json* v = find_key(rec, key);
    // Only a value found in the record is clamped; the fallback is returned as given.
    return v ? std::clamp<int64_t>(as_int(*v, def), -MAX_STAT_NUMBER, MAX_STAT_NUMBER) : def;
}

}  // namespace

StatMap stats_from_json(const Json& stats) {
    StatMap out;
    if (!stats.is_object()) return out;
    for (auto it = stats.begin(); it != stats.end(); ++it) {
        if (it.value().is_number()) out[it.key()] = stat_number(it.value());
    }
    return out;
}

Json stats_to_json(const StatMap& stats) {
    Json out = Json::object();
    // The known stats go in first, in display order; the second loop adds stats outside that list.
    for (std::string_view name : STAT_NAMES) {
        auto it = stats.find(name);
        if (it != stats.end()) out[std::string(name)] = it->second;
    }
    for (const auto& [name, value] : stats) {
        if (!out.contains(name)) out[name] = value;
    }
    return out;
}

// With a soft cap of 18 and a multiplier of 2, a raw 22 counts as 18 + 4 x 2 = 26.
double stat_power(double value, double soft_cap, double high_mult) {
    if (value <= soft_cap) return value;
    return soft_cap + (value - soft_cap) * high_mult;
}

// Example: a stat of 20 with start 10 and soft cap 18 has power 22, so diff is 12. At 0.3 per
// point and 0.07 per level, level 5 gives 3.6 and 4.2, which add 3 + 4 = 7; a "_pct" bonus would
// keep 7.8. A stat below its start has a negative diff, so a positive rate turns into a penalty.
double stat_bonus_total(const StatMap& stats, const Json& stat_definitions, std::string_view bonus_name,
                        int64_t level) {
    const bool keep_fraction = ends_with(bonus_name, "_pct");
    double total = 0.0;
    for (const auto& [stat, value] : stats) {
        const Json* def = find_key(stat_definitions, stat);
        if (!def || !def->is_object()) continue;
        double starting = get_double(*def, "starting_value", DEFAULT_STAT_STARTING);
        double soft_cap = get_double(*def, "soft_cap", DEFAULT_STAT_SOFT_CAP);
        double diff = stat_power(static_cast<double>(value), soft_cap) - starting;
        if (diff == 0.0) continue;
        double per_point = 0.0;
        double per_level = 0.0;
        if (const Json* pp = find_key(*def, "per_point_bonuses")) per_point = get_double(*pp, bonus_name, 0.0);
        if (const Json* pl = find_key(*def, "per_level_bonuses")) per_level = get_double(*pl, bonus_name, 0.0);
        double point_part = diff * per_point;
        double level_part = diff * per_level * static_cast<double>(level);
        // Truncation happens per stat and per part, toward zero, so small fractions from several
        // stats never add up to a whole point.
        if (!keep_fraction) {
            point_part = std::trunc(point_part);
            level_part = std::trunc(level_part);
        }
        total += point_part + level_part;
    }
    return total;
}

std::optional<std::string> record_class_id(const Json& creature) {
    for (const char* key : {"class_type", "char_class"}) {
        const Json* v = find_key(creature, key);
        // A `class_type` that is not a string is passed over, and `char_class` still gets its
        // turn.
        if (v && v->is_string()) return v->get<std::string>();
    }
    return std::nullopt;
}

Json sum_gear_bonuses(const std::vector<Json>& bonuses) {
    Json total = Json::object();
    for (const Json& bonus : bonuses) {
        if (!bonus.is_object()) continue;
        for (auto it = bonus.begin(); it != bonus.end(); ++it) {
            if (!it.value().is_number()) continue;
            std::string key = to_lower(it.key());
            // Indexing creates a null slot for a new key, which the next test uses to recognise
            // the first value. Keys that differ only in case share a slot.
            Json& slot = total[key];
            if (slot.is_null()) {
                slot = it.value();
            } else if (slot.is_number_integer() && it.value().is_number_integer()) {
                // Whole numbers stay whole; one fractional value turns the slot into a double for
                // the rest of the sum.
                slot = slot.get<int64_t>() + it.value().get<int64_t>();
            } else {
                slot = slot.get<double>() + it.value().get<double>();
            }
        }
    }
    return total;
}

// Example: race 12, class +2 and a roll of 13 against a start of 10 give 14 + 3 = 17. A roll of 16
// would give 20, held to a soft cap of 18.
StatMap compute_creation_stats(const Json& race_base_stats, const Json& class_modifiers, const Json& roll,
                               const Json& stat_definitions) {
    StatMap out;
    auto add = [&](const std::string& stat, const Json& def) {
        int64_t starting = stat_number(def, "starting_value", DEFAULT_STAT_STARTING);
        int64_t soft_cap = stat_number(def, "soft_cap", DEFAULT_STAT_SOFT_CAP);
        int64_t value = stat_number(race_base_stats, stat, starting) + stat_number(class_modifiers, stat, 0);
        if (roll.is_number()) {
            // A roll counts as its distance from the starting value, so rolling exactly the start
            // changes nothing.
            value += stat_number(roll) - starting;
        } else if (roll.is_object()) {
            // A stat missing from the roll object falls back to the start and shifts by zero.
            value += stat_number(roll, stat, starting) - starting;
        }
        // The upper bound is raised to at least 1 because std::clamp is undefined when its low
        // bound exceeds its high one.
        out[stat] = std::clamp<int64_t>(value, 1, std::max<int64_t>(1, soft_cap));
    };
    if (stat_definitions.is_object() && !stat_definitions.empty()) {
        for (auto it = stat_definitions.begin(); it != stat_definitions.end(); ++it)
            add(it.key(), it.value().is_object() ? it.value() : empty_object());
    } else {
        // Definitions that failed to load still leave race and class in the stats, on the defaults.
        for (std::string_view stat : STAT_NAMES) add(std::string(stat), empty_object());
    }
    return out;
}

// Example: cap 25, race 12 against a start of 10, and class +1 give 25 + 2 + 1 = 28. The result
// itself is not clamped.
int64_t compute_stat_cap(const Json& race_base_stats, const Json& class_modifiers, std::string_view stat_id,
                         const Json& stat_definitions) {
    const Json& def = definition_of(stat_definitions, stat_id);
    int64_t starting = stat_number(def, "starting_value", DEFAULT_STAT_STARTING);
    int64_t cap = stat_number(def, "cap", DEFAULT_STAT_CAP);
    return cap + (stat_number(race_base_stats, stat_id, starting) - starting) + stat_number(class_modifiers, stat_id, 0);
}

double crit_chance_pct(double base_crit, double max_crit, double main_stat, double main_per_point, double fortune,
                       double fortune_per_point, double gap_bonus) {
    double chance = base_crit + main_stat * main_per_point + fortune * fortune_per_point + gap_bonus;
    // The maximum is applied last, so it wins if the base is set above it; a negative gap bonus
    // cannot push the chance below the base otherwise.
    return std::min(std::max(chance, base_crit), max_crit);
}

int64_t compute_max_hp(double base_hp, double flat_per_level, double race_hp_per_level, double class_hp_per_level,
                       int64_t level, const StatMap& stats, const Json& stat_definitions, int64_t minimum) {
    double total = base_hp + (flat_per_level + race_hp_per_level + class_hp_per_level) * static_cast<double>(level) +
                   stat_bonus_total(stats, stat_definitions, "hp_max", level);
    // The fractional per-level rates are summed before this single truncation, and the minimum is
    // applied after it.
    return std::max(truncate_to_int(total), minimum);
}

int64_t compute_max_mp(bool uses_mana, double base_mp, double flat_per_level, double race_mp_per_level,
                       double class_mp_per_level, int64_t level, const StatMap& stats, const Json& stat_definitions,
                       int64_t minimum) {
    // This comes before the minimum, so a class without mana gets 0 even when the minimum is
    // positive.
    if (!uses_mana) return 0;
    double total = base_mp + (flat_per_level + race_mp_per_level + class_mp_per_level) * static_cast<double>(level) +
                   stat_bonus_total(stats, stat_definitions, "mp_max", level);
    return std::max(truncate_to_int(total), minimum);
}

std::set<std::string> mana_skill_ids(const Json& skills) {
    std::set<std::string> ids;
    auto consider = [&ids](const Json& rec, const std::string& key_id) {
        if (!rec.is_object()) return;
        if (to_lower(get_str(rec, "resource_type")) != "mp") return;
        if (get_double(rec, "resource_cost", 0.0) <= 0.0) return;
        const Json* id = find_key(rec, "skill_id");
        // A null `skill_id` counts as absent. When neither field gives a string or number, the map
        // key stands in; list entries have no key and are dropped.
        if (!id || id->is_null()) id = find_key(rec, "id");
        if (id && id->is_string()) ids.insert(id->get<std::string>());
        else if (id && id->is_number()) ids.insert(id->dump());
        else if (!key_id.empty()) ids.insert(key_id);
    };
    if (skills.is_array()) {
        for (const Json& rec : skills) consider(rec, "");
    } else if (skills.is_object()) {
        for (auto it = skills.begin(); it != skills.end(); ++it) consider(it.value(), it.key());
    }
    return ids;
}

std::vector<std::string> kit_skill_ids(const Json& record) {
    std::vector<std::string> ids;
    const Json* skills = find_key(record, "skills");
    if (!skills) return ids;
    if (skills->is_object()) {
        for (auto it = skills->begin(); it != skills->end(); ++it) ids.push_back(it.key());
    } else if (skills->is_array()) {
        for (const Json& entry : *skills) {
            // Numeric ids become text the same way as in the mana id set, so 12 in a kit matches a
            // skill whose id is 12.
            if (entry.is_string()) ids.push_back(entry.get<std::string>());
            else if (entry.is_number()) ids.push_back(entry.dump());
        }
    }
    return ids;
}

// A class with no listed skills is not a mana user.
bool class_uses_mana(const Json& class_record, const std::set<std::string>& mana_ids) {
    for (const std::string& id : kit_skill_ids(class_record)) {
        if (mana_ids.count(id)) return true;
    }
    return false;
}

}  // namespace tw
