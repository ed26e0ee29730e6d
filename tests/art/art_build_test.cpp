/*
 * Runs the whole art build in temporary roots and inspects the images, report and stamp it leaves.
 * Each test first writes a small icon set, terrain table and manifest, then alters one input where
 * needed and calls build_art. Successful builds are judged by reading the PNG files back, failed
 * ones by the text of their errors.
 */
#include "art/art_build.hpp"

#include <gtest/gtest.h>

#include <SDL_image.h>

#include "art/pixel_canvas.hpp"
#include "art_fixture.hpp"

namespace tw::art {

namespace fs = std::filesystem;

namespace {

// The surface is freed before the canvas is returned, so the canvas must own its pixels.
PixelCanvas read_png(const fs::path& path) {
    SDL_Surface* s = IMG_Load(path.string().c_str());
    PixelCanvas out = PixelCanvas::from_surface(s);
    if (s) SDL_FreeSurface(s);
    return out;
}

std::string joined(const std::vector<std::string>& errors) {
    std::string out;
    for (const std::string& e : errors) out += e + "\n";
    return out;
}

}  // namespace

TEST(ArtBuild, WritesEveryImageThenDoesNothingUntilAnInputChanges) {
    test::TempDir root;
    test::write_art_root(root, test::SMALL_ART_MANIFEST);
    ArtBuildOptions options;
    options.root = root.path();

    ArtBuildReport first = build_art(options);
    ASSERT_TRUE(first.ok) << joined(first.errors);
    // One terrain tile, one item and one creature make three images. The tile takes its width of
    // 16 from tile_size, the icons their 32 from the style.
    EXPECT_EQ(first.written, 3);
    const PixelCanvas tile = read_png(root.path() / "assets/images/terrain/grass.png");
    EXPECT_EQ(tile.width(), 16);
    const PixelCanvas block = read_png(root.path() / "assets/images/items/block.png");
    ASSERT_EQ(block.width(), 32);
    EXPECT_EQ(block.at(0, 0).a, 0);     // items have no plate: the corner stays clear
    EXPECT_EQ(block.at(16, 16).a, 255);  // the icon's own colour in the middle
    // The fill is #c08040, so red (192) exceeds blue (64) in the middle.
    EXPECT_GT(block.at(16, 16).r, block.at(16, 16).b);
    const PixelCanvas blob = read_png(root.path() / "assets/images/mobs/blob.png");
    // The dot has radius 6 in a 24-unit box and covers only its middle half, so any paint in row 2
    // comes from the plate.
    EXPECT_GT(blob.at(16, 2).a, 0);  // the creature's plate reaches its rim

    ArtBuildReport second = build_art(options);
    ASSERT_TRUE(second.ok) << joined(second.errors);
    EXPECT_TRUE(second.up_to_date);
    EXPECT_EQ(second.written, 0);

    // A lost image is redrawn even though the stamp still matches.
    fs::remove(root.path() / "assets/images/mobs/blob.png");
    ArtBuildReport third = build_art(options);
    EXPECT_FALSE(third.up_to_date);
    EXPECT_TRUE(fs::exists(root.path() / "assets/images/mobs/blob.png"));

    // A changed manifest redraws.
    std::string changed = test::SMALL_ART_MANIFEST;
    // Red and blue trade places while the length stays seven characters. Blue at the centre goes
    // from 64 to 192, so a value above 150 proves the image was repainted and not just reported as
    // new.
    changed.replace(changed.find("#c08040"), 7, "#4080c0");
    root.write("assets/manifest.json", changed);
    ArtBuildReport fourth = build_art(options);
    ASSERT_TRUE(fourth.ok) << joined(fourth.errors);
    EXPECT_FALSE(fourth.up_to_date);
    EXPECT_GT(read_png(root.path() / "assets/images/items/block.png").at(16, 16).b, 150);
}

TEST(ArtBuild, SameInputsGiveTheSameImages) {
    // The two roots differ only in their folder, so equal pixels also show that the path doesn't
    // influence the painting.
    test::TempDir a, b;
    test::write_art_root(a, test::SMALL_ART_MANIFEST);
    test::write_art_root(b, test::SMALL_ART_MANIFEST);
    ASSERT_TRUE(build_art({a.path()}).ok);
    ASSERT_TRUE(build_art({b.path()}).ok);
    for (const char* image : {"terrain/grass.png", "items/block.png", "mobs/blob.png"}) {
        const fs::path rel = fs::path("assets/images") / image;
        EXPECT_EQ(read_png(a.path() / rel).pixels(), read_png(b.path() / rel).pixels()) << image;
    }
}

TEST(ArtBuild, UnknownIconStopsTheBuildNamingTheEntry) {
    test::TempDir root;
    std::string manifest = test::SMALL_ART_MANIFEST;
    // The 14 characters are the full reference of the creature's icon. The set's own declaration
    // has a quote before its colon, so it doesn't match.
    manifest.replace(manifest.find("test-icons:dot"), 14, "test-icons:dragon");
    test::write_art_root(root, manifest);
    ArtBuildReport report = build_art({root.path()});
    EXPECT_FALSE(report.ok);
    ASSERT_EQ(report.errors.size(), 1u) << joined(report.errors);
    EXPECT_NE(report.errors[0].find("mobs/blob"), std::string::npos) << report.errors[0];
    EXPECT_NE(report.errors[0].find("dragon"), std::string::npos) << report.errors[0];
    // A stamp left by a failed build could make the next run believe the images are current.
    EXPECT_FALSE(fs::exists(root.path() / art_stamp_path()));
}

TEST(ArtBuild, MissingIconSetSaysToInstallIt) {
    test::TempDir root;
    test::write_art_root(root, test::SMALL_ART_MANIFEST);
    // Removing the packages after the root is written leaves a valid manifest whose icon set can't
    // be found, so the message must name both the set and the install command.
    fs::remove_all(root.path() / "node_modules");
    ArtBuildReport report = build_art({root.path()});
    EXPECT_FALSE(report.ok);
    ASSERT_FALSE(report.errors.empty());
    EXPECT_NE(report.errors[0].find("test-icons"), std::string::npos) << report.errors[0];
    EXPECT_NE(report.errors[0].find("npm ci"), std::string::npos) << report.errors[0];
}

TEST(ArtBuild, TerrainTableImageWithoutAnEntryStopsTheBuild) {
    test::TempDir root;
    test::write_art_root(root, test::SMALL_ART_MANIFEST);
    // This replaces the empty table from write_art_root. Grass has a manifest entry and lava has
    // none, hence exactly one error.
    root.write("data/terrain_types.json", R"([{"id": "000", "name": "grassland", "graphic_file": "grass.png"},
                                              {"id": "001", "name": "lava", "graphic_file": "lava.png"}])");
    ArtBuildReport report = build_art({root.path()});
    EXPECT_FALSE(report.ok);
    ASSERT_EQ(report.errors.size(), 1u) << joined(report.errors);
    EXPECT_NE(report.errors[0].find("lava.png"), std::string::npos);
}

}  // namespace tw::art
