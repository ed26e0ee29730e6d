#include "skills/skill_effects.hpp"

#include <algorithm>
#include <iostream>
#include <map>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/health_status.hpp"
#include "data/utilities.hpp"
#include "shell/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_types.hpp"

namespace tw {

namespace {

// Outcome names of the landing tables, and how a failure of each reads in a damage line.
constexpr std::string_view OUTCOME_EXCEPTIONAL = "exceptional";
constexpr std::string_view OUTCOME_GLANCING = "glancing";

std::string damage_failure_phrase(std::string_view outcome) {
    if (outcome == "fizzle") return "fizzles harmlessly";
    if (outcome == "falter") return "falters";
    if (outcome == "miscast") return "misfires";
    if (outcome == "fumble") return "goes wide, leaving them off-balance";
    return "fails";
}

// The kinds whose handlers come with the effects of buffs, afflictions, control, movement and travel.
// Until then a use of such a skill has paid its cost and cooldown, and says so on the console.
void effect_not_built(const EffectCall& call) {
    std::cerr << "Skill effect '" << call.skill.effect << "' has no handler in this build: " << call.skill.name
              << " does nothing yet" << std::endl;
}

const std::map<std::string, EffectHandler, std::less<>>& handler_table() {
    static const std::map<std::string, EffectHandler, std::less<>> table = [] {
        std::map<std::string, EffectHandler, std::less<>> t;
        for (std::string_view kind : HANDLED_EFFECTS) t[std::string(kind)] = effect_not_built;
        t[std::string(EFFECT_DAMAGE)] = apply_damage;
        t[std::string(EFFECT_HEAL)] = apply_healing;
        return t;
    }();
    return table;
}

std::string health_suffix(const Entity& target, int64_t old_hp, int64_t new_hp) {
    std::optional<std::string> change = get_combat_health_change_message(get_name(target), old_hp, new_hp,
                                                                         get_max_hp(target), colored_entity_ref(target));
    return change.value_or("");
}

}  // namespace

EffectHandler effect_handler(std::string_view effect) {
    const auto& table = handler_table();
    auto it = table.find(effect);
    return it == table.end() ? nullptr : it->second;
}

bool is_same_combatant(const Entity& a, const Entity& b) {
    if (a == b) return true;
    return is_player(a) && is_player(b) && a.player()->name == b.player()->name;
}

AbilityOutcome roll_outcome(const EffectCall& call, std::optional<double> min_land_floor) {
    CombatResolver* resolver = call.game.resolver();
    if (!resolver) return {"success", 1.0, 0.0, false};
    double hit_bonus = as_double(get_field(call.user, "hit_bonus"), 0.0);
    return resolver->resolve_ability(call.user, call.target, call.skill.category, 100.0, hit_bonus, min_land_floor);
}

std::string apply_backlash(const AbilityOutcome& outcome, const EffectCall& call) {
    if (outcome.self_damage_frac > 0) {
        int64_t hurt = std::max<int64_t>(
            1, truncate_to_int(static_cast<double>(call.magnitude) * outcome.self_damage_frac));
        int64_t hp = get_hp(call.user);
        if (hp > 0) set_hp(call.user, std::max<int64_t>(0, hp - hurt));
        return " and rebounds for " + std::to_string(hurt) + " damage";
    }
    if (outcome.off_balance) set_field(call.user, "off_balance", true);
    return "";
}

void apply_damage(const EffectCall& call) {
    Skill& skill = call.skill;
    GameServices& game = call.game;
    const Entity& user = call.user;
    const Entity& target = call.target;
    CombatResolver* resolver = game.resolver();
    const std::string& type = skill.damage_type;

    // 1. The landing roll; without a resolver the magnitude lands whole and unmitigated.
    AbilityOutcome outcome = roll_outcome(call);
    int64_t scaled = truncate_to_int(static_cast<double>(call.magnitude) * outcome.mult);
    if (resolver && outcome.mult <= 0) {
        std::string clause = apply_backlash(outcome, call);
        if (call.announce)
            game.add_message(colored_entity_ref(user) + "'s " + skill.name + " " + damage_failure_phrase(outcome.name) +
                             clause + " against " + colored_entity_ref(target) + "!");
        return;
    }
    int64_t amount = 0;
    if (scaled > 0) amount = resolver ? resolver->apply_mitigation(static_cast<double>(scaled), target, type) : scaled;

    // 2. Physical blows can be dodged (the roll also practises the target's dodge passives).
    if (resolver && is_physical_type(type) && resolver->roll_dodge(user, target) == DodgeResult::DODGED) {
        if (call.announce)
            game.add_message(colored_entity_ref(target) + " dodges " + colored_entity_ref(user) + "'s " + skill.name + "!");
        return;
    }

    // 3. A share of the target's current hit points, unmitigated; then the ward.
    int64_t old_hp = get_hp(target);
    if (skill.hp_pct_damage > 0)
        amount += truncate_to_int(static_cast<double>(std::max<int64_t>(0, old_hp)) * skill.hp_pct_damage / 100.0);
    int64_t final_amount = std::max<int64_t>(0, game.absorb_damage(target, amount));
    int64_t new_hp = old_hp > 0 ? std::max<int64_t>(0, old_hp - final_amount) : old_hp;
    set_hp(target, new_hp);
    int64_t dealt = old_hp - new_hp;

    // 4. Who hit the player last, for the death message.
    if (is_mob(user) && is_player(target))
        set_field(target, "_last_hit", Json{{"by", the_mob(user)}, {"type", type}, {"kind", "spell"}, {"label", skill.name}});

    // 5. A struck target may shake off control; the journal counts the player's strikes; lifesteal.
    bool other = !is_same_combatant(user, target);
    if (dealt > 0 && other) game.break_control(target);
    if (is_player(user) && is_mob(target)) game.record_strike(target, type);
    if (other)
        if (SkillManager* manager = game.skill_manager()) manager->apply_lifesteal(user, dealt);

    if (!call.announce) return;
    std::string line;
    if (skill.critical) line += "CRITICAL! ";
    if (outcome.name == OUTCOME_EXCEPTIONAL) line += "EXCEPTIONAL! ";
    line += colored_entity_ref(user) + " uses " + skill.name + " on " + colored_entity_ref(target) + " ";
    line += mitigation_lead(scaled, std::max<int64_t>(0, scaled - final_amount), is_physical_type(type));
    const char* tag = is_player(user) ? "green" : "red";
    line += std::string("<") + tag + ">" + std::to_string(final_amount) + "</" + tag + "> " + type + " damage";
    if (outcome.name == OUTCOME_GLANCING) line += " (glancing)";
    line += health_suffix(target, old_hp, new_hp);
    line += "!";
    game.add_message(line);
}

void apply_healing(const EffectCall& call) {
    const Entity& target = call.target;
    int64_t amount = std::max<int64_t>(0, call.magnitude);
    int64_t hp = get_hp(target);
    int64_t max_hp = get_max_hp(target);
    // Healing never takes anything away from a combatant already above its maximum.
    if (hp < max_hp) set_hp(target, hp + std::min(amount, max_hp - hp));
    if (!call.announce) return;
    std::string line = call.skill.critical ? "CRITICAL! " : "";
    line += colored_entity_ref(call.user) + " uses " + call.skill.name;
    if (!is_same_combatant(call.user, target)) line += " on " + colored_entity_ref(target);
    line += " for <green>" + std::to_string(amount) + "</green> healing!";
    call.game.add_message(line);
}

}  // namespace tw
