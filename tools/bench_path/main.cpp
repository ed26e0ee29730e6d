// bench_path: times click-to-move searches on the shipped world, so a search that would freeze a frame
// shows up here first. Cases: the longest walk across three areas (west edge of the western area to the
// east edge of the eastern one), a click into a small sealed pocket, a click into the largest region the
// player cannot reach, a click into a whole area sealed off in memory, and a spread of clicks over the
// main grid (after the sealing); then the worst case of all. Usage: bench_path [--base DIR]
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <deque>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "shell/game.hpp"
#include "shell/paths.hpp"
#include "world/flexible_pathfinding.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"

namespace {

using tw::GlobalTile;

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
    explicit Bench(tw::Game& game) : game_(game), finder_(*game.flexible_pathfinder()), move_(*game.movement_manager()) {}

    Result search(const std::string& name, GlobalTile from, GlobalTile to) {
        Result r;
        r.name = name;
        auto t0 = std::chrono::steady_clock::now();
        std::vector<GlobalTile> path = finder_.find_path(from.first, from.second, to.first, to.second);
        r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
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

    tw::Game& game_;
    tw::SimplePathfinder& finder_;
    tw::MovementManager& move_;
};

void print(const Result& r) {
    std::printf("%-34s %9.2f ms  %7d expansions  %5d probe  path %4zu%s\n", r.name.c_str(), r.ms, r.expansions, r.probe,
                r.length, r.gave_up ? "  (gave up)" : "");
}

}  // namespace

int main(int argc, char** argv) {
    tw::paths::init(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--base" && i + 1 < argc) tw::paths::set_base_dir(argv[++i]);
        else {
            std::cerr << "usage: bench_path [--base DIR]\n";
            return 2;
        }
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    std::streambuf* console = std::cout.rdbuf(nullptr);  // the game's loading lines are not the report
    auto game = std::make_unique<tw::Game>(true);
    std::cout.rdbuf(console);
    Bench bench(*game);
    tw::Area* hub = game->world().current_area();
    if (!hub) {
        std::cerr << "bench_path: no start area\n";
        return 1;
    }
    int size = hub->grid_size;
    std::set<GlobalTile> open = bench.open_tiles();
    std::vector<std::vector<GlobalTile>> groups = bench.regions(open, size);
    GlobalTile me = bench.move_.player_global();
    const std::vector<GlobalTile>* home = nullptr;
    for (const auto& g : groups)
        if (std::find(g.begin(), g.end(), me) != g.end()) home = &g;
    std::printf("main grid: %zu open tiles in %zu regions; the player's region holds %zu\n", open.size(), groups.size(),
                home ? home->size() : 0);

    std::vector<Result> results;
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
        game->movement_manager()->place_player(game->world().world_grid().at(west_cell),
                                               static_cast<int>(tw::floor_mod(west.first, size)), west.second);
        results.push_back(bench.search("across three areas", west, east));
        game->movement_manager()->place_player("test-hub", 20, 13);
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
    if (tw::Area* east = game->world().preload_area("wendle-crossing")) {
        for (int i = 0; i < east->grid_size; ++i) {
            east->terrain_data[0][i] = east->terrain_data[east->grid_size - 1][i] = "004";
            east->terrain_data[i][0] = east->terrain_data[i][east->grid_size - 1] = "004";
        }
        int mid = east->grid_size / 2;
        results.push_back(bench.search("large closed region (sealed area)", me,
                                       {east->world_x * east->grid_size + mid, east->world_y * east->grid_size + mid}));
    }
    // 4. Clicks on every 7th tile of the grid (reachable or not, walls included), from the hub.
    Result worst_click;
    double total = 0;
    int clicks = 0;
    for (const auto& [cell, id] : game->world().world_grid())
        for (int y = 3; y < size; y += 7)
            for (int x = 3; x < size; x += 7) {
                GlobalTile goal{cell.first * size + x, cell.second * size + y};
                Result r = bench.search("worst of the spread clicks", me, goal);
                total += r.ms;
                ++clicks;
                if (r.ms > worst_click.ms) worst_click = r;
            }
    std::printf("spread clicks: %d, mean %.2f ms\n", clicks, clicks ? total / clicks : 0.0);
    results.push_back(worst_click);

    for (const Result& r : results) print(r);
    const Result* worst = &results.front();
    for (const Result& r : results)
        if (r.ms > worst->ms) worst = &r;
    std::printf("worst case: %s, %.2f ms, %d expansions (limit %d)\n", worst->name.c_str(), worst->ms, worst->expansions,
                tw::SimplePathfinder::MAX_STEPS);
    game.reset();
    SDL_Quit();
    return 0;
}
