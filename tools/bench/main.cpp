// bench: measures the costs we keep budgets for, on this machine, and prints them. Not a test: the
// machines are shared and noisy, so figures are read by people, not asserted.
//
// Without arguments it prints the budget figures side by side: the headless start-up, a full frame
// at 1024 x 768, 1280 x 800 and 1920 x 1080 on the software renderer (drawn and flushed, no PNG written; with
// the figure for blending forced everywhere beside it), an idle frame whose drawing is skipped, text
// measurement, and the worst click-to-move searches (from bench_path, run beside this tool).
// `all` prints every figure side by side: frames at three sizes in the ordinary, fight and menu scenes,
// then rounds, the worst path and start-up on the shipped world and on a synthetic one of 200 areas.
// `--areas N` (with `--seed S`) runs the chosen figures on a synthetic world of N areas instead.
// Usage: bench [budgets|startup [BASE]|save|world|frame|map|text|skills|inventory|mobs|all] [--areas N] [--seed S]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "shell/display.hpp"
#include "shell/game.hpp"
#include "shell/paths.hpp"
#include "actors/mob_manager.hpp"
#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "items/item_generator.hpp"
#include "persistence/user_prefs.hpp"
#include "shell/game_config.hpp"
#include "shell/tick_manager.hpp"
#include "skills/skill_manager.hpp"
#include "ui/draw.hpp"
#include "ui/renderer.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui.hpp"
#include "ui/overlays.hpp"
#include "ui/panels/map_panel.hpp"
#include "world/world.hpp"
#include "frame_scenes.hpp"
#include "synthetic_world.hpp"

namespace bench {
void save_figures();
}

namespace {

// Median of `runs` timings of `fn`, in milliseconds, after `warmup` untimed calls.
double median_ms(const std::function<void()>& fn, int runs = 60, int warmup = 5) {
    for (int i = 0; i < warmup; ++i) fn();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// This thread's processor time so far, in milliseconds.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Median processor time of `runs` calls of `fn` (ms): the budgets are in processor time, which a busy
// machine's other work does not inflate the way it does the wall clock.
double median_cpu_ms(const std::function<void()>& fn, int runs = 60, int warmup = 5) {
    for (int i = 0; i < warmup; ++i) fn();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double t0 = thread_cpu_ms();
        fn();
        times.push_back(thread_cpu_ms() - t0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A full log: 500 lines of colour-tagged combat text, as a long fight leaves it.
void fill_log(tw::Game& game) {
    for (int i = 0; i < 520; ++i)
        game.add_message("<red>the mangy hill wolf</red> bites <green>you</green> for <red>" + std::to_string(i) +
                         "</red> damage, and you stagger back under the weight of it");
}

// A full frame at a window size: every panel, the world view and the log, drawn and flushed; the
// median processor time (ms).
double frame_ms(tw::Game& game, int width, int height, bool blending_forced = false, bool every_layer = false) {
    game.set_screen_size(width, height);
    tw::draw::set_blending_forced(blending_forced);
    tw::draw::set_full_overdraw(every_layer);
    double ms = median_cpu_ms([&] { game.render(); });
    tw::draw::set_blending_forced(false);
    tw::draw::set_full_overdraw(false);
    return ms;
}

// A full frame at 1280 x 800 with the inventory open over a pack of 60 generated items of every kind
// (stacks, sections and swatches laid out and drawn every frame); the pack is emptied again after.
double inventory_frame_ms(tw::Game& game) {
    tw::Player& p = game.player();
    std::vector<tw::RecordPtr> kept = p.inventory;
    tw::RandomSource rng(60);
    const char* kinds[] = {"weapon", "armor", "jewelry", "consumable", "consumable", "treasure"};
    for (int i = 0; i < 60 && game.item_generator(); ++i) {
        tw::Json item = game.item_generator()->generate_item(20, rng, kinds[i % 6]);
        if (item.is_null()) continue;
        char id[32];
        std::snprintf(id, sizeof id, "rnd_be%010d", i);
        item["id"] = id;
        game.assets().register_item(item);
        p.add_item(std::make_shared<tw::Json>(item));
    }
    game.set_screen_size(1280, 800);
    if (!game.ui()->inventory_visible()) game.ui()->toggle_inventory();
    double ms = frame_ms(game, 1280, 800);
    game.ui()->toggle_inventory();
    p.inventory = kept;
    return ms;
}

// The main loop's frame when nothing changed: the update runs, the drawing is skipped.
double idle_frame_ms(tw::Game& game) {
    int64_t now = game.now_ms();
    game.update(now);
    game.render();
    // Frames of 4 ms never reach a heartbeat within a timing, so none of them has anything to draw.
    return median_cpu_ms([&] {
        game.update(now += 4);
        game.render_if_changed();
    }, 40, 2);
}

// Microseconds per measurement of the log's lines: cached (every line measured before) and the first
// time (lines never seen).
std::pair<double, double> text_measure_us(tw::Game& game) {
    tw::TextCache& text = *game.text();
    const auto& lines = game.messages();
    for (const std::string& line : lines) text.measure(line, 16);
    double cached = median_cpu_ms([&] {
        for (const std::string& line : lines) text.measure(line, 16);
    }) * 1000.0 / static_cast<double>(lines.size());
    int fresh = 0;
    double first = median_cpu_ms([&] {
        for (int i = 0; i < 50; ++i) text.measure("a line never measured before, number " + std::to_string(++fresh), 16);
    }) * 1000.0 / 50.0;
    return {cached, first};
}

// The worst searches bench_path finds, by running it from this tool's own folder (on another content
// folder when `base` is given).
std::vector<std::string> path_search_worst(const char* self, const std::filesystem::path& base = {}) {
    std::vector<std::string> lines;
    std::filesystem::path tool = std::filesystem::path(self).parent_path() / "bench_path";
    std::error_code ec;
    if (!std::filesystem::exists(tool, ec)) return {"bench_path is not built beside this tool"};
    std::string command = "'" + tool.string() + "'" + (base.empty() ? "" : " --base '" + base.string() + "'") + " 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return {"bench_path could not be started"};
    char buf[512];
    while (std::fgets(buf, sizeof buf, out)) {
        std::string line = buf;
        if (line.rfind("worst case", 0) == 0) lines.push_back(line.substr(0, line.find_last_not_of("\n") + 1));
    }
    ::pclose(out);
    if (lines.empty()) lines.push_back("bench_path printed no worst case");
    return lines;
}

struct RoundFigures {
    size_t areas = 0;
    size_t creatures = 0;
    double round_pass_ms = 0;   // one creature round pass over the whole live world
    double heartbeat_ms = 0;    // one creature heartbeat pass
    double game_round_ms = 0;   // one round of the headless game (clock, every listener, heartbeats)
    double rounds_per_s = 0;
};

// The whole main world is live from the start: one round pass and one heartbeat pass over it, then
// `rounds` rounds of the headless game.
RoundFigures round_figures(tw::Game& game, int64_t rounds) {
    RoundFigures f;
    tw::MobManager& mobs = *game.mob_manager();
    tw::TickManager& clock = game.tick_manager();
    for (const auto& [id, area] : game.world().areas()) f.creatures += area->mobs.size();
    f.areas = game.world().areas().size();
    int64_t round = clock.get_current_tick();
    f.round_pass_ms = median_ms([&] { mobs.on_tick(++round); }, 200, 20);
    int64_t beat = clock.get_current_heartbeat();
    f.heartbeat_ms = median_ms([&] { mobs.on_heartbeat(++beat); }, 200, 20);
    int64_t now = game.now_ms();
    int64_t step = clock.heartbeat_ms();
    int64_t beats = rounds * clock.heartbeats_per_round();
    auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < beats; ++i) game.update(now += step);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    f.rounds_per_s = static_cast<double>(rounds) / seconds;
    f.game_round_ms = seconds * 1000.0 / static_cast<double>(rounds);
    return f;
}

// A headless game built quietly (its loading lines are not the report).
std::unique_ptr<tw::Game> quiet_game(bool headless = true) {
    std::streambuf* console = std::cout.rdbuf(nullptr);
    auto game = std::make_unique<tw::Game>(headless);
    std::cout.rdbuf(console);
    return game;
}

// Wall-clock time from opening the window to the game's first frame drawn in it (SDL's dummy driver
// gives the window a memory framebuffer), or to a headless game built; the median of `runs`. The window's game runs on a mirror of the
// content folder so that nothing it writes reaches the folder's saves.
double startup_ms(bool window, int runs) {
    namespace fs = std::filesystem;
    fs::path base = tw::paths::get_base_dir(), mirror;
    if (window) {
        mirror = fs::temp_directory_path() / "tw_bench_window_base";
        std::error_code ec;
        fs::remove_all(mirror, ec);
        fs::create_directories(mirror, ec);
        for (const char* dir : {"data", "areas", "assets"}) fs::create_directory_symlink(base / dir, mirror / dir, ec);
        tw::paths::set_base_dir(mirror);
    }
    double ms = median_ms([window] {
        if (!window) {
            quiet_game();
            return;
        }
        // As the program starts a game: the window first, then the game in it, then its first frame.
        std::unique_ptr<tw::Display> display = tw::Display::open(false, 1024, 768);
        std::streambuf* console = std::cout.rdbuf(nullptr);
        {
            tw::Game game(false, display.get());
            game.update();
            game.render();
        }
        std::cout.rdbuf(console);
    }, runs, 1);
    if (window) {
        tw::paths::set_base_dir(base);
        std::error_code ec;
        fs::remove_all(mirror, ec);
    }
    return ms;
}

struct WorldFigures {
    RoundFigures rounds;
    double headless_ms = 0;
    double window_ms = 0;
    std::string worst_path;
};

// Every figure of one world: start-up both ways, rounds, the worst click-to-move search.
WorldFigures world_figures(const char* self, const std::filesystem::path& base, int64_t rounds) {
    WorldFigures f;
    f.headless_ms = startup_ms(false, 5);
    f.window_ms = startup_ms(true, 3);
    {
        auto game = quiet_game();
        f.rounds = round_figures(*game, rounds);
    }
    std::vector<std::string> worst = path_search_worst(self, base);
    f.worst_path = worst.empty() ? "" : worst.front();
    const std::string prefix = "worst case on the shipped world: ";
    if (f.worst_path.rfind(prefix, 0) == 0) f.worst_path = f.worst_path.substr(prefix.size());
    return f;
}

// Frames of every scene at the three sizes, side by side; the 1920 x 1080 frame is "full frame".
void print_scene_frames(tw::Game& game) {
    std::printf("Frames, software renderer, processor time (medians, ms; in brackets the same frame drawn the old way,\n"
                "every layer painted in full):\n");
    std::printf("  %-24s", "");
    for (bench::Scene scene : bench::all_scenes()) std::printf(" %18s", bench::scene_name(scene).c_str());
    std::printf("\n");
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1280, 800}, std::pair{1920, 1080}}) {
        char label[64];
        std::snprintf(label, sizeof label, w == 1920 ? "full frame %dx%d" : "frame %dx%d", w, h);
        std::printf("  %-24s", label);
        for (bench::Scene scene : bench::all_scenes()) {
            game.set_screen_size(w, h);
            bench::stage(game, scene);
            double every = frame_ms(game, w, h, false, true);
            std::printf("     %6.3f (%6.3f)", frame_ms(game, w, h), every);
            std::fflush(stdout);
        }
        bench::unstage(game);
        std::printf("\n");
    }
}

void print_all(const char* self, uint32_t seed) {
    namespace fs = std::filesystem;
    {
        auto game = quiet_game();
        fill_log(*game);
        print_scene_frames(*game);
    }
    fs::path shipped = tw::paths::get_base_dir();
    constexpr int BIG = 200;
    bench::SyntheticWorld big = bench::build_synthetic_world(BIG, seed);
    std::printf("\nThe %d-area world: the shipped areas and %d made by the area builder (seed %u) in %.0f ms\n", big.areas,
                big.generated, seed, big.build_ms);
    WorldFigures a = world_figures(self, {}, 5000);
    tw::paths::set_base_dir(big.base);
    WorldFigures b = world_figures(self, big.base, 2000);
    tw::paths::set_base_dir(shipped);
    char ha[64], hb[64];
    std::snprintf(ha, sizeof ha, "shipped (%zu areas)", a.rounds.areas);
    std::snprintf(hb, sizeof hb, "%d areas", big.areas);
    std::printf("  %-36s %22s %22s\n", "", ha, hb);
    std::printf("  %-36s %22zu %22zu\n", "creatures", a.rounds.creatures, b.rounds.creatures);
    std::printf("  %-36s %22.0f %22.0f\n", "headless rounds per second", a.rounds.rounds_per_s, b.rounds.rounds_per_s);
    std::printf("  %-36s %19.3f ms %19.3f ms\n", "one round of the headless game", a.rounds.game_round_ms, b.rounds.game_round_ms);
    std::printf("  %-36s %19.3f ms %19.3f ms\n", "creature round pass", a.rounds.round_pass_ms, b.rounds.round_pass_ms);
    std::printf("  %-36s %19.4f ms %19.4f ms\n", "creature heartbeat pass", a.rounds.heartbeat_ms, b.rounds.heartbeat_ms);
    std::printf("  %-36s %19.1f ms %19.1f ms\n", "start-up, headless", a.headless_ms, b.headless_ms);
    std::printf("  %-36s %19.1f ms %19.1f ms\n", "start-up, window to its first frame", a.window_ms, b.window_ms);
    std::printf("  worst path, shipped world: %s\n", a.worst_path.c_str());
    std::printf("  worst path, %d-area world: %s\n", big.areas, b.worst_path.c_str());
    std::error_code ec;
    fs::remove_all(big.base, ec);
}

void print_budgets(const char* self, const std::filesystem::path& base) {
    // The games' loading lines are not the report (printing them is left out of the start-up figure).
    std::streambuf* console = std::cout.rdbuf(nullptr);
    double startup = median_ms([] { tw::Game game(true); }, 7, 1);
    tw::Game game(true);
    std::cout.rdbuf(console);
    fill_log(game);
    std::printf("Budget figures on this machine (medians):\n");
    std::printf("  %-44s %9.1f ms\n", "headless start-up", startup);
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1280, 800}, std::pair{1920, 1080}}) {
        double fast = frame_ms(game, w, h);
        double blended = frame_ms(game, w, h, true);
        char label[64];
        std::snprintf(label, sizeof label, "full frame %dx%d, software renderer", w, h);
        std::printf("  %-44s %9.3f ms   processor time (blending forced everywhere: %.3f ms)\n", label, fast, blended);
    }
    std::printf("  %-44s %9.3f ms   processor time\n", "frame 1280x800, inventory open, 60 items", inventory_frame_ms(game));
    game.set_screen_size(1024, 768);
    std::printf("  %-44s %9.1f us\n", "idle frame (update only, drawing skipped)", idle_frame_ms(game) * 1000.0);
    auto [cached, first] = text_measure_us(game);
    std::printf("  %-44s %9.3f us   (first time: %.2f us)\n", "text measurement, a log line", cached, first);
    for (const std::string& line : path_search_worst(self, base)) std::printf("  path search: %s\n", line.c_str());
}


// A content folder beside the shipped one whose main grid is `cols` x `rows` areas of mixed terrain
// (the hub at cell 0,0), with the shipped data and images: the map's worst case, a grown world.
std::filesystem::path grown_world(int cols, int rows) {
    namespace fs = std::filesystem;
    fs::path base = fs::temp_directory_path() / "tw_bench_grown_world";
    fs::path shipped = tw::paths::get_base_dir();
    std::error_code ec;
    fs::remove_all(base, ec);
    fs::create_directories(base / "areas");
    fs::create_directory_symlink(shipped / "data", base / "data", ec);
    fs::create_directory_symlink(shipped / "assets", base / "assets", ec);
    std::string world = "{\"areas\": {";
    const char* terrain[] = {"000", "002", "003", "005", "006", "009", "019", "024"};
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            std::string id = x == 0 && y == 0 ? "test-hub" : "grown-" + std::to_string(x) + "-" + std::to_string(y);
            world += std::string(x || y ? ", " : "") + "\"" + std::to_string(x) + "," + std::to_string(y) + "\": \"" + id + "\"";
            std::string area = "{\"area_name\": \"Grown\", \"grid_size\": 40, \"terrain_data\": [";
            for (int ty = 0; ty < 40; ++ty) {
                area += ty ? ",[" : "[";
                for (int tx = 0; tx < 40; ++tx)
                    area += std::string(tx ? "," : "") + "\"" + terrain[(tx / 5 + ty / 7 + x + y) % 8] + "\"";
                area += "]";
            }
            area += "], \"items\": [], \"mobs\": []}";
            std::FILE* f = std::fopen((base / "areas" / (id + ".area")).c_str(), "w");
            if (f) std::fputs(area.c_str(), f), std::fclose(f);
        }
    world += "}}";
    std::FILE* f = std::fopen((base / "areas" / "tarnwick.world").c_str(), "w");
    if (f) std::fputs(world.c_str(), f), std::fclose(f);
    f = std::fopen((base / "areas" / "limbo.world").c_str(), "w");
    if (f) std::fputs("{\"areas\": {}}", f), std::fclose(f);
    return base;
}

// A full frame with the map open over a grown world of 300 explored areas, at 1280 x 800, at zoom 1
// (the whole world in view) and 24 (a corner of it), and the opening itself (collecting and baking).
void map_frames() {
    std::filesystem::path shipped = tw::paths::get_base_dir();
    std::filesystem::path base = grown_world(20, 15);
    tw::paths::set_base_dir(base);
    {
        tw::Game game(true);
        size_t explored = 0;
        for (const auto& [id, area] : game.world().areas()) {
            for (int y = 0; y < area->grid_size; ++y)
                for (int x = 0; x < area->grid_size; ++x) area->remember_explored(x, y);
            ++explored;
        }
        game.set_screen_size(1280, 800);
        tw::Overlays& overlays = *game.overlays();
        overlays.toggle("map");
        tw::MapPanel& map = overlays.map();
        double open_ms = median_ms([&] {
            map.show();
            map.prepare();
        }, 9, 1);
        game.render();
        for (double zoom : {1.0, 24.0}) {
            tw::MapLayout l = map.scene().layout;
            const tw::TileBox& b = map.picture().box;
            map.set_view(tw::centre_map_on((b.min_x + b.max_x) / 2.0, (b.min_y + b.max_y) / 2.0, l.content.w, l.content.h, zoom));
            double ms = median_cpu_ms([&] { game.render(); });
            std::printf("frame 1280x800 with the map open (%zu explored areas) at zoom %.0f: %.3f ms processor time\n",
                        explored, zoom, ms);
        }
        std::printf("opening the map (collecting the areas, baking the %dx%d picture): %.2f ms\n", map.picture().width,
                    map.picture().height, open_ms);
    }
    tw::paths::set_base_dir(shipped);
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}

}  // namespace

int main(int argc, char** argv) {
    tw::paths::init(argv[0]);
    std::vector<std::string> args;
    int synthetic_areas = 0;
    uint32_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--areas" && i + 1 < argc) synthetic_areas = std::max(1, std::atoi(argv[++i]));
        else if (a == "--seed" && i + 1 < argc) seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else args.push_back(a);
    }
    std::string only = args.empty() ? "budgets" : args[0];
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return 1;
    std::filesystem::path synthetic;
    if (synthetic_areas > 0) {
        bench::SyntheticWorld w = bench::build_synthetic_world(synthetic_areas, seed);
        std::printf("A synthetic world of %d areas (%d made by the area builder, seed %u, in %.0f ms): %s\n", w.areas,
                    w.generated, seed, w.build_ms, w.base.string().c_str());
        synthetic = w.base;
        tw::paths::set_base_dir(synthetic);
    }
    if (only == "all" && synthetic.empty()) {
        print_all(argv[0], seed);
        SDL_Quit();
        return 0;
    }
    if (only == "all") only.clear();
    if (only == "budgets") {
        print_budgets(argv[0], synthetic);
        SDL_Quit();
        return 0;
    }
    if (only == "save") {
        bench::save_figures();
        SDL_Quit();
        return 0;
    }
    if (only == "startup") {
        // Start-up on a content folder (the source tree, or the one named): the whole headless game, then
        // the world alone with every main-grid area read, per area, as the game does when it starts.
        if (args.size() > 1) tw::paths::set_base_dir(args[1]);
        size_t areas = 0;
        double world_ms = median_ms([&] {
            tw::World world(tw::paths::get_areas_dir());
            world.load_all_areas();
            areas = world.areas().size();
        }, 15, 2);
        double game_ms = median_ms([] { tw::Game game(true); }, 7, 1);
        std::printf("headless start-up (%s): %.1f ms\n", tw::paths::get_base_dir().string().c_str(), game_ms);
        std::printf("world load: %zu main-grid areas in %.1f ms, %.2f ms per area\n", areas, world_ms,
                    areas ? world_ms / static_cast<double>(areas) : 0.0);
        SDL_Quit();
        return 0;
    }
    if (only.empty() || only == "map") {
        map_frames();
        if (!only.empty()) {
            SDL_Quit();
            return 0;
        }
    }
    {
        tw::Game game(true);
        if (only.empty() || only == "world") {
            // The world view alone, in the hub, at two zooms; then one field-of-view recompute.
            game.set_screen_size(1024, 768);
            tw::Renderer& view = *game.renderer();
            SDL_Renderer* r = game.display()->renderer();
            for (double zoom : {1.0, 0.5}) {
                game.prefs().set("zoom", zoom);
                view.set_viewport(SDL_Rect{0, 0, 1024, 768});
                double ms = median_ms([&] {
                    SDL_RenderClear(r);
                    view.set_frame_time(static_cast<uint64_t>(std::max<int64_t>(0, game.now_ms())));
                    view.render_area(game.world().current_area(), game.player(), game.assets(), game.text(), game.prefs());
                    SDL_RenderFlush(r);
                });
                std::printf("world view 1024x768 at zoom %.1f (software renderer): %.3f ms\n", zoom, ms);
            }
            game.prefs().set("zoom", 0.7);
            tw::Area& hub = *game.world().current_area();
            int flip = 0;
            double fov_ms = median_ms([&] {
                // Alternate between two tiles so every call recomputes.
                game.player().x = 20 + (flip ^= 1);
                view.update_fov(hub, game.player(), game.assets(), &game.prefs());
            });
            std::printf("field of view recompute (budget %lld, hub): %.3f ms\n",
                        static_cast<long long>(tw::get_config().base_view_distance()), fov_ms);
            game.player().x = 20;
        }
        if (only.empty() || only == "frame") {
            fill_log(game);
            for (auto [w, h] : {std::pair{1024, 768}, std::pair{1280, 800}, std::pair{1400, 900}, std::pair{1920, 1080}}) {
                std::printf("frame %dx%d (software renderer, text cache warm): %.3f ms processor time; blending forced: %.3f ms\n", w, h,
                            frame_ms(game, w, h), frame_ms(game, w, h, true));
            }
            game.set_screen_size(1024, 768);
            double ms = median_ms([&] {
                game.add_message("<combat>a new line arrives</combat> every frame");
                game.render();
            });
            std::printf("frame 1024x768 with a new message each frame (full log): %.3f ms\n", ms);
        }
        if (only.empty() || only == "text") {
            if (game.messages().size() < 500) fill_log(game);
            auto [cached, first] = text_measure_us(game);
            std::printf("text measurement of a log line: %.3f us cached, %.2f us the first time\n", cached, first);
        }
        if (only.empty() || only == "skills") {
            // Passive totals are read on every swing and dodge roll: a level-40 fighter (six passives, two of
            // them parries) and a level-30 beast, each read many times per timing.
            constexpr int READS = 10000;
            tw::SkillManager& skills = *game.skill_manager();
            tw::Player& hero = game.player();
            hero.char_class = "000";
            hero.level = 40;
            hero.update_stats(game.assets());
            skills.sync_proficiency(hero);
            auto beast = std::make_shared<tw::Json>(tw::Json{
                {"name", "wolf"}, {"race", "101"}, {"class_type", "100"}, {"level", 30}, {"hp", 50}});
            volatile double sink = 0;
            for (auto [label, who] : {std::pair{"player", tw::Entity(&hero)}, std::pair{"creature", tw::Entity(beast)}}) {
                double ms = median_ms([&, who = who] {
                    double total = 0;
                    for (int i = 0; i < READS; ++i) total += skills.passive_modifier_total(who, "parry");
                    sink = sink + total;
                });
                std::printf("passive modifier total (%s): %.3f us per read\n", label, ms * 1000.0 / READS);
            }
            double ms = median_ms([&] {
                for (int i = 0; i < READS; ++i) sink = sink + static_cast<double>(skills.get_skills_for_character("000", "000", 40).size());
            });
            std::printf("kit listing (cached, 17 skills): %.3f us per call\n", ms * 1000.0 / READS);
        }
        if (only.empty() || only == "inventory")
            std::printf("frame 1280x800 with the inventory open on 60 items (software renderer): %.3f ms processor time\n",
                        inventory_frame_ms(game));
        if (only.empty() || only == "mobs") {
            RoundFigures f = round_figures(game, 10000);
            std::printf("creature round pass (%zu areas, %zu creatures): %.3f ms\n", f.areas, f.creatures, f.round_pass_ms);
            std::printf("creature heartbeat pass: %.4f ms\n", f.heartbeat_ms);
            std::printf("headless rounds: 10000 at %.0f rounds per second (%.3f ms a round)\n", f.rounds_per_s, f.game_round_ms);
        }
    }
    SDL_Quit();
    return 0;
}
