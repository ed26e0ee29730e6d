#include "ui/renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include <SDL_image.h>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "fixture_assets.hpp"
#include "persistence/user_prefs.hpp"
#include "shell/display.hpp"
#include "shell/game.hpp"
#include "shell/paths.hpp"
#include "world/world.hpp"
#include "world_fixture.hpp"

namespace tw {

namespace {

constexpr int W = 640, H = 480;

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::copy_basic_fixture(dir);
        // Grass "000" (79, 138, 58) at home, sand "005" (217, 197, 138) to the west, walls "004".
        dir.write("data/terrain_types.json", R"([
            {"id": "000", "name": "grass", "color": "#4f8a3a", "passable": "Yes"},
            {"id": "004", "name": "wall", "color": "#7a7570", "passable": "No", "sight_cost": 99},
            {"id": "005", "name": "sand", "color": "#d9c58a", "passable": "Yes"},
            {"id": "006", "name": "water", "color": "#4a8fc4", "passable": "No", "trait_pass": "swimming,waterbreath"},
            {"id": "011", "name": "mud", "color": "#4d5e3a", "passable": "Yes", "speed": 0.5}])");
        dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub", "-1,0": "west", "1,0": "east"}})");
        dir.write("areas/limbo.world", R"({"areas": {"0,0": "vault"}})");
        dir.write("areas/test-hub.area", test::ascii_area({}, R"({"mobs": [
            {"id": "wolf", "name": "wolf", "race": "000", "movement": "WANDER", "grid_x": 23, "grid_y": 13,
             "hp": 10, "max_hp": 10}]})"));
        // Re-terrain the west area as sand: the picture helper only knows grass, walls and water.
        std::string west = test::ascii_area({});
        for (size_t pos; (pos = west.find("\"000\"")) != std::string::npos;) west.replace(pos, 5, "\"005\"");
        dir.write("areas/west.area", west);
        dir.write("areas/east.area", test::ascii_area({}));
        dir.write("areas/vault.area", test::ascii_area({}));
        guard = std::make_unique<test::BaseDirGuard>(dir.path());
        test::CaptureStdout quiet;
        game = std::make_unique<Game>(true);
        game->set_screen_size(W, H);
        game->prefs().set("zoom", 1.0);
    }

    // Draws the world view over the whole canvas and reads one pixel back.
    SDL_Color pixel(int x, int y) {
        SDL_Renderer* r = game->display()->renderer();
        SDL_SetRenderDrawColor(r, 1, 2, 3, 255);
        SDL_RenderClear(r);
        Renderer& view = *game->renderer();
        view.set_viewport(SDL_Rect{0, 0, W, H});
        view.set_frame_time(static_cast<uint64_t>(std::max<int64_t>(0, game->now_ms())));
        view.render_area(game->world().current_area(), game->player(), game->assets(), game->text(), game->prefs());
        SDL_RenderFlush(r);
        SDL_Surface* s = game->display()->read_pixels(x, y, 1, 1);
        SDL_Color c{0, 0, 0, 255};
        if (s) {
            SDL_GetRGB(*static_cast<Uint32*>(s->pixels), s->format, &c.r, &c.g, &c.b);
            SDL_FreeSurface(s);
        }
        return c;
    }

    void place(const std::string& area, int x, int y) {
        game->world().load_area(area);
        game->player().area_id = area;
        game->player().x = x;
        game->player().y = y;
        game->renderer()->invalidate_fov();
    }

    test::TempDir dir;
    std::unique_ptr<test::BaseDirGuard> guard;
    std::unique_ptr<Game> game;
};

bool near(SDL_Color c, int r, int g, int b, int tol = 12) {
    return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}

}  // namespace

TEST_F(RendererTest, ThePlayersTileSitsAtTheViewportCentre) {
    place("test-hub", 20, 13);
    // No player image in this folder: the red stand-in square, its top-left corner at the centre.
    EXPECT_TRUE(near(pixel(W / 2 + 20, H / 2 + 20), 255, 0, 0)) << "player stand-in";
    EXPECT_TRUE(near(pixel(W / 2 - 20, H / 2 + 20), 79, 138, 58)) << "grass left of the player";
}

TEST_F(RendererTest, TheWestNeighbourIsDrawnAcrossTheSeam) {
    place("test-hub", 2, 13);
    // At zoom 1.0, tile 0 of the hub starts at 320 - 2 * 64 = 192; the west area's 39 and 38 lie left of it.
    EXPECT_TRUE(near(pixel(192 + 10, 40), 79, 138, 58)) << "hub tile 0 is grass";
    EXPECT_TRUE(near(pixel(192 - 10, 40), 217, 197, 138)) << "west tile 39 is sand";
    EXPECT_TRUE(near(pixel(192 - 64 - 10, 40), 217, 197, 138)) << "west tile 38 is sand";
}

TEST_F(RendererTest, NothingIsDrawnBeyondAnEmptyLimboCell) {
    place("vault", 38, 13);
    // The main grid has an area east of (0, 0); the limbo grid has none: those pixels stay untouched.
    int east_of_edge = W / 2 + 2 * 64 + 10;
    EXPECT_TRUE(near(pixel(east_of_edge, H / 2), 1, 2, 3, 0));
    EXPECT_TRUE(near(pixel(east_of_edge - 64, H / 2), 79, 138, 58));
}

TEST_F(RendererTest, FogShowsRememberedTerrainButNoCreatures) {
    place("test-hub", 20, 13);
    // Seen: the wolf three tiles east (a WANDER creature without an image) is a green disc.
    SDL_Color seen = pixel(W / 2 + 3 * 64 + 32, H / 2 + 32);
    EXPECT_TRUE(near(seen, 0, 255, 0)) << int(seen.r) << "," << int(seen.g) << "," << int(seen.b);
    // From x 5 the wolf's tile (18 tiles east) is remembered but beyond the view budget of 12.
    game->player().x = 5;
    game->renderer()->invalidate_fov();
    game->prefs().set("zoom", 0.25);  // 16-pixel tiles: the wolf's tile starts at 320 + 18 * 16
    SDL_Color fogged = pixel(W / 2 + 18 * 16 + 8, H / 2 + 8);
    EXPECT_FALSE(near(fogged, 0, 255, 0, 60)) << "creatures are never remembered";
    EXPECT_TRUE(fogged.g > fogged.r && fogged.g > fogged.b) << "remembered grass";
    EXPECT_LT(fogged.g, 120) << "under the fog overlay";
    // Never seen (row 0, thirteen rows up, past the budget from both spots): the unseen fill.
    EXPECT_TRUE(near(pixel(W / 2 + 8, H / 2 - 13 * 16 + 8), 8, 8, 12, 2));
}

// A creature's one-tile step glides for its time on the game's clock, not the wall clock: a driven or
// paused game shows the same frame for the same moment.
TEST_F(RendererTest, ACreatureStepGlidesForItsTimeOnTheGameClock) {
    place("test-hub", 20, 13);
    Json& wolf = *game->world().current_area()->mobs[0];
    Renderer& view = *game->renderer();
    auto animated_at = [&](uint64_t ms) {
        view.set_viewport(SDL_Rect{0, 0, W, H});
        view.set_frame_time(ms);
        view.render_area(game->world().current_area(), game->player(), game->assets(), game->text(), game->prefs());
        return view.animated();
    };
    EXPECT_FALSE(animated_at(5000));  // first seen: standing
    wolf["grid_x"] = 24;
    EXPECT_TRUE(animated_at(5000));   // the step starts at this frame's time
    EXPECT_TRUE(animated_at(5119));
    EXPECT_FALSE(animated_at(5120));  // and is over 120 ms of game time later
}

TEST_F(RendererTest, HealthBarsFollowThePreference) {
    place("test-hub", 20, 13);
    Json& wolf = *game->world().current_area()->mobs[0];
    int bar_y = H / 2 + 64 - 3;                    // inside the bar along the icon's bottom edge
    int bar_x = W / 2 + 3 * 64 + 5;                // its left end, filled when any health is left
    struct Case {
        const char* pref;
        int hp;
        bool bar;
    } cases[] = {{"all", 10, true}, {"damaged", 10, false}, {"damaged", 6, true}, {"off", 6, false}};
    for (const Case& c : cases) {
        game->prefs().set("health_bars", c.pref);
        wolf["hp"] = c.hp;
        SDL_Color px = pixel(bar_x, bar_y);
        bool good_bar = near(px, 0, 200, 0, 10);  // the standard scheme's "good" above half health
        EXPECT_EQ(good_bar, c.bar) << c.pref << " " << c.hp;
    }
}

TEST_F(RendererTest, ACreatureUnderControlOrDamageOverTimeWearsAMarker) {
    place("test-hub", 20, 13);
    Json& wolf = *game->world().current_area()->mobs[0];
    const int corner_x = W / 2 + 3 * 64 + 11, corner_y = H / 2 + 14;  // inside the marker at zoom 1
    struct Case {
        const char* what;
        const char* effects;
        SDL_Color expected;
    } cases[] = {
        {"nothing lasting: the creature's own disc", "[]", SDL_Color{0, 255, 0, 255}},
        {"held by control: a diamond", R"([{"name": "Snare", "effect": "control", "control": "hold", "remaining_ticks": 2}])",
         CONTROL_MARKER},
        {"poisoned: a droplet", R"([{"name": "Venom", "effect": "dot", "per_tick": 2, "remaining_ticks": 2}])", DOT_MARKER},
        {"a heal over time is no marker", R"([{"name": "Renew", "effect": "heal_over_time", "per_tick": 2, "remaining_ticks": 2}])",
         SDL_Color{0, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        wolf["active_effects"] = Json::parse(c.effects);
        SDL_Color px = pixel(corner_x, corner_y);
        EXPECT_TRUE(near(px, c.expected.r, c.expected.g, c.expected.b))
            << c.what << ": " << int(px.r) << "," << int(px.g) << "," << int(px.b);
    }
}

TEST(ItemIconTint, BrightensTheMaterialColourToFullStrength) {
    struct Case {
        const char* item;
        std::optional<SDL_Color> tint;
    };
    const Case cases[] = {
        {R"({"icon_tint": "#804020"})", SDL_Color{255, 127, 63, 255}},
        {R"({"icon_tint": "#ffFFff"})", SDL_Color{255, 255, 255, 255}},
        {R"({"icon_tint": "#000000"})", std::nullopt},
        {R"({"icon_tint": "#12345"})", std::nullopt},
        {R"({"icon_tint": "#12345g"})", std::nullopt},
        {R"({"icon_tint": 7})", std::nullopt},
        {R"({"name": "plain"})", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<SDL_Color> tint = item_icon_tint(Json::parse(c.item));
        ASSERT_EQ(tint.has_value(), c.tint.has_value()) << c.item;
        if (tint) {
            EXPECT_EQ(tint->r, c.tint->r) << c.item;
            EXPECT_EQ(tint->g, c.tint->g) << c.item;
            EXPECT_EQ(tint->b, c.tint->b) << c.item;
        }
    }
}

TEST_F(RendererTest, AGeneratedItemShowsItsTypeIconInItsMaterialColourWhateverItsCurse) {
    // A white picture, so the pixel is the tint itself.
    std::filesystem::create_directories(dir.path() / "assets" / "images" / "items");
    SDL_Surface* white = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(white, nullptr, 0xFFFFFFFFu);
    ASSERT_EQ(IMG_SavePNG(white, (dir.path() / "assets" / "images" / "items" / "blade.png").string().c_str()), 0);
    SDL_FreeSurface(white);
    place("test-hub", 20, 13);
    auto blade = [](int x, const char* extra) {
        Json item = Json::parse(R"({"name": "copper blade", "item_type": "WEAPON", "material": "copper",
                                   "graphic_file": "blade.png", "icon_tint": "#804020", "random": true, "grid_y": 13})");
        item["grid_x"] = x;
        item["id"] = "rnd_00000000000" + std::to_string(x % 10);
        item.update(Json::parse(extra));
        return std::make_shared<Json>(item);
    };
    auto& items = game->world().current_area()->items;
    items.push_back(blade(21, R"({"traits": ["magic"], "identified_name": "mighty copper blade"})"));
    items.push_back(blade(22, R"({"traits": ["magic", "cursed"], "identified_name": "feeble copper blade"})"));
    SDL_Color plain = pixel(W / 2 + 64 + 32, H / 2 + 32);
    SDL_Color cursed = pixel(W / 2 + 2 * 64 + 32, H / 2 + 32);
    EXPECT_TRUE(near(plain, 255, 127, 63, 3)) << int(plain.r) << "," << int(plain.g) << "," << int(plain.b);
    EXPECT_TRUE(near(cursed, plain.r, plain.g, plain.b, 0)) << "a curse does not show on the ground";
}

namespace {

// The dark glyph pixels of a hazard badge drawn alone on a software canvas.
std::set<std::pair<int, int>> badge_glyph(const std::string& type, int tile) {
    constexpr int EDGE = 64;
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, EDGE, EDGE, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(canvas);
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderClear(r);
    Renderer::draw_hazard_badge(r, type, EDGE - 2, 2, tile);
    SDL_RenderPresent(r);
    // Inside the disc only: its dark outline is the same for every type.
    const double g = std::max(10, tile * 5 / 16), cx = EDGE - 2 - g / 2, cy = 2 + g / 2, inner = g / 2 - 1.5;
    std::set<std::pair<int, int>> dark;
    for (int y = 0; y < EDGE; ++y)
        for (int x = 0; x < EDGE; ++x) {
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) >= inner) continue;
            uint32_t p = static_cast<const uint32_t*>(canvas->pixels)[y * (canvas->pitch / 4) + x];
            if (((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100) dark.insert({x, y});
        }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(canvas);
    return dark;
}

// Pixels in one glyph but not the other, as a share of the pixels in either (0: the same, 1: apart).
double glyph_difference(const std::set<std::pair<int, int>>& a, const std::set<std::pair<int, int>>& b) {
    size_t both = 0;
    for (const auto& p : a) both += b.count(p);
    size_t either = a.size() + b.size() - both;
    return either == 0 ? 0.0 : static_cast<double>(either - both) / static_cast<double>(either);
}

}  // namespace

// Badges are told apart by shape alone (for colour-blind players): every two glyphs differ in a good
// part of their outline at every zoom, the flame and the droplet included, while the three
// droplet-marked types share one glyph.
TEST(HazardBadge, EveryGlyphIsToldApartByShape) {
    const char* types[] = {"fire", "cold", "lightning", "poison", "falling"};
    for (int tile : {45, 64, 90, 128}) {
        for (size_t i = 0; i < std::size(types); ++i) {
            for (size_t j = i + 1; j < std::size(types); ++j) {
                double d = glyph_difference(badge_glyph(types[i], tile), badge_glyph(types[j], tile));
                EXPECT_GE(d, 0.45) << types[i] << " vs " << types[j] << " at tile " << tile;
            }
        }
        EXPECT_EQ(badge_glyph("acid", tile), badge_glyph("poison", tile));
        EXPECT_EQ(badge_glyph("nature", tile), badge_glyph("poison", tile));
    }
}

}  // namespace tw
