/*
 * Works out how strong a creature should be at its level and how an elite differs from that. For a
 * bake, the level gives an offset, class modifiers and baseline give an order of stats, and the
 * offset's budget is dealt out in that order under the caps. Armour, hit and damage pass through
 * unchanged. The elite helpers stand apart and take their numbers from the configuration, falling
 * back to built-in defaults.
 */
#include "rules/mob_power.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "data/utilities.hpp"

namespace tw {

GearOffset gear_offset(int64_t level) {
    const double l = static_cast<double>(std::max<int64_t>(1, level));
    double progress = 0.0;
    // The boost rises evenly over the ramp and then stays at its maximum. Level 61 is halfway, so
    // boost is 1.1: the budget is 1.4 x 61 x 1.1 = 93.94, rounded to 94, and armour is (26 +
    // 20.74) x 1.1, rounded to 51.
    if (level > PINNACLE_START)
        progress = std::min(1.0, static_cast<double>(level - PINNACLE_START) / PINNACLE_RAMP_LEVELS);
    const double boost = 1.0 + PINNACLE_BOOST_MAX * progress;
    GearOffset out;
    out.stat_budget = round_half_even(STAT_BUDGET_PER_LEVEL * l * boost);
    out.armor = round_half_even((ARMOR_BASE + ARMOR_PER_LEVEL * l) * boost);
    out.hit = round_half_even(HIT_PER_LEVEL * l * boost);
    out.damage = round_half_even(DAMAGE_PER_LEVEL * l * boost);
    return out;
}

std::vector<std::string> role_priority(const Json& class_modifiers, const StatMap& baseline) {
    std::vector<std::string> order(STAT_NAMES.begin(), STAT_NAMES.end());
    auto base = [&baseline](const std::string& stat) {
        auto it = baseline.find(stat);
        return it == baseline.end() ? int64_t{0} : it->second;
    };
    // A stat without a modifier counts as 0 and so ranks ahead of one with a negative modifier.
    // The sort must be stable for full ties to keep the order of STAT_NAMES.
    std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
        int64_t ma = get_int(class_modifiers, a, 0), mb = get_int(class_modifiers, b, 0);
        if (ma != mb) return ma > mb;
        return base(a) > base(b);
    });
    return order;
}

StatMap distribute_stats(const StatMap& baseline, const StatMap& caps, int64_t budget,
                         const std::vector<std::string>& priority) {
    StatMap out = baseline;
    std::vector<std::string> walk;
    // A stat listed twice would gain two points per walk, so repeats are dropped, as are stats the
    // creature lacks.
    for (const std::string& stat : priority)
        if (baseline.count(stat) && std::find(walk.begin(), walk.end(), stat) == walk.end()) walk.push_back(stat);
    if (walk.empty())
        for (const auto& [stat, value] : baseline) walk.push_back(stat);
    auto cap_of = [&caps](const std::string& stat) {
        auto it = caps.find(stat);
        return it == caps.end() ? DISTRIBUTE_DEFAULT_CAP : it->second;
    };
    // Points go round one at a time: 5 points over three uncapped stats add 2, 2 and 1, the
    // earlier stats taking the remainder. A budget of 0 or less returns the baseline as it is.
    while (budget > 0) {
        bool added = false;
        for (const std::string& stat : walk) {
            if (budget <= 0) break;
            int64_t& value = out[stat];
            // A baseline value already above its cap is kept, not lowered; it just receives
            // nothing.
            if (value >= cap_of(stat)) continue;
            ++value;
            --budget;
            added = true;
        }
        // A full walk that places nothing means every stat is at its cap. Without this exit the
        // leftover budget would keep the loop running for ever.
        if (!added) break;
    }
    return out;
}

BakedPower apply_gear_offset(const StatMap& baseline, const StatMap& caps, const Json& class_modifiers, int64_t level) {
    GearOffset offset = gear_offset(level);
    BakedPower out;
    out.stats = distribute_stats(baseline, caps, offset.stat_budget, role_priority(class_modifiers, baseline));
    out.armor = offset.armor;
    out.hit = offset.hit;
    out.damage = offset.damage;
    return out;
}

double elite_value(const Json& combat_config, std::string_view key) {
    // A key outside these three has a default of 0.
    double def = key == "hp_mult"              ? ELITE_HP_MULT
                 : key == "damage_mult"        ? ELITE_DAMAGE_MULT
                 : key == "bonus_random_items" ? ELITE_BONUS_RANDOM_ITEMS
                                               : 0.0;
    const Json* section = find_key(combat_config, "elite");
    const Json* value = section ? find_key(*section, key) : nullptr;
    if (!value || !value->is_number()) return def;
    double v = value->get<double>();
    // A multiplier of 0 would spawn elites dead or harmless: only a count may be 0.
    bool sound = std::isfinite(v) && (key == "bonus_random_items" ? v >= 0 : v > 0);
    return sound ? v : def;
}

std::optional<int64_t> apply_elite_hp(std::optional<int64_t> base_hp, bool elite, const Json& combat_config) {
    if (!elite || !base_hp) return base_hp;
    // With the default multiplier, 15 hit points become 22.5 and round to 22, while 25 become 37.5
    // and round to 38.
    return round_half_even(static_cast<double>(*base_hp) * elite_value(combat_config, "hp_mult"));
}

int64_t elite_bonus_items(const Json& combat_config) {
    // The fraction is cut off before the limits apply, so a configured 2.7 gives 2 extra items.
    return std::clamp<int64_t>(truncate_to_int(elite_value(combat_config, "bonus_random_items")), 0,
                               MAX_BONUS_RANDOM_ITEMS);
}

}  // namespace tw
