#pragma once
// Doors are items of type DOOR in an area's item list. Walking, path finding and sight share the one
// rule of what blocks: a door whose `is_open` is not true.
#include <string>

#include "data/json_types.hpp"

namespace tw {

struct Area;

bool is_door(const Json& item);
bool is_blocking(const Json& door);
// The first closed door on a local tile of the area, or null.
RecordPtr blocking_door_at(const Area& area, int x, int y);
// How battered a door looks, from its hit points.
std::string damage_hint(const Json& door);
// What Look says about a door.
std::string look_text(const Json& door);

}  // namespace tw
