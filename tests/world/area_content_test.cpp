// Checks the committed world: both grids, every area file, and the references between them.
#include "source_dir.hpp"
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "actors/mob_authoring.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "quests/quest_gear_stock.hpp"
#include "test_support.hpp"
#include "area_generation.hpp"

namespace tw::areagen {
namespace {

namespace fs = std::filesystem;

// Points at the source tree, so the committed files are tested. AREAS is built from ROOT and has
// to stay below it, because globals in one file are initialised in order.
const fs::path ROOT = TW_SOURCE_DIR;
const fs::path AREAS = ROOT / "areas";

// A missing file and invalid JSON both give a null value instead of an exception, so a test can
// name the bad file itself.
Json load(const fs::path& p) {
    std::ifstream in(p);
    if (!in) return Json();
    try {
        return Json::parse(in);
    } catch (const std::exception&) {
        return Json();
    }
}

const TerrainRules& rules() {
    static const TerrainRules r(load(ROOT / "data" / "terrain_types.json"));
    return r;
}

// The defaulted comparison orders by x and then y, which is what lets a Cell be a std::map key.
struct Cell {
    int x, y;
    auto operator<=>(const Cell&) const = default;
};

// Turns a grid file into a map from cell to area id. A key such as "-1,2" is split at the comma
// into x = -1 and y = 2; text that isn't a number makes std::stoi throw and fails the calling
// test.
std::map<Cell, std::string> grid_of(const char* file) {
    std::map<Cell, std::string> out;
    Json w = load(AREAS / file);
    for (auto it = w["areas"].begin(); it != w["areas"].end(); ++it) {
        const std::string& key = it.key();
        size_t comma = key.find(',');
        out[{std::stoi(key.substr(0, comma)), std::stoi(key.substr(comma + 1))}] = it.value().get<std::string>();
    }
    return out;
}

// Every area of both grids, by id.
const std::map<std::string, Json>& areas() {
    // Loaded once, on first use, and shared by the tests. An area file that can't be read stays in
    // the map as null, so EveryGridCellHasAWellFormedArea can report its id.
    static const std::map<std::string, Json> all = [] {
        std::map<std::string, Json> m;
        for (const char* w : {"tarnwick.world", "limbo.world"})
            for (const auto& [cell, id] : grid_of(w)) m[id] = load(AREAS / (id + ".area"));
        return m;
    }();
    return all;
}

// Rows are strings of ids separated by spaces, with y choosing the row and x the position in it.
// For the row "006 001 017", x = 1 reads two ids and returns "001". A position outside the area,
// negative ones included, gives an empty string.
std::string tile_at(const Json& area, int x, int y) {
    const Json& rows = area["terrain_data"];
    if (y < 0 || y >= static_cast<int>(rows.size())) return "";
    std::istringstream row(rows[static_cast<size_t>(y)].get<std::string>());
    std::string id;
    for (int i = 0; i <= x && row >> id; ++i)
        if (i == x) return id;
    return "";
}

TEST(WorldContent, EveryGridCellHasAWellFormedArea) {
    auto main = grid_of("tarnwick.world");
    const Cell origin{0, 0};
    ASSERT_EQ(main.count(origin), 1u);
    EXPECT_EQ(main.at(origin), "test-hub");
    EXPECT_GE(grid_of("limbo.world").size(), 2u);
    // Assertions stop at the first malformed area, because the tile lookups that follow rely on
    // the object and its row count being right.
    for (const auto& [id, area] : areas()) {
        ASSERT_TRUE(area.is_object()) << id << ".area is missing or not JSON";
        int size = static_cast<int>(get_int(area, "grid_size", 40));
        ASSERT_EQ(area["terrain_data"].size(), static_cast<size_t>(size)) << id;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) ASSERT_TRUE(rules().known(tile_at(area, x, y))) << id << " " << x << "," << y;
    }
}

// The tile at 20,20 is also where the reachability walk further down starts.
TEST(WorldContent, HubHomeTilesArePassable) {
    const Json& hub = areas().at("test-hub");
    for (auto [x, y] : {std::pair{20, 20}, std::pair{20, 13}}) EXPECT_TRUE(rules().passable(tile_at(hub, x, y)));
}

TEST(WorldContent, LimboHoldsTheStartingKit) {
    Json limbo = load(AREAS / "limbo.area");
    std::set<std::string> ids;
    for (const Json& i : limbo["items"]) ids.insert(get_str(i, "id"));
    for (const char* k : {"kit_sword", "kit_charm", "kit_heal", "kit_recall", "kit_shield"}) EXPECT_TRUE(ids.count(k)) << k;
}

// Mobs and items share one set of ids, so a creature can't reuse an item's id either. References
// are resolved in a second pass, once the item ids of all areas are known, because a creature may
// carry something defined in an area that is visited later.
TEST(WorldContent, IdsAreUniqueAndReferencesResolve) {
    std::map<std::string, std::string> owner;
    std::set<std::string> items;
    // emplace keeps the first owner when the id is already taken, so the message can name both
    // places.
    auto claim = [&](const std::string& id, const std::string& area) {
        auto [it, fresh] = owner.emplace(id, area);
        EXPECT_TRUE(fresh) << "id '" << id << "' is used in " << it->second << " and " << area;
    };
    // The items of limbo.area are claimed here, apart from the grid areas. If that file were also
    // a grid cell, its ids would be claimed twice and reported as duplicates.
    Json limbo = load(AREAS / "limbo.area");
    for (const Json& i : limbo["items"]) claim(get_str(i, "id"), "limbo"), items.insert(get_str(i, "id"));
    for (const auto& [id, area] : areas()) {
        for (const Json& m : area["mobs"]) claim(get_str(m, "id"), id);
        for (const Json& i : area["items"]) claim(get_str(i, "id"), id), items.insert(get_str(i, "id"));
    }
    for (const auto& [id, area] : areas()) {
        for (const Json& m : area["mobs"]) {
            std::vector<std::string> refs;
            // An equipment entry is either an item id or an object with its own "id"; both end up
            // in the same list of references.
            if (const Json* eq = find_key(m, "equipment"); eq && eq->is_object())
                for (const Json& v : *eq) refs.push_back(v.is_string() ? v.get<std::string>() : get_str(v, "id"));
            for (const char* k : {"inventory", "shopkeeper_inventory"})
                if (const Json* list = find_key(m, k); list && list->is_array())
                    for (const Json& r : *list) refs.push_back(r.get<std::string>());
            for (const std::string& r : refs) EXPECT_TRUE(items.count(r)) << get_str(m, "id") << " refers to " << r;
        }
        for (const Json& i : area["items"]) {
            for (const char* k : {"container_id", "container_parent"})
                if (i.contains(k)) {
                    EXPECT_TRUE(items.count(get_str(i, k))) << get_str(i, "id") << " " << k;
                }
        }
    }
}

TEST(WorldContent, TransitionsLandOnPassableTilesOfExistingAreas) {
    int prompts = 0;
    for (const auto& [id, area] : areas())
        for (const Json& t : area["transitions"]) {
            std::string dest = get_str(t, "dest_file");
            // The ending ".area" has 5 characters, so a longer name is needed to leave at least
            // one for the id: "a.area" gives "a".
            ASSERT_TRUE(dest.size() > 5 && dest.ends_with(".area")) << id;
            std::string dest_id = dest.substr(0, dest.size() - 5);
            ASSERT_TRUE(areas().count(dest_id)) << id << " leads to the unknown area " << dest_id;
            // The default of -1 lies outside every area, so a missing coordinate finds no tile
            // instead of passing as column or row 0.
            int x = static_cast<int>(get_int(t, "dest_x", -1)), y = static_cast<int>(get_int(t, "dest_y", -1));
            EXPECT_TRUE(rules().passable(tile_at(areas().at(dest_id), x, y))) << id << " -> " << dest_id << " " << x << "," << y;
            EXPECT_TRUE(rules().passable(tile_at(area, static_cast<int>(get_int(t, "source_x")), static_cast<int>(get_int(t, "source_y")))));
            prompts += !get_str(t, "prompt").empty();
        }
    EXPECT_GE(prompts, 1);
}

// Each neighbouring pair needs at least one place where both facing edge tiles are passable; two
// open tiles that don't face each other aren't enough. Where a cell has no neighbour, the edge
// counts towards the rim, and one open rim tile in the whole world will do.
TEST(WorldContent, NeighboursShareAWalkableSeamAndTheRimIsOpen) {
    auto main = grid_of("tarnwick.world");
    bool rim_open = false;
    for (const auto& [cell, id] : main) {
        const Json& a = areas().at(id);
        for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{-1, 0}, std::pair{0, -1}}) {
            auto n = main.find({cell.x + dx, cell.y + dy});
            int shared = 0, edge_open = 0;
            for (int k = 0; k < 40; ++k) {
                // The index k runs along the edge facing (dx, dy). For dx = 1 and k = 7, tile (39,
                // 7) here faces (0, 7) there; for dy = -1, tile (7, 0) faces (7, 39).
                int ax = dx == 1 ? 39 : dx == -1 ? 0 : k, ay = dy == 1 ? 39 : dy == -1 ? 0 : k;
                bool here = rules().passable(tile_at(a, ax, ay));
                edge_open += here;
                // The tile just across the seam: the opposite edge of the neighbour, same row or column.
                int bx = dx ? 39 - ax : ax, by = dy ? 39 - ay : ay;
                if (n != main.end()) shared += here && rules().passable(tile_at(areas().at(n->second), bx, by));
            }
            if (n == main.end())
                rim_open = rim_open || edge_open > 0;
            else
                EXPECT_GT(shared, 0) << id << " and " << n->second << " share no walkable seam";
        }
    }
    EXPECT_TRUE(rim_open) << "no edge leads off the world";
}

// A walker with no traits, starting on the hub's home tile, reaches every area of both grids (across
// seams of the main grid and through portals) and every land creature in them: nothing the quest
// givers can name lies out of reach.
TEST(WorldContent, EveryAreaAndLandCreatureCanBeWalkedToFromTheHub) {
    // The walk needs the grid in both directions: from id to cell to know where it stands, and
    // from cell to id to find the neighbour. Areas of the limbo grid get no cell, so stepping off
    // their edge leads nowhere and only transitions connect them.
    auto main = grid_of("tarnwick.world");
    std::map<std::string, Cell> cell_of;
    for (const auto& [cell, id] : main) cell_of[id] = cell;
    // Terrain rows split once: the walk looks at every tile of the world.
    std::map<std::string, std::vector<std::vector<std::string>>> tiles;
    for (const auto& [id, area] : areas()) {
        auto& rows = tiles[id];
        for (const Json& row : area["terrain_data"]) {
            std::istringstream in(row.get<std::string>());
            rows.emplace_back(std::istream_iterator<std::string>(in), std::istream_iterator<std::string>());
        }
    }
    // Indexing tiles with an unknown id would add an empty entry, so the walk checks that the area
    // exists before calling this.
    auto passable = [&](const std::string& id, int x, int y) {
        const auto& rows = tiles[id];
        return y >= 0 && y < static_cast<int>(rows.size()) && x >= 0 && x < static_cast<int>(rows[y].size()) &&
               rules().passable(rows[y][x]);
    };
    using Spot = std::tuple<std::string, int, int>;
    std::set<Spot> seen{{"test-hub", 20, 20}};
    std::vector<Spot> open{{"test-hub", 20, 20}};
    while (!open.empty()) {
        // The spot is copied, not referenced, because pop_back destroys the element on the next
        // line.
        auto [id, x, y] = open.back();
        open.pop_back();
        std::vector<Spot> next;
        for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{-1, 0}, std::pair{0, -1}}) {
            int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < 40 && ny < 40) {
                next.push_back({id, nx, ny});
            } else if (auto c = cell_of.find(id); c != cell_of.end()) {
                auto n = main.find({c->second.x + dx, c->second.y + dy});
                // Wraps the step onto the opposite edge: x = 39 moving right gives 40, and (40 +
                // 40) % 40 = 0; moving left from 0 gives -1, which becomes 39. Adding 40 first
                // keeps the remainder from being negative, and the other coordinate is unchanged.
                if (n != main.end()) next.push_back({n->second, (nx + 40) % 40, (ny + 40) % 40});
            }
        }
        // A transition is an extra way on from its source tile, beside the four steps, so its
        // destination goes through the same checks as they do.
        for (const Json& t : areas().at(id)["transitions"])
            if (get_int(t, "source_x") == x && get_int(t, "source_y") == y) {
                std::string dest = get_str(t, "dest_file");
                next.push_back({dest.substr(0, dest.size() - 5), static_cast<int>(get_int(t, "dest_x")), static_cast<int>(get_int(t, "dest_y"))});
            }
        // A spot joins the stack only when it is first inserted into seen. Each tile is therefore
        // expanded once, and the walk ends even though areas and portals form loops.
        for (const Spot& s : next)
            if (areas().count(std::get<0>(s)) && passable(std::get<0>(s), std::get<1>(s), std::get<2>(s)) && seen.insert(s).second)
                open.push_back(s);
    }
    std::set<std::string> reached;
    for (const Spot& s : seen) reached.insert(std::get<0>(s));
    for (const auto& [id, area] : areas()) {
        EXPECT_TRUE(reached.count(id)) << id << " cannot be walked to from the hub";
        for (const Json& m : area["mobs"]) {
            std::string movement = get_str(m, "movement");
            // The walker uses passable tiles only, so creatures that live in or swim through water
            // aren't held to its reach.
            if (movement == "AQUATIC" || movement == "SWIMMER") continue;
            EXPECT_TRUE(seen.count({id, static_cast<int>(get_int(m, "grid_x")), static_cast<int>(get_int(m, "grid_y"))}))
                << get_str(m, "id") << " in " << id << " stands out of reach";
        }
    }
}

TEST(WorldContent, CreaturesFitTheirAreasAndTiles) {
    for (const auto& [id, area] : areas()) {
        const Json& band = area["level_range"];
        for (const Json& m : area["mobs"]) {
            int level = static_cast<int>(get_int(m, "level", 1));
            EXPECT_GE(level, get_int(band, "min_level")) << get_str(m, "id");
            EXPECT_LE(level, get_int(band, "max_level")) << get_str(m, "id");
            std::string t = tile_at(area, static_cast<int>(get_int(m, "grid_x")), static_cast<int>(get_int(m, "grid_y")));
            EXPECT_NE(t, "001") << get_str(m, "id") << " stands on the shrine";
            // AQUATIC creatures must stand on one of these two tile ids, and walking creatures on
            // a passable tile. A SWIMMER may stand on either kind, so only the level and shrine
            // checks apply to it.
            if (get_str(m, "movement") == "AQUATIC") {
                EXPECT_TRUE(t == "006" || t == "017") << get_str(m, "id");
            } else if (get_str(m, "movement") != "SWIMMER") {
                EXPECT_TRUE(rules().passable(t)) << get_str(m, "id");
            }
        }
    }
}

// Rebuilds each area from its recipe and compares the text with the committed file byte for byte,
// so an edit to a recipe, a template or the shipped tables fails here until the areas are built
// again.
TEST(WorldContent, CommittedAreasMatchTheirRecipes) {
    Json templates = load(ROOT / "tools" / "area_builder" / "templates.json");
    // The builder bakes every creature's peer power with the shipped tables.
    std::unique_ptr<AssetManager> assets;
    {
        // The capture ends with this block, while the assets outlive it through the pointer
        // declared outside.
        test::CaptureStdout quiet;
        assets = std::make_unique<AssetManager>(ROOT / "data", false);
    }
    ItemGenerator generator(ROOT / "data");
    int checked = 0;
    for (const auto& e : fs::directory_iterator(ROOT / "tools" / "area_builder" / "recipes")) {
        Json recipe = load(e.path());
        AreaBuild b = build_area(recipe, rules(), templates);
        // Wares and baked values are part of the committed text, so both steps must run before the
        // comparison. Problems with the wares go into the same error list as those of the build.
        add_quest_gear_wares(b.area, generator, b.errors);
        bake_area_mobs(*assets, b.area);
        EXPECT_TRUE(b.errors.empty()) << e.path();
        // Binary mode makes line endings count as well. A missing area file reads as empty text
        // and is reported as stale.
        std::ifstream in(AREAS / (get_str(recipe, "id") + ".area"), std::ios::binary);
        std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, area_file_text(b.area)) << get_str(recipe, "id") << " is stale: run area_builder --all";
        ++checked;
    }
    // Without this, an empty recipes folder would pass with nothing compared.
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace tw::areagen
