#pragma once
// The control gate: the one answer to "is this combatant blocked from acting right now". Stun, hold and
// sleep stop everything; silence stops only skills that cost mana (and not those an item delivers);
// fear stops weapon swings and a creature's whole turn but lets skills through. The fight, skill
// usability and the skill bar's greying-out all ask here. It reads the control records a combatant
// carries in `active_effects`; writing, counting down and breaking them belongs to the skill effects
// and the timed effects.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "data/entity_resources.hpp"
#include "data/json_types.hpp"

namespace tw {

class Skill;

// Control kinds (`control` of a control record).
inline constexpr std::string_view CONTROL_STUN = "stun";
inline constexpr std::string_view CONTROL_HOLD = "hold";
inline constexpr std::string_view CONTROL_SLEEP = "sleep";
inline constexpr std::string_view CONTROL_SILENCE = "silence";
inline constexpr std::string_view CONTROL_FEAR = "fear";

// Kinds that block everything: swings, turns, and every skill.
bool is_total_control(std::string_view kind);

// The kind of the first active control record on the entity whose kind is among `kinds` (any kind
// when `kinds` is empty); nothing for a null entity or one without control. A record is active while
// it has rounds left.
std::optional<std::string> active_control(const Entity& entity, std::initializer_list<std::string_view> kinds = {});

// A skill costs mana when its resource is "mp" (any case) and its cost is above 0.
bool costs_mana(const Skill& skill);
bool costs_mana(const Json& skill_record);

// The control kind that blocks this skill now, or nothing: a total control always; otherwise nothing
// for a skill an item delivers; otherwise "silence" for a mana-costing skill of a silenced entity.
std::optional<std::string> blocks_ability(const Entity& entity, const Skill& skill, bool item_delivered = false);

}  // namespace tw
