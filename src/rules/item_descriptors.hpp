#pragma once
// Which adjective pool names an item affix: the descriptor key of a bonus key. Every resistance to a
// weapon damage type shares one "physical_resist" pool, so a generated name never needs a word for
// each blade. Pure text rules; the pools themselves are content (data/random_items.json).
#include <array>
#include <string>
#include <string_view>

namespace tw {

// The damage types weapons deal; a resistance to any of them reads as physical resistance.
inline constexpr std::array<std::string_view, 5> PHYSICAL_DAMAGE_TYPES = {"slash", "stab", "pierce", "blunt", "chop"};

// "hit" -> "hit_bonus"; "{physical type}_resist" -> "physical_resist"; every other key is its own
// descriptor ("damage", "hp", "mp", the stats, other resistances). Case-insensitive; the result is lower case.
std::string descriptor_key(std::string_view bonus_key);

}  // namespace tw
