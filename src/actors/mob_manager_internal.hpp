#pragma once
// Small record helpers shared by the creature manager's source files (not part of its interface).
#include <cstdint>
#include <utility>

#include "data/json_types.hpp"

namespace tw {

struct Area;

namespace mobs {

bool is_watch(const Json& mob);
bool alive(const Json& mob);
int64_t chebyshev(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
std::pair<int, int> tile_of(const Json& mob);
void set_tile(Json& mob, int x, int y);
// Whether the record is still on the area's list (identity).
bool in_list(const Area& area, const RecordPtr& mob);
// Whether a transition starts on this tile of the area.
bool transition_at(const Area& area, int x, int y);

}  // namespace mobs
}  // namespace tw
