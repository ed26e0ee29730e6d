#pragma once
// The one table of skill effect handlers: what a skill does to each target once `Skill::use` has paid
// for it and rolled its magnitude. Every effect kind dispatches through `effect_handler`, and nothing
// else calls a handler directly. Hostile handlers roll the resolver's landing outcome (with its backlash
// on a failure); debuffs add a saving throw and control the Presence contest and the immunity window.
// Handlers write the effect records the timed effects count down, move combatants through the fight,
// and post their own messages through the services facade. They do not tick records, decide what a
// record does to a roll (the resolver) or what a control blocks (the control gate).
#include <array>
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
void apply_buff(const EffectCall& call);
void apply_debuff(const EffectCall& call);
void apply_dot(const EffectCall& call);
void apply_hot(const EffectCall& call);
void apply_cure(const EffectCall& call);
void apply_dispel(const EffectCall& call);
void apply_control(const EffectCall& call);
void apply_movement(const EffectCall& call);
void apply_recall(const EffectCall& call);
void apply_identify(const EffectCall& call);
void apply_stealth(const EffectCall& call);
void apply_batch_buff(const EffectCall& call);

// Recall in a fight: the weights of its outcomes (out of their sum), in the order they are drawn.
struct RecallWeight {
    std::string_view outcome;
    int64_t weight;
};
inline constexpr std::array<RecallWeight, 5> RECALL_WEIGHTS = {
    {{"success", 72}, {"harmed", 10}, {"displaced", 8}, {"fizzle", 6}, {"backfire", 4}}};
// Random tiles tried in each area before a haywire recall gives up on it.
inline constexpr int RECALL_DISPLACE_TRIES = 80;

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
