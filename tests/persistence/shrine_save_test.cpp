// Resting at a shrine in a running game saves through the save coordinator: the save holds the rested
// character, and the shrine claims "(Game saved.)" only when the save really landed.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "persistence/file_ops.hpp"
#include "save_fixture.hpp"
#include "shell/input_handler.hpp"

namespace tw {
namespace {

namespace fs = std::filesystem;

// The save world's hub with a one-tile shrine at (20, 20); the player rests from the tile above it.
struct ShrineSaveWorld : test::SaveWorld {
    ShrineSaveWorld() {
        Json rows = Json::array();
        for (int y = 0; y < 40; ++y) {
            Json row = Json::array();
            for (int x = 0; x < 40; ++x) row.push_back(x == 20 && y == 20 ? "001" : "000");
            rows.push_back(row);
        }
        Json extra{{"mobs", test::save_hub_mobs()}, {"terrain_data", rows}, {"area_name", "Tarnwick"}};
        fs::remove(dir.path() / "areas" / "test-hub.area");
        dir.write("areas/test-hub.area", test::ascii_area({}, extra.dump()));
        boot();
        game->player().name = "Wren";
        test::CaptureStdout quiet;
        coordinator().start_new_character("Wren", false);
    }
    // The player, hurt, reaches the shrine as a click from afar would end.
    void rest() {
        Player& p = game->player();
        p.area_id = "test-hub";
        p.x = 20;
        p.y = 19;
        p.current_hp = 1;
        test::CaptureStdout quiet;
        game->input_handler()->on_shrine_reached(PendingShrine{"test-hub", 20, 19});
    }
    std::string last_message() { return game->messages().empty() ? std::string() : game->messages().back(); }
};

TEST(ShrineSave, RestingSavesTheRestedCharacterAndSaysSo) {
    ShrineSaveWorld w;
    size_t autos = w.store().list_saves("wren").size();
    w.rest();
    EXPECT_NE(w.last_message().find("(Game saved.)"), std::string::npos) << w.last_message();
    std::vector<Json> saves = w.store().list_saves("wren");
    ASSERT_EQ(saves.size(), autos + 1);
    EXPECT_EQ(saves.front()["kind"], SAVE_AUTO) << "the shrine save is a restore point among the autosaves";

    // Loading it after a hurt gives back the full pools the rest gave.
    int64_t full = w.game->player().max_hp;
    ASSERT_EQ(w.game->player().current_hp, full);
    w.game->player().current_hp = 1;
    ASSERT_TRUE(w.load(saves.front()["path"].get<std::string>()));
    EXPECT_EQ(w.game->player().current_hp, full);
    EXPECT_EQ(w.game->player().bound_shrine.area, "test-hub");
}

TEST(ShrineSave, AFailedSaveNeverClaimsToHaveSaved) {
    ShrineSaveWorld w;
    FaultyFileOps faulty(1);  // the first file operation of the save fails
    w.manager().set_file_ops(&faulty);
    w.rest();
    w.manager().set_file_ops(nullptr);
    ASSERT_TRUE(faulty.failed_op().has_value());
    EXPECT_EQ(w.game->player().current_hp, w.game->player().max_hp) << "the rest itself happens";
    EXPECT_NE(w.last_message().find("awaken fully restored"), std::string::npos) << w.last_message();
    EXPECT_EQ(w.last_message().find("(Game saved.)"), std::string::npos) << w.last_message();
}

}  // namespace
}  // namespace tw
