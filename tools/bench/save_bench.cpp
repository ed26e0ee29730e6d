// bench save: what saving costs for the whole shipped world after an hour of play.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/character_creation.hpp"
#include "actors/player.hpp"
#include "data/json_reader.hpp"
#include "data/record_sink.hpp"
#include "persistence/save_coordinator.hpp"
#include "persistence/save_manager.hpp"
#include "persistence/save_store.hpp"
#include "persistence/scoreboard.hpp"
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

    // What a save does: the state's text written straight from the live records.
    std::string text;
    double serialise = median_of([&] {
        text.clear();
        tw::RecordTextWriter out(text);
        manager.write_state(out);
    }, 15);
    // The state built as a record (checks, hashes) and its text from that record, for comparison.
    tw::Json state;
    double build = median_of([&] { state = manager.serialize_state(); }, 15);
    std::string from_record;
    double encode = median_of([&] { from_record = tw::SaveManager::to_text(state); }, 15);
    // The two ways give the same record (apart from the two clocks read while writing) and the text
    // written is exactly that record's text.
    tw::Json written = tw::parse_json_text(text);
    bool same_text = tw::SaveManager::to_text(written) == text + "\n";
    for (tw::Json* rec : {&written, &state}) {
        (*rec)["metadata"].erase("saved_at");
        (*rec)["tick_manager"].erase("last_tick_time");
    }
    bool same_record = written == state;
    std::optional<std::string> picture;
    double picture_ms = median_of([&] { picture = game.save_picture_png(); }, 15);
    std::optional<std::filesystem::path> path;
    double whole = median_of([&] { path = saves.store().save(tw::SAVE_AUTO, std::nullopt); }, 15);
    double whole_with_picture = median_of([&] { path = saves.store().save(tw::SAVE_AUTO, game.save_picture_png()); }, 15);
    uintmax_t bytes = path ? std::filesystem::file_size(*path) : 0;
    double load = median_of([&] { saves.store().load(*path); }, 9);
    // A title screen listing a character with sixty saves.
    for (int i = 0; i < 60; ++i) saves.store().save(tw::SAVE_MANUAL, std::nullopt, "save " + std::to_string(i));
    size_t listed = 0;
    std::vector<tw::Json> rows;
    double listing = median_of([&] { rows = saves.store().list_saves(*saves.store().active_slug()); }, 5);
    listed = rows.size();
    // What listing cost when every save was read and parsed whole.
    double whole_files = median_of([&] {
        for (const tw::Json& row : rows) (void)tw::read_json_file(row["path"].get<std::string>());
    }, 3);
    // A frame that autosaves: a level gained since the last frame makes the game's own update save
    // (with its picture) before anything else of the frame.
    game.run_save_policy = true;
    int64_t now = hour_ms;
    game.update(now);
    // The frames after it finish the save (rotation, header) and raise the Hall's boards. Each round: a
    // level gained, the frame that saves, the frame that finishes it, the frame that writes the boards.
    std::vector<double> saving, rest, boards;
    auto frame_ms = [&] {
        auto t0 = std::chrono::steady_clock::now();
        game.update(now += 16);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    for (int i = 0; i < 15; ++i) {
        game.player().level += 1;
        saving.push_back(frame_ms());
        rest.push_back(frame_ms());
        boards.push_back(frame_ms());
    }
    std::sort(saving.begin(), saving.end());
    std::sort(rest.begin(), rest.end());
    std::sort(boards.begin(), boards.end());
    double plain_frame = median_of([&] { game.update(now += 16); }, 9);
    game.run_save_policy = false;
    double level_frame = median_of([&] {
        game.player().level += 1;
        game.update(now += 16);
    }, 9);
    size_t areas = game.world().areas().size();

    std::printf("save after an hour of play (%zu areas live; the hour took %.1f s to play):\n", areas, played_s);
    std::printf("  serialise the state (its text, straight from the live records): %.2f ms (goal 10 ms); %ju bytes written\n",
                serialise, bytes);
    std::printf("  for comparison: the state built as a record %.2f ms, its text from the record %.2f ms; same record: %s, same text: %s\n",
                build, encode, same_record ? "yes" : "NO", same_text ? "yes" : "NO");
    std::printf("  the whole save (state, text, atomic write with fsync, rotation, header): %.2f ms (goal 50 ms)\n", whole);
    std::printf("  the same with its picture (world view drawn off-screen, scaled, PNG, %zu bytes): %.2f ms (the picture alone %.2f ms)\n",
                picture ? picture->size() : size_t{0}, whole_with_picture, picture_ms);
    std::printf("  load (read, parse, check, apply): %.2f ms (goal 100 ms)\n", load);
    std::printf("  list the saves of a character with %zu saves: %.2f ms (reading each whole instead: %.2f ms)\n", listed, listing,
                whole_files);
    std::printf("  a frame whose update autosaves (with its picture): median %.2f ms, slowest of %zu %.2f ms (goal: the pause under 50 ms)\n",
                saving[saving.size() / 2], saving.size(), saving.back());
    std::printf("  the next frame (rotation and header): median %.2f ms, slowest %.2f ms; the one after (the Hall's boards): median "
                "%.2f ms, slowest %.2f ms\n",
                rest[rest.size() / 2], rest.back(), boards[boards.size() / 2], boards.back());
    std::printf("  a plain update %.2f ms; a level gained without the save policy %.2f ms\n", plain_frame, level_frame);
}

}  // namespace bench
