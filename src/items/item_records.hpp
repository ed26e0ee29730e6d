#pragma once
// Record helpers shared by every item surface (the item actions, the registry, walking and the
// screens): plain reads of an item record, with no manager behind them.
#include <string>
#include <string_view>

#include "data/json_types.hpp"

namespace tw {

class Player;

// The item's `name`, or `def` when it has none.
std::string item_name(const Json& item, std::string_view def);
// The item's `item_type` in capitals ("" when absent).
std::string item_type_of(const Json& item);
// Whether the item's `traits` hold the word (any case).
bool item_has_trait(const Json& item, std::string_view trait);
// A weapon that takes both hands: the trait "two_handed", or the authored flag of the same name.
bool is_two_handed_item(const Json& item);
// Whether the player can sense an item: "invisible" needs detect_invisible, "hidden" detect_hidden.
bool perceives_item(const Player& player, const Json& item);

}  // namespace tw
