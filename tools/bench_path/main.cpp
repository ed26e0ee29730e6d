// bench_path: times click-to-move searches, so a search that would freeze a frame shows up here first.
// On the shipped world: the longest walk across three areas (west edge of the western area to the east
// edge of the eastern one), a click into a small sealed pocket, a click into the largest region the
// player cannot reach, a click into a whole area sealed off in memory, and a spread of clicks over the
// main grid (after the sealing). Then on a synthetic wide world of 8 x 6 areas cut by a long wall (the
// size the world is growing to): a walk around the wall's end, a walk from corner to corner, a click
// across the wall once its gap is closed (everything on the near side is flooded), and a spread of
// clicks. The worst case of each world closes its block.
// Usage: bench_path [--base DIR] [--limit EXPANSIONS] [--wall] (--wall: times by the wall clock, as figures
// taken before processor time was used here)
#include <SDL.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <algorithm>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "shell/game.hpp"
#include "shell/paths.hpp"
#include "world/flexible_pathfinding.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"

namespace {

namespace fs = std::filesystem;
using tw::GlobalTile;

// The synthetic wide world: columns x rows areas of 40 x 40; the wall runs down the west edge of
// column WALL_COLUMN and stops GAP tiles short of the bottom.
constexpr int WIDE_COLUMNS = 8;
constexpr int WIDE_ROWS = 6;
constexpr int WIDE_SIZE = 40;
constexpr int WALL_COLUMN = 4;
constexpr int GAP = 3;
constexpr const char* GRASS = "000";
constexpr const char* FOREST = "003";
constexpr const char* ROAD = "002";
constexpr const char* WALL = "004";

// This thread's processor time so far (ms): a busy shared machine stretches wall-clock figures by
// whatever else runs, processor time much less.
bool g_wall_clock = false;

double thread_ms() {
    timespec t{};
    clock_gettime(g_wall_clock ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Result {
    std::string name;
    double ms = 0;
    int expansions = 0;
    int probe = 0;
    size_t length = 0;
    bool gave_up = false;
};

class Bench {
public:
    Bench(tw::Game& game, int limit)
        : game_(game), finder_(*game.flexible_pathfinder()), move_(*game.movement_manager()), limit_(limit) {}

    // One search, timed `runs` times in processor time; the median counts (the machines are shared and noisy).
    Result search(const std::string& name, GlobalTile from, GlobalTile to, int runs = 7) {
        Result r;
        r.name = name;
        std::vector<double> times;
        std::vector<GlobalTile> path;
        for (int i = 0; i < runs; ++i) {
            double t0 = thread_ms();
            path = finder_.find_path(from.first, from.second, to.first, to.second, limit_);
            times.push_back(thread_ms() - t0);
        }
        std::sort(times.begin(), times.end());
        r.ms = times[times.size() / 2];
        r.expansions = finder_.last_expansions();
        r.probe = finder_.last_probe_expansions();
        r.length = path.size();
        r.gave_up = finder_.last_gave_up();
        return r;
    }

    // Every open tile of the main grid (for the player's traits), as global tiles.
    std::set<GlobalTile> open_tiles() {
        std::set<GlobalTile> open;
        tw::World& world = game_.world();
        for (const auto& [cell, id] : world.world_grid()) {
            tw::Area* area = world.preload_area(id);
            if (!area) continue;
            int size = area->grid_size;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (move_.is_open_tile(*area, x, y, std::string()))
                        open.insert({cell.first * size + x, cell.second * size + y});
        }
        return open;
    }

    // Connected groups of open tiles (eight neighbours, no corner steps between areas).
    std::vector<std::vector<GlobalTile>> regions(const std::set<GlobalTile>& open, int size) {
        std::vector<std::vector<GlobalTile>> out;
        std::set<GlobalTile> seen;
        for (const GlobalTile& t : open) {
            if (seen.count(t)) continue;
            std::vector<GlobalTile> group;
            std::deque<GlobalTile> queue{t};
            seen.insert(t);
            while (!queue.empty()) {
                GlobalTile c = queue.front();
                queue.pop_front();
                group.push_back(c);
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy) {
                        GlobalTile n{c.first + dx, c.second + dy};
                        bool cx = tw::floor_div(c.first, size) != tw::floor_div(n.first, size);
                        bool cy = tw::floor_div(c.second, size) != tw::floor_div(n.second, size);
                        if ((!dx && !dy) || (cx && cy) || !open.count(n) || seen.count(n)) continue;
                        seen.insert(n);
                        queue.push_back(n);
                    }
            }
            out.push_back(std::move(group));
        }
        return out;
    }

    // Clicks on every 7th tile of the main grid (reachable or not, walls included) from `me`.
    Result spread(GlobalTile me, int size) {
        Result worst;
        worst.name = "worst of the spread clicks";
        GlobalTile worst_goal = me;
        double total = 0;
        int clicks = 0;
        for (const auto& [cell, id] : game_.world().world_grid())
            for (int y = 3; y < size; y += 7)
                for (int x = 3; x < size; x += 7) {
                    GlobalTile goal{cell.first * size + x, cell.second * size + y};
                    Result r = search(worst.name, me, goal, 1);
                    total += r.ms;
                    ++clicks;
                    if (r.ms > worst.ms) {
                        worst = r;
                        worst_goal = goal;
                    }
                }
        std::printf("spread clicks: %d, mean %.2f ms\n", clicks, clicks ? total / clicks : 0.0);
        // The slowest click, timed again like the named cases.
        return search(worst.name, me, worst_goal);
    }

    tw::Game& game_;
    tw::SimplePathfinder& finder_;
    tw::MovementManager& move_;
    int limit_;
};

void print(const Result& r) {
    std::printf("%-34s %9.2f ms  %7d expansions  %5d probe  path %4zu%s\n", r.name.c_str(), r.ms, r.expansions, r.probe,
                r.length, r.gave_up ? "  (gave up)" : "");
}

void print_block(const std::string& title, const std::vector<Result>& results, int limit) {
    if (results.empty()) return;
    for (const Result& r : results) print(r);
    const Result* worst = &results.front();
    for (const Result& r : results)
        if (r.ms > worst->ms) worst = &r;
    std::printf("worst case on %s: %s, %.2f ms, %d expansions (limit %d)\n\n", title.c_str(), worst->name.c_str(),
                worst->ms, worst->expansions, limit);
}

std::unique_ptr<tw::Game> quiet_game() {
    std::streambuf* console = std::cout.rdbuf(nullptr);  // the game's loading lines are not the report
    auto game = std::make_unique<tw::Game>(true);
    std::cout.rdbuf(console);
    return game;
}

std::vector<Result> shipped_world(tw::Game& game, int limit) {
    Bench bench(game, limit);
    std::vector<Result> results;
    tw::Area* hub = game.world().current_area();
    if (!hub) {
        std::cerr << "bench_path: no start area\n";
        return results;
    }
    int size = hub->grid_size;
    std::set<GlobalTile> open = bench.open_tiles();
    std::vector<std::vector<GlobalTile>> groups = bench.regions(open, size);
    GlobalTile me = bench.move_.player_global();
    const std::vector<GlobalTile>* home = nullptr;
    for (const auto& g : groups)
        if (std::find(g.begin(), g.end(), me) != g.end()) home = &g;
    std::printf("shipped world: %zu open tiles in %zu regions; the player's region holds %zu\n", open.size(),
                groups.size(), home ? home->size() : 0);

    // 1. West edge of the western area to the east edge of the eastern one, both in the player's region.
    if (home) {
        GlobalTile west = home->front(), east = home->front();
        for (const GlobalTile& t : *home) {
            int row = static_cast<int>(tw::floor_mod(t.second, size));
            if (t.second < 0 || t.second >= size) continue;  // the hub's row of areas
            if (t.first < west.first || (t.first == west.first && std::abs(row - 20) < std::abs(west.second - 20))) west = t;
            if (t.first > east.first || (t.first == east.first && std::abs(row - 20) < std::abs(east.second - 20))) east = t;
        }
        tw::Cell west_cell{static_cast<int>(tw::floor_div(west.first, size)), 0};
        game.movement_manager()->place_player(game.world().world_grid().at(west_cell),
                                              static_cast<int>(tw::floor_mod(west.first, size)), west.second);
        results.push_back(bench.search("across three areas", west, east));
        game.movement_manager()->place_player("test-hub", 20, 13);
        me = bench.move_.player_global();
    }
    // 2. The smallest sealed pocket; 3. the largest region out of reach.
    const std::vector<GlobalTile>* smallest = nullptr;
    const std::vector<GlobalTile>* largest = nullptr;
    for (const auto& g : groups) {
        if (&g == home) continue;
        if (!smallest || g.size() < smallest->size()) smallest = &g;
        if (!largest || g.size() > largest->size()) largest = &g;
    }
    if (smallest)
        results.push_back(bench.search("unreachable pocket (" + std::to_string(smallest->size()) + " tiles)", me,
                                       smallest->front()));
    if (largest)
        results.push_back(bench.search("closed region (" + std::to_string(largest->size()) + " tiles)", me,
                                       (*largest)[largest->size() / 2]));
    // 3b. The shipped world has no large sealed region, so one is made in memory: the eastern
    // neighbour's border becomes wall, and a click into its middle floods everything the player reaches.
    if (tw::Area* east = game.world().preload_area("wendle-crossing")) {
        for (int i = 0; i < east->grid_size; ++i) {
            east->terrain_data[0][i] = east->terrain_data[east->grid_size - 1][i] = WALL;
            east->terrain_data[i][0] = east->terrain_data[i][east->grid_size - 1] = WALL;
        }
        int mid = east->grid_size / 2;
        results.push_back(bench.search("large closed region (sealed area)", me,
                                       {east->world_x * east->grid_size + mid, east->world_y * east->grid_size + mid}));
    }
    // 4. The spread of clicks from the hub.
    results.push_back(bench.spread(me, size));
    return results;
}

// Writes the wide world into `base`/areas: grass with bands of forest, a road along each area's middle
// row, and the long wall. The area at cell (0, 0) is the hub, where every game starts.
void write_wide_world(const fs::path& base) {
    fs::create_directories(base / "areas");
    nlohmann::ordered_json grid = nlohmann::ordered_json::object();
    for (int cy = 0; cy < WIDE_ROWS; ++cy)
        for (int cx = 0; cx < WIDE_COLUMNS; ++cx) {
            std::string id = cx == 0 && cy == 0 ? "test-hub" : "wide-" + std::to_string(cx) + "-" + std::to_string(cy);
            grid[std::to_string(cx) + "," + std::to_string(cy)] = id;
            nlohmann::ordered_json rows = nlohmann::ordered_json::array();
            for (int y = 0; y < WIDE_SIZE; ++y) {
                nlohmann::ordered_json row = nlohmann::ordered_json::array();
                for (int x = 0; x < WIDE_SIZE; ++x) {
                    int gy = cy * WIDE_SIZE + y;
                    const char* t = GRASS;
                    if ((x * 7 + y * 3 + cx * 5 + cy * 11) % 13 < 3) t = FOREST;
                    if (y == WIDE_SIZE / 2) t = ROAD;
                    if (cx == WALL_COLUMN && x == 0 && gy < WIDE_ROWS * WIDE_SIZE - GAP) t = WALL;
                    row.push_back(t);
                }
                rows.push_back(row);
            }
            nlohmann::ordered_json area = {{"area_name", id}, {"grid_size", WIDE_SIZE}, {"terrain_data", rows}};
            std::ofstream(base / "areas" / (id + ".area")) << area.dump();
        }
    std::ofstream(base / "areas" / "tarnwick.world") << nlohmann::ordered_json{{"areas", grid}}.dump(1);
}

std::vector<Result> wide_world(tw::Game& game, int limit) {
    Bench bench(game, limit);
    std::vector<Result> results;
    int size = WIDE_SIZE;
    int wall_x = WALL_COLUMN * size;
    std::printf("wide world: %zu areas of %d x %d, a wall down x = %d open for the last %d rows\n",
                game.world().world_grid().size(), size, size, wall_x, GAP);
    results.push_back(bench.search("around the long wall", {wall_x - 10, 5}, {wall_x + 10, 5}));
    results.push_back(bench.search("corner to corner", {2, 2}, {WIDE_COLUMNS * size - 3, WIDE_ROWS * size - 3}));
    results.push_back(bench.spread({20, 13}, size));
    // The gap closed: a click across the wall floods the whole near side before it answers.
    for (int y = 0; y < size; ++y) {
        std::string id = "wide-" + std::to_string(WALL_COLUMN) + "-" + std::to_string(WIDE_ROWS - 1);
        if (tw::Area* a = game.world().preload_area(id)) a->terrain_data[static_cast<size_t>(y)][0] = WALL;
    }
    results.push_back(bench.search("across the sealed wall", {wall_x - 10, 5}, {wall_x + 10, 5}));
    return results;
}

}  // namespace

int main(int argc, char** argv) {
    tw::paths::init(argv[0]);
    int limit = tw::SimplePathfinder::MAX_STEPS;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--base" && i + 1 < argc) {
            tw::paths::set_base_dir(argv[++i]);
        } else if (a == "--limit" && i + 1 < argc) {
            limit = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--wall") {
            g_wall_clock = true;
        } else {
            std::cerr << "usage: bench_path [--base DIR] [--limit EXPANSIONS] [--wall]\n";
            return 2;
        }
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    fs::path shipped_base = tw::paths::get_base_dir();
    {
        auto game = quiet_game();
        print_block("the shipped world", shipped_world(*game, limit), limit);
    }
    // The wide world borrows the shipped data and art; only its areas are its own.
    std::string pattern = (fs::temp_directory_path() / "tw_bench_world_XXXXXX").string();
    if (::mkdtemp(pattern.data())) {
        fs::path base = pattern;
        std::error_code ec;
        fs::create_directory_symlink(shipped_base / "data", base / "data", ec);
        fs::create_directory_symlink(shipped_base / "assets", base / "assets", ec);
        write_wide_world(base);
        tw::paths::set_base_dir(base);
        {
            auto game = quiet_game();
            print_block("the wide world", wide_world(*game, limit), limit);
        }
        tw::paths::set_base_dir(shipped_base);
        fs::remove_all(base, ec);
    }
    SDL_Quit();
    return 0;
}
