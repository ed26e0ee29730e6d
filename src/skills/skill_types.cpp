/*
 * Builds a `SkillTuning` by starting from the struct's built-in values and overlaying the usable
 * numbers found in the combat configuration. `TuningReader` checks each scalar on its own, so one
 * bad entry costs only that entry. Limits that depend on each other are reconciled after both have
 * been read, which makes the order of the reads matter. Subtype lockouts and the list of
 * conditional modifiers bypass the reader and drop or clamp bad entries without a warning.
 */
#include "skills/skill_types.hpp"

#include <cmath>
#include <iostream>
#include <limits>

#include <nlohmann/json.hpp>

#include "data/utilities.hpp"

namespace tw {

namespace {

// The largest finite double: as a bound it lets every finite number through, while infinities
// still fail the `isfinite` test.
constexpr double UNBOUNDED = std::numeric_limits<double>::max();

// Reads one number of a configuration section into `target` when it is present, numeric and within
// [low, high]; anything else keeps the built-in value and is reported with its section and key.
class TuningReader {
public:
    explicit TuningReader(const Json& config) : config_(config) {}

    // A missing section, a section that is not an object, a missing key and an explicit null all
    // leave `target` alone without a warning. Both bounds are inclusive.
    void read(std::string_view section, std::string_view key, double& target, double low, double high) const {
        const Json* sec = find_key(config_, section);
        if (!sec || !sec->is_object()) return;
        const Json* v = find_key(*sec, key);
        if (!v || v->is_null()) return;
        // A value of the wrong type becomes NaN, so the one test below rejects it together with
        // out-of-range numbers.
        double value = v->is_number() ? v->get<double>() : std::numeric_limits<double>::quiet_NaN();
        if (!std::isfinite(value) || value < low || value > high) {
            std::cout << "Warning: combat_config.json " << section << "." << key << " = " << v->dump()
                      << " is not usable; keeping " << target << std::endl;
            return;
        }
        target = value;
    }

    const Json& section(std::string_view name) const {
        // Static because the function returns a reference, which must stay valid after the call.
        static const Json empty = Json::object();
        const Json* sec = find_key(config_, name);
        return sec && sec->is_object() ? *sec : empty;
    }

private:
    // Held by reference: the configuration must outlive the reader and whatever `section` returned
    // from it.
    const Json& config_;
};

}  // namespace

SkillTuning SkillTuning::from_config(const Json& combat_config) {
    SkillTuning t;
    TuningReader r(combat_config);
    r.read("skill_scaling", "window", t.scale_window, 0, 1000);
    r.read("skill_scaling", "trickle", t.scale_trickle, 0, 100);
    r.read("skill_scaling", "spell_damage_gear_pct", t.spell_damage_gear_pct, 0, 100);
    r.read("skill_scaling", "spell_damage_gear_floor", t.spell_damage_gear_floor, -UNBOUNDED, UNBOUNDED);
    r.read("critical_hits", "base_crit_chance", t.base_crit_chance, 0, 100);
    r.read("critical_hits", "max_crit_chance", t.max_crit_chance, 0, 100);
    // Also covers a file that sets only one of the two: a base of 60 with the built-in maximum of
    // 50 gives a maximum of 60.
    if (t.max_crit_chance < t.base_crit_chance) t.max_crit_chance = t.base_crit_chance;

    r.read("proficiency", "start_pct", t.prof_start_pct, 0, 100);
    r.read("proficiency", "passive_start_pct", t.prof_start_passive, 0, 100);
    r.read("proficiency", "cap_active", t.prof_cap_active, 0, 100);
    r.read("proficiency", "cap_passive", t.prof_cap_passive, 0, 100);
    // A band upside down would make every clamp flip an entry: the cap is never below the start.
    if (t.prof_cap_active < t.prof_start_pct) t.prof_cap_active = t.prof_start_pct;
    if (t.prof_cap_passive < t.prof_start_passive) t.prof_cap_passive = t.prof_start_passive;
    r.read("proficiency", "fizzle_mana_fraction", t.fizzle_mana_fraction, 0, 1);
    r.read("proficiency", "inherit_frac", t.inherit_frac, 0, 1);
    r.read("proficiency", "uses_to_cap", t.uses_to_cap, 1, 1.0e6);
    r.read("proficiency", "difficulty_default", t.difficulty_default, 0.001, 1000);
    r.read("proficiency", "passive_uses_mult", t.passive_uses_mult, 0.001, 1000);
    // Must sit between the two reads: a file that sets only `passive_uses_mult` to 3 then gets 3
    // for conditional passives too.
    t.conditional_passive_uses_mult = t.passive_uses_mult;
    r.read("proficiency", "conditional_passive_uses_mult", t.conditional_passive_uses_mult, 0.001, 1000);
    if (const Json* kinds = find_key(r.section("proficiency"), "conditional_passive_modifiers");
        kinds && kinds->is_array()) {
        for (const Json& k : *kinds)
            if (k.is_string()) t.conditional_passive_modifiers.insert(k.get<std::string>());
    }
    r.read("proficiency", "learn_stat_per_point", t.learn_stat_per_point, -10, 10);
    r.read("proficiency", "learn_stat_min", t.learn_stat_min, 0, 100);
    r.read("proficiency", "learn_stat_max", t.learn_stat_max, 0, 100);
    if (t.learn_stat_max < t.learn_stat_min) t.learn_stat_max = t.learn_stat_min;
    r.read("proficiency", "adept_xp_per_skill_level", t.adept_xp_per_skill_level, 0, 1.0e6);

    r.read("dual_wield", "offhand_damage_pct", t.offhand_damage_pct, 0, 10);

    const Json& subtypes = r.section("skill_subtypes");
    for (auto it = subtypes.begin(); it != subtypes.end(); ++it) {
        double ticks = 0;
        if (it.value().is_object()) {
            const Json* v = find_key(it.value(), "shared_lockout_ticks");
            if (v && v->is_number()) ticks = v->get<double>();
        }
        // The subtype keeps an entry even when its number is missing or unusable, with a lockout
        // of 0. Capping before the conversion keeps the double within integer range: 250000
        // becomes 100000.
        if (!std::isfinite(ticks) || ticks < 0) ticks = 0;
        t.subtype_lockouts[it.key()] = truncate_to_int(std::min(ticks, static_cast<double>(MAX_SKILL_TICKS)));
    }
    return t;
}

}  // namespace tw
