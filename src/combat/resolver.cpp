/*
 * Turns a pair of combatants and the combat configuration into attack, ability, dodge, critical,
 * block and riposte results, and into damage figures. The stages do not call one another: a caller
 * takes the raw damage from calculate_base_damage, may multiply it with apply_critical_damage, and
 * passes it to apply_mitigation, which alone gives the final whole number. Tuning is read from the
 * assets at each call and falls back to the constants below, while passives come through
 * skill_manager and count as zero without it. The rolls draw from one shared random source, so
 * adding, dropping or reordering a draw changes the results that follow.
 */
#include "combat/resolver.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "rules/data_limits.hpp"
#include "rules/combat_formulas.hpp"
#include "rules/mob_power.hpp"

namespace tw {

namespace {

// Configuration sections
constexpr std::string_view HIT_MISS = "hit_miss";
constexpr std::string_view LEVEL_SCALING = "level_scaling";
constexpr std::string_view CRIT_MISS_PENALTIES = "critical_miss_penalties";
constexpr std::string_view ABILITY_GAP = "ability_gap";
constexpr std::string_view SKILL_TABLES = "skill_tables";
constexpr std::string_view DODGE = "dodge";
constexpr std::string_view CRITICAL_HITS = "critical_hits";
constexpr std::string_view PASSIVE_MODIFIER = "passive_modifier";
constexpr std::string_view DAMAGE = "damage";
constexpr std::string_view ARMOR = "armor";
constexpr std::string_view RESISTANCES = "resistances";

// Built-in tuning (percent points unless noted)
constexpr double DEFAULT_BASE_HIT = 70;
constexpr double DEFAULT_MIN_HIT = 10;
constexpr double DEFAULT_MAX_HIT = 95;
constexpr double DEFAULT_CRIT_MISS_THRESHOLD = 5;
constexpr double DEFAULT_HIT_PER_LEVEL = 2;
// Added per level of the higher combatant to the worth of one level of gap, so 0 makes a gap count
// the same at low and high levels.
constexpr double DEFAULT_HIT_LEVEL_SCALE = 0.0;
constexpr double DEFAULT_MAX_GAP_ADJUSTMENT = 0;  // 0: no clamp
constexpr double DEFAULT_OFF_BALANCE_BONUS = 20;
constexpr double DEFAULT_BASE_LAND = 92;
constexpr double DEFAULT_MIN_LAND = 5;
constexpr double DEFAULT_MAX_LAND = 99;
constexpr double DEFAULT_BASE_DODGE = 5;
constexpr double DEFAULT_MAX_DODGE = 30;
constexpr double DEFAULT_BASE_CRIT = 5;
constexpr double DEFAULT_MAX_CRIT = 50;
constexpr double DEFAULT_MOB_CRIT_PER_GAP = 0;
constexpr double DEFAULT_CRIT_MULT = 1.5;  // damage multiplier
constexpr double DEFAULT_BLOCK_REDUCTION = 0.5;  // fraction of a blocked hit removed
constexpr int64_t DEFAULT_UNARMED_MIN = 1;
constexpr int64_t DEFAULT_UNARMED_MAX = 3;
constexpr double DEFAULT_ARMOR_FLAT = 0.3;       // damage per armour point
constexpr double DEFAULT_ARMOR_PERCENT = 0.02;   // fraction per armour point
constexpr double DEFAULT_ARMOR_MAX_PERCENT = 0.75;
constexpr double DEFAULT_ARMOR_MIN_DAMAGE = 1;
// Resistances are percentages taken off the damage, so 75 lets a quarter through and the lower
// bound of -50 raises damage to one and a half times.
constexpr double DEFAULT_MAX_RESIST = 75;
constexpr double DEFAULT_MIN_RESIST = -50;
// Outcome-table numbers used when a table in use omits them.
constexpr double DEFAULT_PROF_LAND_PER_PCT = 0.5;
// Takes effect only through default_skill_tables; bad_outcome reads a missing rate in a configured
// table as 0.
constexpr double DEFAULT_NASTINESS = 0.03;
// Keeps at least a tenth of the good ability rolls ordinary successes, however high fortune
// climbs.
constexpr double MAX_EXCEPTIONAL_SHARE = 0.9;
// Damage-reduction effects never remove more than this percentage.
constexpr double MAX_DAMAGE_REDUCTION = 90;
// Floor for the summed buff and debuff factor, so stacked debuffs can neither bring a stat to zero
// nor turn it negative.
constexpr double MIN_STAT_MODIFIER = 0.1;
// Weapons reaching this far or more count as ranged for the enhanced-attack passives.
constexpr int64_t RANGED_WEAPON_REACH = 3;

// Per-point stat rates the resolver uses when the stat definitions lack them.
constexpr double DEFAULT_AGI_HIT = 1.5;
constexpr double DEFAULT_AGI_EVASION = 1.0;
constexpr double DEFAULT_AGI_DODGE = 0.5;
constexpr double DEFAULT_AGI_DODGE_REDUCTION = 0.25;
constexpr double DEFAULT_AGI_CRIT = 0.5;
constexpr double DEFAULT_FORTUNE_CRIT = 0.15;
// A fraction added to the critical multiplier, not a percentage: 20 points of fortune add 0.2.
constexpr double DEFAULT_FORTUNE_CRIT_DAMAGE = 0.01;
// Also a fraction: each point above the starting value adds 3% to weapon or bare-handed damage.
constexpr double DEFAULT_PHYSICAL_DAMAGE_PCT = 0.03;

constexpr std::string_view AGILITY = "agility";
constexpr std::string_view BRAWN = "brawn";
constexpr std::string_view FORTUNE = "fortune";

// A static object lets functions that return a reference have something lasting to refer to when a
// section is absent.
const Json& empty_object() {
    static const Json empty = Json::object();
    return empty;
}

// Treats a missing key and a value of the wrong kind alike, so callers can read fields from the
// result without checks. The reference may point into `rec`, which must outlive it.
const Json& object_at(const Json& rec, std::string_view key) {
    const Json* v = find_key(rec, key);
    return v && v->is_object() ? *v : empty_object();
}

// The race record of a combatant: `race`, or a creature's `race_id`.
const Json* race_record(const AssetManager& assets, const Entity& entity) {
    std::optional<std::string> race = get_race(entity);
    // The fallback to `race_id` is for creatures only; another combatant without a race gets a
    // null record, which callers must check for.
    if ((!race || race->empty()) && is_mob(entity)) {
        Json id = get_field(entity, "race_id");
        if (id.is_string()) race = id.get<std::string>();
    }
    return race && !race->empty() ? assets.get_race(*race) : nullptr;
}

// A percentage entry of a `resistances` field: a map of type -> percent; a plain list grants nothing.
double resistance_entry(const Json& resistances, std::string_view damage_type) {
    if (!resistances.is_object()) return 0.0;
    // Each source goes through clamp_resistance by itself before being summed; total_resistance
    // then bounds the sum again.
    return clamp_resistance(get_double(resistances, damage_type, 0.0));
}

bool is_armor_item(const Json& item) { return to_upper(get_str(item, "item_type")) == "ARMOR"; }

// Such an entry fills a slot without being an item, so it must count neither as a weapon nor as
// worn gear.
bool is_lock_marker(const Json& entry) { return entry.is_object() && entry.contains("_two_handed_lock"); }

// A row of an outcome table with the fields the resolver reads; absent fields take `fallback`'s.
struct OutcomeRow {
    std::string name;
    double mult = 0.0;
    // Relative weight among the failure rows; the weights need not add up to 1.
    double share = 0.0;
};

// Each field falls back separately, so a configured row may give only its multiplier and keep the
// other values. The share key is a parameter because good and bad rows store their share under
// different names.
OutcomeRow read_row(const Json& rows, std::string_view row, std::string_view share_key, const OutcomeRow& fallback) {
    const Json& rec = object_at(rows, row);
    return {get_str(rec, "name", fallback.name), get_double(rec, "mult", fallback.mult),
            get_double(rec, share_key, fallback.share)};
}

Json default_rows(bool spell) {
    Json rows = Json::object();
    rows["exceptional"] = {{"name", "exceptional"}, {"mult", 1.5}, {"share_of_good", 0.04},
                           {"fortune_share_per_point", 0.004}};
    rows["success"] = {{"name", "success"}, {"mult", 1.0}};
    rows["glancing"] = {{"name", "glancing"}, {"mult", 0.5}, {"share_of_bad", 0.5}};
    rows["fizzle"] = {{"name", spell ? "fizzle" : "falter"}, {"mult", 0.0}, {"share_of_bad", 0.3}};
    if (spell)
        rows["backlash"] = {{"name", "miscast"}, {"mult", 0.0}, {"share_of_bad", 0.2}, {"self_damage_frac", 0.15}};
    else
        rows["backlash"] = {{"name", "fumble"}, {"mult", 0.0}, {"share_of_bad", 0.2}, {"off_balance", true}};
    return rows;
}

}  // namespace

// Exact, case-sensitive match. The answer decides in apply_mitigation whether armour counts at
// all.
bool is_physical_type(std::string_view damage_type) {
    return std::find(PHYSICAL_TYPES.begin(), PHYSICAL_TYPES.end(), damage_type) != PHYSICAL_TYPES.end();
}

const Json& default_skill_tables() {
    // Built once on the first call and kept until the program ends, so references into it stay
    // valid.
    static const Json tables = [] {
        Json t = Json::object();
        t["prof_land_per_pct"] = DEFAULT_PROF_LAND_PER_PCT;
        t["nastiness_per_gap_level"] = DEFAULT_NASTINESS;
        t[std::string(ABILITY_SPELL)] = default_rows(true);
        t[std::string(ABILITY_SKILL)] = default_rows(false);
        return t;
    }();
    return tables;
}

// The first rule that matches wins: an explicit stat, then reach, then the two-handed trait, then
// the damage type. No weapon at all means brawn, which therefore also covers natural attacks.
std::string weapon_scaling_stat(const Json* weapon_data) {
    if (!weapon_data || !weapon_data->is_object()) return std::string(BRAWN);
    std::string explicit_stat = to_lower(get_str(*weapon_data, "scaling_stat"));
    if (explicit_stat == BRAWN || explicit_stat == AGILITY) return explicit_stat;
    int64_t reach = get_int(*weapon_data, "range", 1);
    if (reach == 0) reach = 1;
    // Tested before the traits, so a two-handed weapon with a range of 5 still scales with
    // agility.
    if (reach > 1) return std::string(AGILITY);
    if (const Json* traits = find_key(*weapon_data, "traits"); traits && traits->is_array()) {
        // Tested before the damage type, so a two-handed stabbing weapon of reach 1 scales with
        // brawn.
        for (const Json& t : *traits)
            if (t.is_string() && to_lower(t.get<std::string>()) == "two_handed") return std::string(BRAWN);
    }
    std::string type = get_str(*weapon_data, "damage_type");
    if (type == "stab" || type == "pierce") return std::string(AGILITY);
    return std::string(BRAWN);
}

// A worn entry may be an item id, a complete item record, or an object that refers to an item by
// id. Returns null for an empty entry or a lock marker, so callers must test the result.
RecordPtr equipped_item_data(AssetManager& assets, const Json& entry) {
    if (entry.is_string()) {
        const std::string& id = entry.get_ref<const std::string&>();
        return id.empty() ? nullptr : assets.get_item_data(id);
    }
    if (!entry.is_object() || entry.empty() || is_lock_marker(entry)) return nullptr;
    std::string id = get_str(entry, "id");
    // An entry carrying its own `item_type` is taken as complete, so its values win over the
    // shared record of the same id. The result is a copy, and changing it leaves the worn entry
    // untouched.
    if (entry.contains("item_type") || id.empty()) return std::make_shared<Json>(entry);
    if (RecordPtr data = assets.get_item_data(id)) return data;
    // When the id is unknown, the entry's own fields are still better than nothing.
    return std::make_shared<Json>(entry);
}

// Leaves skill_manager alone; while that is null, passive_modifier returns 0 and practice does
// nothing.
CombatResolver::CombatResolver(AssetManager& assets_, RandomSource& rng_) : assets(assets_), rng(rng_) {}

// ---------------------------------------------------------------------------------------------------
// Tuning

const Json& CombatResolver::get_combat_config() const {
    return assets.combat_config.is_object() ? assets.combat_config : empty_object();
}

double CombatResolver::config_value(std::string_view section, std::string_view key, double def) const {
    double v = get_double(object_at(get_combat_config(), section), key, def);
    // An infinite or not-a-number setting would pass through the later clamps and comparisons with
    // meaningless results, so it counts as absent.
    return std::isfinite(v) ? v : def;
}

// ---------------------------------------------------------------------------------------------------
// Reading combatants

int64_t CombatResolver::get_entity_level(const Entity& entity, int64_t def) const { return get_level(entity, def); }

// Percentages are added, not compounded: a buff of 20 and a debuff of -50 give 1 + 0.2 - 0.5 =
// 0.7. Debuff values are added with their own sign, so a weakening one must be negative. The name
// need not be a stat: calculate_base_damage asks for "damage_dealt".
double CombatResolver::get_stat_modifier(std::string_view stat_name, const Entity& entity) const {
    double modifier = 1.0;
    for (const Json& buff : get_list(entity, "buffs")) {
        if (get_str(buff, "effect_type") == stat_name && !is_truthy(buff, "flat_stat"))
            modifier += get_double(buff, "effect_value", 0.0) / 100.0;
    }
    for (const Json& debuff : get_list(entity, "debuffs")) {
        if (get_str(debuff, "effect_type") == stat_name) modifier += get_double(debuff, "effect_value", 0.0) / 100.0;
    }
    return std::max(MIN_STAT_MODIFIER, modifier);
}

// Gives 0 when there is no manager, when the query throws or when the total is not finite, so
// callers can add the result straight into a chance.
double CombatResolver::passive_modifier(const Entity& entity, std::string_view kind) const {
    if (!skill_manager || entity.is_null()) return 0.0;
    try {
        double total = skill_manager->passive_modifier_total(entity, kind);
        return std::isfinite(total) ? total : 0.0;
    } catch (const std::exception& e) {
        std::cerr << "Error in passive modifier query for '" << kind << "': " << e.what() << std::endl;
        return 0.0;
    }
}

// Errors are logged and swallowed, so a failure in training cannot abort the roll that caused it.
void CombatResolver::practice(const Entity& entity, std::string_view kind) const {
    if (!skill_manager || entity.is_null()) return;
    try {
        skill_manager->practice_modifier(entity, kind);
    } catch (const std::exception& e) {
        std::cerr << "Error practising passive '" << kind << "': " << e.what() << std::endl;
    }
}

// The stat after its soft cap but before percentage buffs and debuffs, which combat_value applies
// on top.
double CombatResolver::powered_stat(const Entity& entity, std::string_view stat_name) const {
    double value = static_cast<double>(assets.effective_stat(entity, stat_name, DEFAULT_STAT_STARTING));
    return stat_power(value, static_cast<double>(assets.stat_soft_cap(stat_name)));
}

// Whole points only: a powered stat of 15 with a modifier of 1.25 is 18.75 and counts as 18.
int64_t CombatResolver::combat_value(const Entity& entity, std::string_view stat_name) const {
    return truncate_to_int(powered_stat(entity, stat_name) * get_stat_modifier(stat_name, entity));
}

// Unlike combat_value, this skips the soft cap and keeps the fraction; total_resistance relies on
// it for stat-based resistance.
double CombatResolver::combat_stat(const Entity& entity, std::string_view stat_name, int64_t def) const {
    return static_cast<double>(assets.effective_stat(entity, stat_name, def)) * get_stat_modifier(stat_name, entity);
}

// Positive when the attacker is higher. With the defaults, level 10 against level 7 gives 3 * 2 =
// 6 points, and the reverse gives -6. Both roll_attack and resolve_ability add it to their chance.
double CombatResolver::level_gap_adjustment(const Entity& attacker, const Entity& defender) const {
    int64_t a = get_entity_level(attacker);
    int64_t d = get_entity_level(defender);
    double per_level = config_value(LEVEL_SCALING, "hit_bonus_per_level", DEFAULT_HIT_PER_LEVEL) +
                       static_cast<double>(std::max(a, d)) *
                           config_value(LEVEL_SCALING, "hit_bonus_level_scale", DEFAULT_HIT_LEVEL_SCALE);
    double gap = static_cast<double>(a - d);
    // Gap evasion only blunts an attacker who outlevels the defender.
    if (gap > 0) gap = std::max(0.0, gap - passive_modifier(defender, "gap_evasion"));
    double adjustment = gap * per_level;
    // The sign of the setting is ignored, so 5 and -5 both limit the adjustment to the range -5 to
    // 5.
    double cap = std::fabs(config_value(LEVEL_SCALING, "max_gap_adjustment", DEFAULT_MAX_GAP_ADJUSTMENT));
    if (cap != 0.0) adjustment = std::clamp(adjustment, -cap, cap);
    return adjustment;
}

// ---------------------------------------------------------------------------------------------------
// Rolls

AttackResult CombatResolver::roll_attack(const Entity& attacker, const Entity& defender, double hit_bonus) {
    double attacker_agility = static_cast<double>(combat_value(attacker, AGILITY));
    double defender_agility = static_cast<double>(combat_value(defender, AGILITY));
    // With the built-in numbers, equal levels and agility 10 on both sides, this is 70 + 15 - 10 =
    // 75 before bonuses.
    double threshold = config_value(HIT_MISS, "base_hit_chance", DEFAULT_BASE_HIT) +
                       attacker_agility * assets.stat_bonus_per_point(AGILITY, "hit_chance_pct", DEFAULT_AGI_HIT) -
                       defender_agility * assets.stat_bonus_per_point(AGILITY, "evasion_pct", DEFAULT_AGI_EVASION) +
                       as_double(get_field(attacker, "hit_bonus"), 0.0) + hit_bonus +
                       level_gap_adjustment(attacker, defender);
    // The advantage over an off-balance defender is spent on this one roll, hit or not.
    if (is_truthy(get_field(defender, "off_balance"))) {
        threshold += config_value(CRIT_MISS_PENALTIES, "off_balance_hit_bonus", DEFAULT_OFF_BALANCE_BONUS);
        // Removes the field from the defender itself although the parameter is const, so calling
        // this just to preview a chance would use up the advantage.
        pop_field(defender, "off_balance", false);
    }
    double low = config_value(HIT_MISS, "min_hit_chance", DEFAULT_MIN_HIT);
    double high = config_value(HIT_MISS, "max_hit_chance", DEFAULT_MAX_HIT);
    // The inner min keeps the bounds in order when the configured minimum exceeds the maximum,
    // since std::clamp is undefined for reversed bounds. The maximum wins in that case.
    threshold = std::clamp(threshold, std::min(low, high), high);

    int roll = rng.roll_pct();
    // Tested on the bare roll before the threshold, so no bonus can avert a critical miss. At the
    // default minimum chance of 10, only rolls above 5 and up to 10 hit.
    if (roll <= config_value(HIT_MISS, "critical_miss_threshold", DEFAULT_CRIT_MISS_THRESHOLD))
        return AttackResult::CRITICAL_MISS;
    return roll <= threshold ? AttackResult::HIT : AttackResult::MISS;
}

const Json& CombatResolver::skill_tables() const {
    const Json* configured = find_key(get_combat_config(), SKILL_TABLES);
    // A configured table replaces the built-in one whole instead of merging with it; the gaps it
    // leaves are filled row by row when an outcome is read.
    if (configured && configured->is_object() && !configured->empty()) return *configured;
    return default_skill_tables();
}

AbilityOutcome CombatResolver::resolve_ability(const Entity& attacker, const Entity& defender,
                                               std::string_view category, double proficiency, double hit_bonus,
                                               std::optional<double> min_land_floor) {
    const Json& tables = skill_tables();
    const Json* rows = find_key(tables, category);
    // An unknown category uses the skill rows of the same table, and if those are missing too, the
    // built-in skill rows.
    if (!rows || !rows->is_object()) rows = find_key(tables, ABILITY_SKILL);
    if (!rows || !rows->is_object()) rows = &default_skill_tables()[std::string(ABILITY_SKILL)];

    double min_land = config_value(ABILITY_GAP, "min_land_chance", DEFAULT_MIN_LAND);
    // The caller's floor can only raise the minimum, and the clamp below still holds it to the
    // configured maximum.
    if (min_land_floor) min_land = std::max(min_land, *min_land_floor);
    double max_land = config_value(ABILITY_GAP, "max_land_chance", DEFAULT_MAX_LAND);
    // With the defaults, proficiency 80 against a target three levels higher gives 92 - 6 - 10 =
    // 76.
    double land = config_value(ABILITY_GAP, "base_land_chance", DEFAULT_BASE_LAND) +
                  level_gap_adjustment(attacker, defender) +
                  (proficiency - 100.0) * get_double(tables, "prof_land_per_pct", DEFAULT_PROF_LAND_PER_PCT) +
                  hit_bonus;
    land = std::clamp(land, std::min(min_land, max_land), max_land);

    int roll = rng.roll_pct();
    // This roll settles only good or bad; a second, separate draw picks the row within that half.
    if (roll <= land) return good_outcome(attacker, *rows);
    return bad_outcome(attacker, defender, tables, *rows, category);
}

AbilityOutcome CombatResolver::good_outcome(const Entity& attacker, const Json& rows) {
    const Json& exceptional = object_at(rows, "exceptional");
    // With the built-in rows, fortune 10 points above its starting value gives 0.04 + 10 * 0.004 =
    // 0.08. Fortune below the start lowers the share, and percentage buffs to fortune do not count
    // because powered_stat leaves them out.
    double share = get_double(exceptional, "share_of_good", 0.04) +
                   get_double(exceptional, "fortune_share_per_point", 0.0) *
                       (powered_stat(attacker, FORTUNE) - static_cast<double>(assets.stat_starting(FORTUNE)));
    share = std::clamp(share, 0.0, MAX_EXCEPTIONAL_SHARE);
    if (rng.uniform01() < share) {
        OutcomeRow row = read_row(rows, "exceptional", "share_of_good", {"exceptional", 1.5, 0.0});
        return {row.name, row.mult, 0.0, false};
    }
    OutcomeRow row = read_row(rows, "success", "share_of_good", {"success", 1.0, 0.0});
    return {row.name, row.mult, 0.0, false};
}

AbilityOutcome CombatResolver::bad_outcome(const Entity& attacker, const Entity& defender, const Json& tables,
                                           const Json& rows, std::string_view category) {
    // Chosen by category, not by the rows in use, so a spell that had to borrow skill rows still
    // takes missing fields from the spell defaults.
    const Json& fallback = default_skill_tables()[std::string(category == ABILITY_SPELL ? ABILITY_SPELL : ABILITY_SKILL)];
    // Supplies only name, multiplier and share. Self-damage and loss of balance have no fallback
    // here.
    auto fallback_row = [&fallback](const char* row) {
        const Json& rec = object_at(fallback, row);
        return OutcomeRow{get_str(rec, "name"), get_double(rec, "mult"), get_double(rec, "share_of_bad")};
    };
    OutcomeRow glancing = read_row(rows, "glancing", "share_of_bad", fallback_row("glancing"));
    OutcomeRow fizzle = read_row(rows, "fizzle", "share_of_bad", fallback_row("fizzle"));
    OutcomeRow backlash = read_row(rows, "backlash", "share_of_bad", fallback_row("backlash"));

    // The further the user is below the target, the more of its failures are total failures. A
    // replacement table that omits the drift has none.
    double gap = static_cast<double>(get_entity_level(attacker) - get_entity_level(defender));
    double nastiness = get_double(tables, "nastiness_per_gap_level", 0.0);
    double sg = glancing.share, sf = fizzle.share, sb = backlash.share;
    // Five levels below the target at 0.03 moves 0.15, turning shares of 0.5, 0.3 and 0.2 into
    // 0.35, 0.375 and 0.275. The shift cannot exceed the glancing share, which therefore stops at
    // zero, and the total stays the same.
    double shift = std::min(sg, std::max(0.0, -gap) * nastiness);
    sg -= shift;
    sf += shift / 2.0;
    sb += shift / 2.0;

    double total = sg + sf + sb;
    // With no weight on any row there is nothing to draw from, so the failure is a plain fizzle.
    if (total <= 0) return {fizzle.name, fizzle.mult, 0.0, false};
    // Scaling the draw by the total lets configured shares add up to something other than 1.
    double draw = rng.uniform01() * total;
    if (draw <= sg) return {glancing.name, glancing.mult, 0.0, false};
    if (draw <= sg + sf) return {fizzle.name, fizzle.mult, 0.0, false};
    // Read from the rows in use, so a configured backlash that omits these fields costs the user
    // nothing extra.
    const Json& rec = object_at(rows, "backlash");
    return {backlash.name, backlash.mult, get_double(rec, "self_damage_frac", 0.0), get_bool(rec, "off_balance", false)};
}

// Sums the raw effect values with their signs. With `include_debuffs` false, debuffs of the same
// effect type are ignored, as for dodge and resistance.
double CombatResolver::buff_total(const Entity& entity, std::string_view effect_type, bool include_debuffs) const {
    double total = 0.0;
    for (const Json& buff : get_list(entity, "buffs"))
        if (get_str(buff, "effect_type") == effect_type) total += get_double(buff, "effect_value", 0.0);
    if (include_debuffs) {
        for (const Json& debuff : get_list(entity, "debuffs"))
            if (get_str(debuff, "effect_type") == effect_type) total += get_double(debuff, "effect_value", 0.0);
    }
    return total;
}

double CombatResolver::dodge_chance(const Entity& attacker, const Entity& defender) const {
    double chance =
        config_value(DODGE, "base_dodge_chance", DEFAULT_BASE_DODGE) +
        static_cast<double>(combat_value(defender, AGILITY)) *
            assets.stat_bonus_per_point(AGILITY, "dodge_chance_pct", DEFAULT_AGI_DODGE) -
        static_cast<double>(combat_value(attacker, AGILITY)) *
            assets.stat_bonus_per_point(AGILITY, "dodge_reduction_pct", DEFAULT_AGI_DODGE_REDUCTION) +
        passive_modifier(defender, "dodge") + passive_modifier(defender, "parry");
    chance += buff_total(defender, "dodge", false) + buff_total(defender, "dodge_burst", false);

    double ceiling = config_value(DODGE, "max_dodge_chance", DEFAULT_MAX_DODGE);
    for (const Json& buff : get_list(defender, "buffs")) {
        if (is_truthy(buff, "breaks_dodge_cap")) {
            // One such buff is enough, and more do not stack. If the configuration has no separate
            // limit, the ordinary ceiling stays in force.
            ceiling = config_value(DODGE, "capbreak_dodge_chance", ceiling);
            break;
        }
    }
    return std::clamp(chance, 0.0, std::max(0.0, ceiling));
}

DodgeResult CombatResolver::roll_dodge(const Entity& attacker, const Entity& defender) {
    double chance = dodge_chance(attacker, defender);
    int roll = rng.roll_pct();
    // Both passives are trained whether or not the dodge succeeds, since both went into the
    // chance. That chance is already fixed, so training cannot affect this roll.
    practice(defender, "dodge");
    practice(defender, "parry");
    return roll <= chance ? DodgeResult::DODGED : DodgeResult::NOT_DODGED;
}

double CombatResolver::critical_chance(const Entity& attacker, const Entity& defender) const {
    return critical_chance_and_gap(attacker, defender).first;
}

// Returns the gap bonus beside the chance so that roll_critical can tell the two kinds of critical
// apart without working it out again.
std::pair<double, double> CombatResolver::critical_chance_and_gap(const Entity& attacker, const Entity& defender) const {
    double gap_bonus = 0.0;
    if (is_mob(attacker) && !defender.is_null()) {
        double gap = static_cast<double>(get_entity_level(attacker) - get_entity_level(defender));
        if (gap > 0) {
            // Gap evasion eats levels, not percent: a creature four levels above a defender with 1
            // point counts as three above. The built-in rate per level is 0, so without
            // configuration there is no bonus.
            gap = std::max(0.0, gap - passive_modifier(defender, "gap_evasion"));
            gap_bonus = gap * config_value(CRITICAL_HITS, "mob_crit_per_gap_level", DEFAULT_MOB_CRIT_PER_GAP);
        }
    }
    double chance = crit_chance_pct(
        config_value(CRITICAL_HITS, "base_crit_chance", DEFAULT_BASE_CRIT),
        config_value(CRITICAL_HITS, "max_crit_chance", DEFAULT_MAX_CRIT),
        static_cast<double>(combat_value(attacker, AGILITY)),
        assets.stat_bonus_per_point(AGILITY, "crit_chance_pct", DEFAULT_AGI_CRIT),
        static_cast<double>(combat_value(attacker, FORTUNE)),
        assets.stat_bonus_per_point(FORTUNE, "crit_chance_pct", DEFAULT_FORTUNE_CRIT), gap_bonus);
    return {chance, gap_bonus};
}

CritResult CombatResolver::roll_critical(const Entity& attacker, const Entity& defender) {
    auto [chance, gap_bonus] = critical_chance_and_gap(attacker, defender);
    int roll = rng.roll_pct();
    if (roll > chance) return CritResult::NORMAL_HIT;
    // The bonus being present is what counts, not whether it was needed: a roll that would have
    // succeeded on the base chance is still reported as overpowering.
    return gap_bonus > 0 ? CritResult::OVERPOWERING_HIT : CritResult::CRITICAL_HIT;
}

// ---------------------------------------------------------------------------------------------------
// Shields, blocks and ripostes

bool CombatResolver::has_shield(const Entity& defender) const {
    // Every slot is scanned: a shield is armour worn in the off hand, wherever the race keeps it.
    bool shield = false;
    for_each_worn(defender, [&](std::string_view, const Json& entry) {
        // The walk over the slots is not stopped early; this skips the item lookup once a shield
        // is found.
        if (shield) return;
        RecordPtr item = equipped_item_data(assets, entry);
        if (item && is_armor_item(*item) && to_lower(get_str(*item, "wear_location")) == "offhand") shield = true;
    });
    return shield;
}

bool CombatResolver::roll_block(const Entity& defender) {
    // Without a shield, or without the passive, nothing is drawn from the random source and
    // nothing is practised.
    if (!has_shield(defender)) return false;
    double chance = passive_modifier(defender, "shield_block");
    if (chance <= 0) return false;
    // Trained on each attempt, before the result is known.
    practice(defender, "shield_block");
    return rng.roll_pct() <= chance;
}

// Neither roll_block nor apply_mitigation uses this fraction, so code handling a successful block
// has to apply it.
double CombatResolver::block_reduction() const {
    return config_value(PASSIVE_MODIFIER, "block_reduction", DEFAULT_BLOCK_REDUCTION);
}

// Works like roll_block but needs no shield.
bool CombatResolver::roll_riposte(const Entity& defender) {
    double chance = passive_modifier(defender, "riposte");
    if (chance <= 0) return false;
    practice(defender, "riposte");
    return rng.roll_pct() <= chance;
}

// ---------------------------------------------------------------------------------------------------
// Damage

std::optional<Json> CombatResolver::choose_natural_attack(const Entity& attacker) {
    // A creature's own non-empty list replaces its race's list entirely; the two are not combined.
    Json attacks = is_mob(attacker) ? get_field(attacker, "natural_attacks_override") : Json();
    if (!attacks.is_array() || attacks.empty()) {
        const Json* race = race_record(assets, attacker);
        const Json* listed = race ? find_key(*race, "natural_attacks") : nullptr;
        attacks = listed && listed->is_array() ? *listed : Json::array();
    }
    // These pointers refer into `attacks`, which must not change from here on; the chosen entry is
    // copied on return.
    std::vector<const Json*> entries;
    for (const Json& a : attacks)
        if (a.is_object()) entries.push_back(&a);
    // An empty result sends calculate_base_damage on to bare hands.
    if (entries.empty()) return std::nullopt;

    std::vector<double> weights;
    double total = 0.0;
    for (const Json* a : entries) {
        double w = get_double(*a, "weight", 1.0);
        // A negative or non-finite weight becomes 0, which bars the entry while others have
        // weight. A missing weight counts as 1.
        w = std::isfinite(w) ? std::max(0.0, w) : 0.0;
        weights.push_back(w);
        total += w;
    }
    // When no entry has weight, all are equally likely.
    if (total <= 0.0) return *entries[static_cast<size_t>(rng.below(entries.size()))];
    double draw = rng.uniform01() * total;
    double cumulative = 0.0;
    for (size_t i = 0; i < entries.size(); ++i) {
        cumulative += weights[i];
        // Weights 1 and 3 total 4: a draw of 0.8 picks the first entry and 2.5 the second. The
        // strict comparison keeps a leading entry of weight 0 from being picked by a draw of
        // exactly 0.
        if (draw < cumulative) return *entries[i];
    }
    // Rounding at the very top of the range: the last entry that can be chosen.
    for (size_t i = entries.size(); i-- > 0;)
        if (weights[i] > 0) return *entries[i];
    return *entries.back();
}

// Takes the damage from the weapon in the slot, else from a natural attack, else from bare hands,
// then applies stat, flat bonus, passive, damage modifier and elite factor in that order. The
// result keeps its fraction and has seen neither a critical nor any mitigation.
BaseDamage CombatResolver::calculate_base_damage(const Entity& attacker, std::optional<std::string> damage_type,
                                                 std::string_view weapon_slot) {
    int64_t unarmed_min = truncate_to_int(config_value(DAMAGE, "unarmed_min_damage", DEFAULT_UNARMED_MIN));
    int64_t unarmed_max = truncate_to_int(config_value(DAMAGE, "unarmed_max_damage", DEFAULT_UNARMED_MAX));
    if (unarmed_max < unarmed_min) std::swap(unarmed_min, unarmed_max);

    BaseDamage out;
    double damage = 0.0;
    bool harmless = false;
    const Json* entry = worn_entry(attacker, weapon_slot);
    // A slot holding only a lock marker counts as empty, so the attacker uses natural attacks or
    // bare hands there.
    bool armed = entry && is_truthy(*entry) && !is_lock_marker(*entry);
    if (armed) {
        out.weapon = equipped_item_data(assets, *entry);
        if (out.weapon) {
            const Json& w = *out.weapon;
            // A record with its bounds the wrong way round draws between them all the same.
            int64_t low = get_int(w, "min_damage", unarmed_min);
            int64_t high = get_int(w, "max_damage", unarmed_max);
            damage = static_cast<double>(rng.randint(std::min(low, high), std::max(low, high)));
            out.damage_type = get_str(w, "damage_type", "physical");
            out.verb = get_str(w, "verb");
        } else {
            // A weapon whose record is lost swings like bare hands.
            damage = static_cast<double>(rng.randint(unarmed_min, unarmed_max));
            out.damage_type = "physical";
        }
    } else if (std::optional<Json> natural = choose_natural_attack(attacker)) {
        int64_t low = get_int(*natural, "min_damage", unarmed_min);
        int64_t high = get_int(*natural, "max_damage", unarmed_max);
        // An attack whose maximum is 0 or less is meant to do nothing. Without this flag a damage
        // bonus would turn it into a real hit; with it the raw damage stays 0, which
        // apply_mitigation returns as 0 instead of lifting to 1.
        harmless = high <= 0;
        damage = static_cast<double>(rng.randint(std::min(low, high), std::max(low, high)));
        out.damage_type = get_str(*natural, "damage_type", "blunt");
        out.verb = get_str(*natural, "verb");
    } else {
        damage = static_cast<double>(rng.randint(unarmed_min, unarmed_max));
        out.damage_type = "physical";
    }

    // The override comes before the verb lookup, so an attack without its own verb gets the one
    // for the type actually dealt.
    if (damage_type && !damage_type->empty()) out.damage_type = *damage_type;
    if (out.damage_type.empty()) out.damage_type = "physical";
    if (out.verb.empty()) {
        out.verb = get_str(object_at(assets.game_constants, "damage_type_verbs"), out.damage_type, "hits");
        // Catches a verb table that maps the type to an empty string.
        if (out.verb.empty()) out.verb = "hits";
    }

    std::string stat = weapon_scaling_stat(out.weapon.get());
    // If the stat starts at 10, a value of 15 at 0.03 gives 1.15, so a roll of 8 becomes 9.2. A
    // stat below its start makes the factor smaller than 1.
    double factor = 1.0 + (static_cast<double>(combat_value(attacker, stat)) -
                           static_cast<double>(assets.stat_starting(stat))) *
                              assets.stat_bonus_per_point(stat, "physical_damage_pct", DEFAULT_PHYSICAL_DAMAGE_PCT);
    // The flat bonus is added after the stat factor and so is not scaled by it, but the later
    // multipliers do scale it. A large negative bonus stops at 0.
    double raw = harmless ? 0.0
                          : std::max(0.0, damage * factor + as_double(get_field(attacker, "damage_bonus"), 0.0));

    int64_t reach = out.weapon ? get_int(*out.weapon, "range", 1) : 1;
    std::string_view kind = reach >= RANGED_WEAPON_REACH ? "enhanced_ranged" : "enhanced_melee";
    double enhanced = passive_modifier(attacker, kind);
    if (enhanced != 0.0) {
        raw *= 1.0 + enhanced / 100.0;
        practice(attacker, kind);
    }
    out.raw = raw * get_stat_modifier("damage_dealt", attacker) * elite_damage_mult(attacker);
    return out;
}

double CombatResolver::elite_damage_mult(const Entity& attacker) const {
    if (!is_mob(attacker) || !is_truthy(get_field(attacker, "elite"))) return 1.0;
    return elite_value(get_combat_config(), "damage_mult");
}

// With the defaults, fortune 20 gives 1.5 + 0.2 = 1.7, so 10 damage becomes 17. Fortune enters
// through combat_value, so its soft cap and buffs count.
double CombatResolver::apply_critical_damage(double damage, const Entity& attacker) const {
    // Fortune counts in full here, not only above its starting value.
    return damage * (config_value(CRITICAL_HITS, "base_crit_multiplier", DEFAULT_CRIT_MULT) +
                     static_cast<double>(combat_value(attacker, FORTUNE)) *
                         assets.stat_bonus_per_point(FORTUNE, "crit_damage_pct", DEFAULT_FORTUNE_CRIT_DAMAGE));
}

// ---------------------------------------------------------------------------------------------------
// Mitigation

int64_t CombatResolver::apply_mitigation(double damage, const Entity& defender, std::string_view damage_type,
                                         double armor_pierce) const {
    // Written as a negation so that a not-a-number value also returns 0.
    if (!(damage > 0)) return 0;
    // Armour goes first because its flat part is worth less once percentages have shrunk the hit;
    // changing the order changes the result.
    if (is_physical_type(damage_type)) damage = static_cast<double>(apply_armor(damage, defender, armor_pierce));
    damage = apply_resistance(damage, defender, damage_type);
    // Debuffs can cancel the reduction, but the lower bound keeps them from increasing damage
    // here.
    double reduction = std::clamp(buff_total(defender, "damage_reduction", true), 0.0, MAX_DAMAGE_REDUCTION);
    damage = damage * (100.0 - reduction) / 100.0;
    // Any hit that started above zero deals at least 1, whatever the mitigation.
    return std::max<int64_t>(1, truncate_to_int(damage));
}

int64_t CombatResolver::total_armor(const Entity& defender) const {
    double total = 0.0;
    for_each_worn(defender, [&](std::string_view, const Json& entry) {
        RecordPtr item = equipped_item_data(assets, entry);
        if (!item) return;
        // `armor_value` counts only on armour, while the armour bonus on the next line counts on
        // whatever is worn, weapons included. Each figure is clamped separately so that one item
        // cannot swamp the total.
        if (is_armor_item(*item)) total += clamp_bonus(get_double(*item, "armor_value", 0.0));
        total += clamp_bonus(get_double(object_at(*item, "bonus"), "armor", 0.0));
    });
    if (is_mob(defender)) total += clamp_bonus(as_double(get_field(defender, "armor"), 0.0));
    total += buff_total(defender, "armor", true);
    // Debuffs can push armour below nothing; negative armour then adds to the damage taken.
    return truncate_to_int(total);
}

int64_t CombatResolver::apply_armor(double damage, const Entity& defender, double armor_pierce) const {
    double armor = static_cast<double>(total_armor(defender));
    // Pierce is a fraction: 0.5 turns 15 armour into 7. Limiting it to 1 keeps excess pierce from
    // making armour negative; armour that is already negative shrinks towards zero in the same
    // way.
    if (armor_pierce > 0) armor = static_cast<double>(truncate_to_int(armor * (1.0 - std::min(1.0, armor_pierce))));
    double flat = armor * config_value(ARMOR, "flat_reduction_per_point", DEFAULT_ARMOR_FLAT);
    // Only the upper side is limited, so negative armour gives a negative fraction. With the
    // defaults, 10 armour turns 20 damage into (20 - 3) * 0.8 = 13.6, cut to 13, and -10 armour
    // turns it into 23 * 1.2 = 27.6, cut to 27.
    double fraction = std::min(config_value(ARMOR, "max_percent_reduction", DEFAULT_ARMOR_MAX_PERCENT),
                               armor * config_value(ARMOR, "percent_reduction_per_point", DEFAULT_ARMOR_PERCENT));
    double minimum = config_value(ARMOR, "minimum_damage", DEFAULT_ARMOR_MIN_DAMAGE);
    double reduced = static_cast<double>(truncate_to_int(std::max(0.0, damage - flat) * (1.0 - fraction)));
    // The minimum holds even when the flat part absorbs the whole hit. Resistance comes afterwards
    // and may still lower it.
    return truncate_to_int(std::max(minimum, reduced));
}

double CombatResolver::total_resistance(const Entity& defender, std::string_view damage_type) const {
    double resistance = 0.0;
    if (const Json* race = race_record(assets, defender)) {
        if (const Json* r = find_key(*race, "resistances")) resistance += resistance_entry(*r, damage_type);
    }
    resistance += resistance_entry(get_field(defender, "resistances"), damage_type);
    // Matches buffs whose effect type is the damage type plus "_resist", for example "fire_resist"
    // for fire. Debuffs of that name are left out.
    resistance += buff_total(defender, std::string(damage_type) + "_resist", false);

    if (is_player(defender)) {
        for (auto it = assets.stat_definitions.begin(); it != assets.stat_definitions.end(); ++it) {
            double per_point = get_double(it.value(), "resist_per_point_pct", 0.0);
            if (per_point == 0.0) continue;
            const Json* types = find_key(it.value(), "resist_types");
            if (!types || !types->is_array()) continue;
            bool listed = std::any_of(types->begin(), types->end(), [damage_type](const Json& t) {
                return t.is_string() && to_lower(t.get<std::string>()) == to_lower(damage_type);
            });
            if (!listed) continue;
            const std::string& stat = it.key();
            // Only the distance from the starting value counts: 4 points above it at 0.5 per point
            // give 2%, and a stat below it lowers the resistance.
            resistance += (combat_stat(defender, stat, assets.stat_starting(stat)) -
                           static_cast<double>(assets.stat_starting(stat))) *
                          per_point;
        }
    }
    double low = config_value(RESISTANCES, "min_resistance", DEFAULT_MIN_RESIST);
    double high = config_value(RESISTANCES, "max_resistance", DEFAULT_MAX_RESIST);
    // The sum is bounded after all sources are in, so a high race resistance can offset a negative
    // one elsewhere before the limit applies.
    return std::clamp(resistance, std::min(low, high), high);
}

double CombatResolver::apply_resistance(double damage, const Entity& defender, std::string_view damage_type) const {
    // At 40 resistance 20 damage becomes 12, and at -50 it becomes 30.
    return damage * (100.0 - total_resistance(defender, damage_type)) / 100.0;
}

}  // namespace tw
