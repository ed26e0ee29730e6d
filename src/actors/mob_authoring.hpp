#pragma once
// Authoring a creature's peer power: the stats, armour and hit and damage bonuses that gear of its own
// level would give it, worked out from its race, class and level and written into its record. The area
// builder bakes every creature it writes; the game only reads the baked numbers. A creature marked
// `hand_tuned` belongs to its author and is never touched. Not the formula itself (rules/mob_power) and
// nothing about loot (actors/loot_spawner).
#include "data/json_types.hpp"

namespace tw {

class AssetManager;

// The block a creature should carry: {"stats", "armor", "hit_bonus", "damage_bonus"}, from its race and
// class baseline (the creation stats with the middle roll of the normal tier), their hard caps, the
// class's role and its level (1 when absent). For a hand-tuned creature, what it carries now (absent keys
// left out). Null for a record that is not a creature.
Json expected_gear_offset(const AssetManager& assets, const Json& mob);

// Writes the expected block into the creature in place and returns it; baking twice changes nothing.
// A hand-tuned creature is left exactly as authored (its carried block is returned). Elite status,
// hit points, mana and resistances are not touched.
Json bake_gear_offset(const AssetManager& assets, Json& mob);

// Bakes every creature of an area file's record (its `mobs` list), as the area builder writes it.
void bake_area_mobs(const AssetManager& assets, Json& area);

}  // namespace tw
