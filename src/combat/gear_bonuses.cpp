/*
 * Adds an item's bonuses to a combatant or takes them back off, with the sign choosing the
 * direction. Each entry's key is lowercased, its amount clamped by kind, and the result written to
 * the matching stat, pool maximum, flat bonus or resistance. Both directions share one path, so
 * removal must be called with the same bonuses that were put on. Keys that match no kind are
 * ignored.
 */
#include "combat/gear_bonuses.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "data/utilities.hpp"
#include "rules/combat_formulas.hpp"
#include "rules/data_limits.hpp"
#include "rules/saturating.hpp"

namespace tw {

namespace {

constexpr std::string_view RESIST_SUFFIX = "_resist";

// A whole number stays whole; a fraction is kept as a real.
Json number_value(double v) {
    // The bound sits just under 2^53, below which a double holds each whole number exactly. So 5.0
    // is stored as 5 and 2.5 stays a real.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15) return static_cast<int64_t>(v);
    return v;
}

}  // namespace

void adjust_combat_bonuses(const Entity& entity, const Json& bonuses, int sign) {
    if (entity.is_null() || !bonuses.is_object()) return;
    for (auto it = bonuses.begin(); it != bonuses.end(); ++it) {
        std::string key = to_lower(it.key());
        double amount = as_double(it.value(), 0.0);
        if (amount == 0.0 || !std::isfinite(amount)) continue;
        // Clamped where read, the same way on and off, so taking an item off undoes exactly what
        // putting it on did.
        bool pool = key == "hp" || key == "mp";
        // The key must be longer than the suffix, so a bare "_resist" with no damage type is not
        // taken as a resistance.
        bool resist = key.size() > RESIST_SUFFIX.size() &&
                      key.compare(key.size() - RESIST_SUFFIX.size(), RESIST_SUFFIX.size(), RESIST_SUFFIX) == 0;
        amount = pool ? clamp_pool_bonus(amount) : resist ? clamp_resistance(amount) : clamp_bonus(amount);
        double delta = sign * amount;

        if (std::find(STAT_NAMES.begin(), STAT_NAMES.end(), key) != STAT_NAMES.end()) {
            StatMap stats = get_stats(entity);
            auto found = stats.find(key);
            int64_t current = found == stats.end() ? DEFAULT_STAT_STARTING : found->second;
            // Truncation drops the fraction towards zero both ways: 2.9 adds 2 and later takes off
            // 2.
            set_stat(entity, key, saturating_add(current, truncate_to_int(delta)));
        } else if (key == "hp") {
            set_field(entity, "max_hp", saturating_add(get_max_hp(entity), truncate_to_int(delta)));
        } else if (key == "mp") {
            // A creature without a mana pool does not gain one from an item.
            bool has_pool = is_player(entity) || (entity.record() && entity.record()->contains("max_mp"));
            if (has_pool) set_field(entity, "max_mp", saturating_add(get_max_mp(entity), truncate_to_int(delta)));
        } else if (key == "damage" || key == "hit") {
            std::string field = key + "_bonus";
            set_field(entity, field, saturating_add(as_int(get_field(entity, field, 0), 0), truncate_to_int(delta)));
        } else if (resist) {
            // "fire_resist" changes the entry "fire". Unlike the other kinds, fractions are kept
            // here.
            std::string type = key.substr(0, key.size() - RESIST_SUFFIX.size());
            Json resistances = get_field(entity, "resistances");
            if (!resistances.is_object()) resistances = Json::object();
            double now = get_double(resistances, type, 0.0) + delta;
            resistances[type] = number_value(now);
            set_field(entity, "resistances", resistances);
        }
    }
}

}  // namespace tw
