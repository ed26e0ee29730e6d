// The skill manager's proficiency and passive skills: how well the player knows each skill, how it
// learns by use, and the passive totals, procs, dual wield and lifesteal the fight asks for.
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <map>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "rules/combat_formulas.hpp"
#include "services/game_services.hpp"
#include "skills/skill_manager.hpp"

namespace tw {

namespace {

constexpr std::string_view SENSE = "sense";
// The top of the proficiency scale: what a non-player is given for any skill, and the width of the
// fizzle roll. It is separate from the caps in tuning_, so a skill at a cap below 100 can still
// fizzle.
constexpr double FULL_PROFICIENCY = 100.0;

// The player's lost-concentration lines; {name} is the skill's name.
constexpr std::array<std::string_view, 4> PLAYER_FIZZLE_LINES = {
    "You lose your concentration, and {name} slips away half-formed.",
    "Your mind wanders at the crucial moment -- {name} fizzles.",
    "The motions feel wrong, and {name} falls apart.",
    "You fumble the timing, and {name} comes to nothing.",
};

// Only the first {name} is replaced; the 6 is the length of that placeholder. A line without it
// comes back unchanged.
std::string with_name(std::string_view line, std::string_view name) {
    std::string out(line);
    size_t at = out.find("{name}");
    if (at != std::string::npos) out.replace(at, 6, name);
    return out;
}

// The stat a skill carries for the class's primary-stat count: its own, its damage type's, or Sense for heals.
std::optional<std::string> carried_stat(const Skill& skill, GameServices& game) {
    if (skill.scaling_stat) return skill.scaling_stat;
    if (skill.effect == EFFECT_DAMAGE || skill.effect == EFFECT_DOT) return skill.damage_stat(game);
    if (skill.effect == EFFECT_HEAL || skill.effect == EFFECT_HOT) return std::string(SENSE);
    // Buffs, passives and other effects without their own stat add nothing to the class count, and
    // learning_stat falls back to the class's primary stat for them.
    return std::nullopt;
}

// A missing, non-numeric, infinite or NaN entry gives nullopt, so each caller picks its own
// fallback: the starting value, or dropping the entry.
std::optional<double> stored(const Json& store, std::string_view skill_id) {
    const Json* v = find_key(store, skill_id);
    if (!v || !v->is_number()) return std::nullopt;
    double d = v->get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Bands

double SkillManager::cap_for(const Skill* skill) const {
    // A null skill, as from an id that get_skill does not know, gets the active band here and in
    // start_for.
    return skill && skill->is_passive() ? tuning_.prof_cap_passive : tuning_.prof_cap_active;
}

double SkillManager::start_for(const Skill* skill) const {
    return skill && skill->is_passive() ? tuning_.prof_start_passive : tuning_.prof_start_pct;
}

// Only the speed of learning depends on this: practice() picks the uses multiplier by it.
bool SkillManager::is_conditional_passive(const Skill& skill) const {
    return skill.effect == EFFECT_PASSIVE_MODIFIER && skill.modifier &&
           tuning_.conditional_passive_modifiers.count(*skill.modifier) > 0;
}

// Anything that is not an object is replaced by an empty one, so callers can write by key. The
// reference points into the player, so writes through it last.
Json& SkillManager::proficiency_store(Player& player) {
    if (!player.skill_proficiency.is_object()) player.skill_proficiency = Json::object();
    return player.skill_proficiency;
}

// Reads without writing: a player with no usable entry gets the skill's starting value, but
// nothing is stored. A stored value is returned as it stands, not clamped to the band.
double SkillManager::get_proficiency(const Entity& user, std::string_view skill_id) {
    Player* player = user.player();
    if (!player) return FULL_PROFICIENCY;
    if (auto v = stored(player->skill_proficiency, skill_id)) return *v;
    return start_for(get_skill(skill_id).get());
}

// ---------------------------------------------------------------------------------------------------
// Concentration

bool SkillManager::roll_concentration_fizzle(const Entity& user, const Skill& skill) {
    double proficiency = get_proficiency(user, skill.skill_id);
    // A master (a creature) never loses a cast, so there is nothing to roll.
    if (proficiency >= FULL_PROFICIENCY) return false;
    // Proficiency works as the percent chance to cast. At 75, a roll of 0.80 becomes 80 and
    // fizzles, while 0.50 becomes 50 and the cast holds. At 0 no roll can succeed.
    return services_.rng().uniform01() * FULL_PROFICIENCY >= proficiency;
}

void SkillManager::announce_fizzle(const Entity& user, const Skill& skill, GameServices& game) {
    if (is_player(user)) {
        // The wording is drawn from cosmetic_rng_, not from the services_.rng() that decides the
        // fizzle.
        std::string_view line = PLAYER_FIZZLE_LINES[cosmetic_rng_.below(PLAYER_FIZZLE_LINES.size())];
        game.add_message(with_name(line, skill.name));
        return;
    }
    game.add_message(get_name(user, "The creature") + "'s " + skill.name + " fizzles.");
}

// ---------------------------------------------------------------------------------------------------
// Seeding, practice and learning

void SkillManager::sync_proficiency(Player& player) {
    // Repair runs before seeding, so new skills inherit from values that are already numeric and
    // within their band. A skill that has an entry is never seeded again.
    Json& store = proficiency_store(player);

    // Every entry back into its band; an entry that is not a number is dropped (re-seeded below if known).
    std::vector<std::string> broken;
    for (auto it = store.begin(); it != store.end(); ++it) {
        std::optional<double> v = stored(store, it.key());
        if (!v) {
            // Keys are gathered first and erased after the loop, because erasing here would
            // invalidate the iterator.
            broken.push_back(it.key());
            continue;
        }
        const Skill* skill = get_skill(it.key()).get();
        // Works both ways: a value under the start is lifted to it, one over the cap is cut.
        // std::clamp needs the start in tuning_ to be no higher than the cap.
        it.value() = std::clamp(*v, start_for(skill), cap_for(skill));
    }
    for (const std::string& key : broken) {
        std::cout << "Warning: proficiency for skill '" << key << "' is not a number; starting it afresh" << std::endl;
        store.erase(key);
    }

    // New skills in learn-level order, so a chain of upgrades inherits link by link.
    const SkillKit& kit = kit_of(Entity(&player));
    for (const SkillPtr& skill : kit.skills) {
        if (store.contains(skill->skill_id)) continue;
        // Every skill in kit.skills must have an entry in learn_levels, since the result of find
        // is used without a check.
        int64_t learn = kit.learn_levels.find(skill->skill_id)->second;
        double cap = cap_for(skill.get());
        double value = 0.0;
        // A skill in kit.taught is not part of the starting kit even when its learn level is 1, so
        // it goes through the branches below.
        if (learn <= 1 && !kit.taught.count(skill->skill_id)) {
            value = cap;  // the starting kit is mastered
        } else if (skill->is_passive()) {
            value = tuning_.prof_start_passive;  // passives are never inherited
        } else {
            // Looks for the best active skill in the store with the same category and effect; it
            // need not be in the current kit. Skills seeded earlier in this loop count too. With
            // inherit_frac 0.5, a best of 80, a start of 30 and a cap of 95, the new skill begins
            // at 40; with a best of 40 it would begin at 30.
            double best = 0.0;
            for (auto it = store.begin(); it != store.end(); ++it) {
                if (it.key() == skill->skill_id) continue;
                SkillPtr other = get_skill(it.key());
                if (!other || other->is_passive()) continue;
                if (other->category != skill->category || other->effect != skill->effect) continue;
                if (auto v = stored(store, it.key())) best = std::max(best, *v);
            }
            value = std::min(cap, std::max(tuning_.prof_start_pct, tuning_.inherit_frac * best));
        }
        store[skill->skill_id] = value;
    }
}

void SkillManager::practice(const Entity& user, std::string_view skill_id, GameServices& game) {
    Player* player = user.player();
    if (!player) return;  // creatures never learn
    SkillPtr skill = get_skill(skill_id);
    if (!skill) return;
    Json& store = proficiency_store(*player);
    double cap = cap_for(skill.get());
    double start = start_for(skill.get());
    double current = stored(store, skill_id).value_or(start);
    // Stopping at the cap means the adept message and bonus below come only on the use that
    // reaches it.
    if (current >= cap) return;

    // A difficulty of zero counts as not set and takes the default.
    double difficulty = skill->difficulty && *skill->difficulty != 0.0 ? *skill->difficulty : tuning_.difficulty_default;
    if (skill->is_passive())
        difficulty *= is_conditional_passive(*skill) ? tuning_.conditional_passive_uses_mult : tuning_.passive_uses_mult;
    // At least one use, which keeps the division below from meeting zero or a negative count. With
    // uses_to_cap 100 and difficulty 2 it takes 200 uses; a band from 30 to 90 then gives a step
    // of 0.3 before the learning factor.
    double uses = std::max(1.0, tuning_.uses_to_cap * difficulty);
    double step = (cap - start) / uses * learning_factor(*skill, user);
    double next = std::min(cap, current + step);
    // Saved before the award, so whatever award_xp sets off finds the new value.
    store[skill->skill_id] = next;

    if (next >= cap) {
        // The learn level counts as at least 1, so the earliest skills pay a bonus too. At 50 per
        // level, a skill learned at level 6 pays 300.
        int64_t bonus = truncate_to_int(tuning_.adept_xp_per_skill_level *
                                        static_cast<double>(std::max<int64_t>(1, learn_level(user, *skill))));
        game.add_message("<gold>You are now an adept of " + skill->name + "! You gain " + std::to_string(bonus) +
                         " bonus experience!</gold>");
        game.award_xp(bonus);
    } else if (truncate_to_int(next) / 10 > truncate_to_int(current) / 10) {
        // Speaks up only when the value passes a multiple of ten: 39.8 to 40.1 does, 40.1 to 40.4
        // stays quiet.
        game.add_message("You feel more practiced with " + skill->name + " (" + std::to_string(truncate_to_int(next)) +
                         "%).");
    }
}

// One event trains each passive the entity has of this kind, since they all add to the same total.
void SkillManager::practice_modifier(const Entity& entity, std::string_view kind) {
    if (!entity.player()) return;
    const SkillKit& kit = kit_of(entity);
    auto it = kit.modifiers_by_kind.find(kind);
    if (it == kit.modifiers_by_kind.end()) return;
    // A snapshot: an adept moment may level the player up and change the cached kits.
    std::vector<SkillPtr> passives = it->second;
    for (const SkillPtr& skill : passives) practice(entity, skill->skill_id, services_);
}

// Negative points count as zero. Unlike practice(), this gives no message or experience, and a
// skill brought to its cap here earns no adept bonus later, because practice() stops at the cap.
double SkillManager::raise_proficiency(Player& player, std::string_view skill_id, double points) {
    Json& store = proficiency_store(player);
    const Skill* skill = get_skill(skill_id).get();
    double current = stored(store, skill_id).value_or(start_for(skill));
    double next = std::min(cap_for(skill), current + std::max(0.0, points));
    store[std::string(skill_id)] = next;
    return next;
}

// Can still be empty when neither the skill nor the class yields a stat; learning_factor then
// stays neutral.
std::optional<std::string> SkillManager::learning_stat(const Skill& skill, const Entity& user) {
    if (auto stat = carried_stat(skill, services_)) return stat;
    return class_primary_stat(get_class_id(user).value_or(""));
}

// Counts which stat the class's kit skills carry most often, then falls back to its stat
// modifiers. The answer is cached per class id, an empty one included.
std::optional<std::string> SkillManager::class_primary_stat(std::string_view class_id) {
    auto cached = primary_stat_cache_.find(class_id);
    if (cached != primary_stat_cache_.end()) return cached->second;

    std::optional<std::string> primary;
    AssetManager* assets = services_.assets();
    const Json* cls = assets ? assets->get_class(class_id) : nullptr;
    if (cls) {
        // Ties go to the stat listed first in the stat definitions.
        std::vector<std::string> order;
        for (auto it = assets->stat_definitions.begin(); it != assets->stat_definitions.end(); ++it)
            order.push_back(it.key());
        if (order.empty())
            for (std::string_view stat : STAT_NAMES) order.emplace_back(stat);

        std::map<std::string, int, std::less<>> counts;
        for (const std::string& id : kit_skill_ids(*cls))
            if (SkillPtr skill = get_skill(id))
                if (auto stat = carried_stat(*skill, services_)) ++counts[*stat];
        int best = 0;
        for (const std::string& stat : order) {
            auto it = counts.find(stat);
            // The strict comparison keeps the earlier stat on a tie. A counted stat that is
            // missing from order cannot win.
            if (it != counts.end() && it->second > best) {
                best = it->second;
                primary = stat;
            }
        }
        // No kit skill pointed to a listed stat, so the highest modifier decides. top starts empty
        // rather than at zero, so a class with only negative modifiers still gets a stat.
        if (!primary) {
            const Json* mods = find_key(*cls, "stat_modifiers");
            std::optional<double> top;
            for (const std::string& stat : order) {
                const Json* v = mods ? find_key(*mods, stat) : nullptr;
                if (!v || !v->is_number()) continue;
                double value = v->get<double>();
                if (!top || value > *top) {
                    top = value;
                    primary = stat;
                }
            }
        }
    }
    primary_stat_cache_.emplace(std::string(class_id), primary);
    return primary;
}

double SkillManager::learning_factor(const Skill& skill, const Entity& user) {
    // A zero setting switches stat-based learning off before any lookup is made.
    if (tuning_.learn_stat_per_point == 0.0) return 1.0;
    std::optional<std::string> stat = learning_stat(skill, user);
    AssetManager* assets = services_.assets();
    if (!stat || !assets) return 1.0;
    int64_t starting = assets->stat_starting(*stat);
    double value = static_cast<double>(assets->effective_stat(user, *stat, starting));
    // Measured from the stat's starting value: at 0.05 per point, a stat that starts at 10 and
    // stands at 14 gives 1.2. A stat below its start slows learning, down to learn_stat_min.
    double factor = 1.0 + (value - static_cast<double>(starting)) * tuning_.learn_stat_per_point;
    return std::clamp(factor, tuning_.learn_stat_min, tuning_.learn_stat_max);
}

// ---------------------------------------------------------------------------------------------------
// Passive skills

double SkillManager::passive_reliability(const Entity& entity, const Skill& skill) {
    Player* player = entity.player();
    if (!player) return 1.0;
    // With no positive cap there is nothing to divide by, so the passive counts as fully reliable.
    if (tuning_.prof_cap_passive <= 0.0) return 1.0;
    double proficiency = stored(player->skill_proficiency, skill.skill_id).value_or(tuning_.prof_start_passive);
    // The share of the passive cap, not of 100: 45 under a cap of 90 gives 0.5, and a passive at
    // its cap gives 1.
    return std::clamp(proficiency / tuning_.prof_cap_passive, 0.0, 1.0);
}

std::vector<SkillPtr> SkillManager::get_passive_extra_attacks(const Entity& entity) { return kit_of(entity).extra_attacks; }

double SkillManager::passive_proc(const Entity& entity, const Skill& skill) {
    if (entity.is_null()) return 0.0;
    if (entity.player()) return passive_reliability(entity, skill);
    // A creature's extra attacks ramp in over the levels after it learns them.
    double gap = static_cast<double>(get_level(entity) - learn_level(entity, skill));
    // With a ramp_span of 10, a skill learned at level 5 fires with chance 0.3 at level 8 and
    // never at level 5. The floor of 1 guards against a zero span.
    return std::clamp(gap / std::max(1.0, skill.ramp_span), 0.0, 1.0);
}

std::vector<SkillPtr> SkillManager::get_dual_wield(const Entity& entity) { return kit_of(entity).dual_wield; }

double SkillManager::get_dual_wield_damage_pct(const Entity& entity) {
    // One dual wield skill is enough for the whole percentage; more of them, or higher
    // proficiency, do not change it.
    return kit_of(entity).dual_wield.empty() ? 0.0 : tuning_.offhand_damage_pct;
}

std::vector<SkillPtr> SkillManager::get_passive_modifiers(const Entity& entity) {
    return kit_of(entity).passive_modifiers;
}

double SkillManager::passive_modifier_total(const Entity& entity, std::string_view kind) {
    const SkillKit& kit = kit_of(entity);
    auto it = kit.modifiers_by_kind.find(kind);
    if (it == kit.modifiers_by_kind.end()) return 0.0;
    double total = 0.0;
    // Passives of one kind stack by adding, each scaled by how well it is known: a value of 10 at
    // reliability 0.5 adds 5.
    for (const SkillPtr& skill : it->second) total += skill->effect_value * passive_reliability(entity, *skill);
    return total;
}

int64_t SkillManager::apply_lifesteal(const Entity& attacker, int64_t damage_dealt) {
    if (damage_dealt <= 0 || attacker.is_null()) return 0;
    double total = passive_modifier_total(attacker, MODIFIER_LIFESTEAL);
    if (total <= 0.0) return 0;
    // The total is a percentage of the damage. 30 damage at 5 percent is 1.5 and heals 1; 10
    // damage at 5 percent truncates to 0 and is lifted to 1.
    int64_t heal = std::max<int64_t>(1, truncate_to_int(static_cast<double>(damage_dealt) * total / 100.0));
    int64_t hp = get_hp(attacker);
    // Limited to the health that is missing. If hp is already above the maximum the difference is
    // negative, and the floor of 0 keeps lifesteal from lowering it. The caller gets the health
    // really gained.
    int64_t gain = std::max<int64_t>(0, std::min(heal, get_max_hp(attacker) - hp));
    if (gain > 0) set_hp(attacker, hp + gain);
    return gain;
}

}  // namespace tw
