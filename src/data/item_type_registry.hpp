#pragma once
// The item types the game knows, which of them the player can use, the filter tabs shared by the
// inventory and the shop, and the key under which consumables stack. Lists come from
// game_constants.json (`item_types`, `usable_item_types`) with built-in fallbacks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

class AssetManager;

// All item types (upper case) and those usable from the Use panel.
std::vector<std::string> item_types(const AssetManager& assets);
std::vector<std::string> usable_item_types(const AssetManager& assets);
bool is_usable_type(const AssetManager& assets, std::string_view item_type);

// Filter tabs: "All", "Magic", the type tabs, "Unidentified", "Misc". A tab's key is its label lower-cased.
std::vector<std::string> filter_categories(const AssetManager& assets);
// The lower-cased type tabs alone.
std::vector<std::string> filter_type_keys(const AssetManager& assets);
// Whether an item type belongs under a tab; null for "magic" and "unidentified", which depend on
// what the player perceives.
std::optional<bool> filter_type_match(const AssetManager& assets, std::string_view filter_key, std::string_view item_type);

// A consumable's level: its first skill's `skill_level`, else `spell_tier`, else 1.
int64_t consumable_level(const Json& item);
// Consumables stack only when type, spell and level all agree.
struct StackKey {
    std::string item_type;
    std::string spell;
    int64_t level = 1;
    bool operator==(const StackKey&) const = default;
};
std::optional<StackKey> consumable_stack_key(const Json& item);

}  // namespace tw
