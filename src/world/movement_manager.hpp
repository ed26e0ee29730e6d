#pragma once
// The player's feet: one step by a key (with the speed rules and their timing), crossings over an
// area's edge, transitions through portals (with the optional yes/no prompt), and click-to-move walks
// that follow a planned path in real time across area seams. Everything that puts the player somewhere
// else (a portal, an edge crossing, recall, shrine travel, death) goes through `place_player`, which
// ends any walk in progress so the walk never continues from the wrong place.
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "world/flexible_pathfinding.hpp"
#include "world/world.hpp"

namespace tw {

class GameServices;
class Player;
class World;
struct Area;

// Where a transition last put the player, so the portal under their feet does not fire at once.
struct ArrivalMarker {
    std::string area;
    int x = 0;
    int y = 0;
    bool operator==(const ArrivalMarker&) const = default;
};

class MovementManager {
public:
    static constexpr double DIAGONAL_FACTOR = 1.414;  // a diagonal step takes this much longer
    static constexpr int LANDING_RADIUS = 8;          // tiles searched around a portal's destination
    // "Never moved yet": the first step is never held back by the delay.
    static constexpr int64_t NEVER = std::numeric_limits<int64_t>::min() / 4;

    explicit MovementManager(GameServices& services);

    // Key steps
    // One key step with the speed rules, at `now` (ms on the game's clock). Does nothing while the clock
    // is paused or the delay has not passed; a refused step still starts the delay. True when moved.
    bool try_move(int dx, int dy, int64_t now);
    // One step by (dx, dy), each -1..1, without timing: inside the area, or across its edge.
    bool move_player(int dx, int dy);
    // May the player step onto this tile of the current area?
    bool is_valid_position(int x, int y) const;
    // The same test for a tile of any area, without the own-tile rule (crossings and landings).
    // `from_terrain` is the terrain the mover comes from ("" for none: a landing).
    bool is_open_tile(const Area& area, int x, int y, const std::string& from_terrain) const;
    // The delay of one step in ms at the player's speed (before terrain), straight or diagonal.
    double step_delay(int dx, int dy) const;

    // Walks
    // Plans a path from the player to a global tile and starts walking it; false (nothing changes)
    // when there is no path. A search that gives up counts as no path.
    bool start_walk(int64_t goal_global_x, int64_t goal_global_y);
    // Starts walking a path already planned (global tiles, first step first); false when empty.
    bool start_walk_path(const std::vector<GlobalTile>& path, GlobalTile goal);
    // Advances the walk by at most one step; called every frame while a walk is in progress.
    void process_global_movement(int64_t now);
    void stop_walk();
    bool is_walking() const;
    // The player's global tile (area cell x grid size + local tile).
    GlobalTile player_global() const;

    // Placement and transitions
    // Puts the player on a tile of an area (making it current); ends any walk in progress. False, with
    // nothing changed, when the area cannot be loaded.
    bool place_player(const std::string& area_id, int x, int y);
    // The check after a step: fires (or asks about) a transition under the player. True when one fired
    // or its prompt was shown.
    bool check_transition();
    // Carries the player through a transition to (x, y) of `area_id`, landing on the nearest open tile.
    // False (with the no-footing message) when there is nowhere to land.
    bool perform_transition(const std::string& area_id, int x, int y, const std::string& name);

    // The time of the last key step or walk step (tried or made), shared by keys and walks.
    int64_t last_movement_time = NEVER;
    std::optional<ArrivalMarker> just_arrived;

private:
    Player& player() const;
    World& world() const;
    bool clock_paused() const;
    // Moves the player within the current area, or into another area, without touching the walk.
    bool set_position(Area& area, int x, int y);
    void announce_items_here(const Area& area, int x, int y);
    bool cross_edge(int nx, int ny);
    // The local steps of the global path that lie in the current area, up to the first that does not.
    void rebuild_local_path();
    // Terrain speed of a tile for the player (natives and fliers at full speed on slow ground).
    double terrain_speed_at(const Area& area, int x, int y) const;
    // Asks the save policy for an autosave. Until saving exists this is the place it joins.
    void request_autosave(const std::string& reason);

    GameServices& services_;
};

}  // namespace tw
