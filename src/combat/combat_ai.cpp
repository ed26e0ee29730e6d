/*
 * Decides what a creature does on its turn against the player: attack, move closer or use a named
 * ability, returned as a decision string. CombatAI::make_decision first handles a foe beyond
 * weapon range, then gathers the creature's abilities and hands them to choose_cast, a ladder that
 * returns at the first rung with a fitting skill. DamageEstimate runs the combat resolver on its
 * own generator, so weighing up a fight draws nothing from the game's stream, while actual choices
 * do draw from it. The ability gap relies on last_ability_tick, which is written into the
 * creature's record whenever an ability is chosen. recommend_hotbar reuses the same filters and
 * scoring helpers to suggest a set of skills for a user.
 */
#include "combat/combat_ai.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat/control_gate.hpp"
#include "combat/ranges.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"

namespace tw {

namespace {

// The estimate's own generator: fixed seed, so a decision never depends on the saved stream.
constexpr uint32_t ESTIMATE_SEED = 0x5eed1e55u;

// Movement, passive and dispel effects are absent, so choose_cast, recommend_hotbar and the ranged
// pick in make_decision pass over them.
constexpr std::array<std::string_view, 8> CASTABLE = {EFFECT_DAMAGE, EFFECT_HEAL, EFFECT_BUFF, EFFECT_DEBUFF,
                                                      EFFECT_DOT,    EFFECT_HOT,  EFFECT_CURE, EFFECT_CONTROL};
constexpr std::string_view NONCOMBAT_BUFF = "invisible";

// Built-in rounds between abilities, by behaviour in lower case.
const Json& default_ability_cooldowns() {
    // Keys must stay in lower case because ability_gap lowers the behaviour before looking it up.
    // This table counts only when the combat config supplies no table of its own.
    static const Json table = {{"aggressive", 0}, {"normal", 2}, {"defensive", 2}, {"cowardly", 3}, {"berserk", 0}};
    return table;
}

bool castable(const Skill& s) { return std::find(CASTABLE.begin(), CASTABLE.end(), s.effect) != CASTABLE.end(); }

double hp_fraction(const Entity& e) {
    // An entity without a positive maximum counts as having no health left, whereas mp_fraction
    // below treats a missing mana pool as full, so creatures without mana do not trip the mana
    // emergency check.
    int64_t max = get_max_hp(e);
    return max <= 0 ? 0.0 : static_cast<double>(get_hp(e)) / static_cast<double>(max);
}

double mp_fraction(const Entity& e) {
    int64_t max = get_max_mp(e);
    return max <= 0 ? 1.0 : static_cast<double>(get_mp(e)) / static_cast<double>(max);
}

// Whether any buff or effect record on the entity has this effect type.
bool effect_type_active(const Entity& e, std::string_view type) {
    // Buffs are searched here, while effect_named_active searches debuffs instead; both also look
    // through active_effects.
    for (const char* list : {"buffs", "active_effects"})
        for (const Json& rec : get_list(e, list))
            if (rec.is_object() && get_str(rec, "effect_type") == type) return true;
    return false;
}

// Whether an effect of this skill already runs on the entity (by name or skill id).
bool effect_named_active(const Entity& e, const Skill& s) {
    for (const char* list : {"active_effects", "debuffs"})
        for (const Json& rec : get_list(e, list)) {
            if (!rec.is_object()) continue;
            if (get_str(rec, "name") == s.name || get_str(rec, "skill_id") == s.skill_id) return true;
        }
    return false;
}

// max(0.1, 1 - the target's own resistance to the type / 100); 1 without a resistance table.
double resist_factor(const Entity& target, std::string_view damage_type) {
    Json res = get_field(target, "resistances");
    if (!res.is_object()) return 1.0;
    double r = get_double(res, damage_type, 0.0);
    // A resistance of 25 gives 0.75 and one of 95 stops at the floor of 0.1, so a heavily resisted
    // skill still keeps a score. A negative resistance raises the factor: -50 gives 1.5.
    return std::max(0.1, 1.0 - r / 100.0);
}

// The first skill with the largest score (ties to list order); null for an empty list.
template <typename Score>
SkillPtr best_of(const std::vector<SkillPtr>& skills, Score score) {
    SkillPtr best;
    double best_score = 0.0;
    for (const SkillPtr& s : skills) {
        double v = score(*s);
        // The test on best accepts the first skill whatever its score, even zero or less; the
        // strict comparison afterwards is what leaves ties with the earlier skill.
        if (!best || v > best_score) {
            best = s;
            best_score = v;
        }
    }
    return best;
}

// The sum of both bounds is twice the average, which is enough because it is only compared with
// other scores: 10 to 20 counts as 30.
double magnitude(const Skill& s) { return s.min_value + s.max_value; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Estimates

DamageEstimate::DamageEstimate(AssetManager& assets, PassiveSkillHook* passives)
    : rng_(ESTIMATE_SEED), passives_(passives), resolver_(assets, rng_) {
    // The resolver receives the address of this object's own field, so the estimate has to stay
    // where it was constructed. CombatAI::estimate() therefore builds it in place.
    resolver_.skill_manager = &passives_;
}

double DamageEstimate::raw_base(const Entity& from) { return resolver_.calculate_base_damage(from).raw; }

int64_t DamageEstimate::per_round(const Entity& from, const Entity& to) {
    BaseDamage base = resolver_.calculate_base_damage(from);
    // The floor of 1 also protects clearly_winning, which divides by this result.
    return std::max<int64_t>(1, resolver_.apply_mitigation(base.raw, to, base.damage_type));
}

int64_t DamageEstimate::mitigated(double raw, const Entity& to, std::string_view damage_type) const {
    return std::max<int64_t>(1, resolver_.apply_mitigation(raw, to, damage_type));
}

bool clearly_winning(const Entity& actor, const Entity& target, DamageEstimate* estimate) {
    if (!estimate || actor.is_null() || target.is_null()) return false;
    try {
        // Compares rounds needed to finish each side. If the target has 20 health and takes 10 a
        // round, it lasts 2 rounds; an actor with 60 health taking 5 lasts 12, and the actor is
        // winning when 2 is less than WINNING_TTK_RATIO times 12.
        double to_target = static_cast<double>(estimate->per_round(actor, target));
        double to_actor = static_cast<double>(estimate->per_round(target, actor));
        return static_cast<double>(get_hp(target)) / to_target <
               WINNING_TTK_RATIO * static_cast<double>(get_hp(actor)) / to_actor;
    } catch (const std::exception&) {
        // A failed estimate counts as not winning, as a missing one does, so choose_cast still
        // considers its buff and control rungs.
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------
// Abilities

std::vector<SkillPtr> creature_abilities(SkillManager& skills, const RecordPtr& mob) {
    std::vector<SkillPtr> out;
    if (!mob) return out;
    Entity e(mob);
    for (const SkillPtr& s : skills.entity_skill_instances(e)) {
        // This filter covers only the skills the entity has; ids from the record's "abilities"
        // list are added below without it, so callers still test castable() before using the
        // result.
        if (!s || s->effect == EFFECT_MOVEMENT || s->effect.rfind(PASSIVE_PREFIX, 0) == 0) continue;
        out.push_back(s);
    }
    if (const Json* extra = find_key(*mob, "abilities"); extra && extra->is_array()) {
        for (const Json& id : *extra) {
            if (!id.is_string()) continue;
            SkillPtr s = skills.entity_skill_instance(e, id.get<std::string>());
            // Duplicates are recognised by comparing the pointers, not the skill ids.
            if (s && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
        }
    }
    // Runs after both sources are merged so that dispels are removed wherever they came from.
    out.erase(std::remove_if(out.begin(), out.end(), [](const SkillPtr& s) { return s->effect == EFFECT_DISPEL; }),
              out.end());
    return out;
}

std::vector<SkillPtr> creature_gap_closers(SkillManager& skills, const RecordPtr& mob) {
    std::vector<SkillPtr> out;
    if (!mob) return out;
    for (const SkillPtr& s : skills.entity_skill_instances(Entity(mob)))
        if (s && s->effect == EFFECT_MOVEMENT && s->movement_direction == MOVE_TOWARD) out.push_back(s);
    return out;
}

// ---------------------------------------------------------------------------------------------------
// The cast ladder

SkillPtr choose_cast(const std::vector<SkillPtr>& skills, const Entity& actor, const Entity& target, RandomSource& rng,
                     bool optimal, DamageEstimate* estimate, bool throttle, bool pack) {
    std::vector<SkillPtr> usable;
    for (const SkillPtr& s : skills)
        if (s && castable(*s) && s->is_usable(actor)) usable.push_back(s);
    if (usable.empty()) return nullptr;
    auto with = [&](auto keep) {
        std::vector<SkillPtr> out;
        for (const SkillPtr& s : usable)
            if (keep(*s)) out.push_back(s);
        return out;
    };

    // A caster about to fall heals first.
    if (hp_fraction(actor) < PANIC_HEAL_HP) {
        // Stands ahead of the throttle roll, so a creature in danger is not denied its heal by
        // chance.
        auto heals = with([](const Skill& s) { return s.effect == EFFECT_HEAL || s.effect == EFFECT_HOT; });
        if (!heals.empty()) return best_of(heals, magnitude);
    }

    // The generator is drawn from only when throttling applies to a caster that is not optimal.
    // Reordering these tests would change how many numbers are consumed and so alter later rolls.
    if (throttle && !optimal && rng.uniform01() >= CASUAL_CAST_CHANCE) return nullptr;

    // A caster foe, or one that just hurt us with magic, gets silenced.
    Json last_hit = get_field(actor, "_last_hit");
    // A recorded hit without a type is not taken for magic; any target with a mana pool qualifies
    // as a caster regardless.
    bool magic_hit = last_hit.is_object() && !get_str(last_hit, "type").empty() &&
                     !is_physical_type(get_str(last_hit, "type"));
    if ((magic_hit || get_max_mp(target) > 0) && !active_control(target, {CONTROL_SILENCE})) {
        auto silences = with([](const Skill& s) { return s.effect == EFFECT_CONTROL && s.control == CONTROL_SILENCE; });
        if (!silences.empty()) return best_of(silences, [](const Skill& s) { return double(s.duration_ticks); });
    }

    bool winning = clearly_winning(actor, target, estimate);
    if (!winning) {
        // Maintained buffs are left out, and so is a buff whose effect type already runs on the
        // actor, which keeps the creature from renewing it every turn.
        auto buffs = with([&](const Skill& s) {
            if (s.effect != EFFECT_BUFF || s.maintained) return false;
            std::string type = s.effect_type.value_or("");
            return type != NONCOMBAT_BUFF && !effect_type_active(actor, type);
        });
        if (!buffs.empty()) return best_of(buffs, magnitude);
    }

    // Control is spent only when the caller reports a pack and the fight is not already being won.
    // A target marked _control_failed or already under some control is passed over.
    if (pack && !winning && !is_truthy(get_field(target, "_control_failed")) && !active_control(target)) {
        auto locks = with([](const Skill& s) { return s.effect == EFFECT_CONTROL; });
        if (!locks.empty()) return best_of(locks, [](const Skill& s) { return double(s.duration_ticks); });
    }

    auto offense = with([&](const Skill& s) {
        return s.effect == EFFECT_DAMAGE || (s.effect == EFFECT_DOT && !effect_named_active(target, s));
    });
    // Null makes make_decision fall back to a plain attack.
    if (offense.empty()) return nullptr;
    double main_hand = -1.0;  // estimated once, on first need
    auto score = [&](const Skill& s) {
        double v = magnitude(s);
        if (s.weapon_strike_multiplier > 0 && estimate) {
            // A weapon skill is scored from the actor's unmitigated base damage, since the
            // resistance factor is applied just below. The starting value of -1 means not yet
            // computed, so a true base of 0 is not estimated again.
            if (main_hand < 0) main_hand = estimate->raw_base(actor);
            v = main_hand * s.weapon_strike_multiplier;
        }
        v *= resist_factor(target, s.damage_type);
        // Before resistance, 5 to 7 over 4 ticks scores 48 and beats a direct hit of 20 to 25 at
        // 45. The minimum of 1 keeps a zero duration from wiping out the score.
        if (s.effect == EFFECT_DOT) v *= std::max<double>(1.0, static_cast<double>(s.duration_ticks));
        return v;
    };
    // An optimal caster skips the roll entirely. On a target with plenty of health, damage over
    // time is preferred even to a higher-scoring direct hit, because it has time to run; otherwise
    // all offence competes by score.
    if (optimal || rng.uniform01() < CASUAL_BEST_CHANCE) {
        std::vector<SkillPtr> dots;
        for (const SkillPtr& s : offense)
            if (s->effect == EFFECT_DOT) dots.push_back(s);
        if (!dots.empty() && hp_fraction(target) > DOT_FRONTLOAD_MIN_HP) return best_of(dots, score);
        return best_of(offense, score);
    }
    return offense[static_cast<size_t>(rng.below(offense.size()))];
}

// ---------------------------------------------------------------------------------------------------
// The recommended loadout

std::set<std::string> recommend_hotbar(const std::vector<SkillPtr>& skills, const Entity& user, GameServices& game,
                                       int max_nukes) {
    SkillManager* manager = game.skill_manager();
    int64_t level = get_level(user);
    std::vector<SkillPtr> candidates;
    for (const SkillPtr& s : skills) {
        if (!s || !castable(*s)) continue;
        // Without a skill manager the skill's own required level stands in for the level at which
        // this user learns it.
        int64_t learn = manager ? manager->learn_level(user, *s) : s->required_level;
        if (learn <= level) candidates.push_back(s);
    }
    auto landed = [&](const Skill& s) {
        double v = 0.0;
        // The effective range for this user is preferred. Failing that, a weapon multiplier is put
        // on a comparable scale, 1.5 becoming 30, and the plain bounds come last.
        if (auto range = s.effective_value_range(user, game)) v = static_cast<double>(range->low + range->high);
        else if (s.weapon_strike_multiplier > 0) v = s.weapon_strike_multiplier * 20.0;
        else v = magnitude(s);
        if (s.effect == EFFECT_DOT) v *= std::max<double>(1.0, static_cast<double>(s.duration_ticks));
        return v;
    };
    auto of = [&](auto keep) {
        std::vector<SkillPtr> out;
        for (const SkillPtr& s : candidates)
            if (keep(*s)) out.push_back(s);
        return out;
    };
    std::set<std::string> picked;

    std::vector<SkillPtr> nukes = of([](const Skill& s) { return s.effect == EFFECT_DAMAGE; });
    std::stable_sort(nukes.begin(), nukes.end(),
                     [&](const SkillPtr& a, const SkillPtr& b) { return landed(*a) > landed(*b); });
    std::set<std::string> types;
    for (size_t i = 0; i < nukes.size(); ++i) {
        // Each further nuke must bring a new damage type. With max_nukes at 2 and a sorted list of
        // fire 50, fire 40, ice 30, the first fire and the ice are picked and the second fire is
        // skipped.
        if (i > 0 && (static_cast<int>(types.size()) >= max_nukes || types.count(nukes[i]->damage_type))) continue;
        if (i == 0 && max_nukes <= 0) break;
        types.insert(nukes[i]->damage_type);
        picked.insert(nukes[i]->skill_id);
    }
    auto add = [&](const std::vector<SkillPtr>& group, auto score) {
        // An empty group yields null and adds nothing, so the result may lack some of the roles
        // below.
        if (SkillPtr s = best_of(group, score)) picked.insert(s->skill_id);
    };
    add(of([](const Skill& s) { return s.effect == EFFECT_DOT; }), landed);
    add(of([](const Skill& s) { return s.effect == EFFECT_HEAL || s.effect == EFFECT_HOT; }), landed);
    add(of([](const Skill& s) {
            return s.effect == EFFECT_BUFF && !s.maintained && s.effect_type.value_or("") != NONCOMBAT_BUFF;
        }),
        [](const Skill& s) { return magnitude(s) + static_cast<double>(s.duration_ticks); });
    add(of([](const Skill& s) { return s.effect == EFFECT_CONTROL; }),
        [](const Skill& s) { return static_cast<double>(s.duration_ticks); });
    add(of([](const Skill& s) { return s.effect == EFFECT_DEBUFF; }),
        [](const Skill& s) { return magnitude(s) + static_cast<double>(s.duration_ticks); });
    return picked;
}

// ---------------------------------------------------------------------------------------------------
// The creature's decision

CombatAI::CombatAI(GameServices& services) : services_(services) {}

DamageEstimate* CombatAI::estimate() {
    if (!estimate_) {
        AssetManager* assets = services_.assets();
        // Nothing is stored when assets are absent, so a later call tries again; choose_cast
        // accepts a null estimate.
        if (!assets) return nullptr;
        estimate_.emplace(*assets, services_.skill_manager());
    }
    return &*estimate_;
}

int64_t CombatAI::ability_gap(std::string_view behavior) const {
    std::string key = to_lower(behavior.empty() ? "normal" : behavior);
    const AssetManager* assets = services_.assets();
    const Json* section = assets ? find_key(assets->combat_config, "mob_ai") : nullptr;
    const Json* table = section ? find_key(*section, "ability_cooldowns") : nullptr;
    // A configured table replaces the built-in one as a whole: a behaviour it omits gets
    // DEFAULT_ABILITY_GAP, not the built-in number.
    if (!table || !table->is_object()) table = &default_ability_cooldowns();
    return std::clamp<int64_t>(get_int(*table, key, DEFAULT_ABILITY_GAP), 0, 1000);
}

double CombatAI::mana_emergency_threshold() const {
    const AssetManager* assets = services_.assets();
    const Json* section = assets ? find_key(assets->combat_config, "mob_ai") : nullptr;
    return section ? std::clamp(get_double(*section, "mana_emergency_threshold", DEFAULT_MANA_EMERGENCY), 0.0, 1.0)
                   : DEFAULT_MANA_EMERGENCY;
}

std::string CombatAI::make_decision(const RecordPtr& mob, Player& player, std::optional<int64_t> current_tick) {
    if (!mob || !mob->is_object()) return std::string(DECISION_ATTACK);
    Entity self(mob);
    Entity foe(&player);
    double hp = hp_fraction(self);
    int64_t gap = ability_gap(get_str(*mob, "behavior", "normal"));
    // With a last ability at tick 10 and a gap of 2, tick 11 is refused and tick 12 allowed.
    // Without a current tick the gap is not enforced.
    bool may_cast = !current_tick || *current_tick - get_int(*mob, "last_ability_tick", 0) >= gap;
    SkillManager* skills = services_.skill_manager();
    auto pick = [&](const SkillPtr& s) {
        // The gap starts when the ability is chosen, before its outcome is known. Every ability
        // decision has to go through pick, or the creature could choose another at once.
        if (current_tick) (*mob)["last_ability_tick"] = *current_tick;
        return std::string(DECISION_ABILITY_PREFIX) + s->skill_id;
    };

    CombatGround ground = services_.combat_ground();
    int64_t range = calculate_range(ground, self, foe);
    if (range > get_equipped_weapon_range(ground, self)) {
        if (may_cast && skills) {
            std::vector<SkillPtr> shooters;
            for (const SkillPtr& s : creature_abilities(*skills, mob)) {
                if (!castable(*s) || !s->is_usable(self)) continue;
                if ((s->skill_type == EFFECT_DAMAGE || s->skill_type == EFFECT_DOT) && s->target_type == TARGET_ENEMY &&
                    s->range >= range)
                    shooters.push_back(s);
            }
            // Shooters are chosen at random, without scoring, and before the mana emergency check,
            // so low mana does not stop a ranged ability here.
            if (!shooters.empty()) return pick(shooters[static_cast<size_t>(services_.rng().below(shooters.size()))]);
            for (const SkillPtr& s : creature_gap_closers(*skills, mob))
                if (s->is_usable(self) && s->range >= range) return pick(s);
        }
        // A creature at or below this health does not advance but carries on to the checks below,
        // where choose_cast may still find it a heal.
        if (hp > OUT_OF_REACH_CLOSE_HP) return std::string(DECISION_MOVE_CLOSER);
    }
    if (mp_fraction(self) < mana_emergency_threshold()) return std::string(DECISION_ATTACK);
    if (!may_cast || !skills) return std::string(DECISION_ATTACK);

    int living = 0;
    if (CombatManager* cm = services_.combat())
        for (const RecordPtr& c : cm->combatants)
            if (c && is_alive(Entity(c))) ++living;
    // Neither optimal nor throttled: there is no roll on whether to cast, but the offensive pick
    // may be random. More than one living combatant counts as a pack, which opens the control
    // rung.
    SkillPtr s = choose_cast(creature_abilities(*skills, mob), self, foe, services_.rng(), false, estimate(), false,
                             living > 1);
    return s ? pick(s) : std::string(DECISION_ATTACK);
}

}  // namespace tw
