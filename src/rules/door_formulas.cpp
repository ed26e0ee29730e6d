/*
 * Derives a door's hit points by building a stat block in which only fitness varies with the
 * material, then running it through the shared hit-point curve.
 */
#include "rules/door_formulas.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include <nlohmann/json.hpp>

#include "data/utilities.hpp"
#include "rules/combat_formulas.hpp"

namespace tw {

int64_t door_fitness(std::string_view material, const Json& tiers) {
    static const Json builtin = {{"wood", DOOR_FITNESS_WOOD}, {"iron", DOOR_FITNESS_IRON}, {"steel", DOOR_FITNESS_STEEL}};
    const Json& table = tiers.is_object() ? tiers : builtin;
    std::string key = to_lower(material);
    if (!key.empty()) {
        const Json* v = find_key(table, key);
        if (v && v->is_number()) return as_int(*v);
    }
    // An empty, unknown or non-numeric material takes wood from the same table, and the built-in
    // number only if that table has no wood.
    return get_int(table, "wood", DOOR_FITNESS_WOOD);
}

int64_t door_level_for_band(const Json& level_range) {
    double sum = 0.0;
    int count = 0;
    for (const char* key : {"min_level", "max_level"}) {
        double v = get_double(level_range, key, 0.0);
        // Zero means absent: 0 and 7 give 7, while 5 and 8 average 6.5 and round to the even 6.
        if (v != 0.0) {
            sum += v;
            ++count;
        }
    }
    if (count == 0) return 1;
    return std::max<int64_t>(1, round_half_even(sum / count));
}

int64_t door_max_hp(std::string_view material, int64_t level, double flat_per_level, const Json& stat_definitions,
                    double base_hp, const Json& fitness_tiers) {
    StatMap stats;
    // Stats equal to their definition's starting value add no bonus, which leaves fitness to make
    // the difference.
    for (std::string_view name : STAT_NAMES) stats[std::string(name)] = DEFAULT_STAT_STARTING;
    stats["fitness"] = door_fitness(material, fitness_tiers);
    return compute_max_hp(base_hp, flat_per_level, 0.0, 0.0, level, stats, stat_definitions, 1);
}

}  // namespace tw
