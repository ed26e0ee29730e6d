// bench save: what saving costs for the whole shipped world after an hour of play.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/character_creation.hpp"
#include "actors/player.hpp"
#include "persistence/save_coordinator.hpp"
#include "persistence/save_manager.hpp"
#include "persistence/save_store.hpp"
#include "shell/game.hpp"
#include "services/game_services.hpp"
#include "shell/tick_manager.hpp"
#include "world/world.hpp"

namespace bench {

namespace {

double median_of(const std::function<void()>& fn, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

void save_figures() {
    tw::Game game(true);
    tw::create_character(game.services(), "000", "000", "Bencher");
    game.services().refill_skill_bar();
    // An hour of play on the virtual clock: every heartbeat, creatures move and rounds turn.
    const int64_t hour_ms = 3600 * 1000;
    int64_t step = game.tick_manager().heartbeat_ms();
    auto t0 = std::chrono::steady_clock::now();
    for (int64_t t = step; t <= hour_ms; t += step) game.update(t);
    double played_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    tw::SaveCoordinator& saves = *game.save_coordinator();
    tw::SaveManager& manager = *game.save_manager();
    saves.store().new_character("Bencher");

    tw::Json state;
    double serialise = median_of([&] { state = manager.serialize_state(); }, 15);
    std::string text = tw::SaveManager::to_text(state);
    double encode = median_of([&] { text = tw::SaveManager::to_text(state); }, 15);
    std::optional<std::string> picture;
    double picture_ms = median_of([&] { picture = game.save_picture_png(); }, 15);
    std::optional<std::filesystem::path> path;
    double whole = median_of([&] { path = saves.store().save(tw::SAVE_AUTO, std::nullopt); }, 15);
    double whole_with_picture = median_of([&] { path = saves.store().save(tw::SAVE_AUTO, game.save_picture_png()); }, 15);
    uintmax_t bytes = path ? std::filesystem::file_size(*path) : 0;
    double load = median_of([&] { saves.store().load(*path); }, 9);
    // A frame that autosaves: a level gained since the last frame makes the game's own update save
    // (with its picture) before anything else of the frame.
    game.run_save_policy = true;
    int64_t now = hour_ms;
    game.update(now);
    double autosave_frame = median_of([&] {
        game.player().level += 1;
        game.update(now += 16);
    }, 9);
    double plain_frame = median_of([&] { game.update(now += 16); }, 9);
    size_t areas = game.world().areas().size();

    std::printf("save after an hour of play (%zu areas live; the hour took %.1f s to play):\n", areas, played_s);
    std::printf("  serialise the state: %.2f ms (goal 10 ms); encode as text: %.2f ms; %ju bytes written\n", serialise, encode,
                bytes);
    std::printf("  the whole save (state, text, atomic write with fsync, rotation, header): %.2f ms (goal 50 ms)\n", whole);
    std::printf("  the same with its picture (world view drawn off-screen, scaled, PNG, %zu bytes): %.2f ms (the picture alone %.2f ms)\n",
                picture ? picture->size() : size_t{0}, whole_with_picture, picture_ms);
    std::printf("  load (read, parse, check, apply): %.2f ms (goal 100 ms)\n", load);
    std::printf("  a frame whose update autosaves (with its picture): %.2f ms, against %.2f ms for a plain update (goal: the pause under 50 ms)\n",
                autosave_frame, plain_frame);
}

}  // namespace bench
