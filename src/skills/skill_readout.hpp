#pragma once
// The skill read-out: the lines that describe a skill to the player, in a full form for the details
// window and a short form for the hover tooltip (the short one names the player's own totals and a
// compact breakdown; the full one adds which stat the skill scales off). Pure text; no drawing.
#include <string>
#include <vector>

namespace tw {

class GameServices;
class Skill;

// Where the description wraps, in characters.
inline constexpr int SKILL_DESCRIPTION_WRAP = 72;

std::vector<std::string> format_skill_lines(const Skill& skill, GameServices& game, bool full);

}  // namespace tw
