#pragma once
// The one fold of an item bonus map into a combatant: raw stats, hit-point and mana maxima, flat
// damage and hit bonuses, and resistances. Used for the player's gear and for creatures' gear at spawn.
#include "data/entity_resources.hpp"
#include "data/json_types.hpp"

namespace tw {

// Adds (`sign` +1) or takes away (-1) a bonus map; keys are case-insensitive and zero amounts do
// nothing. Current hit points and mana are left alone: the caller decides.
void adjust_combat_bonuses(const Entity& entity, const Json& bonuses, int sign);

}  // namespace tw
