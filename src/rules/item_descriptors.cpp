/*
 * Maps a gear bonus key to its descriptor key, lower-casing it and folding the resistances of
 * physical damage types into one.
 */
#include "rules/item_descriptors.hpp"

#include <algorithm>

#include "data/utilities.hpp"

namespace tw {

std::string descriptor_key(std::string_view bonus_key) {
    std::string key = to_lower(bonus_key);
    if (key == "hit") return "hit_bonus";
    constexpr std::string_view RESIST_SUFFIX = "_resist";
    // The strict size test leaves a bare "_resist" unchanged, since no damage type precedes it.
    if (key.size() > RESIST_SUFFIX.size() && key.ends_with(RESIST_SUFFIX)) {
        std::string_view type = std::string_view(key).substr(0, key.size() - RESIST_SUFFIX.size());
        if (std::find(PHYSICAL_DAMAGE_TYPES.begin(), PHYSICAL_DAMAGE_TYPES.end(), type) != PHYSICAL_DAMAGE_TYPES.end())
            return "physical_resist";
    }
    return key;
}

}  // namespace tw
