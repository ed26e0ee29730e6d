/*
 * Builds a throwaway game directory in the system's temp folder, holding a world of about the
 * requested number of areas for benchmarks to load. The shipped data and assets are linked in and
 * the shipped area files copied. Shipped grid cells are taken first, then free cells outward from
 * the hub are filled with areas built from the shipped recipes under new ids. Last comes a world
 * file that maps each chosen cell to its area. The seed picks the starting recipe and feeds the
 * generator's random numbers.
 */
#include "synthetic_world.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "actors/mob_authoring.hpp"
#include "area_generation.hpp"
#include "data/assets.hpp"
#include "data/json_reader.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "shell/paths.hpp"

namespace bench {

namespace {

namespace fs = std::filesystem;
using Cell = std::pair<int, int>;

// Cells ring by ring outward from the hub; within a ring, row by row.
std::vector<Cell> cells_by_ring(int wanted) {
    std::vector<Cell> cells;
    // The size is tested only between rings, so the last ring is always whole: 10 wanted gives 1 +
    // 8 + 16 = 25 cells. Zero wanted gives none.
    for (int ring = 0; static_cast<int>(cells.size()) < wanted; ++ring)
        for (int y = -ring; y <= ring; ++y)
            for (int x = -ring; x <= ring; ++x)
                if (std::max(std::abs(x), std::abs(y)) == ring) cells.push_back({x, y});
    return cells;
}

std::string cell_key(const Cell& c) { return std::to_string(c.first) + "," + std::to_string(c.second); }

std::string cell_id(const Cell& c) {
    // A minus sign becomes "m" so it can't be confused with the separating dash: (-2, 3) gives
    // "gen-m2-3".
    auto part = [](int v) { return v < 0 ? "m" + std::to_string(-v) : std::to_string(v); };
    return "gen-" + part(c.first) + "-" + part(c.second);
}

// Every string of the record equal to a renamed id takes the new name (containers, keys, wares).
void rename_ids(tw::Json& value, const std::map<std::string, std::string>& names) {
    if (value.is_string()) {
        // Only a whole string matches, so an id inside a longer text stays as it was.
        auto it = names.find(value.get<std::string>());
        if (it != names.end()) value = it->second;
    } else if (value.is_structured()) {
        // Iterating an object visits its values, so member names are not renamed.
        for (auto& child : value) rename_ids(child, names);
    }
}

}  // namespace

SyntheticWorld build_synthetic_world(int wanted, uint32_t seed) {
    auto t0 = std::chrono::steady_clock::now();
    SyntheticWorld out;
    fs::path shipped = tw::paths::get_base_dir();
    out.base = fs::temp_directory_path() / ("tw_bench_areas_" + std::to_string(wanted) + "_" + std::to_string(seed));
    std::error_code ec;
    // A run with the same count and seed reuses this directory name, so old output goes first.
    // Removal deletes the links themselves and does not follow them into the shipped folders.
    fs::remove_all(out.base, ec);
    fs::create_directories(out.base / "areas");
    fs::create_directory_symlink(shipped / "data", out.base / "data", ec);
    fs::create_directory_symlink(shipped / "assets", out.base / "assets", ec);
    for (const auto& e : fs::directory_iterator(shipped / "areas", ec))
        if (e.path().extension() == ".area" || e.path().filename() == "limbo.world")
            fs::copy_file(e.path(), out.base / "areas" / e.path().filename(), fs::copy_options::overwrite_existing, ec);

    tw::Json shipped_world = tw::read_json_file(shipped / "areas" / "tarnwick.world");
    std::map<Cell, std::string> grid;
    for (const auto& [key, id] : shipped_world.at("areas").items()) {
        int x = 0, y = 0;
        if (std::sscanf(key.c_str(), "%d,%d", &x, &y) == 2) grid[{x, y}] = id.get<std::string>();
    }
    std::set<std::string> main_ids;
    for (const auto& [cell, id] : grid) main_ids.insert(id);

    // The recipes of the shipped main grid's areas (the hub aside), in name order.
    fs::path tool_dir = shipped / "tools" / "area_builder";
    std::vector<tw::Json> recipes;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(tool_dir / "recipes", ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory iteration has no fixed order; sorting keeps the recipe sequence repeatable for a
    // given seed.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        tw::Json recipe = tw::read_json_file(f, true);
        std::string id = tw::get_str(recipe, "id");
        if (id != "test-hub" && main_ids.count(id) && !tw::get_bool(recipe, "store_only")) recipes.push_back(recipe);
    }
    tw::Json templates = fs::exists(tool_dir / "templates.json") ? tw::read_json_file(tool_dir / "templates.json", true)
                                                                 : tw::Json::object();
    tw::areagen::TerrainRules rules(tw::read_json_file(shipped / "data" / "terrain_types.json"));
    std::unique_ptr<tw::AssetManager> assets;
    {
        std::streambuf* console = std::cout.rdbuf(nullptr);  // the loader's lines are not the report
        assets = std::make_unique<tw::AssetManager>(shipped / "data", false);
        // Putting the buffer back also clears the error state that the null buffer set on the
        // stream.
        std::cout.rdbuf(console);
    }

    std::map<Cell, std::string> world;
    // Cells come in map order, by x and then y, so a count below the shipped grid's size keeps the
    // lowest x first.
    for (const auto& [cell, id] : grid)
        if (static_cast<int>(world.size()) < wanted) world[cell] = id;
    tw::RandomSource rng(seed);
    size_t next = 0;
    // The surplus covers cells already taken and builds that fail: 100 wanted asks for 250
    // candidates and gets 289, rings 0 to 8.
    for (const Cell& cell : cells_by_ring(std::max(wanted, 1) * 2 + 50)) {
        if (static_cast<int>(world.size()) >= wanted || recipes.empty()) break;
        if (world.count(cell) || grid.count(cell)) continue;
        // The counter advances even when a build fails, so the next cell tries another recipe.
        // With 5 recipes and seed 7 the picks run 2, 3, 4, 0.
        tw::Json recipe = recipes[(next++ + seed) % recipes.size()];
        std::string id = cell_id(cell);
        std::string source = tw::get_str(recipe, "id");
        recipe["id"] = id;
        recipe["area_name"] = tw::get_str(recipe, "area_name", source) + " " + cell_key(cell);
        recipe["seed"] = static_cast<int64_t>(rng.randint(1, 1 << 30));
        recipe.erase("portals");
        tw::areagen::AreaBuild build = tw::areagen::build_area(recipe, rules, templates);
        if (!build.errors.empty()) continue;
        std::map<std::string, std::string> names;
        for (const char* list : {"mobs", "items"})
            if (build.area.contains(list) && build.area[list].is_array())
                for (const tw::Json& rec : build.area[list]) {
                    std::string old = tw::get_str(rec, "id");
                    // The area id as suffix keeps apart the records of two areas built from one
                    // recipe. All names are gathered before renaming, so a reference is caught
                    // wherever it stands.
                    if (!old.empty()) names[old] = old + "@" + id;
                }
        rename_ids(build.area, names);
        tw::bake_area_mobs(*assets, build.area);
        std::ofstream(out.base / "areas" / (id + ".area"), std::ios::binary) << tw::areagen::area_file_text(build.area);
        world[cell] = id;
        ++out.generated;
    }

    int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    tw::Json areas = tw::Json::object();
    for (const auto& [cell, id] : world) {
        areas[cell_key(cell)] = id;
        min_x = std::min(min_x, cell.first), max_x = std::max(max_x, cell.first);
        min_y = std::min(min_y, cell.second), max_y = std::max(max_y, cell.second);
    }
    tw::Json file = {{"grid_extents", {{"min_x", min_x}, {"max_x", max_x}, {"min_y", min_y}, {"max_y", max_y}}},
                     {"areas", areas}};
    // The copy loop above passes over the shipped file of this name, so this one is the grid's
    // only source here.
    std::ofstream(out.base / "areas" / "tarnwick.world", std::ios::binary) << file.dump(1);
    // This can fall short of the request when the recipes or the candidate cells run out.
    out.areas = static_cast<int>(world.size());
    out.build_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return out;
}

}  // namespace bench
