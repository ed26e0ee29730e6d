/*
 * Turns a skill record into clamped fields once, then computes each use and each displayed number
 * from those fields. A magnitude starts as a roll over the authored range plus the level bonus,
 * goes through the stat step, then takes chain falloff and the critical multiplier before it
 * reaches an effect handler; weapon strikes replace the first two steps with base weapon damage.
 * The display methods share the level and stat helpers with the real use, so a change to those
 * helpers moves both together. A use also writes state on the skill itself: the cooldown, the use
 * count, the fizzle flag, and the critical flag that handlers read during their call. Game
 * services may be absent, and the helpers then fall back to built-in values.
 */
#include "skills/skill.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/player.hpp"
#include "combat/control_gate.hpp"
#include "combat/ranges.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "rules/combat_formulas.hpp"
#include "services/game_services.hpp"
#include "skills/skill_effects.hpp"
#include "skills/skill_manager.hpp"

namespace tw {

namespace {

constexpr std::string_view MANA_RESOURCE = "mp";
// Stat ids are lower case here. The constructor lowers `scaling_stat`, so crit_stat can compare it
// with these constants directly.
constexpr std::string_view BRAWN = "brawn";
constexpr std::string_view AGILITY = "agility";
constexpr std::string_view SMARTS = "smarts";
constexpr std::string_view SENSE = "sense";
constexpr std::string_view FORTUNE = "fortune";
constexpr std::string_view PHYSICAL = "physical";

// Damage skills scale this much per point of their stat when the stat definition names no rate.
constexpr double DEFAULT_DAMAGE_PER_POINT = 0.03;
// Heals scale this much per point of Sense above 10.
constexpr double HEAL_PER_SENSE_POINT = 0.01;
constexpr double HEAL_SENSE_PAR = 10.0;
// A powered stat of 10 is a factor of 1 for skills that name their own stat.
constexpr double POWERED_STAT_PAR = 10.0;
// Critical rates of a skill's main stat and of Fortune when the stat definitions name none.
constexpr double DEFAULT_MAIN_CRIT_PER_POINT = 0.5;
constexpr double DEFAULT_FORTUNE_CRIT_PER_POINT = 0.15;

// A record value that is present and a number.
std::optional<double> number_at(const Json& rec, std::string_view key) {
    const Json* v = find_key(rec, key);
    if (!v || !v->is_number()) return std::nullopt;
    double d = v->get<double>();
    // An infinity or NaN counts as absent. A NaN would pass through std::clamp unchanged, because
    // its comparisons are false, and would then reach the integer conversions.
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// The default is clamped as well, so the result lies within low..high whether or not the record
// had the key.
double clamped(std::optional<double> v, double def, double low, double high) {
    return std::clamp(v.value_or(def), low, high);
}

// Clamped before truncation: a huge authored number must never overflow the conversion.
int64_t clamped_int(const Json& rec, std::string_view key, int64_t def, int64_t low, int64_t high) {
    std::optional<double> v = number_at(rec, key);
    // A key that is missing or holds no number takes the default, while an authored number outside
    // the limits moves to the nearest one: a `resource_cost` of -5 becomes 0.
    if (!v) return std::clamp(def, low, high);
    return truncate_to_int(std::clamp(*v, static_cast<double>(low), static_cast<double>(high)));
}

// A non-empty text value, or nothing.
std::optional<std::string> text_at(const Json& rec, std::string_view key) {
    const Json* v = find_key(rec, key);
    if (!v || !v->is_string() || v->get_ref<const std::string&>().empty()) return std::nullopt;
    return v->get<std::string>();
}

// A missing key or a value that is not an array gives an empty list. Items that are not text are
// skipped one by one, so one bad entry does not lose the rest.
std::vector<std::string> text_list(const Json& rec, std::string_view key) {
    std::vector<std::string> out;
    const Json* v = find_key(rec, key);
    if (!v || !v->is_array()) return out;
    for (const Json& item : *v)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

// The first of the keys that holds a number.
std::optional<double> first_number(const Json& rec, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys)
        if (auto v = number_at(rec, key)) return v;
    return std::nullopt;
}

// Whole values print without a decimal and others with one: 4.0 gives "4" and 2.5 gives "2.5". The
// fixed buffer cuts an overlong number short instead of overflowing.
std::string format_number(double value) {
    char buf[32];
    if (value == std::trunc(value)) std::snprintf(buf, sizeof buf, "%.0f", value);
    else std::snprintf(buf, sizeof buf, "%.1f", value);
    return buf;
}

std::string format_factor(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// Effective stat (raw plus flat buffs, capped) times the percentage modifier, not powered.
double modified_stat(GameServices& game, const Entity& user, std::string_view stat) {
    AssetManager* assets = game.assets();
    // Without a resolver the percentage modifier is left out, and without assets as well the
    // starting value itself comes back. The damage branch of stat_scaling then measures no
    // distance from the start, and its factor is exactly 1.
    int64_t starting = assets ? assets->stat_starting(stat) : DEFAULT_STAT_STARTING;
    if (CombatResolver* resolver = game.resolver()) return resolver->combat_stat(user, stat, starting);
    return assets ? static_cast<double>(assets->effective_stat(user, stat, starting)) : static_cast<double>(starting);
}

// The manager's tuning, or the built-in values when a skill is used without one (an item cast in a test).
const SkillTuning& tuning_of(GameServices& game) {
    // Static because the function returns a reference: the object has to outlive the call.
    static const SkillTuning built_in;
    SkillManager* manager = game.skill_manager();
    return manager ? manager->tuning() : built_in;
}

// These two tests choose the number rules. Damage kinds scale by a damage stat and gear, heal
// kinds by `scaling_stat` or else Sense, and other kinds only when the record names a
// `scaling_stat`.
bool is_damage_kind(std::string_view effect) { return effect == EFFECT_DAMAGE || effect == EFFECT_DOT; }
bool is_heal_kind(std::string_view effect) { return effect == EFFECT_HEAL || effect == EFFECT_HOT; }

}  // namespace

// A record that is not an object is replaced by an empty one, so the lookups below find nothing
// and each field keeps its default.
Skill::Skill(const Json& rec_in) : record(rec_in.is_object() ? rec_in : Json::object()) {
    const Json& rec = record;
    if (const Json* id = find_key(rec, "skill_id")) {
        // A numeric id is kept as its JSON text, so 12 becomes "12". Empty text or another type
        // leaves "unknown".
        if (id->is_string() && !id->get_ref<const std::string&>().empty()) skill_id = id->get<std::string>();
        else if (id->is_number()) skill_id = id->dump();
    }
    // Passing the member to value_or keeps the default from the class definition when the key is
    // missing or empty.
    name = text_at(rec, "name").value_or(name);
    description = get_str(rec, "description");
    target_type = text_at(rec, "target_type").value_or(target_type);
    category = text_at(rec, "category").value_or(category);
    skill_type = text_at(rec, "skill_type").value_or(skill_type);
    // Needs `skill_type` to be read already, since that is the fallback. The next line then
    // renames "healing" to the heal kind, so that handler lookup and the kind tests see one name
    // for it.
    effect = text_at(rec, "effect").value_or(skill_type);
    if (effect == SKILL_TYPE_HEALING) effect = std::string(EFFECT_HEAL);

    resource_type = text_at(rec, "resource_type");
    resource_cost = clamped_int(rec, "resource_cost", 0, 0, MAX_SKILL_COST);
    range = clamped_int(rec, "range", 1, 0, MAX_SKILL_RANGE);
    cooldown_ticks = clamped_int(rec, "cooldown_ticks", 3, 0, MAX_SKILL_TICKS);
    subtype = text_at(rec, "subtype");
    requires_hidden = get_bool(rec, "requires_hidden", false);

    weapon_strike_multiplier = clamped(number_at(rec, "weapon_strike_multiplier"), 0.0, 0.0, MAX_STRIKE_MULTIPLIER);
    hp_pct_damage = clamped(number_at(rec, "hp_pct_damage"), 0.0, 0.0, 100.0);
    // The first key holding a number wins. A record with only an `effect_value` of 15 gets 15 for
    // both minimum and maximum, and rolled_value then returns a fixed amount without a random
    // draw.
    min_value = clamped(first_number(rec, {"min_damage", "min_healing", "effect_value"}), 0.0, -MAX_SKILL_MAGNITUDE,
                        MAX_SKILL_MAGNITUDE);
    max_value = clamped(first_number(rec, {"max_damage", "max_healing", "effect_value"}), 0.0, -MAX_SKILL_MAGNITUDE,
                        MAX_SKILL_MAGNITUDE);
    value_per_level = clamped(first_number(rec, {"damage_per_level", "healing_per_level"}), 0.0,
                              -MAX_SKILL_MAGNITUDE, MAX_SKILL_MAGNITUDE);
    // Tests the authored skill type, not the effect, and reads only the one key, with no fallback
    // to `effect_value` as `max_value` has.
    if (skill_type == EFFECT_DAMAGE)
        max_damage = clamped(number_at(rec, "max_damage"), 0.0, -MAX_SKILL_MAGNITUDE, MAX_SKILL_MAGNITUDE);
    effect_value = clamped(number_at(rec, "effect_value"), 0.0, -MAX_SKILL_MAGNITUDE, MAX_SKILL_MAGNITUDE);
    damage_type = text_at(rec, "damage_type").value_or(damage_type);
    if (auto stat = text_at(rec, "scaling_stat")) scaling_stat = to_lower(*stat);

    effect_type = text_at(rec, "effect_type");
    duration_ticks = clamped_int(rec, "duration_ticks", 0, 0, MAX_SKILL_TICKS);
    duration_per_level = clamped(number_at(rec, "duration_per_level"), 0.0, 0.0, static_cast<double>(MAX_SKILL_TICKS));
    armor_per_level = clamped(number_at(rec, "armor_per_level"), 0.0, -MAX_SKILL_MAGNITUDE, MAX_SKILL_MAGNITUDE);
    absorb_per_level = clamped(number_at(rec, "absorb_per_level"), 0.0, -MAX_SKILL_MAGNITUDE, MAX_SKILL_MAGNITUDE);
    damage_reduction_per_level =
        clamped(number_at(rec, "damage_reduction_per_level"), 0.0, -MAX_SKILL_MAGNITUDE, MAX_SKILL_MAGNITUDE);
    breaks_dodge_cap = get_bool(rec, "breaks_dodge_cap", false);
    maintained = get_bool(rec, "maintained", false);
    blinds = get_bool(rec, "blinds", false);
    // Anything but an object is ignored and the field stays null, so a reader has just two cases
    // to handle.
    if (const Json* sd = find_key(rec, "secondary_debuff"); sd && sd->is_object()) secondary_debuff = *sd;
    grants_traits = text_list(rec, "grants_traits");
    cures = text_list(rec, "cures");
    control = text_at(rec, "control");
    modifier = text_at(rec, "modifier");

    // Stays unset when the record names no difficulty, so an absent value can be told apart from
    // an authored 0.
    if (auto d = number_at(rec, "difficulty")) difficulty = std::clamp(*d, 0.0, 1000.0);
    ramp_span = clamped(number_at(rec, "ramp_span"), 0.0, 0.0, static_cast<double>(MAX_LEARN_LEVEL));

    movement_direction = text_at(rec, "movement_direction").value_or(std::string(MOVE_TOWARD));
    movement_with_attack = get_bool(rec, "movement_with_attack", false);
    distance = clamped_int(rec, "distance", 1, 0, MAX_SKILL_RANGE);
    distance_per_level = clamped(number_at(rec, "distance_per_level"), 0.0, 0.0, static_cast<double>(MAX_SKILL_RANGE));

    aoe_shape = text_at(rec, "aoe_shape").value_or(std::string(AOE_SINGLE));
    aoe_size = clamped_int(rec, "aoe_size", 0, 0, MAX_AOE_SIZE);
    aoe_angle = clamped(number_at(rec, "aoe_angle"), DEFAULT_AOE_ANGLE, 0.0, 180.0);
    max_targets = clamped_int(rec, "max_targets", 0, 0, MAX_AOE_TARGETS);
    chain_falloff = clamped(number_at(rec, "chain_falloff"), 1.0, 0.0, 10.0);
}

// ---------------------------------------------------------------------------------------------------
// Kind

bool Skill::is_passive() const { return is_passive_effect(effect); }

bool Skill::costs_mana() const {
    // The resource name is compared without regard to case. A cost in any other resource is
    // neither checked by refusal nor spent by use.
    return resource_type && to_lower(*resource_type) == MANA_RESOURCE && resource_cost > 0;
}

bool Skill::is_offensive() const {
    // The effect alone does not decide it: a damage or debuff skill aimed at oneself or an ally is
    // not offensive and does not break invisibility.
    bool hostile = effect == EFFECT_DAMAGE || effect == EFFECT_DEBUFF || effect == EFFECT_DOT || effect == EFFECT_CONTROL;
    return hostile && !targets_self_or_ally();
}

bool Skill::targets_self_or_ally() const { return target_type == TARGET_SELF || target_type == TARGET_ALLY; }

// ---------------------------------------------------------------------------------------------------
// Usability

std::optional<std::string> Skill::refusal(const Entity& user, bool item_delivered) const {
    // The first failing check supplies the reason, so a skill that is both cooling down and too
    // expensive reports the cooldown.
    if (ticks_remaining > 0)
        return "cooling down (" + std::to_string(ticks_remaining) + (ticks_remaining == 1 ? " round" : " rounds") +
               " left)";
    if (auto kind = blocks_ability(user, *this, item_delivered)) return "blocked (" + *kind + ")";
    // Having exactly the cost is enough: 12 mana pays for a cost of 12. Item-delivered uses go
    // through this check too.
    if (costs_mana() && get_mp(user) < resource_cost)
        return "not enough mana (" + std::to_string(resource_cost) + " needed, " + std::to_string(get_mp(user)) +
               " left)";
    if (requires_hidden && !has_trait(user, HIDDEN_TRAIT)) return "must be hidden";
    return std::nullopt;
}

// The tick argument is accepted but not read; readiness depends on `ticks_remaining`.
bool Skill::is_usable(const Entity& user, std::optional<int64_t>, bool item_delivered) const {
    return !refusal(user, item_delivered).has_value();
}

// ---------------------------------------------------------------------------------------------------
// Use

bool Skill::use(const Entity& user, const Entity& target, GameServices& game, std::optional<int64_t> current_tick) {
    SkillManager* manager = game.skill_manager();
    // A missing manager counts as an item delivery. The manager calls below all sit behind
    // `!item_delivered`, or behind a fizzle that requires it, so this line is also what keeps them
    // from using a null pointer.
    bool item_delivered = !manager || manager->_delivery_item != nullptr;
    // Must come before any change to state: a refused use leaves the count, mana, cooldown and
    // random source of this method untouched.
    if (!is_usable(user, current_tick, item_delivered)) return false;
    ++use_count;

    EffectHandler handler = effect_handler(effect);
    // The handler is tested before the roll, so a kind without a handler cannot fizzle. Item
    // deliveries skip the roll as well.
    last_use_fizzled = !item_delivered && handler && manager->roll_concentration_fizzle(user, *this);

    if (costs_mana()) {
        int64_t cost = resource_cost;
        // A fizzle costs a share of the mana, but at least 1. With a fraction of 0.5, a cost of 15
        // gives 7.5 and spends 8, while a cost of 1 gives 0.5, rounds to 0 and is raised to 1.
        if (last_use_fizzled)
            cost = std::max<int64_t>(
                1, round_half_even(static_cast<double>(resource_cost) * manager->fizzle_mana_fraction()));
        spend_mp(user, cost);
    }
    // Set before the fizzle branch, so a fizzled use starts the full cooldown too.
    ticks_remaining = cooldown_ticks;
    if (!item_delivered && subtype) manager->apply_subtype_lockout(user, *subtype, this);

    // A fizzle ends here with no targets gathered and no handler called, yet it still reveals an
    // offensive user, counts as practice and returns true.
    if (last_use_fizzled) {
        manager->announce_fizzle(user, *this, game);
        if (is_offensive()) game.break_invisibility(user);
        manager->practice(user, skill_id, game);
        return true;
    }
    // A kind without a handler (a passive, lock picking, "basic") spends its cost and does nothing else.
    if (!handler) return true;

    std::vector<Entity> targets = gather_targets(user, target, game);
    for (size_t i = 0; i < targets.size(); ++i) {
        const Entity& each = targets[i];
        // A null target is skipped but keeps its place in the list, so the chain falloff below
        // still counts it as a jump.
        if (each.is_null()) continue;
        int64_t magnitude = 0;
        // Weapon strikes take neither the level bonus nor the stat step: a base of 12.5 with a
        // multiplier of 1.5 gives 18.75, cut to 18. Without a resolver the base is 0.
        if (weapon_strike_multiplier != 0.0) {
            CombatResolver* resolver = game.resolver();
            double base = resolver ? resolver->calculate_base_damage(user).raw : 0.0;
            magnitude = truncate_to_int(base * weapon_strike_multiplier);
        } else {
            // Rolled inside the loop, so each target of an area skill gets its own draw.
            magnitude = apply_stat_modifiers(rolled_value(user, game), user, game);
        }
        // The first target takes the full amount. With a falloff of 0.5, rolls of 100 become 100,
        // 50 and 25 along the chain; a falloff above 1 makes later hits stronger.
        if (aoe_shape == AOE_CHAIN && chain_falloff != 1.0 && i > 0)
            magnitude = truncate_to_int(static_cast<double>(magnitude) * std::pow(chain_falloff, static_cast<double>(i)));
        // Stored on the skill before the handler runs, because handlers read the flag from there.
        // The multiplier applies after falloff, and each target has its own critical roll.
        critical = roll_critical(user, game);
        if (critical) magnitude = truncate_to_int(static_cast<double>(magnitude) * SKILL_CRIT_MULT);
        handler(EffectCall{*this, each, magnitude, game, user});
    }
    // Cleared so that a later handler call made without a critical roll, as in
    // apply_as_maintenance, does not inherit the last target's result.
    critical = false;

    // Placed after the loop, so this method does not end the user's invisibility until the
    // handlers have run.
    if (is_offensive()) game.break_invisibility(user);
    if (!item_delivered) manager->practice(user, skill_id, game);
    return true;
}

std::vector<Entity> Skill::gather_targets(const Entity& user, const Entity& target, GameServices& game) const {
    // A self skill ignores the target it was given and centres on the user.
    Entity anchor = target_type == TARGET_SELF ? user : target;
    if (aoe_shape != AOE_SINGLE && !targets_self_or_ally()) {
        // The shape as this skill reads it (clamped), so the geometry and the record never disagree.
        Json shape = {{"aoe_shape", aoe_shape}, {"aoe_size", aoe_size}, {"aoe_angle", aoe_angle},
                      {"max_targets", max_targets}};
        std::vector<Entity> caught = gather_aoe_targets(game.combat_ground(), user, anchor, shape);
        // When the shape catches nobody, the anchor alone is returned, so the list always has one
        // entry or more. Self and ally skills end up there too, whatever their shape says.
        if (!caught.empty()) return caught;
    }
    return {anchor};
}

// ---------------------------------------------------------------------------------------------------
// Numbers

int64_t Skill::caster_level(const Entity& user) const { return delivery_level ? *delivery_level : get_level(user); }

double Skill::level_bonus(int64_t caster, int64_t learn, const SkillTuning& tuning) const {
    // Below the learn level the difference counts as 0, so there is no penalty. With a window of
    // 10, a trickle of 0.25 and 2 per level, a caster 14 levels above gets 2 x (10 + 4 x 0.25) =
    // 22.
    double eff = static_cast<double>(std::max<int64_t>(0, caster - learn));
    double window = tuning.scale_window;
    return value_per_level * (std::min(eff, window) + std::max(0.0, eff - window) * tuning.scale_trickle);
}

int64_t Skill::effect_duration(int64_t caster) const {
    // Grows with the whole caster level, not with the levels above the learn level. A base of 3
    // with 0.5 per level at level 5 gives 5.5, cut to 5 rounds.
    int64_t d = truncate_to_int(static_cast<double>(duration_ticks) + duration_per_level * static_cast<double>(caster));
    return d == 0 ? 1 : d;
}

int64_t Skill::learn_level_for(const Entity& user, GameServices& game) const {
    // Tested first because an item cast is measured against the item's tier and not against what
    // the user has learned.
    if (delivery_level) return required_level;  // an item's spell tier
    if (SkillManager* manager = game.skill_manager()) return manager->learn_level(user, *this);
    return required_level;
}

double Skill::level_bonus_for(const Entity& user, GameServices& game) const {
    return level_bonus(caster_level(user), learn_level_for(user, game), tuning_of(game));
}

int64_t Skill::rolled_value(const Entity& user, GameServices& game) const {
    double bonus = level_bonus_for(user, game);
    double low = min_value + bonus;
    double high = max_value + bonus;
    // The bonus is added before truncation: 4 to 9 with a bonus of 2.5 draws from 6 to 11. A
    // maximum below the minimum is raised to it, so randint never gets a reversed range.
    if (low != high) return game.rng().randint(truncate_to_int(low), truncate_to_int(std::max(low, high)));
    return truncate_to_int(low);
}

std::string Skill::damage_stat(GameServices& game) const {
    // The order decides the result: the skill's own stat, then Brawn for physical or untyped
    // damage, then the first stat definition that lists the damage type, and Smarts when none
    // does.
    if (scaling_stat) return *scaling_stat;
    if (damage_type.empty() || damage_type == PHYSICAL) return std::string(BRAWN);
    if (AssetManager* assets = game.assets()) {
        std::string type = to_lower(damage_type);
        for (auto it = assets->stat_definitions.begin(); it != assets->stat_definitions.end(); ++it) {
            const Json* types = find_key(it.value(), "damage_types");
            if (!types || !types->is_array()) continue;
            for (const Json& t : *types)
                if (t.is_string() && to_lower(t.get<std::string>()) == type) return it.key();
        }
    }
    return std::string(SMARTS);
}

StatScaling Skill::stat_scaling(const Entity& user, GameServices& game) const {
    AssetManager* assets = game.assets();
    if (is_damage_kind(effect)) {
        std::string stat = damage_stat(game);
        double per_point = DEFAULT_DAMAGE_PER_POINT;
        if (assets) {
            // NAN stands for "no rate defined", which keeps an authored rate of 0 distinct from a
            // missing one. A physical rate wins over a spell rate when the stat has both.
            double physical = assets->stat_bonus_per_point(stat, "physical_damage_pct", NAN);
            double spell = assets->stat_bonus_per_point(stat, "spell_damage_pct", NAN);
            per_point = !std::isnan(physical) ? physical : !std::isnan(spell) ? spell : DEFAULT_DAMAGE_PER_POINT;
        }
        double s = modified_stat(game, user, stat);
        double starting = static_cast<double>(assets ? assets->stat_starting(stat) : DEFAULT_STAT_STARTING);
        // The factor is 1 at the stat's starting value. With a start of 10 and 0.03 per point, 16
        // gives 1.18 and 5 gives 0.85.
        return {1.0 + (s - starting) * per_point, cap_first(stat) + " " + std::to_string(round_half_even(s))};
    }
    // Damage kinds have returned already, so this serves heals, buffs and the rest. It reads the
    // effective stat without the percentage modifier that modified_stat adds.
    if (scaling_stat) {
        const std::string& stat = *scaling_stat;
        double value = static_cast<double>(assets ? assets->effective_stat(user, stat, assets->stat_starting(stat))
                                                  : DEFAULT_STAT_STARTING);
        double soft = static_cast<double>(assets ? assets->stat_soft_cap(stat) : DEFAULT_STAT_SOFT_CAP);
        return {stat_power(value, soft) / POWERED_STAT_PAR, cap_first(stat) + " " + std::to_string(round_half_even(value))};
    }
    if (is_heal_kind(effect)) {
        double s = modified_stat(game, user, SENSE);
        // Sense 16 gives 1 + 6 x 0.01 = 1.06.
        return {1.0 + (s - HEAL_SENSE_PAR) * HEAL_PER_SENSE_POINT, cap_first(SENSE) + " " + std::to_string(round_half_even(s))};
    }
    // Factor 1 with an empty label: the amount is unchanged and scaling_breakdown leaves out the
    // stat part.
    return {};
}

int64_t Skill::apply_stat_modifiers(int64_t value, const Entity& user, GameServices& game) const {
    // These kinds keep their amount as it is, even when the record names a `scaling_stat`.
    if (effect == EFFECT_MOVEMENT || effect == EFFECT_RECALL || effect == EFFECT_IDENTIFY) return value;
    double v = static_cast<double>(value);
    if (is_damage_kind(effect)) {
        double factor = stat_scaling(user, game).factor;
        double flat = as_double(get_field(user, "damage_bonus"), 0.0);
        double out = 0.0;
        if (is_player(user)) {
            const SkillTuning& t = tuning_of(game);
            // For players, gear above the floor works as a percentage; for others it is added
            // flat. Take a value of 20, a factor of 1.5 and a bonus of 30, with a floor of 10 and
            // a rate of 0.01: a player gets 30 x 1.2 = 36, another creature 30 + 30 = 60.
            double amp = std::max(0.0, flat - t.spell_damage_gear_floor);
            out = std::max(0.0, v * factor * (1.0 + amp * t.spell_damage_gear_pct));
        } else {
            out = std::max(0.0, v * factor + flat);
        }
        if (CombatResolver* resolver = game.resolver())
            out *= resolver->get_stat_modifier("damage_dealt", user) * resolver->elite_damage_mult(user);
        // Truncated once at the end, so fractions survive the multiplications before it. Damage
        // was held at 0 or more above, which a very low stat could otherwise undercut.
        return truncate_to_int(out);
    }
    // Gear bonus and the resolver's damage multipliers do not apply on this path.
    if (scaling_stat || is_heal_kind(effect)) return truncate_to_int(v * stat_scaling(user, game).factor);
    return value;
}

std::optional<SkillValueRange> Skill::effective_value_range(const Entity& user, GameServices& game) const {
    if (!is_damage_kind(effect) && !is_heal_kind(effect)) return std::nullopt;
    if (weapon_strike_multiplier != 0.0) return std::nullopt;
    double bonus = level_bonus_for(user, game);
    SkillValueRange r;
    r.base_low = truncate_to_int(min_value);
    r.base_high = truncate_to_int(max_value);
    // Repeats the steps of rolled_value at both ends of the range, so the two must change
    // together. Chain falloff and criticals are not included.
    double low = min_value + bonus;
    double high = std::max(low, max_value + bonus);
    r.low = apply_stat_modifiers(truncate_to_int(low), user, game);
    r.high = apply_stat_modifiers(truncate_to_int(high), user, game);
    return r;
}

std::vector<std::string> Skill::scaling_breakdown(const Entity& user, GameServices& game, bool compact) const {
    std::optional<SkillValueRange> r = effective_value_range(user, game);
    // Also empty for kinds that have no range. Both ends must equal the authored ones for the
    // breakdown to be dropped.
    if (!r || (r->low == r->base_low && r->high == r->base_high)) return {};
    double bonus = level_bonus_for(user, game);
    double flat = is_damage_kind(effect) ? as_double(get_field(user, "damage_bonus"), 0.0) : 0.0;
    StatScaling scaling = stat_scaling(user, game);
    // The compact form is a single line holding just the parts that apply, such as "  (+4 from
    // levels, x1.18 Smarts 16)".
    if (compact) {
        std::vector<std::string> parts;
        if (bonus != 0.0) parts.push_back("+" + format_number(bonus) + " from levels");
        if (flat != 0.0) parts.push_back("+" + format_number(flat) + " gear");
        if (!scaling.label.empty()) parts.push_back("x" + format_factor(scaling.factor) + " " + scaling.label);
        std::string joined;
        for (const std::string& p : parts) joined += (joined.empty() ? "" : ", ") + p;
        return {"  (" + joined + ")"};
    }
    std::vector<std::string> lines;
    lines.push_back("  base " + std::to_string(r->base_low) + "-" + std::to_string(r->base_high));
    if (bonus != 0.0)
        lines.push_back("  + from levels (L" + std::to_string(caster_level(user)) + "): +" + format_number(bonus));
    if (flat != 0.0) lines.push_back("  + gear damage: +" + format_number(flat));
    if (!scaling.label.empty()) lines.push_back("  x " + scaling.label + ": x" + format_factor(scaling.factor));
    lines.push_back("  total " + std::to_string(r->low) + "-" + std::to_string(r->high));
    return lines;
}

double Skill::get_cooldown_percent() const {
    // Guards the division for skills without a cooldown. The result is a fraction, not a
    // percentage: 2 rounds left of 4 gives 0.5.
    if (cooldown_ticks <= 0) return 0.0;
    return static_cast<double>(ticks_remaining) / static_cast<double>(cooldown_ticks);
}

void Skill::apply_as_maintenance(const Entity& entity, GameServices& game) {
    // Takes the buff handler whatever the skill's own effect is. The check comes before the roll,
    // so without a handler no random number is drawn.
    EffectHandler handler = effect_handler(EFFECT_BUFF);
    if (!handler) return;
    int64_t magnitude = apply_stat_modifiers(rolled_value(entity, game), entity, game);
    handler(EffectCall{*this, entity, magnitude, game, entity, false});
}

std::string Skill::crit_stat(GameServices& game) const {
    // Heals use Sense even when they name another `scaling_stat`. Of the remaining stats only
    // Smarts and Sense are kept, so a Brawn attack reads Agility.
    if (is_heal_kind(effect)) return std::string(SENSE);
    std::optional<std::string> stat = scaling_stat;
    if (!stat && is_damage_kind(effect)) stat = damage_stat(game);
    if (stat && (*stat == SMARTS || *stat == SENSE)) return *stat;
    return std::string(AGILITY);
}

bool Skill::roll_critical(const Entity& user, GameServices& game) const {
    const SkillTuning& t = tuning_of(game);
    std::string stat = crit_stat(game);
    AssetManager* assets = game.assets();
    double main_rate = assets ? assets->stat_bonus_per_point(stat, "crit_chance_pct", DEFAULT_MAIN_CRIT_PER_POINT)
                              : DEFAULT_MAIN_CRIT_PER_POINT;
    double fortune_rate = assets ? assets->stat_bonus_per_point(FORTUNE, "crit_chance_pct", DEFAULT_FORTUNE_CRIT_PER_POINT)
                                 : DEFAULT_FORTUNE_CRIT_PER_POINT;
    double chance = crit_chance_pct(t.base_crit_chance, t.max_crit_chance, modified_stat(game, user, stat), main_rate,
                                    modified_stat(game, user, FORTUNE), fortune_rate);
    // The comparison is inclusive: on a 1..100 draw, a chance of 5 succeeds on 1 to 5, and a
    // chance of 0 never does.
    return game.rng().roll_pct() <= chance;
}

// ---------------------------------------------------------------------------------------------------
// Free functions

std::optional<std::string> skill_display_bucket(std::string_view skill_type) {
    // Works on authored skill types, so it looks for "healing" and not the "heal" that the
    // constructor puts in `effect`.
    if (skill_type == "damage" || skill_type == "dot") return "damage";
    if (skill_type == "healing" || skill_type == "heal_over_time" || skill_type == "cure") return "healing";
    if (skill_type == "debuff" || skill_type == "control" || skill_type == "dispel") return "debuff";
    // Has to precede the catch-all below, which would otherwise list passives as buffs.
    if (is_passive_effect(skill_type)) return std::nullopt;
    return "buff";
}

bool is_auto_usable(const Skill& skill) {
    // Reads the authored duration and not effect_duration, which turns 0 into 1 and would let
    // buffs without a duration qualify.
    return !skill.delivery_level && skill.effect == EFFECT_BUFF && skill.target_type == TARGET_SELF &&
           skill.duration_ticks > 0;
}

// Looks only at the player's list by skill id; it does not check that the skill meets
// is_auto_usable.
bool is_auto_flagged(const Player& player, const Skill& skill) { return player.auto_use_skills.count(skill.skill_id) > 0; }

// Text shorter than the prefix is safe to pass: substr stops at its end, and the comparison then
// fails.
bool is_passive_effect(std::string_view effect) { return effect.substr(0, PASSIVE_PREFIX.size()) == PASSIVE_PREFIX; }

}  // namespace tw
