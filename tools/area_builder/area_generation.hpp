#pragma once
// Builds an area file from a short recipe: terrain shaped from smoothed noise, water, caves, mazes,
// meandering veins (ridges, lava runs, crevasses), walls, buildings, a shrine, roads joining every
// entrance, then a reachability pass that carves or fills stranded pockets, and finally the authored
// creatures and items placed on tiles that suit them. Pure and deterministic for a recipe's seed, so
// the area builder tool and the tests share it.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"

namespace tw::areagen {

// One tile of an area, local coordinates 0..size-1.
struct Tile {
    int x = 0;
    int y = 0;
    friend bool operator==(const Tile& a, const Tile& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator<(const Tile& a, const Tile& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }
};

// What the builder needs to know of each terrain id, read from the terrain table.
class TerrainRules {
public:
    TerrainRules() = default;
    // `terrain_types` is the terrain table: a list of records with `id`, `passable` ("Yes"/"No"),
    // `trait_pass`, `hazard_damage`.
    explicit TerrainRules(const Json& terrain_types);

    // Passable on foot with no traits (unknown ids are not).
    bool passable(const std::string& id) const;
    // Crossed only by swimmers: the aquatic terrains.
    bool water(const std::string& id) const;
    // Passable but hurts whoever stands on it.
    bool hazard(const std::string& id) const;
    bool known(const std::string& id) const { return names_.count(id) != 0; }

private:
    std::set<std::string> passable_;
    std::set<std::string> water_;
    std::set<std::string> hazard_;
    std::set<std::string> names_;
};

// A square field of terrain ids.
class TileGrid {
public:
    TileGrid() = default;
    TileGrid(int size, const std::string& fill);

    int size() const { return size_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < size_ && y < size_; }
    const std::string& at(int x, int y) const { return tiles_[index(x, y)]; }
    const std::string& at(Tile t) const { return at(t.x, t.y); }
    void set(int x, int y, const std::string& id) { tiles_[index(x, y)] = id; }
    // Rows as the area file stores them: terrain ids separated by single blanks.
    std::vector<std::string> rows() const;

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(size_) + static_cast<size_t>(x); }
    int size_ = 0;
    std::vector<std::string> tiles_;
};

// The result of one build. `area` is the area file's object; problems the builder repaired are
// warnings, problems it could not repair are errors (the tool refuses to write such an area).
struct AreaBuild {
    std::string id;
    TileGrid grid;
    // Edge openings and portal tiles: every one must be reachable from every other.
    std::vector<Tile> entrances;
    // Tiles that must stay passable (the recipe's `require_passable` and the shrine's approach).
    std::vector<Tile> required;
    std::vector<Tile> shrine_tiles;
    Json area;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
};

// Builds the area a recipe describes. `templates` maps template names to creature or item records
// that recipe entries extend through their `template` key (an object with "mobs" and "items").
AreaBuild build_area(const Json& recipe, const TerrainRules& rules, const Json& templates = Json::object());

// Reachability on foot (four-way steps, no traits): the passable tiles joined to `from`.
std::set<Tile> reachable_from(const TileGrid& grid, const TerrainRules& rules, const std::vector<Tile>& from);
// Every passable region of the grid, each listed from its first tile in reading order.
std::vector<std::vector<Tile>> passable_regions(const TileGrid& grid, const TerrainRules& rules);

// One character per terrain, one line per row: the builder's preview.
char preview_char(const std::string& terrain_id);
std::string ascii_preview(const TileGrid& grid);
// The legend of the characters that occur in the grid, one "c terrain" pair per line.
std::string preview_legend(const TileGrid& grid);

// The area file's text: top-level keys in order, terrain rows and records one per line.
std::string area_file_text(const Json& area);

}  // namespace tw::areagen
