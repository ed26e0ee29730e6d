#include "art/tile_noise.hpp"

#include <gtest/gtest.h>

#include "art/pixel_canvas.hpp"
#include "art/tile_brush.hpp"

namespace tw::art {

TEST(TileNoise, RepeatsWithTheTile) {
    const TileNoise n(seed_from_name("grass"), 32, 4, 8);
    const TileFractal f(seed_from_name("grass"), 32, 2, 3);
    for (double x : {0.0, 3.5, 17.25, 31.9}) {
        for (double y : {0.0, 9.75, 30.5}) {
            EXPECT_NEAR(n.value(x, y), n.value(x + 32, y), 1e-9);
            EXPECT_NEAR(n.value(x, y), n.value(x, y - 32), 1e-9);
            EXPECT_NEAR(f.value(x, y), f.value(x - 64, y + 32), 1e-9);
        }
    }
}

TEST(TileNoise, CellsMeasureAcrossTheWrap) {
    const TileCells cells(7, 32, 2, 0.0);  // sites at the centres of four 16-pixel cells
    // Near the right edge the second-nearest site is the left-hand one, reached across the wrap
    // (8.5 pixels), not the long way round (23.5); the mirror point near the left edge agrees.
    const TileCells::Nearest a = cells.nearest(31.5, 8);
    const TileCells::Nearest b = cells.nearest(0.5, 8);
    EXPECT_NEAR(a.d1, 7.5, 1e-9);
    EXPECT_NEAR(a.d2, 8.5, 1e-9);
    EXPECT_NEAR(b.d1, 7.5, 1e-9);
    EXPECT_NEAR(b.d2, 8.5, 1e-9);
}

TEST(TileBrush, ShapesCrossingAnEdgeComeBackOnTheOtherSide) {
    PixelCanvas c(16, 16);
    const Rgba red{200, 0, 0, 255};
    fill_disc_wrapped(c, 15.5, 15.5, 2.0, red);
    EXPECT_EQ(c.at(15, 15), red);
    EXPECT_EQ(c.at(0, 0), red);
    EXPECT_EQ(c.at(0, 15), red);
    EXPECT_EQ(c.at(8, 8).a, 0);
    draw_line_wrapped(c, 14, 4, 17, 4, red);
    EXPECT_EQ(c.at(1, 4), red);
}

TEST(NameSeeds, AreStableAndDistinct) {
    EXPECT_EQ(seed_from_name("lava"), seed_from_name("lava"));
    EXPECT_NE(seed_from_name("lava"), seed_from_name("ash"));
    EXPECT_EQ(seed_from_name(""), 2166136261u);  // FNV-1a offset basis: stable on every machine
}

}  // namespace tw::art
