// Images through the asset manager with a software renderer: loading, the scaled cache, and bad files.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include "data/assets.hpp"
#include "fixture_assets.hpp"

namespace tw {
namespace {

// The pitch is in bytes and may include padding, so it is divided by 4 to step over rows of 32-bit
// pixels. Surfaces with another pixel size would be read wrongly.
uint32_t pixel(SDL_Surface* s, int x, int y) {
    return static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
}

// Builds a board with the two colours alternating: where x + y is odd the pixel is opaque red,
// where it is even a half-transparent blue. The differing alpha lets a test notice when
// transparency is lost. The caller frees the surface.
SDL_Surface* checker(int size) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = (x + y) % 2 ? 0xFFFF0000u : 0x800000FFu;
    return s;
}

TEST(AssetTextures, NearestNeighbourWhenEnlarging) {
    SDL_Surface* small = checker(2);
    // Going from 2 to 4 pixels doubles each source pixel: (1, 1) still comes from (0, 0), while
    // (2, 0) is the first to come from (1, 0). Blending would give a mixed colour at such a
    // border.
    SDL_Surface* big = AssetManager::scale_to_tile(small, 4);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->w, 4);
    EXPECT_EQ(pixel(big, 0, 0), pixel(small, 0, 0));
    EXPECT_EQ(pixel(big, 1, 1), pixel(small, 0, 0));
    EXPECT_EQ(pixel(big, 2, 0), pixel(small, 1, 0));  // crisp edges, alpha kept
    SDL_Surface* large = checker(16);
    SDL_Surface* reduced = AssetManager::scale_to_tile(large, 4);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->h, 4);
    // Scaling returns a new surface and leaves the source alone, so all four are freed here.
    for (SDL_Surface* s : {small, big, large, reduced}) SDL_FreeSurface(s);
}

TEST(AssetTextures, LoadedWithARendererAndCachedPerSize) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    std::filesystem::path images = dir.path() / "assets" / "images";
    std::filesystem::create_directories(images / "terrain");
    std::filesystem::create_directories(images / "items");
    SDL_Surface* art = checker(8);
    ASSERT_EQ(IMG_SavePNG(art, (images / "terrain" / "grass.png").string().c_str()), 0);
    ASSERT_EQ(IMG_SavePNG(art, (images / "items" / "sword.png").string().c_str()), 0);
    SDL_FreeSurface(art);
    // This file exists but can't be decoded, which is a different case from a file that isn't
    // there.
    dir.write("assets/images/items/broken.png", "this is not a picture");
    // Terrain "001" names a picture that is never written. The table must be in place before the
    // asset manager is built on this data.
    dir.write("data/terrain_types.json", R"([{"id": "000", "graphic_file": "grass.png", "passable": "Yes"},
                                             {"id": "001", "graphic_file": "gone.png", "passable": "Yes"}])");

    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    // A software renderer draws into a surface, so textures can be made without opening a window.
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(canvas);
    ASSERT_TRUE(renderer);
    {
        // The capture starts before the manager is built, so warnings from its construction are
        // caught too. Both live in an inner block so that the manager is gone before the renderer,
        // which owns the textures, is destroyed.
        test::CaptureStdout log;
        AssetManager assets(data, true, renderer);
        SDL_Texture* grass = assets.get_terrain_texture("000", 32);
        ASSERT_TRUE(grass);
        // The same pointer shows that the second request came from the cache. Asking for another
        // size must give a separate texture.
        EXPECT_EQ(assets.get_terrain_texture("000", 32), grass);
        EXPECT_NE(assets.get_terrain_texture("000", 16), grass);
        EXPECT_FALSE(assets.get_terrain_texture("001", 32));
        // Three items cover a good picture, an unreadable one and one that is absent.
        assets.add_area_items("a", Json::parse(R"([{"id": "blade", "graphic_file": "sword.png"},
                                                   {"id": "bad", "graphic_file": "broken.png"},
                                                   {"id": "plain", "graphic_file": "absent.png"}])"));
        EXPECT_TRUE(assets.get_item_texture("blade", 32));
        EXPECT_FALSE(assets.get_item_texture("bad", 32));
        // Asked for twice on purpose: the count further down expects a single warning, so the
        // failure has to be remembered.
        EXPECT_FALSE(assets.get_item_texture("bad", 32));
        EXPECT_FALSE(assets.get_item_texture("plain", 32));
        // Generated items never enter an area file: they share one picture per graphic file.
        Json first = Json::parse(R"({"id": "rnd_000000000001", "graphic_file": "sword.png"})");
        Json second = Json::parse(R"({"id": "rnd_000000000002", "graphic_file": "sword.png"})");
        SDL_Texture* shared = assets.get_item_texture_for(first, 32);
        ASSERT_TRUE(shared);
        // The two ids differ but the graphic file is the same, so both must get one texture.
        EXPECT_EQ(assets.get_item_texture_for(second, 32), shared);
        Json cracked = Json::parse(R"({"id": "rnd_000000000003", "graphic_file": "broken.png"})");
        EXPECT_FALSE(assets.get_item_texture_for(cracked, 32));
        EXPECT_FALSE(assets.get_item_texture_for(cracked, 32));
        // An item with its own loaded picture keeps it.
        EXPECT_EQ(assets.get_item_texture_for(Json::parse(R"({"id": "blade"})"), 32), assets.get_item_texture("blade", 32));
        // Read only after the last lookup, so the counts below cover every request made above.
        std::string text = log.text();
        // Counts how often a text occurs by searching again one character after each hit. The
        // needle must not be empty.
        auto count = [&text](const std::string& needle) {
            size_t n = 0;
            for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
            return n;
        };
        // A missing terrain picture is reported, unlike the missing picture of item "plain", which
        // leaves no trace in the log.
        EXPECT_EQ(count("Warning: Failed to load terrain texture '001'"), 1u) << text;
        EXPECT_EQ(count("Warning: Failed to load item texture 'bad'"), 1u) << text;
        EXPECT_EQ(count("'plain'"), 0u) << text;
        // For a generated item the warning names the graphic file instead of the id, in line with
        // the cache being shared per file.
        EXPECT_EQ(count("Warning: Failed to load item texture 'broken.png'"), 1u) << text;  // an image that is simply absent is skipped quietly
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(canvas);
}

// A picture outside the images folder is never opened, whether named by an absolute path or by one
// that climbs out with "..": a warning names the record, and the record draws without a picture.
TEST(AssetTextures, FileNamesThatLeaveTheImagesFolderAreRefused) {
    test::TempDir dir;
    auto data = test::copy_basic_fixture(dir);
    std::filesystem::path images = dir.path() / "assets" / "images";
    for (const char* sub : {"terrain", "items", "mobs"}) std::filesystem::create_directories(images / sub);
    SDL_Surface* art = checker(8);
    const std::filesystem::path outside = dir.path() / "outside.png";
    // A real picture is written there, so an empty result for the absolute path can't be explained
    // by a missing or damaged file.
    ASSERT_EQ(IMG_SavePNG(art, outside.string().c_str()), 0);
    SDL_FreeSurface(art);
    const std::string absolute = outside.string();
    const std::string climbing = "../../outside.png";
    // The two terrain records try one kind of path each, and the items below do the same.
    Json terrain = Json::array({{{"id", "000"}, {"graphic_file", absolute}, {"passable", "Yes"}},
                                {{"id", "001"}, {"graphic_file", climbing}, {"passable", "Yes"}}});
    dir.write("data/terrain_types.json", terrain.dump());

    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(canvas);
    ASSERT_TRUE(renderer);
    {
        test::CaptureStdout log;
        AssetManager assets(data, true, renderer);
        EXPECT_FALSE(assets.get_terrain_texture("000", 32));
        EXPECT_FALSE(assets.get_terrain_texture("001", 32));
        assets.add_area_items("a", Json::array({{{"id", "far"}, {"graphic_file", absolute}},
                                                 {{"id", "up"}, {"graphic_file", climbing}}}));
        EXPECT_FALSE(assets.get_item_texture("far", 32));
        EXPECT_FALSE(assets.get_item_texture("up", 32));
        // Generated items are looked up by graphic file rather than by a registered id, so this
        // second route needs its own check.
        EXPECT_FALSE(assets.get_item_texture_for(Json{{"id", "rnd_1"}, {"graphic_file", absolute}}, 32));
        auto mob = std::make_shared<Json>(Json{{"id", "ghost"}, {"graphic_file", climbing}});
        assets.add_area_mobs({mob});
        EXPECT_FALSE(assets.get_mob_texture("ghost", 32));
        // The text is collected after terrain, item and mob lookups have all been tried.
        const std::string text = log.text();
        // Each refused record must appear in the log by its quoted id, and the terrain and mob
        // warnings must also say which kind of image was meant.
        for (const char* who : {"terrain image", "'000'", "'001'", "'far'", "'up'", "mob image", "'ghost'"})
            EXPECT_NE(text.find(who), std::string::npos) << who << "\n" << text;
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(canvas);
}

}  // namespace
}  // namespace tw
