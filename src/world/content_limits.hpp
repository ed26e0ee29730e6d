#pragma once
// Checks of the authored content that keep hostile or mistaken numbers and ill-fitting abilities out
// of the shipped game, one line per problem for the content check:
// - an item, creature or race number outside the sane ranges the readers clamp to (a stat, armour,
//   hit or damage bonus, a resistance, a level, a cost or gold amount, hit points or mana);
// - a ware a gold shop sells whose cost is 0 or less, or not a number (a Quest Gear trader's wares
//   are priced in Quest Points and exempt);
// - a creature whose race has no equipment slot for a weapon but which knows a hand-held weapon skill.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

class AssetManager;
class World;

// Skills that need a weapon or a shield in hand: Throw Knife and its kin.
const std::set<std::string, std::less<>>& hand_held_weapon_skills();

// Problems of one item record, of one creature record, and of one gold ware (`where` names its place).
void check_item_limits(const Json& item, const std::string& where, std::vector<std::string>& out);
void check_creature_limits(const Json& mob, const std::string& where, std::vector<std::string>& out);
void check_gold_ware(const Json& ware, const std::string& where, std::vector<std::string>& out);
// A creature holding a hand-held weapon skill its body cannot wield.
void check_creature_skill_fit(const AssetManager& assets, const Json& mob, const std::string& where,
                              std::vector<std::string>& out);

// Every check above over the areas `world` has loaded (the content check loads them all first), their
// items and creatures (with the wares of their shops, looked up in the areas and in limbo.area), the
// limbo items, and the races' resistances.
std::vector<std::string> content_limit_problems(const AssetManager& assets, World& world);

}  // namespace tw
