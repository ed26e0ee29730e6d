#pragma once
// Headless games over the skills test world with a small map for saving and loading: a hub with a
// few authored creatures and items, a field east of it, and a cellar reached only by a portal. Every
// game built here saves into one shared folder, so a second game (a later run) loads what the first
// saved; area files may be rewritten between the two, as a content update would.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "data/random_source.hpp"
#include "persistence/save_coordinator.hpp"
#include "persistence/save_manager.hpp"
#include "persistence/save_store.hpp"
#include "skill_fixture.hpp"

namespace tw::test {

// The hub's authored creatures: id -> record (race "100" and class "100" are the rat and vermin).
inline Json save_hub_mobs() {
    return Json::parse(R"([
      {"id": "wolf", "name": "wolf", "race": "100", "class_type": "100", "behavior": "STATIC", "level": 2,
       "hp": 30, "max_hp": 30, "grid_x": 5, "grid_y": 5, "description": "A grey wolf."},
      {"id": "boar", "name": "boar", "race": "100", "class_type": "100", "behavior": "STATIC", "level": 2,
       "hp": 30, "max_hp": 30, "grid_x": 8, "grid_y": 5},
      {"id": "crow", "name": "crow", "race": "100", "class_type": "100", "behavior": "STATIC", "level": 1,
       "hp": 10, "max_hp": 10, "grid_x": 12, "grid_y": 5},
      {"id": "trader", "name": "trader", "race": "100", "class_type": "100", "behavior": "STATIC", "level": 1,
       "hp": 10, "max_hp": 10, "grid_x": 14, "grid_y": 5, "train_cost": 10}
    ])");
}

class SaveWorld : public SkillWorld {
public:
    SaveWorld() {
        dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub", "1,0": "east-field"}})");
        dir.write("areas/limbo.world", R"({"areas": {"0,0": "cellar"}})");
        write_hub(save_hub_mobs());
        dir.write("areas/east-field.area", ascii_area({}));
        dir.write("areas/cellar.area", ascii_area({}, R"({"area_name": "Cellar"})", 20));
        std::filesystem::create_directories(saves_root());
    }
    ~SaveWorld() {
        game.reset();
        if (guard_) guard_.reset();
    }
    void write_hub(const Json& mobs, const Json& items = Json::array()) {
        std::filesystem::remove(dir.path() / "areas" / "test-hub.area");
        Json extra{{"mobs", mobs}, {"items", items}};
        dir.write("areas/test-hub.area", ascii_area({}, extra.dump()));
    }
    std::filesystem::path saves_root() const { return dir.path() / "saves"; }

    // A fresh game (the old one goes first), seeded, saving into the shared folder.
    Game& boot(uint32_t seed = 7) {
        game.reset();
        if (!guard_) guard_ = std::make_unique<BaseDirGuard>(dir.path());
        {
            CaptureStdout quiet;
            game = std::make_unique<Game>(true, nullptr, std::make_unique<RandomSource>(seed));
        }
        coordinator().use_scratch_dir(saves_root());
        return *game;
    }
    SaveCoordinator& coordinator() { return *game->save_coordinator(); }
    SaveStore& store() { return coordinator().store(); }
    SaveManager& manager() { return *game->save_manager(); }
    std::string hash() { return SaveManager::state_hash(manager().serialize_state()); }
    // Saves a manual save quietly; its path.
    std::filesystem::path save(const std::string& label = "") {
        CaptureStdout quiet;
        std::optional<std::filesystem::path> p = store().save(SAVE_MANUAL, std::nullopt, label);
        EXPECT_TRUE(p.has_value());
        return p.value_or(std::filesystem::path());
    }
    bool load(const std::filesystem::path& path) {
        CaptureStdout quiet;
        return coordinator().load_save(path);
    }
    RecordPtr hub_mob(const std::string& id) {
        Area* hub = game->world().get_live_area("test-hub");
        if (!hub) return nullptr;
        for (const RecordPtr& m : hub->mobs)
            if (m && m->value("id", "") == id) return m;
        return nullptr;
    }
    int count_mob(const std::string& id) {
        int n = 0;
        for (const auto& [area_id, area] : game->world().areas())
            for (const RecordPtr& m : area->mobs)
                if (m && m->value("id", "") == id) ++n;
        return n;
    }

private:
    std::unique_ptr<BaseDirGuard> guard_;
};

}  // namespace tw::test
