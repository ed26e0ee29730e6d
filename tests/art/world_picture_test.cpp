/*
 * Builds a small world on disk, turns it into picture input and checks the drawn pixels against
 * the terrain colours. The fixture writes world and area files to a temporary directory, loads
 * them into a World and keeps the resulting input and warnings for the tests. Some tests read
 * those two directly; the others hand the input and a style to draw_world_picture and sample the
 * canvas. main_cell_rect ties the two halves together, since it tells a test where a grid cell was
 * painted. A null font gives the bare picture that the label test compares with.
 */
#include "art/world_picture.hpp"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "ui/fonts.hpp"
#include "world/world.hpp"

namespace tw::art {
namespace {

// Three terrains with map colours and one without; a world of two areas side by side and a third
// below the first, one portal-only area, and one grid cell whose file is missing.
const char* TERRAIN = R"([
    {"id": "000", "name": "grass", "color": "#208020"},
    {"id": "002", "name": "road", "color": "#a07040"},
    {"id": "006", "name": "water", "color": "#2040c0"},
    {"id": "009", "name": "hills"}
])";

// rows and band are spliced in as raw JSON, so a band that is not empty must end with its own
// comma. An empty band leaves level_range out altogether.
std::string area(const std::string& name, const std::string& rows, const std::string& band) {
    return R"({"area_name": ")" + name + R"(", "grid_size": 4, )" + band + R"("terrain_data": )" + rows +
           R"(, "transitions": [], "mobs": [], "items": []})";
}

class WorldPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keys are "x,y" cells. "lost" at 1,2 has no area file but still stretches the grid to
        // three rows, while 1,1 is not listed at all, which gives two different kinds of empty
        // cell.
        dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "home", "1,0": "east", "0,1": "south", "1,2": "lost"}})");
        dir.write("areas/limbo.world", R"({"areas": {"0,0": "cellar"}})");
        dir.write("areas/home.area", area("Home", R"(["000 000 000 000", "000 002 002 000", "000 002 006 000", "000 000 000 000"])",
                                         R"("level_range": {"min_level": 1, "max_level": 3}, )"));
        // Water fills only the top two rows, so tile 2,0 is water but 0,2 is grass: a mix-up of x
        // and y shows in the tile table.
        dir.write("areas/east.area", area("East Reach", R"(["006 006 006 006", "006 006 006 006", "000 000 000 000", "000 000 000 000"])",
                                          R"("level_range": {"min_level": 7, "max_level": 7}, )"));
        // 009 is a known terrain without a colour, 777 at tile 1,1 is not in TERRAIN, and the last
        // row is one entry short, so tile 3,3 has no terrain.
        dir.write("areas/south.area", area("South", R"(["009 009 009 009", "009 777 009 009", "009 009 009 009", "009 009 009"])", ""));
        dir.write("areas/cellar.area", area("Cellar", R"(["002 002 002 002", "002 002 002 002", "002 002 002 002", "002 002 002 002"])", ""));
        test::CaptureStdout quiet;
        world = std::make_unique<World>(dir.path() / "areas");
        input = read_world_picture(*world, Json::parse(TERRAIN), warnings);
    }

    // The colour drawn at a tile of a main-grid cell (the middle of the tile, clear of the seam line).
    Rgba tile_colour(const PixelCanvas& picture, int cell_x, int cell_y, int tx, int ty) const {
        // With 8-pixel tiles, tile 1 is sampled at r.x + 8 + 4, halfway between its edges.
        PixelRect r = main_cell_rect(input, cell_x, cell_y, style);
        return picture.at(r.x + tx * style.tile_px + style.tile_px / 2, r.y + ty * style.tile_px + style.tile_px / 2);
    }

    // Declared before world, so it is destroyed after it: the files outlast the World that was
    // loaded from them.
    test::TempDir dir;
    std::unique_ptr<World> world;
    std::vector<std::string> warnings;
    WorldPictureInput input;
    WorldPictureStyle style{8, 10, 12};
};

TEST_F(WorldPictureTest, ReadsBothGridsWithNamesAndBands) {
    // Home, east, south and the unloadable "lost" make four: a cell whose area fails to load keeps
    // its entry.
    ASSERT_EQ(input.main_grid.size(), 4u);
    ASSERT_EQ(input.portal_only.size(), 1u);
    EXPECT_EQ(input.portal_only.front().name, "Cellar");
    EXPECT_EQ(input.area_tiles, 4);
    const PictureArea& home = input.main_grid.front();
    EXPECT_EQ(home.id, "home");
    EXPECT_TRUE(home.has_band);
    EXPECT_EQ(home.min_level, 1);
    EXPECT_EQ(home.max_level, 3);
}

TEST_F(WorldPictureTest, WarnsOfAMissingAreaAndATerrainWithoutColour) {
    bool missing = false, colourless = false;
    for (const std::string& w : warnings) {
        // Only the id is looked for, so the wording of a warning may change freely.
        missing = missing || w.find("lost") != std::string::npos;
        colourless = colourless || w.find("009") != std::string::npos;
    }
    EXPECT_TRUE(missing);
    EXPECT_TRUE(colourless);
}

// The name becomes the test's suffix, so it must be unique and made of letters, digits and
// underscores.
struct TileCase {
    const char* name;
    int cell_x, cell_y, tx, ty;
    Rgba expected;
};

const TileCase TILES[] = {
    {"grass_in_home", 0, 0, 3, 3, {0x20, 0x80, 0x20, 255}},
    {"road_in_home", 0, 0, 1, 1, {0xa0, 0x70, 0x40, 255}},
    {"water_in_the_east", 1, 0, 2, 0, {0x20, 0x40, 0xc0, 255}},
    {"terrain_without_colour_is_loud", 0, 1, 0, 0, UNKNOWN_TERRAIN_COLOUR},
    {"unknown_terrain_is_loud", 0, 1, 1, 1, UNKNOWN_TERRAIN_COLOUR},
    {"short_row_leaves_the_tile_empty", 0, 1, 3, 3, EMPTY_CELL_COLOUR},
    {"cell_without_an_area_is_empty", 1, 1, 2, 2, EMPTY_CELL_COLOUR},
    {"area_that_does_not_load_is_empty", 1, 2, 2, 2, EMPTY_CELL_COLOUR},
};

class WorldPictureTiles : public WorldPictureTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(WorldPictureTiles, EachTileIsPaintedInItsTerrainsColour) {
    PixelCanvas picture = draw_world_picture(input, nullptr, style);
    EXPECT_EQ(tile_colour(picture, GetParam().cell_x, GetParam().cell_y, GetParam().tx, GetParam().ty), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Tiles, WorldPictureTiles, ::testing::ValuesIn(TILES), [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldPictureTest, TheMapSpansTheGridAndLeavesRoomForPortalPlacesAndTheLegend) {
    PixelCanvas picture = draw_world_picture(input, nullptr, style);
    const int cell = 4 * style.tile_px;
    // Two columns and three rows of cells, then the portal strip below, the legend to the right.
    EXPECT_GE(picture.width(), 2 * style.margin + 2 * cell);
    EXPECT_GE(picture.height(), style.margin + 3 * cell + style.margin + cell);
    // This is the bottom row of the grid, cell 0,2, not the area named "South" at 0,1. No area
    // lies there, but its rectangle still marks where the grid ends.
    PixelRect south = main_cell_rect(input, 0, 2, style);
    // The portal-only cellar is drawn below the grid, all road.
    Rgba strip = picture.at(south.x + cell / 2, south.y + cell + style.margin + cell / 2);
    EXPECT_EQ(strip, (Rgba{0xa0, 0x70, 0x40, 255}));
}

TEST_F(WorldPictureTest, NamesAndBandsAreWrittenOverTheirAreas) {
    ASSERT_TRUE(TTF_WasInit() || TTF_Init() == 0);
    TTF_Font* font = TTF_OpenFont(find_default_font().file.string().c_str(), 11);
    ASSERT_NE(font, nullptr);
    WorldPictureStyle big{24, 10, 12};  // cells wide enough for a label
    PixelCanvas bare = draw_world_picture(input, nullptr, big);
    PixelCanvas labelled = draw_world_picture(input, font, big);
    // The labels are already pixels in the canvas, so the font can go before the two pictures are
    // compared.
    TTF_CloseFont(font);
    PixelRect home = main_cell_rect(input, 0, 0, big);
    int changed = 0;
    for (int y = home.y; y < home.y + home.h; ++y)
        for (int x = home.x; x < home.x + home.w; ++x) changed += !(bare.at(x, y) == labelled.at(x, y));
    // A threshold above zero keeps a few stray pixels from passing as a label.
    EXPECT_GT(changed, 20) << "no label over the home area";
}

}  // namespace
}  // namespace tw::art
