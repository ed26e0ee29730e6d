#pragma once
// The recommended hot-bar loadout for a player: the strongest damage skills of up to two damage types,
// and the best damage over time, heal, buff, control and debuff the character can use now. The skill
// menu stars it and a new character's skill bar starts filled with it. A pure ranking: it changes
// nothing and draws nothing.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "data/entity_resources.hpp"
#include "skills/skill_types.hpp"

namespace tw {

class GameServices;

// How many damage types the loadout's direct damage skills cover at most.
inline constexpr int DEFAULT_MAX_NUKES = 2;

// What one use of a skill lands: the effective low plus high for this user; a weapon strike counts its
// multiplier x 20; otherwise the authored minimum plus maximum; a damage over time times its rounds.
double landed_magnitude(const Skill& skill, const Entity& user, GameServices& game);

// The ids of the recommended skills among `skills`, of those whose learn level is at or below the
// user's level and whose effect can be cast. Ties keep the order of `skills`.
std::set<std::string> recommend_loadout(const std::vector<SkillPtr>& skills, const Entity& user, GameServices& game,
                                        int max_nukes = DEFAULT_MAX_NUKES);

}  // namespace tw
