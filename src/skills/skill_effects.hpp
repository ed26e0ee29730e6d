#pragma once
// The one table of skill effect handlers: what a skill does to each target once `Skill::use` has paid
// for it and rolled its magnitude. Every effect kind dispatches through `effect_handler`, and nothing
// else calls a handler directly. Damage and healing are complete: the landing roll, backlash, dodge,
// the share of current hit points, the ward, control shaking, the journal, lifesteal and the damage
// line. The other kinds of the table are routed to a handler that reports it has nothing to do yet
// (the table keeps its place for them). Handlers post their own messages through the services facade.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "combat/resolver.hpp"
#include "data/entity_resources.hpp"

namespace tw {

class GameServices;
class Skill;

// One call of a handler: the skill (its critical flag is this target's roll), one target, the rolled
// magnitude, and the user. `announce` false applies silently (standing buffs).
struct EffectCall {
    Skill& skill;
    const Entity& target;
    int64_t magnitude;
    GameServices& game;
    const Entity& user;
    bool announce = true;
};

using EffectHandler = void (*)(const EffectCall& call);

// The handler of an effect kind, or null for a kind outside the table (passives, lock picking, "basic").
EffectHandler effect_handler(std::string_view effect);

// Handlers
void apply_damage(const EffectCall& call);
void apply_healing(const EffectCall& call);

// Pieces the handlers share
// The landing roll of a hostile handler (the resolver's, with the user's flat hit bonus); a plain
// success without a resolver.
AbilityOutcome roll_outcome(const EffectCall& call, std::optional<double> min_land_floor = std::nullopt);
// A failed outcome's backlash on the user: the miscast's self-damage (" and rebounds for {n} damage") or
// the fumble's loss of balance (no clause). Returns the clause for the failure line.
std::string apply_backlash(const AbilityOutcome& outcome, const EffectCall& call);
// Whether caster and target are the same combatant (for the player: two objects with the same name).
bool is_same_combatant(const Entity& a, const Entity& b);

}  // namespace tw
