/*
 * Reduces a creature's JSON record to a small struct by walking its keys once, and keeps a
 * per-tile count of creatures for one area's pass. The grid is emptied by raising a stamp: a cell
 * whose stamp differs from the current one counts as empty, whatever count it still holds. So
 * begin has to run before add, remove and taken, which ignore tiles outside the size given there.
 */
#include "actors/mob_hot.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "actors/mob_types.hpp"
#include "data/utilities.hpp"

namespace tw {

MobHot read_mob_hot(const Json& mob) {
    MobHot h;
    h.movement_name = MOVE_STATIC;
    if (!mob.is_object()) return h;
    const Json *id = nullptr, *fight = nullptr, *movement = nullptr, *original = nullptr, *gx = nullptr, *gy = nullptr;
    // The first key of a name wins, as in find_key.
    for (const auto& [name, value] : mob.get_ref<const Json::object_t&>()) {
        switch (name.size()) {
            case 2:
                if (!id && name == "id") id = &value;
                break;
            case 6:
                if (!gx && name == "grid_x") gx = &value;
                else if (!gy && name == "grid_y") gy = &value;
                break;
            case 8:
                if (!movement && name == "movement") movement = &value;
                break;
            case 9:
                if (!fight && name == "in_combat") fight = &value;
                break;
            case 17:
                if (!original && name == "original_movement") original = &value;
                break;
            default:
                break;
        }
    }
    h.has_id = id && id->is_string() && !id->get_ref<const std::string&>().empty();
    // A null, a text or a missing flag leaves in_combat false; any number but zero sets it, so 0.5
    // counts as fighting.
    if (fight && !fight->is_null()) {
        if (fight->is_boolean()) h.in_combat = fight->get<bool>();
        else if (fight->is_number()) h.in_combat = fight->get<double>() != 0.0;
    }
    h.movement_name = movement && movement->is_string() ? std::string_view(movement->get_ref<const std::string&>()) : MOVE_STATIC;
    const std::string_view m = h.movement_name;
    if (m == MOVE_RETURNING) h.kind = IdleKind::RETURNING;
    else if (m == MOVE_EXPLORE) h.kind = IdleKind::EXPLORE;
    else if (m == MOVE_WANDER || m == MOVE_SWIMMER || m == MOVE_AQUATIC || m == MOVE_SLOW) h.kind = IdleKind::STEP;
    bool original_aquatic = original && original->is_string() && original->get_ref<const std::string&>() == MOVE_AQUATIC;
    h.aquatic = m == MOVE_AQUATIC || original_aquatic;
    h.raw_x = gx ? as_int(*gx, 0) : 0;
    h.raw_y = gy ? as_int(*gy, 0) : 0;
    // As tile_of holds a position: far inside int.
    constexpr int64_t LIMIT = int64_t{1} << 24;
    // The raw value stays as read: a grid_x of 20000000 is kept in raw_x, while x is held at
    // 16777216 so that adding a step cannot overflow.
    h.x = static_cast<int>(std::clamp<int64_t>(h.raw_x, -LIMIT, LIMIT));
    h.y = static_cast<int>(std::clamp<int64_t>(h.raw_y, -LIMIT, LIMIT));
    return h;
}

void Occupancy::begin(int grid_size) {
    size_ = std::max(grid_size, 0);
    size_t cells = static_cast<size_t>(size_ * size_);
    // The buffers only grow. A smaller area reuses them with a shorter row, so old cells stand for
    // other tiles, which their old stamps make harmless.
    if (stamps_.size() < cells) {
        stamps_.assign(cells, 0);
        counts_.assign(cells, 0);
        stamp_ = 0;
    }
    if (++stamp_ == 0) {  // wrapped: start the stamps again
        std::fill(stamps_.begin(), stamps_.end(), 0);
        // Fresh cells carry 0, so the current stamp must not be 0 or they would look in use.
        stamp_ = 1;
    }
}

void Occupancy::add(int64_t x, int64_t y) {
    if (!inside(x, y)) return;
    size_t i = index(x, y);
    // First creature on this tile in this pass: the count left by an older pass is dropped.
    if (stamps_[i] != stamp_) {
        stamps_[i] = stamp_;
        counts_[i] = 0;
    }
    ++counts_[i];
}

void Occupancy::remove(int64_t x, int64_t y) {
    if (!inside(x, y)) return;
    size_t i = index(x, y);
    // Without the check on the count, an unmatched remove would wrap it to its maximum and leave
    // the tile taken.
    if (stamps_[i] == stamp_ && counts_[i] > 0) --counts_[i];
}

bool Occupancy::taken(int64_t x, int64_t y) const {
    if (!inside(x, y)) return false;
    size_t i = index(x, y);
    return stamps_[i] == stamp_ && counts_[i] > 0;
}

}  // namespace tw
