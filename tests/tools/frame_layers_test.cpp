// Frames skip what nothing of would show (the world view's ground under its tiles, everything under an
// opaque window); these checks draw each scene both ways on the shipped world and compare every pixel.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame_scenes.hpp"
#include "actors/player.hpp"
#include "persistence/user_prefs.hpp"
#include "shell/display.hpp"
#include "shell/game.hpp"
#include "test_support.hpp"
#include "ui/draw.hpp"
#include "ui/ui.hpp"
#include "world/movement_manager.hpp"

namespace tw {

namespace {

struct FullOverdraw {
    FullOverdraw() { draw::set_full_overdraw(true); }
    ~FullOverdraw() { draw::set_full_overdraw(false); }
};

struct FrameCase {
    std::string name;
    int width;
    int height;
    bench::Scene scene;
    // Where the player stands and what is set before the scene is staged.
    std::function<void(Game&)> setup;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

void at_hub(Game& game) { game.movement_manager()->place_player("test-hub", 20, 13); }

const std::vector<FrameCase>& cases() {
    static const std::vector<FrameCase> list = {
        {"OrdinarySmall", 1024, 768, bench::Scene::ordinary, at_hub},
        {"OrdinaryFullHd", 1920, 1080, bench::Scene::ordinary, at_hub},
        {"FightWithHoverCard", 1920, 1080, bench::Scene::fight, at_hub},
        {"SkillMenu", 1920, 1080, bench::Scene::menu, at_hub},
        {"SkillMenuSmall", 1024, 768, bench::Scene::menu, at_hub},
        // The world's western edge: beyond it the world view's own ground shows.
        {"WorldEdge", 1920, 1080, bench::Scene::ordinary,
         [](Game& game) { game.movement_manager()->place_player("sunder-pass", 1, 20); }},
        // Zoomed far out in a dungeon with few neighbours: gaps on several sides, with gridlines.
        {"DungeonZoomedOut", 1280, 800, bench::Scene::ordinary,
         [](Game& game) {
             game.movement_manager()->place_player("barrow-upper", 20, 34);
             game.prefs().set("zoom", 0.25);
             game.prefs().set("show_gridlines", true);
         }},
        {"InventoryOpen", 1280, 800, bench::Scene::ordinary,
         [](Game& game) {
             at_hub(game);
             if (!game.ui()->inventory_visible()) game.ui()->toggle_inventory();
         }},
    };
    return list;
}

class FrameLayers : public ::testing::TestWithParam<FrameCase> {
protected:
    static void SetUpTestSuite() {
        test::CaptureStdout quiet;
        game_ = std::make_unique<Game>(true);
        for (int i = 0; i < 60; ++i)
            game_->add_message("<red>the barrow wight</red> claws <green>you</green> for <red>" + std::to_string(i) +
                               "</red> damage <gold>and the torchlight gutters</gold>");
    }
    static void TearDownTestSuite() { game_.reset(); }

    void TearDown() override {
        bench::unstage(*game_);
        if (game_->ui()->inventory_visible()) game_->ui()->toggle_inventory();
        game_->prefs().set("zoom", 0.7);
        game_->prefs().set("show_gridlines", false);
    }

    // A frame drawn over a magenta screen, so a layer skipped where it should show leaves magenta
    // instead of the last frame's pixels.
    std::vector<Uint32> frame() {
        SDL_Renderer* r = game_->display()->renderer();
        SDL_SetRenderDrawColor(r, 255, 0, 255, 255);
        SDL_RenderClear(r);
        game_->render();
        int w = game_->screen_width, h = game_->screen_height;
        SDL_Surface* shot = game_->display()->read_pixels(0, 0, w, h);
        std::vector<Uint32> pixels;
        if (!shot) return pixels;
        for (int y = 0; y < h; ++y) {
            const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shot->pixels) + y * shot->pitch);
            pixels.insert(pixels.end(), row, row + w);
        }
        SDL_FreeSurface(shot);
        return pixels;
    }

    static std::unique_ptr<Game> game_;
};

std::unique_ptr<Game> FrameLayers::game_;

std::string difference(const std::vector<Uint32>& a, const std::vector<Uint32>& b, int width) {
    size_t count = 0, first = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i] && count++ == 0) first = i;
    if (count == 0 && a.size() == b.size()) return "";
    std::ostringstream out;
    out << count << " pixels differ";
    if (count) out << ", first at (" << first % width << ", " << first / width << "): " << std::hex << a[first] << " vs " << b[first];
    return out.str();
}

}  // namespace

TEST_P(FrameLayers, LookTheSameAsWithEveryLayerPainted) {
    const FrameCase& c = GetParam();
    ASSERT_NE(game_->display(), nullptr);
    game_->set_screen_size(c.width, c.height);
    c.setup(*game_);
    bench::stage(*game_, c.scene);
    frame();  // the first frame makes the text and the scaled pictures
    std::vector<Uint32> every_layer;
    {
        FullOverdraw full;
        every_layer = frame();
    }
    std::vector<Uint32> skipping = frame();
    ASSERT_EQ(every_layer.size(), static_cast<size_t>(c.width) * c.height);
    EXPECT_EQ(difference(every_layer, skipping, c.width), "");
}

INSTANTIATE_TEST_SUITE_P(Scenes, FrameLayers, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

}  // namespace tw
