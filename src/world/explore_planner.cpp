/*
 * Floods outward from a start tile, breadth first and in eight directions, to find the nearest
 * unexplored tile and the ways that lead further. The flood crosses into neighbouring areas of the
 * grid, loading each through the world when a step first touches it. Tiles wait in one queue,
 * while a slot per area remembers which of its tiles were met. Portals, closed doors and areas the
 * caller disallows end the flood on their side and are recorded as ways onward instead.
 */
#include "world/explore_planner.hpp"

#include <deque>
#include <map>
#include <set>

#include "data/utilities.hpp"
#include "world/doors.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// The flood's bookkeeping for one area it entered.
struct Slot {
    Area* area = nullptr;
    int64_t cx = 0;
    int64_t cy = 0;
    // One byte per tile, row by row (y * n + x), set when a tile is queued or recorded, so none is
    // handled twice.
    std::vector<uint8_t> seen;
};

// The first transition on the tile whose `dest_file` yields an area id wins. The out parameters
// may be null and are written only on a match.
bool is_portal_tile(const Area& area, int x, int y, std::string* dest, std::string* name) {
    for (const Json& t : area.transitions) {
        if (!t.is_object() || get_int(t, "source_x", INT64_MIN) != x || get_int(t, "source_y", INT64_MIN) != y) continue;
        std::optional<std::string> to = World::area_id_from_dest_file(get_str(t, "dest_file"));
        if (!to) continue;
        if (dest) *dest = *to;
        if (name) *name = get_str(t, "name", "portal");
        return true;
    }
    return false;
}

}  // namespace

ExploreResult ExplorePlanner::plan(const std::string& area_id, int x, int y, const AllowArea& allow, const SkipTile& skip,
                                   bool count_all, int max_tiles) const {
    ExploreResult result;
    Area* start = world_.preload_area(area_id);
    if (!start || !start->in_bounds(x, y)) return result;
    const int n = start->grid_size;
    const auto& grid = world_.grid_for_area(area_id);
    std::optional<Cell> home = world_.grid_position_of(area_id);
    // An area on no grid stands alone at (0, 0).
    const Cell start_cell = home && grid.count(*home) ? *home : Cell{0, 0};
    // The fallback cell (0, 0) may belong to another area, so the id must match before neighbours
    // are looked up.
    const bool on_grid = grid.count(start_cell) && grid.at(start_cell) == area_id;

    // A deque: adding a slot (a neighbour met mid-step) never moves the ones the search holds by reference.
    std::deque<Slot> slots;
    std::map<Cell, int> slot_of;
    std::set<Cell> refused;
    auto slot_for = [&](const Cell& cell) -> int {
        if (auto it = slot_of.find(cell); it != slot_of.end()) return it->second;
        if (refused.count(cell)) return -1;
        Area* area = nullptr;
        if (cell == start_cell) {
            area = start;
        } else if (on_grid) {
            auto it = grid.find(cell);
            if (it != grid.end()) area = world_.preload_area(it->second);
        }
        // Tile positions are worked out with one size n for all areas, so an area of another size
        // is refused. The refusal is remembered to spare later steps the lookup.
        if (!area || area->grid_size != n) {
            refused.insert(cell);
            return -1;
        }
        slots.push_back(Slot{area, cell.first, cell.second, std::vector<uint8_t>(static_cast<size_t>(n) * n, 0)});
        slot_of[cell] = static_cast<int>(slots.size()) - 1;
        return static_cast<int>(slots.size()) - 1;
    };

    struct Node {
        int slot;
        int x;
        int y;
        int steps;
    };
    std::deque<Node> open;
    int first = slot_for(start_cell);
    slots[static_cast<size_t>(first)].seen[static_cast<size_t>(y) * n + x] = 1;
    open.push_back({first, x, y, 0});
    std::set<std::pair<int, std::string>> led_to;  // kinds and areas a way onward was recorded for

    auto planned = [&](const Node& node) {
        const Slot& s = slots[static_cast<size_t>(node.slot)];
        return PlannedTile{s.area->id, node.x, node.y, s.cx * n + node.x, s.cy * n + node.y, node.steps};
    };
    // Ways of the same kind to the same area are kept once, at the first tile met; doors are
    // exempt, so each one is listed.
    auto add_way = [&](WayOnward::Kind kind, const Node& at, const std::string& to, const std::string& name) {
        if (kind != WayOnward::Kind::door && !led_to.insert({static_cast<int>(kind), to}).second) return;
        result.ways.push_back(WayOnward{kind, planned(at), to, name});
    };

    while (!open.empty() && result.reachable < max_tiles) {
        Node node = open.front();
        open.pop_front();
        ++result.reachable;
        Slot& here_slot = slots[static_cast<size_t>(node.slot)];
        Area& here = *here_slot.area;
        // A skipped tile is not counted or chosen as the goal, but the flood still passes through
        // it.
        if (!here.is_explored(node.x, node.y) && !(skip && skip(here.id, node.x, node.y))) {
            ++result.unexplored_reachable;
            // Tiles leave the queue in order of steps, so the first match is a nearest one.
            // Without `count_all` the search ends here, and `ways` holds only what was met so far.
            if (!result.goal) result.goal = planned(node);
            if (!count_all) break;
        }
        const std::string* from_terrain = here.terrain_at(node.x, node.y);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                // Positions are taken across the whole grid: with n = 50 in cell 0, a step west
                // from x = 0 gives gx = -1, cell -1 and local x = -1 + 50 = 49.
                int64_t gx = here_slot.cx * n + node.x + dx, gy = here_slot.cy * n + node.y + dy;
                Cell cell{floor_div(gx, n), floor_div(gy, n)};
                bool other_cell = cell != Cell{here_slot.cx, here_slot.cy};
                // Corners between areas are never cut; limbo rooms and lone areas have no neighbours.
                if (other_cell && (cell.first != here_slot.cx && cell.second != here_slot.cy)) continue;
                if (other_cell && !on_grid) continue;
                int slot = slot_for(cell);
                if (slot < 0) continue;
                Slot& there_slot = slots[static_cast<size_t>(slot)];
                Area& there = *there_slot.area;
                int lx = static_cast<int>(gx - cell.first * n), ly = static_cast<int>(gy - cell.second * n);
                size_t index = static_cast<size_t>(ly) * n + lx;
                if (there_slot.seen[index]) continue;
                const std::string* terrain = there.terrain_at(lx, ly);
                if (!terrain || terrain->empty() || !passable_(*terrain, from_terrain ? *from_terrain : std::string()))
                    continue;
                Node next{slot, lx, ly, node.steps + 1};
                // The way is placed on the near tile, since the far one may not be entered. The
                // far tile stays unmarked; `led_to` keeps later steps from repeating the entry.
                if (other_cell && there.id != area_id && allow && !allow(there)) {
                    add_way(WayOnward::Kind::edge, node, there.id, "");
                    continue;
                }
                // Marked before the portal and door tests, so a door reached from several sides is
                // recorded once. Neither kind of tile is queued, which keeps both out of
                // `reachable`.
                there_slot.seen[index] = 1;
                std::string dest, name;
                if (is_portal_tile(there, lx, ly, &dest, &name)) {
                    // A portal carries the walker away: it is a way onward, never ground to cross.
                    add_way(WayOnward::Kind::portal, next, dest, name);
                    continue;
                }
                if (RecordPtr door = blocking_door_at(there, lx, ly)) {
                    add_way(WayOnward::Kind::door, next, there.id, get_str(*door, "name", "door"));
                    continue;
                }
                open.push_back(next);
            }
        }
    }
    return result;
}

}  // namespace tw
