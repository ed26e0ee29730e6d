#include "ui/draw.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <SDL_image.h>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "fixture_assets.hpp"
#include "persistence/user_prefs.hpp"
#include "shell/display.hpp"
#include "shell/game.hpp"
#include "shell/paths.hpp"
#include "ui/renderer.hpp"
#include "world_fixture.hpp"

namespace tw {

namespace {

// Blending forced on for the life of the guard (and off again afterwards, whatever the test did).
struct ForcedBlending {
    ForcedBlending() { draw::set_blending_forced(true); }
    // The setting belongs to no one renderer, so it would outlast the test. Left on, it would make
    // the second picture blended too, and the comparison would prove nothing.
    ~ForcedBlending() { draw::set_blending_forced(false); }
};

// How two pictures of the same size differ: the count of differing pixels and the first of them.
std::string difference(const std::vector<Uint32>& a, const std::vector<Uint32>& b, int width) {
    size_t count = 0, first = 0;
    // count++ is reached only for a differing pixel, so first is set once, at the first
    // difference.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i] && count++ == 0) first = i;
    // Pictures of unequal size are not the same even if the shared part matches; they are reported
    // as 0 pixels differing, which is still not the empty string.
    if (count == 0 && a.size() == b.size()) return "";
    std::ostringstream out;
    out << count << " pixels differ";
    // Turns the index back into a position: with a width of 160, index 325 is (5, 2).
    if (count) out << ", first at (" << first % width << ", " << first / width << "): " << std::hex << a[first] << " vs " << b[first];
    return out.str();
}

// A software renderer on a surface of the window's own format, over a background of many colours,
// so that a blended pixel that came out wrong shows.
class Easel {
public:
    // Both are multiples of 5, so the background cells in paint cover the surface exactly.
    static constexpr int W = 160, H = 120;
    Easel() {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGB888);
        // A constructor cannot use ASSERT, so a failure leaves a null renderer, which the tests
        // check before they paint.
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (renderer_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        draw::attach_solid_fills(renderer_);
    }
    ~Easel() {
        // Undone in the reverse order of the constructor: the solid fills while their renderer
        // still exists, then the renderer, then the surface it draws on.
        draw::detach_solid_fills(renderer_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    SDL_Renderer* renderer() const { return renderer_; }

    // Paints the whole background again before the picture, so two calls start from the same
    // pixels and nothing of an earlier picture shows through.
    std::vector<Uint32> paint(const std::function<void(SDL_Renderer*)>& picture) {
        // The background is written as it is, without regard to what was there.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        for (int y = 0; y < H; y += 5)
            for (int x = 0; x < W; x += 5) {
                // The casts wrap at 256, which keeps neighbouring cells unlike each other: at (40,
                // 0) red is 280 - 256 = 24.
                SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(x * 7 + y * 3), static_cast<Uint8>(x * 13 + y * 5),
                                       static_cast<Uint8>(x * 3 + y * 11), 255);
                SDL_Rect cell{x, y, 5, 5};
                SDL_RenderFillRect(renderer_, &cell);
            }
        // Blending is what the picture expects to find, as it was set in the constructor.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        picture(renderer_);
        return pixels();
    }

    std::vector<Uint32> pixels() {
        // SDL may queue draw commands; they have to reach the surface before it is read.
        SDL_RenderFlush(renderer_);
        std::vector<Uint32> out(static_cast<size_t>(W * H));
        // The pitch is in bytes: four to an ARGB8888 pixel. SDL converts from the surface's own
        // format.
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), W * 4);
        return out;
    }

    Uint32 pixel(int x, int y) { return pixels()[static_cast<size_t>(y * W + x)]; }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// A 24 x 24 picture: every pixel opaque, or with a see-through border and a half-transparent middle.
SDL_Surface* picture(bool opaque) {
    // The caller owns the surface and must free it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 24, 24, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // Decided from left to right: the three leftmost columns and three top rows are clear,
            // columns 10 to 13 are half transparent, and the rest is opaque.
            Uint32 alpha = opaque ? 255 : (x < 3 || y < 3) ? 0 : (x > 9 && x < 14) ? 128 : 255;
            // The pitch counts bytes, so it is divided by 4 to step in whole pixels. Red and green
            // grow with x and y up to 23 * 10 = 230, which stays within a byte, so a shifted or
            // wrongly scaled copy shows.
            static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] =
                (alpha << 24) | static_cast<Uint32>((x * 10) << 16) | static_cast<Uint32>((y * 10) << 8) | 77u;
        }
    return s;
}

// The pictures a case draws, made on the easel's renderer.
struct Textures {
    explicit Textures(SDL_Renderer* r) {
        SDL_Surface* solid = picture(true);
        SDL_Surface* cutout = picture(false);
        // Made by the game's own function, so the texture format the shortcut depends on is the
        // one the game gets.
        opaque = AssetManager::make_texture(r, solid);
        translucent = AssetManager::make_texture(r, cutout);
        SDL_FreeSurface(solid);
        SDL_FreeSurface(cutout);
    }
    // Must run while the renderer is alive, since SDL destroys a renderer's textures along with
    // it. The tests declare the easel first, so the textures go first.
    ~Textures() {
        SDL_DestroyTexture(opaque);
        SDL_DestroyTexture(translucent);
    }
    SDL_Texture* opaque;
    SDL_Texture* translucent;
};

// One scene and the suffix of its test name. The scene runs twice on the same easel and textures,
// so it has to put back any clip or texture setting it changes.
struct ShapeCase {
    const char* name;
    std::function<void(SDL_Renderer*, Textures&)> draw;
};

// Full alpha is what lets a shape take the shortcut; HALF at 128 must not.
constexpr SDL_Color SOLID{200, 120, 40, 255};
constexpr SDL_Color HALF{30, 160, 220, 128};

class OpaqueShortcut : public ::testing::TestWithParam<ShapeCase> {};

// Every shape and copy gives the same pixels with the opaque shortcut as with blending everywhere.
TEST_P(OpaqueShortcut, DrawsTheSamePixelsAsBlending) {
    Easel easel;
    ASSERT_NE(easel.renderer(), nullptr);
    Textures textures(easel.renderer());
    auto scene = [&](SDL_Renderer* r) { GetParam().draw(r, textures); };
    std::vector<Uint32> blended;
    {
        // The guard's scope ends before the second paint, which is therefore the one with the
        // shortcut.
        ForcedBlending forced;
        blended = easel.paint(scene);
    }
    std::vector<Uint32> fast = easel.paint(scene);
    EXPECT_EQ(difference(blended, fast, Easel::W), "");
}

// The shapes cover the ways a shortcut could go astray: edges beyond the surface, clipping,
// fractional sizes, many colours, and pictures that are scaled, tinted or faded. The captionless
// lambda at the end turns each name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Shapes, OpaqueShortcut,
    ::testing::Values(
        ShapeCase{"FilledRectangle", [](SDL_Renderer* r, Textures&) { draw::fill_rect(r, {10, 10, 100, 60}, SOLID); }},
        ShapeCase{"FillCrossingEveryEdge", [](SDL_Renderer* r, Textures&) { draw::fill_rect(r, {-20, -10, 200, 150}, SOLID); }},
        ShapeCase{"FillInsideAClip",
                  [](SDL_Renderer* r, Textures&) {
                      // The clip lies wholly inside the first rectangle, so exactly its 50 x 40
                      // pixels should change.
                      SDL_Rect clip{30, 20, 50, 40};
                      SDL_RenderSetClipRect(r, &clip);
                      draw::fill_rect(r, {10, 10, 100, 60}, SOLID);
                      draw::fill_rect(r, {100, 90, 20, 20}, SOLID);  // wholly outside the clip
                      // Left in place, the clip would also cut the background of the next paint.
                      SDL_RenderSetClipRect(r, nullptr);
                  }},
        ShapeCase{"WideFill", [](SDL_Renderer* r, Textures&) { draw::fill_rect(r, {-500, 30, 1200, 40}, SOLID); }},
        ShapeCase{"ManyColours",
                  [](SDL_Renderer* r, Textures&) {
                      // Red alone tells the first 256 colours apart; from i = 256 the casts wrap
                      // and the colours repeat. The squares stay on the surface, reaching at most
                      // x = 158 and y = 118.
                      for (int i = 0; i < 300; ++i)
                          draw::fill_rect(r, {i % 150, (i * 7) % 110, 9, 9},
                                          SDL_Color{static_cast<Uint8>(i), static_cast<Uint8>(i * 3), static_cast<Uint8>(i * 5), 255});
                  }},
        ShapeCase{"ThickFrame", [](SDL_Renderer* r, Textures&) { draw::frame_rect(r, {5, 5, 120, 90}, SOLID, 3); }},
        ShapeCase{"Line", [](SDL_Renderer* r, Textures&) { draw::line(r, 0, 3, 159, 110, SOLID); }},
        ShapeCase{"ThickLine", [](SDL_Renderer* r, Textures&) { draw::thick_line(r, 8.5f, 9, 140, 100.5f, 4.5f, SOLID); }},
        ShapeCase{"Disc", [](SDL_Renderer* r, Textures&) { draw::fill_circle(r, 70.5f, 60, 33.3f, SOLID); }},
        ShapeCase{"Ellipse", [](SDL_Renderer* r, Textures&) { draw::fill_ellipse(r, 80, 50, 60, 21.5f, SOLID); }},
        ShapeCase{"Ring", [](SDL_Renderer* r, Textures&) { draw::circle(r, 60, 60, 40, 3, SOLID); }},
        ShapeCase{"Polygon", [](SDL_Renderer* r, Textures&) { draw::fill_polygon(r, {{10, 10}, {150, 30}, {90, 110}, {20, 80}}, SOLID); }},
        ShapeCase{"TranslucentShapesStillBlend",
                  [](SDL_Renderer* r, Textures&) {
                      // With alpha 128 the background must show through in both paintings.
                      draw::fill_rect(r, {10, 10, 100, 60}, HALF);
                      draw::fill_circle(r, 70, 60, 30, HALF);
                  }},
        ShapeCase{"OpaquePicture",
                  [](SDL_Renderer* r, Textures& t) {
                      // Once at its own size and once stretched to 70 x 50, so scaling is compared
                      // as well.
                      SDL_Rect at{13, 17, 24, 24}, scaled{60, 40, 70, 50};
                      draw::copy(r, t.opaque, nullptr, &at);
                      draw::copy(r, t.opaque, nullptr, &scaled);
                  }},
        ShapeCase{"TintedOpaquePicture",
                  [](SDL_Renderer* r, Textures& t) {
                      SDL_Rect at{13, 17, 24, 24};
                      // A tint changes the colours but not the alpha, so the picture is still
                      // opaque.
                      SDL_SetTextureColorMod(t.opaque, 255, 200, 90);
                      draw::copy(r, t.opaque, nullptr, &at);
                      SDL_SetTextureColorMod(t.opaque, 255, 255, 255);
                  }},
        ShapeCase{"FadedOpaquePicture",
                  [](SDL_Renderer* r, Textures& t) {
                      SDL_Rect at{13, 17, 24, 24};
                      // The texture has no clear pixels, but this makes the whole copy
                      // translucent, so the background has to count again.
                      SDL_SetTextureAlphaMod(t.opaque, 178);
                      draw::copy(r, t.opaque, nullptr, &at);
                      SDL_SetTextureAlphaMod(t.opaque, 255);
                  }},
        ShapeCase{"PictureWithSeeThroughPixels",
                  [](SDL_Renderer* r, Textures& t) {
                      SDL_Rect at{13, 17, 24, 24};
                      draw::copy(r, t.translucent, nullptr, &at);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoundedRect, LeavesTheCornersAndFillsTheRestEvenInsideAClip) {
    Easel easel;
    const SDL_Color ink{200, 40, 40, 255};
    const Uint32 red = 0xFFC82828u;
    std::vector<Uint32> before = easel.paint([](SDL_Renderer*) {});
    std::vector<Uint32> px = easel.paint([&](SDL_Renderer* r) { draw::fill_rounded_rect(r, SDL_Rect{20, 20, 80, 60}, 12, ink); });
    auto at = [&](const std::vector<Uint32>& v, int x, int y) { return v[static_cast<size_t>(y * Easel::W + x)]; };
    for (auto [x, y] : {std::pair{60, 50}, {20, 50}, {99, 50}, {60, 20}, {60, 79}, {26, 26}, {93, 73}})
        EXPECT_EQ(at(px, x, y), red) << x << "," << y;
    // The very corners keep what was under them; outside the rectangle nothing changes.
    for (auto [x, y] : {std::pair{20, 20}, {99, 20}, {20, 79}, {99, 79}, {19, 50}, {100, 50}})
        EXPECT_EQ(at(px, x, y), at(before, x, y)) << x << "," << y;
    // A clip set by the caller still holds, and comes back afterwards.
    SDL_Rect clip{0, 0, 40, 120};
    px = easel.paint([&](SDL_Renderer* r) {
        SDL_RenderSetClipRect(r, &clip);
        draw::fill_rounded_rect(r, SDL_Rect{20, 20, 80, 60}, 12, ink);
        SDL_Rect kept;
        SDL_RenderGetClipRect(r, &kept);
        EXPECT_TRUE(SDL_RectEquals(&kept, &clip));
        SDL_RenderSetClipRect(r, nullptr);
    });
    EXPECT_EQ(at(px, 30, 50), red);
    EXPECT_EQ(at(px, 93, 73), at(before, 93, 73));
}

TEST(OpaqueShortcut, OnlyFullyOpaquePicturesLoseTheirAlphaChannel) {
    Easel easel;
    ASSERT_NE(easel.renderer(), nullptr);
    Textures textures(easel.renderer());
    Uint32 format = 0;
    // Starts at a value other than the expected one, so a query that set nothing would fail the
    // check.
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    ASSERT_EQ(SDL_QueryTexture(textures.opaque, &format, nullptr, nullptr, nullptr), 0);
    // The surface had an alpha channel with every pixel at 255, so its absence here shows that
    // make_texture went by the pixels and not by the surface's format.
    EXPECT_FALSE(SDL_ISPIXELFORMAT_ALPHA(format)) << SDL_GetPixelFormatName(format);
    SDL_GetTextureBlendMode(textures.opaque, &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_BLEND) << "a faded copy must still fade";
    ASSERT_EQ(SDL_QueryTexture(textures.translucent, &format, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(SDL_ISPIXELFORMAT_ALPHA(format)) << SDL_GetPixelFormatName(format);
}

// The shortcut is for one call: the renderer and the texture are left blending for the next one.
TEST(OpaqueShortcut, LeavesTheRendererAndTheTextureBlending) {
    Easel easel;
    ASSERT_NE(easel.renderer(), nullptr);
    Textures textures(easel.renderer());
    SDL_Rect at{0, 0, 24, 24};
    easel.paint([&](SDL_Renderer* r) {
        draw::fill_rect(r, {0, 0, 40, 40}, SDL_Color{0, 0, 0, 255});
        draw::copy(r, textures.opaque, nullptr, &at);
        // A translucent white over black must come out grey, not white.
        draw::fill_rect(r, {30, 30, 10, 10}, SDL_Color{255, 255, 255, 128});
    });
    // Starts as NONE so that only a real answer from SDL can match.
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(easel.renderer(), &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
    SDL_GetTextureBlendMode(textures.opaque, &mode);
    EXPECT_EQ(mode, SDL_BLENDMODE_BLEND);
    // White at 128 over black gives about 128, well inside the bounds. Without blending it would
    // be 255. The point (35, 35) is on the black rectangle and clear of the 24 x 24 picture.
    Uint32 grey = easel.pixel(35, 35);
    EXPECT_GT(grey & 0xff, 100u);
    EXPECT_LT(grey & 0xff, 160u);
}

// ---------------------------------------------------------------------------------------------------
// A whole frame: panels, the log with coloured text, the world view with pictures, a door, a hazard,
// remembered ground under fog, a creature, and the player faded while hidden.

void write_png(const std::filesystem::path& path, bool opaque) {
    // Saving does not create missing folders.
    std::filesystem::create_directories(path.parent_path());
    SDL_Surface* s = picture(opaque);
    IMG_SavePNG(s, path.string().c_str());
    SDL_FreeSurface(s);
}

// Builds a small world on disk and starts a real Game on it. The data and pictures must be
// written, and the guard set to the folder, before the Game is made, because it loads from there.
class WholeFrame : public ::testing::Test {
protected:
    void SetUp() override {
        test::copy_basic_fixture(dir);
        dir.write("data/terrain_types.json", R"([
            {"id": "000", "name": "grass", "color": "#4f8a3a", "passable": "Yes", "graphic_file": "grass.png"},
            {"id": "004", "name": "wall", "color": "#7a7570", "passable": "No", "sight_cost": 99},
            {"id": "006", "name": "water", "color": "#4a8fc4", "passable": "No", "graphic_file": "water.png"},
            {"id": "011", "name": "lava", "color": "#c04010", "passable": "Yes", "hazard_damage": 5, "hazard_type": "fire"}])");
        std::filesystem::path images = dir.path() / "assets" / "images";
        // Opaque and see-through pictures are mixed, so that one frame uses both the shortcut and
        // ordinary blending.
        write_png(images / "terrain" / "grass.png", true);
        write_png(images / "terrain" / "water.png", false);
        write_png(images / "mobs" / "wolf.png", false);
        write_png(images / "items" / "ring.png", false);
        write_png(images / "player_icon.png", true);
        dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub"}})");
        // A wall down x = 24 hides the east from the player's spot at (20, 13): what was seen from the
        // far side stays remembered under fog, inside the view. Water and lava lie north of the spot.
        std::vector<std::string> rows(40, std::string(40, '.'));
        // Rows are indexed by y and characters by x. The water then fills x 15 to 18 and the lava
        // 20 to 22, both at y = 11, two rows above the player.
        for (std::string& row : rows) row[24] = '#';
        rows[11].replace(15, 4, "~~~~");
        rows[11].replace(20, 3, ",,,");
        dir.write("areas/test-hub.area", test::ascii_area(rows, R"({"mobs": [
               {"id": "wolf", "name": "wolf", "graphic_file": "wolf.png", "grid_x": 22, "grid_y": 14, "hp": 4, "max_hp": 10},
               {"id": "rat", "name": "rat", "movement": "SLOW", "grid_x": 17, "grid_y": 15, "hp": 9, "max_hp": 10}],
             "items": [{"id": "ring", "name": "ring", "graphic_file": "ring.png", "grid_x": 19, "grid_y": 13},
               {"id": "stone", "name": "stone", "grid_x": 21, "grid_y": 12},
               {"id": "door", "item_type": "DOOR", "is_open": false, "is_locked": true, "material": "iron",
                "grid_x": 16, "grid_y": 14, "max_hp": 30, "current_hp": 12}]})"));
        guard = std::make_unique<test::BaseDirGuard>(dir.path());
        test::CaptureStdout quiet;
        game = std::make_unique<Game>(true);
        game->set_screen_size(1024, 768);
        // Look around beyond the wall first, so that ground there is remembered, then stand still.
        game->player().x = 30;
        game->update(0);
        game->player().x = 20;
        game->player().y = 13;
        // The player was moved by hand, so the field of view worked out at x = 30 must be dropped
        // before the next update.
        game->renderer()->invalidate_fov();
        game->update(0);
        // Added after the last update, so only the drawing sees it.
        game->player().add_trait("hidden");
        for (int i = 0; i < 40; ++i)
            game->add_message("<red>the wolf</red> bites <green>you</green> for <gold>" + std::to_string(i) +
                              "</gold> damage <combat>and the fight goes on</combat>");
    }

    std::vector<Uint32> frame() {
        game->render();
        SDL_Surface* shot = game->display()->read_pixels(0, 0, game->screen_width, game->screen_height);
        std::vector<Uint32> out;
        // An empty result stands for a failed read; the size check in the test catches it.
        if (!shot) return out;
        for (int y = 0; y < shot->h; ++y) {
            // Copied row by row, because the pitch is in bytes and may be longer than the visible
            // pixels of a row.
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shot->pixels) + y * shot->pitch);
            out.insert(out.end(), row, row + shot->w);
        }
        SDL_FreeSurface(shot);
        return out;
    }

    // Members are destroyed from the last to the first: the game, then the guard, then the folder
    // both depend on.
    test::TempDir dir;
    std::unique_ptr<test::BaseDirGuard> guard;
    std::unique_ptr<Game> game;
};

// The world view's ground is painted only where no tile lies and under a picture that lets it show
// through (the water here): at two zooms (the second shows the world's edge), each frame drawn over
// magenta looks as the frame with every layer painted.
TEST_F(WholeFrame, IsTheSameWithEveryLayerPainted) {
    ASSERT_NE(game->display(), nullptr);
    SDL_Renderer* r = game->display()->renderer();
    auto over_magenta = [&] {
        SDL_SetRenderDrawColor(r, 255, 0, 255, 255);
        SDL_RenderClear(r);
        return frame();
    };
    for (double zoom : {0.7, 0.25}) {
        game->prefs().set("zoom", zoom);
        over_magenta();  // the first frame makes the text and the scaled pictures
        std::vector<Uint32> every_layer;
        draw::set_full_overdraw(true);
        every_layer = over_magenta();
        draw::set_full_overdraw(false);
        std::vector<Uint32> skipping = over_magenta();
        ASSERT_EQ(every_layer.size(), static_cast<size_t>(1024 * 768));
        EXPECT_EQ(difference(every_layer, skipping, 1024), "") << "zoom " << zoom;
    }
}

TEST_F(WholeFrame, IsTheSameWithBlendingForcedEverywhere) {
    ASSERT_NE(game->display(), nullptr);
    frame();  // the first frame makes the text and the scaled pictures
    std::vector<Uint32> blended;
    {
        // Only the middle frame is blended throughout. Nothing is updated between the frames, so
        // the way of drawing is the one thing that changes.
        ForcedBlending forced;
        blended = frame();
    }
    std::vector<Uint32> fast = frame();
    // Checked first, since two empty frames would otherwise count as equal.
    ASSERT_EQ(fast.size(), static_cast<size_t>(1024 * 768));
    EXPECT_EQ(difference(blended, fast, 1024), "");
}

}  // namespace
}  // namespace tw
