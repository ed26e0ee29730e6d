/*
 * Answers control questions by walking a combatant's `active_effects` in stored order and
 * returning the first record that counts. The ability check runs that scan up to twice, first for
 * the total controls and then for silence, so one walk may not settle the answer. Nothing is
 * changed on the entity.
 */
#include "combat/control_gate.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "data/utilities.hpp"
#include "skills/skill.hpp"

namespace tw {

namespace {

constexpr std::string_view CONTROL_EFFECT = "control";
constexpr std::string_view MANA_RESOURCE = "mp";

}  // namespace

bool is_total_control(std::string_view kind) {
    return kind == CONTROL_STUN || kind == CONTROL_HOLD || kind == CONTROL_SLEEP;
}

std::optional<std::string> active_control(const Entity& entity, std::initializer_list<std::string_view> kinds) {
    if (entity.is_null()) return std::nullopt;
    for (const Json& effect : get_list(entity, "active_effects")) {
        if (get_str(effect, "effect") != CONTROL_EFFECT) continue;
        // A record left at 0 rounds is on its way out and no longer holds.
        if (get_int(effect, "remaining_ticks", 0) <= 0) continue;
        std::string kind = get_str(effect, "control");
        // A record without a kind is skipped; returned as an empty string it would still count as
        // a block.
        if (kind.empty()) continue;
        if (kinds.size() == 0 || std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) return kind;
    }
    return std::nullopt;
}

bool costs_mana(const Skill& skill) { return skill.costs_mana(); }

bool costs_mana(const Json& skill_record) {
    return to_lower(get_str(skill_record, "resource_type")) == MANA_RESOURCE &&
           get_double(skill_record, "resource_cost", 0.0) > 0.0;
}

std::optional<std::string> blocks_ability(const Entity& entity, const Skill& skill, bool item_delivered) {
    // Total controls come before the item test, so a stunned user cannot use an item's skill
    // either, and someone both stunned and silenced is told "stun".
    if (auto total = active_control(entity, {CONTROL_STUN, CONTROL_HOLD, CONTROL_SLEEP})) return total;
    if (item_delivered) return std::nullopt;
    if (skill.costs_mana() && active_control(entity, {CONTROL_SILENCE})) return std::string(CONTROL_SILENCE);
    return std::nullopt;
}

}  // namespace tw
