#pragma once
// The fields the round pass reads of every creature each round (its id, position, movement and fight
// flag), taken from the record in one walk over its keys instead of one search per field, and the
// pass's grid of which tiles of an area hold a creature. Both live for one area's share of one round
// pass: the records stay the truth, and anything else may change them between passes.
#include <cstdint>
#include <string_view>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

// How an idle creature's movement type moves it (the types the round pass acts on).
enum class IdleKind : uint8_t { NONE, RETURNING, EXPLORE, STEP };

struct MobHot {
    bool has_id = false;     // a non-empty text id
    bool in_combat = false;  // the record's fight flag, read as get_bool reads it
    bool aquatic = false;    // "AQUATIC" as movement or original movement
    bool reread = false;     // the record is listed twice: read it again at its turn
    IdleKind kind = IdleKind::NONE;
    std::string_view movement_name;  // only valid while the view is built (see read_mob_hot)
    int chance = 0;          // percent per round that the movement type acts
    int64_t raw_x = 0;       // grid_x and grid_y as get_int reads them (0 when absent)
    int64_t raw_y = 0;
    int x = 0;               // the tile as tile_of reads it
    int y = 0;
};

// One walk over the record's keys. `movement_name` points into the record and is meant only for the
// caller to work out `chance` at once.
MobHot read_mob_hot(const Json& mob);

// Which tiles of one area hold a creature, by count. Stamped per area pass, so a new pass starts empty
// without clearing the grid.
class Occupancy {
public:
    void begin(int grid_size);
    void add(int64_t x, int64_t y);
    void remove(int64_t x, int64_t y);
    bool taken(int64_t x, int64_t y) const;

private:
    bool inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < size_ && y < size_; }
    size_t index(int64_t x, int64_t y) const { return static_cast<size_t>(y * size_ + x); }
    int64_t size_ = 0;
    uint32_t stamp_ = 0;
    std::vector<uint32_t> stamps_;
    std::vector<uint32_t> counts_;
};

}  // namespace tw
