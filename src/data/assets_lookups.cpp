// The asset manager's answers: records, terrain, behaviours, stats, curves, creatures and the race
// body layouts. Loading lives in assets.cpp, the item cache in assets_item_cache.cpp.
#include "data/assets.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "actors/player.hpp"
#include "combat/gear_bonuses.hpp"
#include "data/asset_helpers.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "rules/saturating.hpp"
#include "rules/data_limits.hpp"
#include "rules/door_formulas.hpp"
#include "rules/mob_power.hpp"

namespace tw {

using namespace asset_detail;

namespace {

// Defaults the curves use when a file lacks the key.
constexpr double DEFAULT_BASE_HP = 10;
constexpr double DEFAULT_BASE_MP = 20;
// The roll range when game_constants has no usable pair for the tier or for "normal"; its midpoint
// is floor(21 / 2) = 10.
constexpr int64_t DEFAULT_ROLL_LOW = 3;
constexpr int64_t DEFAULT_ROLL_HIGH = 18;
// Lower bound of what get_terrain_speed returns, so a zero or negative speed in the data never
// reaches a caller.
constexpr double MIN_TERRAIN_SPEED = 0.001;
// Sight cost of a terrain id that is not in the table.
constexpr int64_t OPAQUE_SIGHT_COST = 99;

// Derived aggression defaults (game_constants.aggression_density).
constexpr int64_t AGGRO_START_LEVEL = 11;
// A creature with a truthy proper_name counts as a boss in derive_aggression. With these defaults
// its chance climbs in a straight line from 0 at level 11 to 1.0 at level 40.
constexpr int64_t AGGRO_BOSS_CAP_LEVEL = 40;
constexpr double AGGRO_BOSS_CAP_CHANCE = 1.0;
// For all other creatures the line runs from 0 at level 11 to 0.6 at level 65: at level 38 it
// gives 0.6 * 27 / 54 = 0.3.
constexpr int64_t AGGRO_NORMAL_CAP_LEVEL = 65;
constexpr double AGGRO_NORMAL_CAP_CHANCE = 0.6;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Records

const Json* AssetManager::get_race(std::string_view race_id) const { return find_key(races, race_id); }
const Json* AssetManager::get_class(std::string_view class_id) const { return find_key(classes, class_id); }
const Json* AssetManager::get_skill(std::string_view skill_id) const { return find_key(skills, skill_id); }
const Json* AssetManager::get_terrain(std::string_view terrain_id) const { return find_key(terrain_types, terrain_id); }

// Lets callers read fields with defaults and no null checks: an unknown race, or a record that is
// not an object, reads as an empty one.
const Json& AssetManager::race_or_empty(std::string_view race_id) const {
    const Json* r = get_race(race_id);
    return r && r->is_object() ? *r : empty_object();
}

const Json& AssetManager::class_or_empty(std::string_view class_id) const {
    const Json* c = get_class(class_id);
    return c && c->is_object() ? *c : empty_object();
}

// The result refers into `file`, so pass a table that outlives the use, not a temporary.
const Json& AssetManager::section(const Json& file, std::string_view name) const {
    const Json* s = find_key(file, name);
    return s && s->is_object() ? *s : empty_object();
}

// ---------------------------------------------------------------------------------------------------
// Terrain

Rgb AssetManager::get_terrain_color(std::string_view terrain_id) const {
    auto it = terrain_colors.find(std::string(terrain_id));
    // An unknown terrain comes out white, the default of Rgb.
    return it == terrain_colors.end() ? Rgb{} : it->second;
}

// Tests run from broad to narrow: open to everyone, closed to everyone, the trait gate, then
// flight. An unknown terrain reads as an empty record and so is impassable.
bool AssetManager::is_terrain_passable(std::string_view terrain_id, const std::vector<std::string>& traits,
                                       std::string_view from_terrain_id) const {
    const Json* found = get_terrain(terrain_id);
    const Json& terrain = found ? *found : empty_object();
    if (get_str(terrain, "passable", "No") == "Yes") return true;
    std::string trait_pass = get_str(terrain, "trait_pass", "None");
    // Without a trait gate the terrain is closed to all, fliers included, because this return
    // comes before the flight test.
    if (trait_pass == "None") return false;
    std::string gate = trait_pass;
    std::string trait_move = get_str(terrain, "trait_move");
    // Moving within the same terrain can need other traits than entering it: trait_move replaces
    // trait_pass when the mover already stands on this terrain and trait_move is set.
    if (!from_terrain_id.empty() && from_terrain_id == terrain_id && !trait_move.empty()) gate = trait_move;
    std::vector<std::string> parts;
    std::stringstream ss(gate);
    for (std::string part; std::getline(ss, part, ',');) {
        part = trim(part);
        if (!part.empty()) parts.push_back(part);
    }
    // Every trait in the comma list is needed. The emptiness check matters because all_of is true
    // for an empty list, so a gate such as "," would let everybody through.
    bool holds_all = !parts.empty() &&
                     std::all_of(parts.begin(), parts.end(), [&](const std::string& p) { return has_trait_in(traits, p); });
    if (holds_all) return true;
    return has_trait_in(traits, "flight") && !get_bool(terrain, "no_flight", false);
}

double AssetManager::get_terrain_speed(std::string_view terrain_id) const {
    const Json* terrain = get_terrain(terrain_id);
    double speed = terrain ? get_double(*terrain, "speed", 1.0) : 1.0;
    // Must come before the max below: std::max would hand a NaN first argument straight back,
    // since comparisons with NaN are false.
    if (!std::isfinite(speed)) speed = 1.0;
    return std::max(speed, MIN_TERRAIN_SPEED);
}

// Traits can only lift a slow terrain to normal speed: 0.5 becomes 1.0 for a suited mover, while
// 1.0 or more is returned as it is.
double AssetManager::effective_terrain_speed(std::string_view terrain_id, const std::vector<std::string>& traits) const {
    double base = get_terrain_speed(terrain_id);
    if (base >= 1.0) return base;
    if (has_trait_in(traits, "flight")) return 1.0;
    const Json* terrain = get_terrain(terrain_id);
    std::string trait_pass = terrain ? get_str(*terrain, "trait_pass", "None") : "None";
    if (trait_pass != "None") {
        std::stringstream ss(trait_pass);
        for (std::string part; std::getline(ss, part, ',');) {
            part = trim(part);
            // One matching trait of the list is enough here, whereas is_terrain_passable asks for
            // all of them.
            if (!part.empty() && has_trait_in(traits, part)) return 1.0;
        }
    }
    return base;
}

std::optional<TerrainHazard> AssetManager::get_terrain_hazard(std::string_view terrain_id) const {
    const Json* terrain = get_terrain(terrain_id);
    if (!terrain) return std::nullopt;
    int64_t damage = get_int(*terrain, "hazard_damage", 0);
    // Zero damage means no hazard, even when the terrain names a hazard type.
    if (damage == 0) return std::nullopt;
    std::string type = get_str(*terrain, "hazard_type");
    // A hazard without a type counts as fire. The immunity trait is passed on as written in
    // hazard_pass.
    return TerrainHazard{damage, type.empty() ? "fire" : type, get_str(*terrain, "hazard_pass")};
}

int64_t AssetManager::get_terrain_sight_cost(std::string_view terrain_id, const std::vector<std::string>* traits) const {
    const Json* terrain = get_terrain(terrain_id);
    if (!terrain) return OPAQUE_SIGHT_COST;
    int64_t cost = get_int(*terrain, "sight_cost", 1);
    std::string sight_trait = to_lower(get_str(*terrain, "sight_trait"));
    // The sight trait takes one point off, compared without regard to case: a cost of 3 becomes 2.
    // Costs of 1 or less skip this branch, otherwise the minimum of 1 would raise a cost of 0.
    if (traits && cost > 1 && !sight_trait.empty()) {
        for (const std::string& t : *traits) {
            if (to_lower(t) == sight_trait) return std::max<int64_t>(1, cost - 1);
        }
    }
    return cost;
}

// ---------------------------------------------------------------------------------------------------
// Behaviours

bool AssetManager::is_valid_behavior(std::string_view behavior_id) const { return mob_behaviors.contains(behavior_id); }

const Json* AssetManager::get_behavior(std::string_view behavior_id) const { return find_key(mob_behaviors, behavior_id); }

Json AssetManager::get_behavior_attr(std::string_view behavior_id, std::string_view attr, const Json& def) const {
    const Json* rec = get_behavior(behavior_id);
    const Json* normal = get_behavior("NORMAL");
    // An unknown behaviour is read as if it were NORMAL.
    if (!rec) rec = normal;
    if (rec) {
        // An explicit null counts as absent, so a record can't use null to switch off a value that
        // NORMAL sets; the search simply moves on.
        if (const Json* v = find_key(*rec, attr); v && !v->is_null()) return *v;
    }
    if (normal) {
        if (const Json* v = find_key(*normal, attr); v && !v->is_null()) return *v;
    }
    return def;
}

const Json* AssetManager::get_movement_type(std::string_view movement_id) const {
    return find_key(movement_types, movement_id);
}

// ---------------------------------------------------------------------------------------------------
// Stats

const Json* AssetManager::get_stat_definition(std::string_view stat_id) const { return find_key(stat_definitions, stat_id); }

std::set<std::string> AssetManager::stat_ids() const {
    std::set<std::string> ids;
    for (auto it = stat_definitions.begin(); it != stat_definitions.end(); ++it) ids.insert(it.key());
    return ids;
}

int64_t AssetManager::stat_starting(std::string_view stat_id) const {
    const Json* d = get_stat_definition(stat_id);
    return d ? get_int(*d, "starting_value", DEFAULT_STAT_STARTING) : DEFAULT_STAT_STARTING;
}

int64_t AssetManager::stat_cap(std::string_view stat_id) const {
    const Json* d = get_stat_definition(stat_id);
    return d ? get_int(*d, "cap", DEFAULT_STAT_CAP) : DEFAULT_STAT_CAP;
}

int64_t AssetManager::stat_soft_cap(std::string_view stat_id) const {
    const Json* d = get_stat_definition(stat_id);
    return d ? get_int(*d, "soft_cap", DEFAULT_STAT_SOFT_CAP) : DEFAULT_STAT_SOFT_CAP;
}

// The cap depends on race and class together; an unknown id contributes an empty section.
int64_t AssetManager::creation_stat_cap(std::string_view race_id, std::string_view class_id,
                                        std::string_view stat_id) const {
    return compute_stat_cap(section(race_or_empty(race_id), "base_stats"),
                            section(class_or_empty(class_id), "stat_modifiers"), stat_id, stat_definitions);
}

int64_t AssetManager::entity_stat_cap(const Entity& entity, std::string_view stat_id) const {
    // The tw:: prefix is needed: inside the class, plain get_race names the member that takes an
    // id. An entity without a race or class passes an empty id.
    return creation_stat_cap(tw::get_race(entity).value_or(""), tw::get_class_id(entity).value_or(""), stat_id);
}

// `def` stands in only when the entity has no such stat. Buffs are added first and the cap is
// applied once at the end: raw 17 with buffs of 2 and 3 under a cap of 20 gives 20.
int64_t AssetManager::effective_stat(const Entity& entity, std::string_view stat_id, int64_t def) const {
    StatMap stats = get_stats(entity);
    auto it = stats.find(stat_id);
    int64_t value = it == stats.end() ? def : it->second;
    for (const Json& buff : get_list(entity, "buffs")) {
        // Only buffs marked flat_stat count, and their effect_type must be the stat id itself.
        if (is_truthy(buff, "flat_stat") && get_str(buff, "effect_type") == stat_id) {
            value += get_int(buff, "effect_value", 0);
        }
    }
    return std::min(value, entity_stat_cap(entity, stat_id));
}

double AssetManager::stat_bonus_per_point(std::string_view stat_id, std::string_view bonus, double def) const {
    const Json* d = get_stat_definition(stat_id);
    if (!d) return def;
    return get_double(section(*d, "per_point_bonuses"), bonus, def);
}

double AssetManager::total_stat_bonus(const StatMap& stats, std::string_view bonus, int64_t level) const {
    return stat_bonus_total(stats, stat_definitions, bonus, level);
}

StatMap AssetManager::creation_stats(std::string_view race_id, std::string_view class_id, const Json& roll) const {
    return compute_creation_stats(section(race_or_empty(race_id), "base_stats"),
                                  section(class_or_empty(class_id), "stat_modifiers"), roll, stat_definitions);
}

// The creation formula with a null roll. mob_max_hp and mob_max_mp use it for creatures that store
// no stats of their own.
StatMap AssetManager::base_stats_for(std::string_view race_id, std::string_view class_id) const {
    return creation_stats(race_id, class_id, nullptr);
}

std::pair<int64_t, int64_t> AssetManager::stat_roll_range(std::string_view tier) const {
    const Json& tiers = section(game_constants, "stat_roll_tiers");
    // Tries the asked tier, then "normal". A malformed pair, too short or with a non-number among
    // its first two entries, is passed over like a missing one.
    for (std::string_view name : {tier, std::string_view("normal")}) {
        const Json* pair = find_key(tiers, name);
        if (pair && pair->is_array() && pair->size() >= 2 && (*pair)[0].is_number() && (*pair)[1].is_number()) {
            return {as_int((*pair)[0]), as_int((*pair)[1])};
        }
    }
    return {DEFAULT_ROLL_LOW, DEFAULT_ROLL_HIGH};
}

int64_t AssetManager::stat_roll_midpoint(std::string_view tier) const {
    auto [low, high] = stat_roll_range(tier);
    // Rounds down: 3 to 18 gives 10.
    return floor_div(low + high, 2);
}

std::pair<std::string, std::string> AssetManager::trait_info(std::string_view trait_id) const {
    std::string name = get_str(section(game_constants, "trait_names"), trait_id);
    // Without an authored name, one is built from the id: underscores become spaces and each word
    // is capitalised, so "detect_magic" reads "Detect Magic".
    if (name.empty()) {
        bool start = true;
        for (char c : trait_id) {
            if (c == '_' || c == ' ') {
                name.push_back(' ');
                start = true;
            } else {
                // std::toupper and std::tolower are undefined for negative values, which a plain
                // char can hold.
                unsigned char u = static_cast<unsigned char>(c);
                name.push_back(static_cast<char>(start ? std::toupper(u) : std::tolower(u)));
                start = false;
            }
        }
    }
    return {name, get_str(section(game_constants, "trait_descriptions"), trait_id)};
}

// ---------------------------------------------------------------------------------------------------
// Curves

namespace {

// A number of a curve (base pools, per-level gains, minimums, the experience curve) read from data is
// kept within this of zero, so hostile values give large, sane results instead of wrapped ones.
constexpr double MAX_CURVE_NUMBER = 1.0e9;

double curve_number(const Json& rec, std::string_view key, double def) {
    return std::clamp(get_double(rec, key, def), -MAX_CURVE_NUMBER, MAX_CURVE_NUMBER);
}

}  // namespace

// Every tuning number of the curves below comes through here, so each is also held within
// MAX_CURVE_NUMBER of zero.
double AssetManager::leveling_value(std::string_view sec, std::string_view key, double def) const {
    return curve_number(section(leveling_config, sec), key, def);
}

int64_t AssetManager::max_level() const {
    const Json* cap = find_key(leveling_config, "max_level");
    // A missing or non-numeric cap and a negative one all give 0, which means no cap.
    return cap && cap->is_number() ? std::max<int64_t>(0, as_int(*cap)) : 0;
}

// Shared by players and creatures, so both follow one curve. An empty race or class record still
// works: base HP falls back to 10 and the per-level gains to 0.
int64_t AssetManager::max_hp_for(const Json& race, const Json& cls, int64_t level, const StatMap& stats) const {
    return compute_max_hp(curve_number(race, "base_hp", DEFAULT_BASE_HP), leveling_value("hp_formula", "flat_per_level", 5),
                          curve_number(race, "hp_per_level", 0), curve_number(cls, "hp_per_level", 0), level, stats,
                          stat_definitions, truncate_to_int(leveling_value("minimums", "hp", 1)));
}

// Follows max_hp_for, but also hands on the class's uses_mana flag, which is false when the class
// does not set it. The default minimum is 0 here, against 1 for HP.
int64_t AssetManager::max_mp_for(const Json& race, const Json& cls, int64_t level, const StatMap& stats) const {
    return compute_max_mp(get_bool(cls, "uses_mana", false), curve_number(race, "base_mp", DEFAULT_BASE_MP),
                          leveling_value("mp_formula", "flat_per_level", 5), curve_number(race, "mp_per_level", 0),
                          curve_number(cls, "mp_per_level", 0), level, stats, stat_definitions,
                          truncate_to_int(leveling_value("minimums", "mp", 0)));
}

// The player_hp_floor value is added on top of the curve, not used as a minimum: a curve result of
// 40 with a floor of 10 gives 50.
int64_t AssetManager::max_hp(const Player& player) const {
    return saturating_add(max_hp_for(race_or_empty(player.race), class_or_empty(player.char_class), player.level, player.stats),
                          truncate_to_int(leveling_value("hp_formula", "player_hp_floor", 0)));
}

int64_t AssetManager::mob_max_hp(const Json& mob) const {
    // A hand-tuned creature with a numeric hp skips both the curve and the elite adjustment.
    // Without such an hp it is computed like any other.
    if (get_bool(mob, "hand_tuned", false)) {
        if (const Json* hp = find_key(mob, "hp"); hp && hp->is_number()) return as_int(*hp);
    }
    std::string race = get_str(mob, "race");
    std::string cls = record_class_id(mob).value_or("");
    int64_t level = get_int(mob, "level", 1);
    if (level == 0) level = 1;
    const Json* stored = find_key(mob, "stats");
    // Stats stored on the creature win over those derived from its race and class.
    StatMap stats = stored && stored->is_object() ? stats_from_json(*stored) : base_stats_for(race, cls);
    int64_t hp = max_hp_for(race_or_empty(race), class_or_empty(cls), level, stats);
    // When the elite rule gives no value, the plain curve result stands.
    return apply_elite_hp(hp, get_bool(mob, "elite", false), combat_config).value_or(hp);
}

int64_t AssetManager::max_mp(const Player& player) const {
    return max_mp_for(race_or_empty(player.race), class_or_empty(player.char_class), player.level, player.stats);
}

// Returns Json rather than a number because a hand-tuned creature keeps its own mp even when that
// is null or absent; mob_max_hp falls back to the curve in that case.
Json AssetManager::mob_max_mp(const Json& mob) const {
    if (get_bool(mob, "hand_tuned", false)) {
        const Json* mp = find_key(mob, "mp");
        return mp ? *mp : Json(nullptr);
    }
    std::string race = get_str(mob, "race");
    std::string cls = record_class_id(mob).value_or("");
    int64_t level = get_int(mob, "level", 1);
    if (level == 0) level = 1;
    const Json* stored = find_key(mob, "stats");
    StatMap stats = stored && stored->is_object() ? stats_from_json(*stored) : base_stats_for(race, cls);
    return max_mp_for(race_or_empty(race), class_or_empty(cls), level, stats);
}

// Doors grow with the same hp_formula.flat_per_level as players and creatures, so changing that
// number moves all three. The tw:: prefix reaches the free formula instead of calling this method
// again.
int64_t AssetManager::door_max_hp(std::string_view material, int64_t level) const {
    const Json* tiers = find_key(section(combat_config, "doors"), "fitness_tiers");
    return tw::door_max_hp(material, level, leveling_value("hp_formula", "flat_per_level", 5), stat_definitions,
                           DOOR_BASE_HP, tiers && tiers->is_object() ? *tiers : Json(nullptr));
}

// The total is base times the sum of l^exponent for l = 1 to level - 1. With base 500 and exponent
// 1, level 4 needs (1 + 2 + 3) * 500 = 3000.
int64_t AssetManager::xp_for_level(int64_t level) const {
    if (level <= 1) return 0;
    level = std::min(level, MAX_XP_LEVEL);
    double base = leveling_value("xp_curve", "base_per_level", 500);
    double exponent = leveling_value("xp_curve", "exponent", 1.0);
    // Only the exponent is part of the cached sums; the base is multiplied in afterwards, so
    // changing it needs no reset.
    if (xp_sums_.empty() || xp_sums_exponent_ != exponent) {
        xp_sums_.assign(1, 0.0);  // xp_sums_[n] is the sum over l = 1 .. n
        xp_sums_exponent_ = exponent;
    }
    // Added in the same order as a plain loop would, so every level gets exactly the loop's value.
    const size_t wanted = static_cast<size_t>(level - 1);
    // Only the missing terms are added: after level 4 the vector holds indexes 0 to 3, so level 6
    // appends the terms for l = 4 and l = 5.
    if (xp_sums_.size() <= wanted) {
        xp_sums_.reserve(wanted + 1);
        for (size_t l = xp_sums_.size(); l <= wanted; ++l)
            xp_sums_.push_back(xp_sums_.back() + std::pow(static_cast<double>(l), exponent));
    }
    double total = xp_sums_[wanted] * base;
    // A steep curve saturates instead of wrapping around.
    constexpr double LIMIT = 9.0e18;
    if (!std::isfinite(total) || total > LIMIT) return static_cast<int64_t>(LIMIT);
    return truncate_to_int(total);
}

// Race and class modifiers add up, so 0.1 and 0.05 give 0.15. Anything but a player gets 0.
double AssetManager::xp_modifier(const Entity& entity) const {
    const Player* p = entity.player();
    if (!p) return 0.0;
    return get_double(race_or_empty(p->race), "xp_modifier", 0.0) + get_double(class_or_empty(p->char_class), "xp_modifier", 0.0);
}

// ---------------------------------------------------------------------------------------------------
// Creatures

void AssetManager::stamp_mob_spawn_fields(Json& mob, std::string_view area_id, RandomSource& rng) const {
    if (!mob.is_object()) return;
    // A null counts as missing here, so an authored null pool gets filled in too.
    auto missing = [&mob](const char* key) {
        auto it = mob.find(key);
        return it == mob.end() || it->is_null();
    };
    // The origin fields are written only when absent, so they keep the first position and movement
    // even after the creature has moved.
    if (!mob.contains("original_area")) mob["original_area"] = std::string(area_id);
    if (!mob.contains("original_x") && mob.contains("grid_x")) mob["original_x"] = mob["grid_x"];
    if (!mob.contains("original_y") && mob.contains("grid_y")) mob["original_y"] = mob["grid_y"];
    if (!mob.contains("original_movement")) {
        std::string movement = get_str(mob, "movement");
        mob["original_movement"] = movement.empty() ? "STATIC" : movement;
    }
    // Authored numbers inside their sane ranges before anything derives from them (a value inside
    // its range is left exactly as written).
    auto clamp_number = [&mob](const char* key, int64_t lo, int64_t hi) {
        auto it = mob.find(key);
        if (it == mob.end() || !it->is_number()) return;
        double v = it->get<double>();
        if (!std::isfinite(v) || v < static_cast<double>(lo) || v > static_cast<double>(hi))
            *it = std::isfinite(v) && v > static_cast<double>(hi) ? hi : lo;
    };
    clamp_number("level", MIN_DATA_LEVEL, MAX_DATA_LEVEL);
    for (const char* pool : {"hp", "max_hp", "mp", "max_mp"}) clamp_number(pool, 0, MAX_DATA_POOL);
    clamp_number("money", 0, MAX_DATA_GOLD);
    for (const char* bonus : {"armor", "hit_bonus", "damage_bonus"}) clamp_number(bonus, -MAX_DATA_BONUS, MAX_DATA_BONUS);
    if (missing("max_hp")) {
        // The authored value wins over the formula; a creature authored with neither gets the curve,
        // so it never spawns at 0 and counts as dead.
        if (!missing("hp")) mob["max_hp"] = mob["hp"];
        else mob["max_hp"] = mob_max_hp(mob);
    }
    // Runs after max_hp is settled, so there is always a value to copy.
    if (missing("hp")) mob["hp"] = mob["max_hp"];
    // For a hand-tuned creature without mp, mob_max_mp returns null, so both mana fields stay
    // null.
    if (missing("max_mp")) mob["max_mp"] = !missing("mp") ? mob["mp"] : mob_max_mp(mob);
    if (missing("mp")) mob["mp"] = mob["max_mp"];
    derive_aggression(mob, area_id, rng);
}

// Replaces the authored choice between NORMAL and AGGRESSIVE with one that depends on area, level
// and chance. Without a filled and enabled aggression_density section the record stays as
// authored.
void AssetManager::derive_aggression(Json& mob, std::string_view area_id, RandomSource& rng) const {
    if (mob.contains("_aggression_derived")) return;
    const Json* density = find_key(game_constants, "aggression_density");
    if (!density || !density->is_object() || density->empty()) return;
    if (!get_bool(*density, "enabled", true)) return;
    std::string behavior = get_str(mob, "behavior");
    // Any other behaviour is deliberate and is left alone, without the marker.
    if (behavior != "NORMAL" && behavior != "AGGRESSIVE") return;
    // Marks the record before any outcome is chosen, so the decision is made once and a later
    // stamping does not roll again.
    mob["_aggression_derived"] = true;

    bool safe = false;
    if (const Json* areas = find_key(*density, "safe_areas"); areas && areas->is_array()) {
        for (const Json& a : *areas)
            if (a.is_string() && a.get<std::string>() == area_id) safe = true;
    }
    if (const Json* prefixes = find_key(*density, "safe_area_prefixes"); prefixes && prefixes->is_array()) {
        for (const Json& p : *prefixes) {
            const std::string prefix = p.is_string() ? p.get<std::string>() : std::string();
            // An empty prefix is ignored because it would match every area. With "town_" the area
            // "town_north" is safe.
            if (!prefix.empty() && area_id.substr(0, prefix.size()) == prefix) safe = true;
        }
    }
    // Safe areas and levels below the start turn even an authored AGGRESSIVE creature to NORMAL,
    // and return without drawing from rng, so these creatures do not shift later rolls.
    if (safe) {
        mob["behavior"] = "NORMAL";
        return;
    }
    int64_t level = get_int(mob, "level", 1);
    if (level == 0) level = 1;
    int64_t start = get_int(*density, "start_level", AGGRO_START_LEVEL);
    if (level < start) {
        mob["behavior"] = "NORMAL";
        return;
    }
    bool boss = is_truthy(mob, "proper_name");
    int64_t cap_level = boss ? get_int(*density, "boss_cap_level", AGGRO_BOSS_CAP_LEVEL)
                             : get_int(*density, "normal_cap_level", AGGRO_NORMAL_CAP_LEVEL);
    double cap_chance = boss ? get_double(*density, "boss_cap_chance", AGGRO_BOSS_CAP_CHANCE)
                             : get_double(*density, "normal_cap_chance", AGGRO_NORMAL_CAP_CHANCE);
    double chance = cap_chance;
    // Guards the division: when the cap level is not above the start level there is no slope, and
    // cap_chance applies in full from the start level on.
    if (cap_level > start) {
        chance = cap_chance * static_cast<double>(level - start) / static_cast<double>(cap_level - start);
    }
    chance = std::clamp(chance, 0.0, 1.0);
    mob["behavior"] = rng.uniform01() < chance ? "AGGRESSIVE" : "NORMAL";
}

// Accepts both ways an equipment entry is written: an embedded item object or a bare item id. The
// object's own bonus wins over the one looked up by id, and null means no bonus was found.
Json AssetManager::bonus_of(const Json& entry) {
    if (entry.is_object()) {
        if (const Json* b = find_key(entry, "bonus")) return *b;
        std::string id = get_str(entry, "id");
        if (id.empty()) return nullptr;
        // The local handle keeps the record alive while `b` points into it, until the bonus has
        // been copied out.
        RecordPtr data = get_item_data(id);
        const Json* b = data ? find_key(*data, "bonus") : nullptr;
        return b ? *b : Json(nullptr);
    }
    if (entry.is_string()) {
        RecordPtr data = get_item_data(entry.get<std::string>());
        const Json* b = data ? find_key(*data, "bonus") : nullptr;
        return b ? *b : Json(nullptr);
    }
    return nullptr;
}

// Folds the bonuses of all worn gear into the creature's own numbers. Because they are added in
// place, the _gear_applied marker is what stops a second call from adding them again.
void AssetManager::apply_mob_gear_bonuses(Json& mob) {
    if (!mob.is_object() || mob.contains("_gear_applied")) return;
    auto missing = [&mob](const char* key) {
        auto it = mob.find(key);
        return it == mob.end() || it->is_null();
    };
    // Fixes the maximum from the bare hp before gear raises it, so the comparison with hp_before
    // starts from the ungeared value. The mp line does the same.
    if (missing("max_hp") && !missing("hp")) mob["max_hp"] = mob["hp"];
    if (missing("max_mp") && !missing("mp")) mob["max_mp"] = mob["mp"];
    std::vector<Json> bonuses;
    if (const Json* equipment = find_key(mob, "equipment"); equipment && equipment->is_object()) {
        for (const Json& entry : *equipment) {
            if (!is_truthy(entry)) continue;
            Json bonus = bonus_of(entry);
            if (bonus.is_object() && !bonus.empty()) bonuses.push_back(std::move(bonus));
        }
    }
    // Set before the early return, so a creature without gear bonuses is not scanned again either.
    mob["_gear_applied"] = true;
    Json total = sum_gear_bonuses(bonuses);
    if (total.empty()) return;
    // The fold works on the record in place through a non-owning handle.
    RecordPtr handle(RecordPtr(), &mob);
    // The entity works on `mob` itself, so the reads of mob["max_hp"] below see the adjusted
    // value. It owns nothing and must not outlive this call.
    Entity entity(handle);
    int64_t hp_before = get_max_hp(entity);
    int64_t mp_before = get_max_mp(entity);
    adjust_combat_bonuses(entity, total, +1);
    // When gear raises the maximum, the creature is filled up to it: 30 of 30 with 10 more from
    // gear becomes 40 of 40. An unchanged or lowered maximum leaves the current hp alone.
    if (get_max_hp(entity) > hp_before) mob["hp"] = mob["max_hp"];
    if (get_max_mp(entity) > mp_before && !missing("max_mp")) mob["mp"] = mob["max_mp"];
}

// Can be called again for the same area, since apply_mob_gear_bonuses skips records it has already
// handled. Null handles are ignored.
void AssetManager::add_area_mobs(const std::vector<RecordPtr>& mobs) {
    for (const RecordPtr& mob : mobs)
        if (mob) load_mob_image(*mob);
    for (const RecordPtr& mob : mobs)
        if (mob) apply_mob_gear_bonuses(*mob);
}

// ---------------------------------------------------------------------------------------------------
// Equipment anatomy

Json AssetManager::get_race_equipment_layout(std::string_view race_id) const {
    // Returns a copy, so callers that need a lasting pointer to a slot must use get_slot_def. An
    // unknown race has an empty layout and therefore no slots.
    const Json* layout = find_key(race_or_empty(race_id), "equipment_layout");
    return layout && layout->is_array() ? *layout : Json::array();
}

namespace {

// With `lower_case` only the slot's words are folded, so the caller must pass `wear` in lower case
// already; otherwise the match is exact.
bool accepts_wear(const Json& slot, std::string_view wear, bool lower_case) {
    const Json* accepts = find_key(slot, "accepts");
    if (!accepts || !accepts->is_array()) return false;
    for (const Json& a : *accepts) {
        if (!a.is_string()) continue;
        std::string v = lower_case ? to_lower(a.get<std::string>()) : a.get<std::string>();
        if (v == wear) return true;
    }
    return false;
}

// A slot is empty when there is no equipment at all, when its key is absent, or when it holds
// null.
bool slot_empty(const Json* equipment, const std::string& slot) {
    if (!equipment) return true;
    const Json* v = find_key(*equipment, slot);
    return !v || v->is_null();
}

}  // namespace

// Follows the order of the race's layout. With two ring slots and the first one filled, a ring
// goes to the second.
std::optional<std::string> AssetManager::find_slot_for_item(std::string_view race_id, const Json& item,
                                                            const Json* current_equipment) const {
    std::string wear = to_lower(get_str(item, "wear_location"));
    if (wear.empty() || wear == "none") return std::nullopt;
    std::vector<std::string> accepting;
    for (const Json& slot : get_race_equipment_layout(race_id)) {
        if (accepts_wear(slot, wear, true)) accepting.push_back(get_str(slot, "slot_id"));
    }
    if (accepting.empty()) return std::nullopt;
    if (current_equipment) {
        for (const std::string& s : accepting)
            if (slot_empty(current_equipment, s)) return s;
    }
    // With every accepting slot full, or no equipment given, the first accepting slot is returned,
    // so a result does not promise that the slot is free.
    return accepting.front();
}

// Checks only whether the body has the slot and the slot takes this kind of item, not whether
// something is already worn there.
bool AssetManager::can_equip_to_slot(std::string_view race_id, const Json& item, std::string_view slot_id) const {
    const Json* slot = get_slot_def(race_id, slot_id);
    if (!slot) return false;
    std::string wear = to_lower(get_str(item, "wear_location"));
    return !wear.empty() && accepts_wear(*slot, wear, true);
}

// Walks the stored layout instead of the copy from get_race_equipment_layout, because the returned
// pointer must stay valid after the call. It points into `races` and holds only as long as that
// record is unchanged.
const Json* AssetManager::get_slot_def(std::string_view race_id, std::string_view slot_id) const {
    const Json* layout = find_key(race_or_empty(race_id), "equipment_layout");
    if (!layout || !layout->is_array()) return nullptr;
    for (const Json& slot : *layout)
        if (get_str(slot, "slot_id") == slot_id) return &slot;
    return nullptr;
}

// The first slot that accepts "weapon" is the primary; the second is the first other slot that
// accepts "weapon" or "offhand". What is worn there plays no part.
std::optional<SlotPair> AssetManager::two_handed_slot_pair(std::string_view race_id) const {
    Json layout = get_race_equipment_layout(race_id);
    std::optional<std::string> primary;
    for (const Json& slot : layout) {
        if (accepts_wear(slot, "weapon", false)) {
            primary = get_str(slot, "slot_id");
            break;
        }
    }
    if (!primary) return std::nullopt;
    for (const Json& slot : layout) {
        std::string id = get_str(slot, "slot_id");
        // Starts again from the top of the layout, so an offhand slot listed before the primary is
        // found too; the id test keeps the primary from pairing with itself.
        if (id != *primary && (accepts_wear(slot, "weapon", false) || accepts_wear(slot, "offhand", false)))
            return SlotPair{*primary, id};
    }
    return std::nullopt;
}

// Like two_handed_slot_pair, but both slots must be empty. With weapon slots A (filled) and B and
// an offhand slot C, it gives B and C, where the other gives A and B.
std::optional<SlotPair> AssetManager::find_two_weapon_slots(std::string_view race_id, const Json& current_equipment) const {
    Json layout = get_race_equipment_layout(race_id);
    std::optional<std::string> primary;
    for (const Json& slot : layout) {
        std::string id = get_str(slot, "slot_id");
        if (accepts_wear(slot, "weapon", false) && slot_empty(&current_equipment, id)) {
            primary = id;
            break;
        }
    }
    // No free weapon slot means no pair, even when an offhand slot is free.
    if (!primary) return std::nullopt;
    for (const Json& slot : layout) {
        std::string id = get_str(slot, "slot_id");
        if (id != *primary && (accepts_wear(slot, "weapon", false) || accepts_wear(slot, "offhand", false)) &&
            slot_empty(&current_equipment, id))
            return SlotPair{*primary, id};
    }
    return std::nullopt;
}

}  // namespace tw
