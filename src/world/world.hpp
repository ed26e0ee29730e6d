#pragma once
// The world: the main grid of areas that join edge to edge, the separate limbo grid of portal-only
// places, the live areas with their creatures and items, and the questions that cross seams (which
// area owns a tile, where an edge step lands, which transition a tile holds, where a traveller can land).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"

namespace tw {

// A cell of a world grid, and a tile in global coordinates (cell x grid size + local tile). Both are
// 64-bit: cells read from a world file are bounded (MAX_WORLD_CELL), and no product of a cell and a
// grid size can wrap.
using Cell = std::pair<int64_t, int64_t>;
inline constexpr int64_t MAX_WORLD_CELL = 100000;  // |x| and |y| of a cell, in cells
inline constexpr int64_t MAX_GRID_SIZE = 1000;     // an area's edge, in tiles
// What an authored creature's numbers are held to as an area file is read: far beyond any real creature,
// and small enough that no sum or product of them wraps.
inline constexpr int64_t MAX_CREATURE_LEVEL = 1000;
inline constexpr int64_t MAX_CREATURE_POOL = 1000000000;  // hit points and mana

// One loaded area: terrain rows, transitions, live creatures and items, and the authored definitions.
struct Area {
    std::string id;
    std::string name = "Unknown Area";
    int grid_size = 40;
    // Rows of terrain ids, always grid_size x grid_size once loaded ("" marks a missing tile:
    // impassable and opaque).
    std::vector<std::vector<std::string>> terrain_data;
    Json transitions = Json::array();
    std::vector<RecordPtr> items;  // live, tagged
    std::vector<RecordPtr> mobs;   // live
    Json mob_definitions = Json::object();  // creature id -> untouched authored copy
    Json item_definitions = Json::array();  // tagged items as authored
    Json level_range;                       // null or {min_level, max_level}
    int64_t world_x = 0;                    // the area's cell on its grid (0, 0 on neither grid)
    int64_t world_y = 0;

    // Local tiles the player has ever seen, one flag per tile (empty until first used).
    std::vector<bool> explored;
    void remember_explored(int x, int y) {
        if (!in_bounds(x, y)) return;
        if (explored.empty()) explored.assign(static_cast<size_t>(grid_size) * grid_size, false);
        explored[static_cast<size_t>(y) * grid_size + x] = true;
    }
    bool is_explored(int x, int y) const {
        return !explored.empty() && in_bounds(x, y) && explored[static_cast<size_t>(y) * grid_size + x];
    }

    // The terrain id at a local tile, or nullptr outside the rows.
    const std::string* terrain_at(int x, int y) const;
    bool in_bounds(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < grid_size && y < grid_size; }
    // The first creature standing on a tile (alive or not: a body still fills a doorway), or null.
    RecordPtr creature_on(int64_t x, int64_t y) const;
};

// A step onto a transition or across an edge: where it leads.
struct Transition {
    std::string dest_area;
    std::optional<int> dest_x;
    std::optional<int> dest_y;
    std::string name;    // "portal" for transitions; empty for edge crossings
    std::string prompt;  // the question asked before taking it; empty for none
    bool edge = false;
};

// What the world asks of the rest of the game while loading; each hook may be empty.
struct WorldHooks {
    // Turns an authored creature into a live one (spawn stamping).
    std::function<void(Json& mob, const std::string& area_id)> stamp_mob;
    // The first loot roll of a spawned creature, and of the area's containers.
    std::function<void(Json& mob, Area& area)> roll_mob_loot;
    std::function<void(Area& area)> roll_container_loot;
    // An area became current: its items join the item cache and its creatures are registered.
    std::function<void(Area& area)> area_became_current;
    // Items of limbo.area, the global templates.
    std::function<void(const std::vector<RecordPtr>& items)> add_global_items;
    // A newly live area, for the respawn registry.
    std::function<void(Area& area)> area_loaded;
    // Whether a terrain lets a mover with these traits in.
    std::function<bool(const std::string& terrain_id, const std::vector<std::string>& traits)> terrain_passable;
};

// Landing search: the start tile when open, else ring by ring (r = 1..max_radius; dx from -r to r, within
// it dy from -r to r; only tiles whose larger offset is r and that lie inside 0..grid_size-1): the first
// open one; none when nothing within the radius is open.
std::optional<std::pair<int, int>> nearest_open_tile(int grid_size, int start_x, int start_y,
                                                     const std::function<bool(int, int)>& is_open,
                                                     int max_radius = 8);

class World {
public:
    static constexpr int DEFAULT_LANDING_RADIUS = 6;

    explicit World(std::filesystem::path areas_dir, WorldHooks hooks = {});

    // Reads tarnwick.world and limbo.world (done at construction).
    void load_world_config();

    bool is_game_world_area(const std::string& id) const;
    bool is_limbo_area(const std::string& id) const;
    // The area's cell on the main grid, else on the limbo grid, else none.
    std::optional<Cell> grid_position_of(const std::string& id) const;
    // The grid an area belongs to: the limbo grid for limbo areas, the main grid for main-grid areas.
    // An area on neither grid (reached only by a portal) stands alone at cell (0, 0) of a grid of its
    // own: it has no neighbours, so nothing ever resolves into the main world's cell (0, 0) from it.
    const std::map<Cell, std::string>& grid_for_area(const std::string& id) const;
    std::vector<std::string> all_area_ids() const;
    const std::map<Cell, std::string>& world_grid() const { return world_grid_; }
    const std::map<Cell, std::string>& limbo_grid() const { return limbo_grid_; }

    // The live area, loading it when needed without making it current; null when it cannot be loaded.
    // A main-grid area whose grid size differs from the main grid's is refused with a warning: walks,
    // sight and drawing across seams all assume one size per grid.
    Area* preload_area(const std::string& id);
    // Preloads and makes the area current.
    Area* load_area(const std::string& id);
    void load_all_areas();
    // Forgets a live area that is not current (a side area a loaded save never visited); it loads
    // afresh from its file when next needed. False when it is current or not live.
    bool unload_area(const std::string& id);
    void load_global_items();
    Area* current_area() const { return current_area_; }
    const std::string& current_area_id() const { return current_area_id_; }
    Area* get_live_area(const std::string& id) const;
    const std::map<std::string, std::unique_ptr<Area>>& areas() const { return areas_; }

    // A new live creature from an authored definition, as a first load makes one.
    RecordPtr spawn_from_definition(const Json& definition, const std::string& area_id);
    // An area's authored creatures (id -> record) and items, without bringing it to life.
    Json peek_mob_definitions(const std::string& id);
    Json peek_items(const std::string& id);
    // How many times an area file was parsed (peeks and loads), for checking the caches.
    int files_parsed() const { return files_parsed_; }

    // The owning area and local tile of a tile given relative to `from` (possibly across a seam).
    struct LocalTile {
        Area* area = nullptr;
        int x = 0;
        int y = 0;
    };
    std::optional<LocalTile> resolve_local_tile(const Area* from, int x, int y);
    // For a position relative to the current area: the area entered by stepping there and the landing
    // tile. The current area itself when the position is inside it; none when no area lies there.
    std::optional<Transition> get_area_at_player_position(int x, int y) const;
    std::optional<Transition> find_transition(const std::string& area_id, int x, int y) const;
    // A tile near (x, y) that is inside the area, free of creatures and passable for `traits`, searched
    // ring by ring; none when nothing within the radius is open (the caller decides what to do).
    std::optional<std::pair<int, int>> find_open_tile_near(const std::string& area_id, int x, int y,
                                                           const std::vector<std::string>& traits,
                                                           int max_radius = DEFAULT_LANDING_RADIUS);

    // Turns a `dest_file` into an area id: the last path component (either separator) without ".area";
    // none when it does not end in ".area" or the id is not a plain name.
    static std::optional<std::string> area_id_from_dest_file(const std::string& dest_file);
    // Area ids become file names: only letters, digits, '_' and '-'.
    static bool is_valid_area_id(const std::string& id);

    WorldHooks& hooks() { return hooks_; }

private:
    // Parses an area file into an Area (no stamping); null with a warning on failure.
    std::unique_ptr<Area> parse_area_file(const std::string& id);
    static void read_grid(const Json& data, std::map<Cell, std::string>& grid, std::map<std::string, Cell>& positions);
    // The main grid's size, decided when the first main-grid area (`loading`) loads.
    int anchor_grid_size(const Area& loading);

    std::filesystem::path areas_dir_;
    WorldHooks hooks_;
    std::map<std::string, std::unique_ptr<Area>> areas_;
    std::map<Cell, std::string> world_grid_;
    std::map<Cell, std::string> limbo_grid_;
    std::map<std::string, Cell> world_pos_;  // first cell of each id
    std::map<std::string, Cell> limbo_pos_;
    Json grid_extents_;
    Area* current_area_ = nullptr;
    std::string current_area_id_;
    std::map<std::string, std::unique_ptr<Area>> peeked_;  // null entries: unreadable
    std::set<std::string> failed_;                         // areas whose load failed once
    // Areas on neither grid, each alone on its own grid (see grid_for_area).
    mutable std::map<std::string, std::map<Cell, std::string>> lone_grids_;
    // The grid size every main-grid area shares: that of the area at cell (0, 0) (see anchor_grid_size).
    std::optional<int> main_grid_size_;
    int files_parsed_ = 0;
};

using MapCellMap = std::map<Cell, std::string>;

// The cells of the limbo grid reachable from the area's cell through occupied cells in any of the
// eight directions (one dungeon); empty when the area is not a limbo area.
MapCellMap connected_limbo_cluster(const World& world, const std::string& area_id);

// The log line for entering a differently named area: its name and, when authored, its level band
// ("You enter Gorse Downs (levels 4–7).").
std::string area_entry_line(const Area& area);

}  // namespace tw
