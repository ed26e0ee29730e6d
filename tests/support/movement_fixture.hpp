#pragma once
// A headless game on a scratch content folder: the basic data with a terrain table made for movement
// (grass, shrine, wall, water, a fast road of speed 1.2 and a slow mud of speed 0.5 whose natives carry
// "bogborn"), and areas drawn as ASCII pictures. Characters beyond world_fixture's: '=' road, '%' mud,
// 'S' shrine, '^' embers (a fire hazard that "fireproof" walks through).
#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/random_source.hpp"
#include "fixture_assets.hpp"
#include "shell/event_manager.hpp"
#include "shell/game.hpp"
#include "shell/input_handler.hpp"
#include "shell/paths.hpp"
#include "test_support.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"
#include "world_fixture.hpp"

namespace tw::test {

inline const char* MOVEMENT_TERRAIN = R"([
  {"id": "000", "name": "grass", "passable": "Yes"},
  {"id": "001", "name": "shrine", "passable": "Yes"},
  {"id": "004", "name": "wall", "passable": "No", "trait_pass": "None"},
  {"id": "006", "name": "shallow water", "passable": "No", "trait_pass": "swimming, waterbreath", "speed": 0.5},
  {"id": "020", "name": "road", "passable": "Yes", "speed": 1.2},
  {"id": "021", "name": "mud", "passable": "Yes", "trait_pass": "bogborn", "speed": 0.5},
  {"id": "022", "name": "embers", "passable": "Yes", "hazard_damage": 5, "hazard_type": "fire", "hazard_pass": "fireproof"}
])";

// An area file from a picture, with the extra characters of this fixture.
inline std::string movement_area(const std::vector<std::string>& picture, const std::string& extra = "{}") {
    Json area = Json::parse(ascii_area(picture, extra));
    static const std::map<char, const char*> extra_terrain{{'=', "020"}, {'%', "021"}, {'S', "001"}, {'^', "022"}};
    for (size_t y = 0; y < picture.size(); ++y)
        for (size_t x = 0; x < picture[y].size(); ++x)
            if (auto it = extra_terrain.find(picture[y][x]); it != extra_terrain.end()) area["terrain_data"][y][x] = it->second;
    return area.dump();
}

// Builds the folder, then the game over it. Write areas with `area` before calling `start`.
class MovementWorld {
public:
    MovementWorld() {
        std::filesystem::path data = copy_basic_fixture(dir);
        std::filesystem::remove(data / "terrain_types.json");
        dir.write("data/terrain_types.json", MOVEMENT_TERRAIN);
    }
    ~MovementWorld() {
        game.reset();
        if (started_) paths::set_base_dir(old_base_);
    }
    void world_file(const std::string& text) { dir.write("areas/tarnwick.world", text); }
    void limbo_file(const std::string& text) { dir.write("areas/limbo.world", text); }
    void area(const std::string& id, const std::vector<std::string>& picture, const std::string& extra = "{}") {
        dir.write("areas/" + id + ".area", movement_area(picture, extra));
    }
    // `rng`, when given, is the game's random source of play (a seeded one makes spawns repeatable).
    Game& start(std::unique_ptr<RandomSource> rng = nullptr) {
        old_base_ = paths::get_base_dir();
        paths::set_base_dir(dir.path());
        started_ = true;
        CaptureStdout quiet;
        game = std::make_unique<Game>(true, nullptr, std::move(rng));
        return *game;
    }

    MovementManager& movement() { return *game->movement_manager(); }
    Player& player() { return game->player(); }
    void place(const std::string& area_id, int x, int y) { movement().place_player(area_id, x, y); }
    std::string where() const {
        const Player& p = game->player();
        return p.area_id + " " + std::to_string(p.x) + "," + std::to_string(p.y);
    }
    const std::string& last_message() const { return game->messages().back(); }
    bool said(const std::string& text) const {
        for (const std::string& m : game->messages())
            if (m == text) return true;
        return false;
    }
    // Frames of `step_ms` until `until_ms`, updating the game each time.
    void run_until(int64_t until_ms, int64_t step_ms = 1) {
        while (clock < until_ms) {
            clock = std::min(clock + step_ms, until_ms);
            game->update(clock);
        }
    }
    // A key pressed and released through the event manager.
    void press(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        game->event_manager().pump_event(e);
        e.type = SDL_KEYUP;
        game->event_manager().pump_event(e);
    }

    TempDir dir;
    std::unique_ptr<Game> game;
    int64_t clock = 10000;

private:
    std::filesystem::path old_base_;
    bool started_ = false;
};

}  // namespace tw::test
