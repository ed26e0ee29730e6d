/*
 * Answers questions about item types from lists in the game constants, falling back to built-in
 * lists. The tab functions all derive from one ordered tab list, so labels, keys and matching stay
 * in step. Type names are upper-cased when read and lower-cased for tab keys, which makes
 * comparisons independent of the data's letter case. Each call rebuilds its lists from the assets,
 * so nothing is cached here. The consumable functions work on a single item record and need no
 * assets.
 */
#include "data/item_type_registry.hpp"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "data/utilities.hpp"

namespace tw {

namespace {

const std::vector<std::string> BUILTIN_ITEM_TYPES = {"WEAPON", "ARMOR",  "JEWELRY", "POTION", "SCROLL",
                                                     "WAND",   "STAFF",  "ORB",     "TREASURE", "COINS",
                                                     "KEY",    "DOOR",   "CONTAINER", "MISC"};
const std::vector<std::string> BUILTIN_USABLE_TYPES = {"POTION", "SCROLL", "WAND", "STAFF", "ORB", "CONSUMABLE"};
// Types that get no tab of their own (they fall under "Misc").
const std::vector<std::string> UNTABBED_TYPES = {"KEY", "DOOR", "MISC", "COINS", "CONTAINER"};
// Tabs that lead, in this order, when present.
const std::vector<std::string> LEADING_TABS = {"WEAPON", "ARMOR", "JEWELRY", "TREASURE"};
const std::vector<std::string> STACKABLE_TYPES = {"ORB", "POTION", "SCROLL"};

bool has(const std::vector<std::string>& list, std::string_view v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// A key that is missing, is not an array or holds no strings gives the fallback. Entries that are
// not strings are skipped, and one valid string is enough to replace the whole built-in list
// rather than extend it.
std::vector<std::string> configured_list(const AssetManager& assets, const char* key,
                                         const std::vector<std::string>& fallback) {
    std::vector<std::string> out;
    if (const Json* list = find_key(assets.game_constants, key); list && list->is_array()) {
        for (const Json& v : *list)
            if (v.is_string()) out.push_back(to_upper(v.get<std::string>()));
    }
    return out.empty() ? fallback : out;
}

// The type tabs in display order, upper case.
std::vector<std::string> type_tabs(const AssetManager& assets) {
    std::vector<std::string> types = item_types(assets);
    std::vector<std::string> out;
    for (const std::string& lead : LEADING_TABS)
        if (has(types, lead)) out.push_back(lead);
    // The second check stops leading tabs, and types listed twice in the data, from appearing
    // again. The built-in types give weapon, armor, jewelry, treasure, then potion, scroll, wand,
    // staff, orb.
    for (const std::string& t : types)
        if (!has(UNTABBED_TYPES, t) && !has(out, t)) out.push_back(t);
    return out;
}

}  // namespace

std::vector<std::string> item_types(const AssetManager& assets) {
    return configured_list(assets, "item_types", BUILTIN_ITEM_TYPES);
}

std::vector<std::string> usable_item_types(const AssetManager& assets) {
    return configured_list(assets, "usable_item_types", BUILTIN_USABLE_TYPES);
}

bool is_usable_type(const AssetManager& assets, std::string_view item_type) {
    return has(usable_item_types(assets), to_upper(item_type));
}

std::vector<std::string> filter_categories(const AssetManager& assets) {
    std::vector<std::string> out = {"All", "Magic"};
    for (const std::string& t : type_tabs(assets)) out.push_back(cap_first(to_lower(t)));
    out.push_back("Unidentified");
    out.push_back("Misc");
    return out;
}

std::vector<std::string> filter_type_keys(const AssetManager& assets) {
    std::vector<std::string> out;
    for (const std::string& t : type_tabs(assets)) out.push_back(to_lower(t));
    return out;
}

std::optional<bool> filter_type_match(const AssetManager& assets, std::string_view filter_key, std::string_view item_type) {
    std::string key = to_lower(filter_key);
    if (key.empty() || key == "all") return true;
    std::vector<std::string> keys = filter_type_keys(assets);
    std::string type = to_lower(item_type);
    // Misc takes whatever has no tab of its own, including types the lists do not know. With the
    // built-in types a key matches here, while a potion does not.
    if (key == "misc") return !has(keys, type);
    if (has(keys, key)) return type == key;
    return std::nullopt;
}

// Only the first skill counts. If it has no numeric level, the spell tier is still tried: no skill
// level and a tier of 3 gives 3.
int64_t consumable_level(const Json& item) {
    if (const Json* skills = find_key(item, "skills"); skills && skills->is_array() && !skills->empty()) {
        const Json* level = find_key((*skills)[0], "skill_level");
        if (level && level->is_number()) return as_int(*level);
    }
    if (const Json* tier = find_key(item, "spell_tier"); tier && tier->is_number()) return as_int(*tier);
    return 1;
}

std::optional<StackKey> consumable_stack_key(const Json& item) {
    std::string type = to_upper(get_str(item, "item_type"));
    if (!has(STACKABLE_TYPES, type)) return std::nullopt;
    std::string spell;
    // A spell that is not text is keyed by its JSON text, so equal values still compare equal. A
    // missing, null or empty spell falls through to the first skill's id.
    if (const Json* s = find_key(item, "spell"); s && !s->is_null()) spell = s->is_string() ? s->get<std::string>() : s->dump();
    if (spell.empty()) {
        if (const Json* skills = find_key(item, "skills"); skills && skills->is_array() && !skills->empty())
            spell = get_str((*skills)[0], "skill_id");
    }
    // An item with no spell and no skill id gets no key, so unlike items are not merged under an
    // empty name.
    if (spell.empty()) return std::nullopt;
    return StackKey{type, spell, consumable_level(item)};
}

}  // namespace tw
