/*
 * Answers small questions about an item record, reading its JSON afresh on each call and keeping
 * no state. Trait words match in any letter case, and the two-handed and sensing tests both build
 * on that match.
 */
#include "items/item_records.hpp"

#include "actors/player.hpp"
#include "data/utilities.hpp"

namespace tw {

std::string item_name(const Json& item, std::string_view def) {
    std::string name = get_str(item, "name");
    return name.empty() ? std::string(def) : name;
}

std::string item_type_of(const Json& item) { return to_upper(get_str(item, "item_type")); }

bool item_has_trait(const Json& item, std::string_view trait) {
    const Json* traits = find_key(item, "traits");
    // A missing or non-array list counts as having no traits; entries that are not strings are
    // skipped below.
    if (!traits || !traits->is_array()) return false;
    std::string wanted = to_lower(trait);
    for (const Json& t : *traits)
        if (t.is_string() && to_lower(t.get<std::string>()) == wanted) return true;
    return false;
}

bool is_two_handed_item(const Json& item) { return item_has_trait(item, "two_handed") || get_bool(item, "two_handed"); }

bool perceives_item(const Player& player, const Json& item) {
    if (item_has_trait(item, "invisible") && !player.has_trait("detect_invisible")) return false;
    if (item_has_trait(item, "hidden") && !player.has_trait("detect_hidden")) return false;
    return true;
}

}  // namespace tw
