#include "source_dir.hpp"
#include "art/terrain_painter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "art/art_manifest.hpp"

namespace tw::art {

namespace {

ArtManifest shipped_manifest() {
    std::vector<std::string> errors;
    ArtManifest m = load_art_manifest(std::filesystem::path(TW_SOURCE_DIR) / "assets/manifest.json", errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return m;
}

// Mean colour difference between column a and column b (rows when `vertical`).
double line_difference(const PixelCanvas& c, int a, int b, bool vertical) {
    double sum = 0;
    for (int i = 0; i < c.width(); ++i) {
        const Rgba p = vertical ? c.at(i, a) : c.at(a, i);
        const Rgba q = vertical ? c.at(i, b) : c.at(b, i);
        sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
    return sum / c.width();
}

}  // namespace

// Across the seam (last column to first) a tile must change about as much as it does between
// neighbouring columns inside it: then copies of it join without a visible edge. The margin
// allows for a joint between slabs or boards falling on the edge, as others do inside.
TEST(TerrainPainter, EveryShippedTerrainTilesWithoutSeams) {
    const ArtManifest m = shipped_manifest();
    ASSERT_FALSE(m.terrain.empty());
    for (const TerrainEntry& t : m.terrain) {
        const PixelCanvas tile = paint_terrain(t.name, t.recipe, m.tile_size);
        const int n = tile.width();
        for (bool vertical : {false, true}) {
            double worst_inside = 0;
            for (int i = 0; i + 1 < n; ++i) worst_inside = std::max(worst_inside, line_difference(tile, i, i + 1, vertical));
            const double seam = line_difference(tile, n - 1, 0, vertical);
            EXPECT_LE(seam, 1.5 * worst_inside) << t.name << (vertical ? ": top and bottom edges" : ": left and right edges")
                                          << " do not join";
        }
    }
}

TEST(TerrainPainter, SameNameSameTileOtherNameOtherTile) {
    const ArtManifest m = shipped_manifest();
    for (const TerrainEntry& t : m.terrain) {
        const PixelCanvas a = paint_terrain(t.name, t.recipe, m.tile_size);
        EXPECT_EQ(a.pixels(), paint_terrain(t.name, t.recipe, m.tile_size).pixels()) << t.name;
        EXPECT_NE(a.pixels(), paint_terrain(t.name + "_2", t.recipe, m.tile_size).pixels()) << t.name;
    }
}

TEST(TerrainPainter, TilesAreOpaqueAndUseTheirOwnColours) {
    const ArtManifest m = shipped_manifest();
    for (const TerrainEntry& t : m.terrain) {
        const PixelCanvas tile = paint_terrain(t.name, t.recipe, m.tile_size);
        ASSERT_EQ(tile.width(), m.tile_size);
        for (const Rgba& p : tile.pixels()) {
            ASSERT_EQ(p.a, 255) << t.name;
            ASSERT_FALSE(p.r == 255 && p.g == 0 && p.b == 255) << t.name << " left unpainted pixels";
        }
    }
}

TEST(TerrainPainter, UnknownPainterOrTooFewColoursGivesAWarningTile) {
    const Rgba magenta{255, 0, 255, 255};
    EXPECT_EQ(paint_terrain("x", {"no_such_painter", {{1, 2, 3, 255}}}, 16).at(3, 3), magenta);
    EXPECT_EQ(paint_terrain("x", {"grass", {{1, 2, 3, 255}}}, 16).at(3, 3), magenta);
}

// Every image the terrain table names is made by the manifest.
TEST(TerrainPainter, ManifestCoversTheTerrainTable) {
    const ArtManifest m = shipped_manifest();
    std::ifstream in(std::filesystem::path(TW_SOURCE_DIR) / "data/terrain_types.json");
    const nlohmann::ordered_json table = nlohmann::ordered_json::parse(in, nullptr, false);
    ASSERT_TRUE(table.is_array());
    std::vector<std::string> errors;
    check_terrain_coverage(m, table, errors);
    for (const std::string& e : errors) ADD_FAILURE() << e;

    nlohmann::ordered_json extra = table;
    extra.push_back({{"id", "777"}, {"name", "glass desert"}, {"graphic_file", "glass.png"}});
    errors.clear();
    check_terrain_coverage(m, extra, errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("glass.png"), std::string::npos);
}

}  // namespace tw::art
