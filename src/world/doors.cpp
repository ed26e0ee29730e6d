/*
 * Reads door records field by field and changes none of them. blocking_door_at joins the type test
 * to the open test to find what stops a step, and look_text starts from that same open test before
 * adding the wear worded by damage_hint. Absent fields fall back to defaults, so a sparse record
 * still gets an answer.
 */
#include "world/doors.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

#include "data/utilities.hpp"
#include "world/world.hpp"

namespace tw {

// Letter case is ignored, so "door" matches too; a missing or non-text type is no door.
bool is_door(const Json& item) {
    // Asked of every item on every search and step: compared in place, without a copy of the text.
    const Json* type = find_key(item, "item_type");
    if (!type || !type->is_string()) return false;
    const std::string& t = type->get_ref<const std::string&>();
    constexpr std::string_view DOOR = "DOOR";
    if (t.size() != DOOR.size()) return false;
    for (size_t i = 0; i < DOOR.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(t[i])) != DOOR[i]) return false;
    return true;
}

bool is_blocking(const Json& door) { return !get_bool(door, "is_open", false); }

RecordPtr blocking_door_at(const Area& area, int x, int y) {
    for (const RecordPtr& item : area.items) {
        // A missing coordinate reads as INT64_MIN, which no int x or y can equal.
        const Json& it = *item;
        // The tile first: it rules out almost every item at the price of two lookups.
        if (get_int(it, "grid_x", INT64_MIN) != x || get_int(it, "grid_y", INT64_MIN) != y) continue;
        // An item with a `container_id` is passed over even when its coordinates match.
        if (is_door(it) && is_blocking(it) && !is_truthy(it, "container_id")) return item;
    }
    return nullptr;
}

std::string damage_hint(const Json& door) {
    const Json* max = find_key(door, "max_hp");
    const Json* cur = find_key(door, "current_hp");
    if (!max || !cur || !max->is_number() || !cur->is_number()) return "It looks solid and undamaged.";
    double m = as_double(*max), c = as_double(*cur);
    if (m <= 0 || c >= m) return "It looks solid and undamaged.";
    // With max_hp 30, 20 left gives 0.667 and reads as scuffed, 10 gives 0.333 and cracked, 9
    // gives 0.3 and barely holding.
    double frac = c / m;
    if (frac > 0.66) return "It's scuffed and dented from blows.";
    if (frac > 0.33) return "It's cracked and splintering -- battered hard.";
    return "It's barely holding together; a few more hits will break it.";
}

std::string look_text(const Json& door) {
    std::string name = get_str(door, "name", "door");
    if (name.empty()) name = "door";
    if (!is_blocking(door)) return "The " + name + " stands open.";
    if (get_bool(door, "is_locked", false)) return "The " + name + " is shut and locked. " + damage_hint(door);
    return "The " + name + " is shut. " + damage_hint(door);
}

}  // namespace tw
