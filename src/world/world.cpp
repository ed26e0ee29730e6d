/*
 * Reads the two grid files and the area files, and keeps the loaded areas with the one the player
 * stands in. The constructor reads the grids; an area file is parsed when first asked for, and
 * `preload_area` turns the parsed area into a live one by running the hooks and storing it. Peeks
 * use the same parser but keep their result in `peeked_`, so looking at an area neither rolls loot
 * nor makes it live. The position queries at the end turn a tile past an edge into a tile of the
 * neighbouring cell. Grid and area loading report failures as warnings and carry on.
 */
#include "world/world.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <limits>

#include "data/json_reader.hpp"
#include "data/utilities.hpp"

namespace tw {

namespace fs = std::filesystem;

namespace {

// "3,-2" -> (3, -2); throws on anything else.
Cell parse_cell(const std::string& key) {
    // Splits at the first comma; a second one ends up in the right half and is refused there.
    size_t comma = key.find(',');
    if (comma == std::string::npos) throw std::runtime_error("bad cell key '" + key + "'");
    std::string xs = key.substr(0, comma), ys = key.substr(comma + 1);
    auto number = [&key](const std::string& s) {
        size_t used = 0;
        long long v = 0;
        try {
            v = std::stoll(s, &used);
        } catch (const std::out_of_range&) {
            return std::numeric_limits<int64_t>::max();  // far beyond any grid: refused by the bound
        } catch (const std::exception&) {
            throw std::runtime_error("bad cell key '" + key + "'");
        }
        // Blanks around a number are accepted and other leftovers are not: "3 , -2" reads as (3,
        // -2), while "3x,1" throws.
        if (s.find_first_not_of(" \t", used) != std::string::npos) throw std::runtime_error("bad cell key '" + key + "'");
        return static_cast<int64_t>(v);
    };
    return {number(xs), number(ys)};
}

// Every problem line of an area file starts the same way, so the content check can count them.
void area_warning(const std::string& area_id, const std::string& text) {
    std::cout << "Warning: in area '" << area_id << "': " << text << std::endl;
}

// An authored creature's record made safe to play with, or nothing (with a warning) when it cannot be:
// a record that is not an object, or one standing outside the area (a creature no one can reach, whose
// position would overflow the arithmetic of a step). Levels and pools are clamped to their limits, and a
// level or pool that is not a number is dropped so the spawn defaults apply, each with a warning.
bool check_authored_mob(Json& m, const std::string& area_id, size_t index, int64_t grid_size) {
    // The label starts as the place in the list, counted from 0, and gains the id when there is
    // one, as in "creature 2 ('rat')".
    std::string label = "creature " + std::to_string(index);
    if (!m.is_object()) {
        area_warning(area_id, label + " is " + std::string(m.type_name()) + ", not a creature record; left out");
        return false;
    }
    if (const Json* id = find_key(m, "id"); id && id->is_string()) label += " ('" + id->get<std::string>() + "')";
    const Json* gx = find_key(m, "grid_x");
    const Json* gy = find_key(m, "grid_y");
    auto coordinate_ok = [&](const Json* v) {
        if (!v) return true;  // an absent position keeps the loader's default
        if (!v->is_number_integer()) return false;
        // Compared as unsigned, since a value above the signed range would turn negative when
        // converted.
        if (v->is_number_unsigned()) return v->get<uint64_t>() < static_cast<uint64_t>(grid_size);
        int64_t c = v->get<int64_t>();
        return c >= 0 && c < grid_size;
    };
    if (!coordinate_ok(gx) || !coordinate_ok(gy)) {
        area_warning(area_id, label + " stands at (" + (gx ? gx->dump() : "?") + ", " + (gy ? gy->dump() : "?") +
                                  "), outside the area's tiles 0.." + std::to_string(grid_size - 1) + "; left out");
        return false;
    }
    auto clamp_number = [&](const char* key, int64_t low, int64_t high) {
        auto it = m.find(key);
        // An absent or null value is left alone, without a warning.
        if (it == m.end() || it->is_null()) return;
        if (!it->is_number()) {
            area_warning(area_id, label + ": " + key + " is " + it->dump() + ", not a number; the default is used");
            // Erasing ends the iterator's life, so the lambda returns straight away.
            m.erase(it);
            return;
        }
        // Brings three number kinds into the signed range before comparing. An unsigned value is
        // capped first, and a floating one is held within 1e18 either way, because converting a
        // double that does not fit is undefined.
        int64_t v = it->is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), INT64_MAX))
                    : it->is_number_integer() ? it->get<int64_t>()
                                              : static_cast<int64_t>(std::clamp(it->get<double>(), -1e18, 1e18));
        if (v < low || v > high) {
            // A level of -3 becomes 0. The warning dumps the old value, so it has to be printed
            // before the record is overwritten.
            int64_t held = std::clamp(v, low, high);
            area_warning(area_id, label + ": " + key + " " + it->dump() + " is outside " + std::to_string(low) + ".." +
                                      std::to_string(high) + "; held to " + std::to_string(held));
            *it = held;
        }
    };
    clamp_number("level", 0, MAX_CREATURE_LEVEL);
    for (const char* pool : {"hp", "max_hp", "mp", "max_mp"}) clamp_number(pool, 0, MAX_CREATURE_POOL);
    return true;
}

std::vector<std::string> split_ws(std::string_view s) {
    // The cast matters: isspace is undefined for a negative char, which a byte beyond ASCII can
    // be.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && blank(s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !blank(s[i])) ++i;
        // Runs of blanks yield no empty words: "  wall   floor " gives two tiles.
        if (i > start) out.emplace_back(s.substr(start, i - start));
    }
    return out;
}

// The id of an equipment entry: an item id, or a record's `id`.
std::optional<std::string> entry_id(const Json& entry) {
    // Anything else, such as a null in an empty slot, has no id and yields nothing.
    if (entry.is_string()) return entry.get<std::string>();
    if (entry.is_object()) {
        const Json* id = find_key(entry, "id");
        if (id && id->is_string()) return id->get<std::string>();
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<int, int>> nearest_open_tile(int grid_size, int start_x, int start_y,
                                                     const std::function<bool(int, int)>& is_open, int max_radius) {
    // The start may lie outside the grid, and the rings around it can still reach inside; no tile
    // outside is passed to `is_open`.
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < grid_size && y < grid_size; };
    if (inside(start_x, start_y) && is_open(start_x, start_y)) return std::make_pair(start_x, start_y);
    for (int r = 1; r <= max_radius; ++r)
        for (int dx = -r; dx <= r; ++dx)
            for (int dy = -r; dy <= r; ++dy) {
                // Skips the inner tiles, which smaller rings have already tried, so the first hit
                // is nearest in steps with diagonals counted as one. In a ring the lowest x wins,
                // then the lowest y.
                if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                int x = start_x + dx, y = start_y + dy;
                if (inside(x, y) && is_open(x, y)) return std::make_pair(x, y);
            }
    return std::nullopt;
}

const std::string* Area::terrain_at(int x, int y) const {
    // Returns null outside the terrain, so callers must check. The pointer leads into terrain_data
    // and lasts only while the rows are unchanged.
    if (y < 0 || x < 0 || y >= static_cast<int>(terrain_data.size())) return nullptr;
    const auto& row = terrain_data[static_cast<size_t>(y)];
    if (x >= static_cast<int>(row.size())) return nullptr;
    return &row[static_cast<size_t>(x)];
}

World::World(fs::path areas_dir, WorldHooks hooks) : areas_dir_(std::move(areas_dir)), hooks_(std::move(hooks)) {
    // Only the grids are read here; no area is loaded until it is asked for.
    load_world_config();
}

// Accepts 1 to 100 ASCII letters, digits, underscores or hyphens. Dots and slashes are refused, so
// an id joined to the areas folder stays one plain file name in it.
bool World::is_valid_area_id(const std::string& id) {
    if (id.empty() || id.size() > 100) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

// Takes the bare name after the last slash of either kind: "areas/crypt-1.area" gives "crypt-1". A
// name without the suffix gives nothing, and neither does ".area", whose id would be empty.
std::optional<std::string> World::area_id_from_dest_file(const std::string& dest_file) {
    const std::string suffix = ".area";
    if (dest_file.size() < suffix.size() || dest_file.compare(dest_file.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    size_t sep = dest_file.find_last_of("/\\");
    std::string name = sep == std::string::npos ? dest_file : dest_file.substr(sep + 1);
    std::string id = name.substr(0, name.size() - suffix.size());
    if (!is_valid_area_id(id)) return std::nullopt;
    return id;
}

// A broken structure or an unreadable key throws, while a cell too far out or a bad id is skipped
// with a warning. Entries go straight into the caller's maps, so those read before a throw remain
// there.
void World::read_grid(const Json& data, std::map<Cell, std::string>& grid, std::map<std::string, Cell>& positions) {
    if (!data.is_object()) throw std::runtime_error("top level is not an object");
    const Json* areas = find_key(data, "areas");
    if (!areas) return;
    if (!areas->is_object()) throw std::runtime_error("'areas' is not an object");
    for (auto it = areas->begin(); it != areas->end(); ++it) {
        Cell cell = parse_cell(it.key());
        if (!it.value().is_string()) throw std::runtime_error("area id at " + it.key() + " is not text");
        // Tile coordinates are cell x grid size: a cell far out would make them meaningless.
        auto beyond = [](int64_t v) { return v < -MAX_WORLD_CELL || v > MAX_WORLD_CELL; };
        if (beyond(cell.first) || beyond(cell.second)) {
            std::cout << "Warning: ignoring cell " << it.key() << " (cells lie within -" << MAX_WORLD_CELL << ".."
                      << MAX_WORLD_CELL << ")" << std::endl;
            continue;
        }
        std::string id = it.value().get<std::string>();
        // Area ids become file names: anything but a plain name is refused.
        if (!is_valid_area_id(id)) {
            std::cout << "Warning: ignoring area id '" << id << "' at " << it.key() << " (not a plain name)" << std::endl;
            continue;
        }
        // An id placed on two cells fills both in `grid` but has one entry in `positions`, so the
        // maps are not exact inverses.
        grid[cell] = id;
        positions.emplace(id, cell);  // the first cell in file order wins
    }
}

// May be run again, since it clears both grids first. A main grid that cannot be read is replaced
// by a fallback, and a missing limbo file is accepted silently.
void World::load_world_config() {
    world_grid_.clear();
    limbo_grid_.clear();
    world_pos_.clear();
    limbo_pos_.clear();
    grid_extents_ = Json{{"min_x", -9}, {"max_x", 9}, {"min_y", -9}, {"max_y", 9}};
    try {
        Json data = read_json_file(areas_dir_ / "tarnwick.world");
        // Read into local maps and moved over on success, so a failure halfway leaves no part of
        // the main grid behind.
        std::map<Cell, std::string> grid;
        std::map<std::string, Cell> positions;
        read_grid(data, grid, positions);
        world_grid_ = std::move(grid);
        world_pos_ = std::move(positions);
        if (const Json* e = find_key(data, "grid_extents"); e && e->is_object()) {
            // Each pair must be numbers with the low end first; a broken pair keeps the default.
            for (const auto& [low, high] : {std::pair{"min_x", "max_x"}, std::pair{"min_y", "max_y"}}) {
                const Json* lo = find_key(*e, low);
                const Json* hi = find_key(*e, high);
                if (lo && hi && lo->is_number_integer() && hi->is_number_integer() && lo->get<int64_t>() <= hi->get<int64_t>()) {
                    grid_extents_[low] = *lo;
                    // Both ends are replaced together, so a low end from the file is never paired
                    // with a default high end.
                    grid_extents_[high] = *hi;
                } else if (lo || hi) {
                    std::cout << "Warning: tarnwick.world grid_extents " << low << " " << (lo ? lo->dump() : "?") << ", "
                              << high << " " << (hi ? hi->dump() : "?") << " are not two whole numbers, low first; "
                              << "the default is used" << std::endl;
                }
            }
        }
    } catch (const std::exception& e) {
        std::cout << "Warning: World config load failed - " << e.what() << std::endl;
        // The world falls back to a single area at the origin, which keeps the main grid from
        // being empty.
        world_grid_ = {{{0, 0}, "test-hub"}};
        world_pos_ = {{"test-hub", {0, 0}}};
    }
    fs::path limbo = areas_dir_ / "limbo.world";
    std::error_code ec;
    if (!fs::exists(limbo, ec)) return;
    try {
        // What was read before a failure is kept.
        read_grid(read_json_file(limbo), limbo_grid_, limbo_pos_);
    } catch (const std::exception& e) {
        std::cout << "Warning: limbo.world load failed - " << e.what() << std::endl;
    }
}

bool World::is_game_world_area(const std::string& id) const { return world_pos_.count(id) > 0; }
// The main grid wins: an id on both grids is not a limbo area, which matches the order of lookup
// in `grid_position_of` and `grid_for_area`.
bool World::is_limbo_area(const std::string& id) const { return !is_game_world_area(id) && limbo_pos_.count(id) > 0; }

std::optional<Cell> World::grid_position_of(const std::string& id) const {
    if (auto it = world_pos_.find(id); it != world_pos_.end()) return it->second;
    if (auto it = limbo_pos_.find(id); it != limbo_pos_.end()) return it->second;
    return std::nullopt;
}

// An area on neither grid gets a one-cell grid of its own, made at the first request and kept,
// because the function returns a reference that must outlive the call.
const std::map<Cell, std::string>& World::grid_for_area(const std::string& id) const {
    if (is_game_world_area(id)) return world_grid_;
    if (is_limbo_area(id)) return limbo_grid_;
    auto it = lone_grids_.find(id);
    if (it == lone_grids_.end()) it = lone_grids_.emplace(id, std::map<Cell, std::string>{{Cell{0, 0}, id}}).first;
    return it->second;
}

// The set drops ids that occupy several cells or both grids, and returns them sorted. Areas on
// neither grid are not listed.
std::vector<std::string> World::all_area_ids() const {
    std::set<std::string> ids;
    for (const auto& [cell, id] : world_grid_) ids.insert(id);
    for (const auto& [cell, id] : limbo_grid_) ids.insert(id);
    return {ids.begin(), ids.end()};
}

// Builds an area from its file without running hooks or storing it, so both loading and peeking
// can use it. Whatever throws inside ends as a warning and null, and the half-built area is
// discarded.
std::unique_ptr<Area> World::parse_area_file(const std::string& id) {
    try {
        if (!is_valid_area_id(id)) throw std::runtime_error("not a plain area name");
        // Counts attempts: a file that fails to read is included, an id refused above is not.
        ++files_parsed_;
        Json data = read_json_file(areas_dir_ / (id + ".area"));
        if (!data.is_object()) throw std::runtime_error("top level is not an object");
        auto area = std::make_unique<Area>();
        area->id = id;
        area->name = get_str(data, "area_name", "Unknown Area");
        int64_t grid_size = get_int(data, "grid_size", 40);
        // Checked before the terrain is resized, since the size decides how many tiles are
        // allocated.
        if (grid_size < 1 || grid_size > MAX_GRID_SIZE) throw std::runtime_error("grid_size out of range");
        area->grid_size = static_cast<int>(grid_size);

        // Terrain: rows of ids or strings of ids; normalised to a full square so no lookup reads past a row.
        bool ragged = false;
        if (const Json* rows = find_key(data, "terrain_data"); rows && rows->is_array()) {
            for (const Json& row : *rows) {
                std::vector<std::string> tiles;
                // A text row is split at blanks. In an array row, text is kept, a whole number
                // becomes its digits, and other values become "".
                if (row.is_string()) tiles = split_ws(row.get_ref<const std::string&>());
                else if (row.is_array())
                    for (const Json& t : row) tiles.push_back(t.is_string() ? t.get<std::string>() : t.is_number_integer() ? std::to_string(t.get<int64_t>()) : "");
                area->terrain_data.push_back(std::move(tiles));
            }
        }
        size_t n = static_cast<size_t>(area->grid_size);
        // Compared before resizing, which would hide the difference. Extra rows and tiles are cut
        // off, missing ones are added empty.
        if (area->terrain_data.size() != n) ragged = true;
        area->terrain_data.resize(n);
        for (auto& row : area->terrain_data) {
            if (row.size() != n) ragged = true;
            row.resize(n);  // missing tiles stay "": impassable and opaque
        }
        if (ragged)
            std::cout << "Warning: area '" << id << "' terrain is not " << n << " x " << n
                      << "; missing tiles are walls" << std::endl;

        if (const Json* t = find_key(data, "transitions"); t && t->is_array()) area->transitions = *t;
        if (const Json* lr = find_key(data, "level_range"); lr && lr->is_object()) area->level_range = *lr;
        else if (lr && !lr->is_null()) area_warning(id, "level_range is " + lr->dump() + ", not a record; ignored");

        // Creatures and their untouched definitions (the live record takes the parsed one over).
        if (auto mobs = data.find("mobs"); mobs != data.end() && mobs->is_array()) {
            size_t index = 0;
            for (Json& m : *mobs) {
                // The index also advances past refused creatures, so a warning's number matches
                // the place in the file.
                if (!check_authored_mob(m, id, index++, grid_size)) continue;
                if (const Json* mid = find_key(m, "id"); mid && mid->is_string())
                    area->mob_definitions[mid->get<std::string>()] = m;
                // The move empties the parsed record, so the definition has to be copied before
                // it.
                area->mobs.push_back(std::make_shared<Json>(std::move(m)));
            }
        }

        // Items, tagged with where they belong.
        std::map<std::string, RecordPtr> by_id;
        if (const Json* items = find_key(data, "items"); items && items->is_array()) {
            for (const Json& it : *items) {
                if (!it.is_object()) continue;
                auto item = std::make_shared<Json>(it);
                Json& r = *item;
                // Starts as "world" and is changed further down when a creature in this area turns
                // out to hold or sell the item.
                r["source_type"] = "world";
                r["home_area"] = id;
                const Json* gx = find_key(it, "grid_x");
                const Json* gy = find_key(it, "grid_y");
                // A home tile is recorded only when both coordinates are given; an item without a
                // place on the ground gets none.
                if (gx && gy && !gx->is_null() && !gy->is_null()) {
                    r["home_x"] = *gx;
                    r["home_y"] = *gy;
                }
                if (is_truthy(it, "container_id")) r["home_container"] = it["container_id"];
                if (get_str(it, "item_type") == "CONTAINER") {
                    // The live record is given a closed lid when the file does not mention one,
                    // while the home fields keep the authored state beside it.
                    if (!find_key(it, "is_open")) r["is_open"] = false;
                    r["home_is_open"] = get_bool(it, "is_open", false);
                    r["home_is_locked"] = get_bool(it, "is_locked", false);
                }
                // When two items share an id, the later one takes the entry, and it alone is
                // tagged by the creatures below.
                if (const Json* iid = find_key(it, "id"); iid && iid->is_string()) by_id[iid->get<std::string>()] = item;
                area->items.push_back(item);
            }
        }
        // Runs after the items, because tagging looks them up by id. The map shares its records
        // with area->items, so a tag shows on the item itself.
        for (const RecordPtr& mob : area->mobs) {
            const Json& m = *mob;
            std::string mid = get_str(m, "id");
            if (mid.empty()) continue;
            auto tag = [&](const std::string& item_id, const char* type, const char* key) {
                auto found = by_id.find(item_id);
                // An entry whose item is not in this area's list is passed over.
                if (found == by_id.end()) return;
                (*found->second)["source_type"] = type;
                (*found->second)[key] = mid;
            };
            if (const Json* eq = find_key(m, "equipment"); eq && eq->is_object())
                for (const Json& entry : *eq)
                    if (auto iid = entry_id(entry)) tag(*iid, "mob", "source_mob");
            if (const Json* inv = find_key(m, "inventory"); inv && inv->is_array())
                for (const Json& entry : *inv)
                    if (auto iid = entry_id(entry)) tag(*iid, "mob", "source_mob");
            // The shop comes last, so an item both carried and sold ends with source_type
            // "shopkeeper" while keeping its source_mob.
            if (const Json* shop = find_key(m, "shopkeeper_inventory"); shop && shop->is_array())
                for (const Json& entry : *shop)
                    if (auto iid = entry_id(entry)) tag(*iid, "shopkeeper", "source_shopkeeper");
        }
        // Copied after the tagging, so definitions carry the source and home fields. They are full
        // copies, so changes to live items do not reach them.
        for (const RecordPtr& item : area->items) area->item_definitions.push_back(*item);

        // An area on neither grid keeps its default cell.
        if (auto cell = grid_position_of(id)) {
            area->world_x = cell->first;
            area->world_y = cell->second;
        }
        return area;
    } catch (const std::exception& e) {
        std::cout << "Warning: could not load area '" << id << "': " << e.what() << std::endl;
        return nullptr;
    }
}

// Returns the first creature on the tile. One without a position reads as INT64_MIN, which matches
// no real tile.
RecordPtr Area::creature_on(int64_t x, int64_t y) const {
    for (const RecordPtr& mob : mobs)
        if (mob && get_int(*mob, "grid_x", INT64_MIN) == x && get_int(*mob, "grid_y", INT64_MIN) == y) return mob;
    return nullptr;
}

Area* World::get_live_area(const std::string& id) const {
    auto it = areas_.find(id);
    return it == areas_.end() ? nullptr : it->second.get();
}

// Returns the live area, or parses, checks, populates and stores it. It does not change the
// current area, so neighbours can be loaded ahead of the player.
Area* World::preload_area(const std::string& id) {
    if (Area* live = get_live_area(id)) return live;
    // A failed load is remembered: its warning prints once and the file is not read again.
    if (failed_.count(id)) return nullptr;
    std::unique_ptr<Area> area = parse_area_file(id);
    // Main-grid areas must share one size, because global tiles are cell times size and would
    // otherwise overlap or leave gaps at the seams. Limbo areas are not held to it here.
    if (area && is_game_world_area(id)) {
        if (!main_grid_size_) main_grid_size_ = anchor_grid_size(*area);
        if (area->grid_size != *main_grid_size_) {
            std::cout << "Warning: could not load area '" << id << "': grid_size " << area->grid_size
                      << " differs from the main grid's " << *main_grid_size_ << std::endl;
            area.reset();
        }
    }
    if (!area) {
        failed_.insert(id);
        return nullptr;
    }
    // Taken before the owner moves into the map. The move hands over the pointer, not the area, so
    // `a` stays valid.
    Area* a = area.get();
    for (const RecordPtr& mob : a->mobs) {
        // A creature without an id is neither stamped nor given loot.
        if (get_str(*mob, "id").empty()) continue;
        if (hooks_.stamp_mob) hooks_.stamp_mob(*mob, id);
        if (hooks_.roll_mob_loot) hooks_.roll_mob_loot(*mob, *a);
    }
    if (hooks_.roll_container_loot) hooks_.roll_container_loot(*a);
    // Loot is rolled before the area is stored, so those hooks must use the area they are given.
    // `area_loaded` runs after, when the area can be found by id.
    areas_[id] = std::move(area);
    if (hooks_.area_loaded) hooks_.area_loaded(*a);
    return a;
}

int World::anchor_grid_size(const Area& loading) {
    // The area at cell (0, 0) sets the main grid's size, whatever order areas load in; without one (or
    // when it cannot be read) the first main-grid area to load does.
    auto anchor = world_grid_.find(Cell{0, 0});
    // When the anchor itself is loading, its size is already at hand and its file is not parsed a
    // second time.
    if (anchor == world_grid_.end() || anchor->second == loading.id) return loading.grid_size;
    auto it = peeked_.find(anchor->second);
    // A null result is stored as well, so an unreadable anchor is tried once here and not for each
    // area.
    if (it == peeked_.end()) it = peeked_.emplace(anchor->second, parse_area_file(anchor->second)).first;
    return it->second ? it->second->grid_size : loading.grid_size;
}

// When loading fails, the current area stays as it was. The hook runs after both current fields
// are set, and also when the area was already live.
Area* World::load_area(const std::string& id) {
    Area* a = preload_area(id);
    if (!a) return nullptr;
    current_area_ = a;
    current_area_id_ = id;
    if (hooks_.area_became_current) hooks_.area_became_current(*a);
    return a;
}

bool World::unload_area(const std::string& id) {
    auto it = areas_.find(id);
    // The current area is refused, since current_area_ would be left pointing at freed memory.
    // Other pointers to an unloaded area end with it, so callers must drop theirs.
    if (it == areas_.end() || it->second.get() == current_area_) return false;
    areas_.erase(it);
    return true;
}

void World::load_all_areas() {
    // The set keeps an id that fills several cells from being asked for twice. Limbo areas are
    // left to be loaded on demand.
    std::set<std::string> ids;
    for (const auto& [cell, id] : world_grid_) ids.insert(id);
    for (const std::string& id : ids)
        if (!get_live_area(id)) preload_area(id);
}

void World::load_global_items() {
    fs::path path = areas_dir_ / "limbo.area";
    std::error_code ec;
    // The file is optional, so its absence gives no warning.
    if (!fs::exists(path, ec)) return;
    try {
        Json data = read_json_file(path);
        if (!data.is_object()) throw std::runtime_error("top level is not an object");
        std::vector<RecordPtr> items;
        if (const Json* list = find_key(data, "items"); list && list->is_array())
            for (const Json& it : *list)
                if (it.is_object()) items.push_back(std::make_shared<Json>(it));
        // Handed over in one batch once the whole list is read; entries that are not objects have
        // been left out.
        if (hooks_.add_global_items) hooks_.add_global_items(items);
    } catch (const std::exception& e) {
        std::cout << "Warning: limbo.area load failed - " << e.what() << std::endl;
    }
}

// Works on a copy, so one definition can be spawned from many times. The same hooks as at loading
// are applied, except that loot needs the area to be live. Placing the creature in the area is
// left to the caller.
RecordPtr World::spawn_from_definition(const Json& definition, const std::string& area_id) {
    auto mob = std::make_shared<Json>(definition);
    if (get_str(*mob, "id").empty()) return mob;
    if (hooks_.stamp_mob) hooks_.stamp_mob(*mob, area_id);
    if (hooks_.roll_mob_loot)
        if (Area* a = get_live_area(area_id)) hooks_.roll_mob_loot(*mob, *a);
    return mob;
}

// A live area answers from memory. Otherwise the file is parsed once and kept in `peeked_`, where
// a failure is kept too and gives an empty object.
Json World::peek_mob_definitions(const std::string& id) {
    if (Area* live = get_live_area(id)) return live->mob_definitions;
    auto it = peeked_.find(id);
    if (it == peeked_.end()) it = peeked_.emplace(id, parse_area_file(id)).first;
    return it->second ? it->second->mob_definitions : Json::object();
}

// Shares its cache with the peek above, so asking for creatures and then items parses the file
// once.
Json World::peek_items(const std::string& id) {
    if (Area* live = get_live_area(id)) return live->item_definitions;
    auto it = peeked_.find(id);
    if (it == peeked_.end()) it = peeked_.emplace(id, parse_area_file(id)).first;
    return it->second ? it->second->item_definitions : Json::array();
}

// Finds the owner of a tile that may lie several cells away, and loads that area when needed.
std::optional<World::LocalTile> World::resolve_local_tile(const Area* from, int x, int y) {
    if (!from) return std::nullopt;
    int64_t size = from->grid_size;
    int64_t gx = from->world_x * size + x;
    int64_t gy = from->world_y * size + y;
    // Floor division is needed west and north of the origin. From cell 0 with 40 tiles, x = -1
    // gives cell -1 and tile 39; plain division would give cell 0.
    Cell cell{floor_div(gx, size), floor_div(gy, size)};
    const auto& grid = grid_for_area(from->id);
    auto it = grid.find(cell);
    if (it == grid.end()) return std::nullopt;
    Area* owner = preload_area(it->second);
    if (!owner) return std::nullopt;
    return LocalTile{owner, static_cast<int>(floor_mod(gx, size)), static_cast<int>(floor_mod(gy, size))};
}

std::optional<Transition> World::get_area_at_player_position(int x, int y) const {
    const Area* cur = current_area_;
    if (!cur) return std::nullopt;
    int size = cur->grid_size;
    if (cur->in_bounds(x, y)) return Transition{cur->id, x, y, "", "", false};
    // Reduces the overshoot to one cell each way, however far out the tile is; stepping over a
    // corner sets both.
    int dx = x < 0 ? -1 : (x >= size ? 1 : 0);
    int dy = y < 0 ? -1 : (y >= size ? 1 : 0);
    const auto& grid = grid_for_area(cur->id);
    auto it = grid.find(Cell{cur->world_x + dx, cur->world_y + dy});
    if (it == grid.end()) return std::nullopt;
    // The crossing enters at the facing edge and keeps the other coordinate. With 40 tiles,
    // leaving at (40, 12) lands on (0, 12) of the eastern neighbour.
    int lx = dx == -1 ? size - 1 : dx == 1 ? 0 : x;
    int ly = dy == -1 ? size - 1 : dy == 1 ? 0 : y;
    return Transition{it->second, lx, ly, "", "", true};
}

// Portals are tried first and edges after, so an authored transition on a tile outside the area
// overrides the plain crossing. The area must be live; it is not loaded here.
std::optional<Transition> World::find_transition(const std::string& area_id, int x, int y) const {
    const Area* area = get_live_area(area_id);
    if (!area) return std::nullopt;
    for (const Json& t : area->transitions) {
        if (!t.is_object() || get_int(t, "source_x", INT64_MIN) != x || get_int(t, "source_y", INT64_MIN) != y) continue;
        auto dest = area_id_from_dest_file(get_str(t, "dest_file"));
        // An entry without a usable destination is skipped, so a later one on the same tile can
        // still apply.
        if (!dest) continue;
        Transition tr;
        tr.dest_area = *dest;
        // A landing tile far outside any area stays far outside (the landing search finds no footing).
        auto tile = [](const Json& v) { return static_cast<int>(std::clamp<int64_t>(as_int(v), -MAX_GRID_SIZE, 2 * MAX_GRID_SIZE)); };
        // A coordinate that is missing or not a number leaves the transition's default in place.
        if (const Json* dx = find_key(t, "dest_x"); dx && dx->is_number()) tr.dest_x = tile(*dx);
        if (const Json* dy = find_key(t, "dest_y"); dy && dy->is_number()) tr.dest_y = tile(*dy);
        tr.name = get_str(t, "name", "portal");
        tr.prompt = get_str(t, "prompt", "");
        return tr;
    }
    if (!area->in_bounds(x, y) && area == current_area_) return get_area_at_player_position(x, y);
    if (!area->in_bounds(x, y)) {
        // An edge crossing from an area that is not current: same rule, from that area's cell.
        int size = area->grid_size;
        int dx = x < 0 ? -1 : (x >= size ? 1 : 0);
        int dy = y < 0 ? -1 : (y >= size ? 1 : 0);
        const auto& grid = grid_for_area(area->id);
        auto it = grid.find(Cell{area->world_x + dx, area->world_y + dy});
        if (it == grid.end()) return std::nullopt;
        return Transition{it->second, dx == -1 ? size - 1 : dx == 1 ? 0 : x, dy == -1 ? size - 1 : dy == 1 ? 0 : y,
                          "", "", true};
    }
    return std::nullopt;
}

// Loads the area when needed and searches outward from the tile, which may itself be the answer.
// Nothing is returned when the area cannot be loaded or no tile within the radius is open.
std::optional<std::pair<int, int>> World::find_open_tile_near(const std::string& area_id, int x, int y,
                                                              const std::vector<std::string>& traits, int max_radius) {
    Area* area = preload_area(area_id);
    if (!area) return std::nullopt;
    auto open = [&](int tx, int ty) {
        const std::string* terrain = area->terrain_at(tx, ty);
        if (!terrain) return false;
        // A tile with a creature on it is taken, whatever its terrain.
        for (const RecordPtr& mob : area->mobs)
            if (get_int(*mob, "grid_x", INT64_MIN) == tx && get_int(*mob, "grid_y", INT64_MIN) == ty) return false;
        // The hook decides with the walker's traits. Without one, every named terrain is open and
        // only the "" of missing tiles blocks.
        if (hooks_.terrain_passable) return hooks_.terrain_passable(*terrain, traits);
        return !terrain->empty();
    };
    return nearest_open_tile(area->grid_size, x, y, open, max_radius);
}

// Spreads from the area's cell to occupied cells in eight directions, so rooms touching at a
// corner belong together. Cells (0,0), (1,1) and (4,4) make two clusters, the first holding two
// cells.
MapCellMap connected_limbo_cluster(const World& world, const std::string& area_id) {
    MapCellMap out;
    if (!world.is_limbo_area(area_id)) return out;
    const MapCellMap& grid = world.limbo_grid();
    std::optional<Cell> start;
    // The scan does not stop at a match, so an id on several cells starts from the last in map
    // order.
    for (const auto& [cell, id] : grid)
        if (id == area_id) start = cell;
    if (!start) return out;
    std::deque<Cell> todo{*start};
    // Cells are entered in `out` as they are queued, which makes it the visited set and keeps a
    // cell from being queued twice.
    out[*start] = area_id;
    while (!todo.empty()) {
        Cell c = todo.front();
        todo.pop_front();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                Cell n{c.first + dx, c.second + dy};
                auto it = grid.find(n);
                if (it == grid.end() || out.count(n)) continue;
                out[n] = it->second;
                todo.push_back(n);
            }
    }
    return out;
}

std::string area_entry_line(const Area& area) {
    std::string line = "<gold>You enter " + area.name;
    if (area.level_range.is_object()) {
        int64_t low = get_int(area.level_range, "min_level", 0);
        // A missing maximum equals the minimum, so a lone min_level of 3 reads "(level 3)", while
        // 3 and 5 read as a range.
        int64_t high = get_int(area.level_range, "max_level", low);
        // A minimum of 0 or less, or a maximum below it, leaves the levels out of the line.
        if (low > 0 && high >= low) {
            line += high == low ? " (level " + std::to_string(low) + ")"
                                : " (levels " + std::to_string(low) + "\u2013" + std::to_string(high) + ")";
        }
    }
    return line + ".</gold>";
}

}  // namespace tw
