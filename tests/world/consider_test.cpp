/*
 * Feeds gaps to consider() and checks the key, the text and the perceived gap that come back, and
 * that consider_text() gives the same text. One parameterised test does the work, and the table
 * below it supplies the gaps on both sides of each band's edge.
 */
#include "world/consider.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

// One gap and the answer it must give. The perceived value is the top of the gap's band and not
// the gap itself: -6 reports -4, and 4 reports 5. The last band is open upwards and reports 7, for
// a gap of 6 as well as 60.
struct BandCase {
    const char* name;
    // Negative gaps give the favourable answers and positive ones the dangerous answers.
    int64_t gap;
    const char* key;
    const char* text;
    int64_t perceived;
};

class ConsiderBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(ConsiderBands, GapFallsInItsBandAndReportsTheCeiling) {
    const BandCase& c = GetParam();
    ConsiderResult r = consider(c.gap);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.perceived_gap, c.perceived);
    EXPECT_EQ(consider_text(c.gap), c.text);
}

// Every ceiling, and the first gap past it, so an off-by-one at any edge shows.
INSTANTIATE_TEST_SUITE_P(
    EveryCeiling, ConsiderBands,
    ::testing::Values(
        BandCase{"FarBelow", -40, "trivial", "You could kill it without breaking a sweat.", -7},
        BandCase{"TrivialCeiling", -7, "trivial", "You could kill it without breaking a sweat.", -7},
        BandCase{"EasyFloor", -6, "easy", "You'd win that fight easily.", -4},
        BandCase{"EasyCeiling", -4, "easy", "You'd win that fight easily.", -4},
        BandCase{"EdgeFloor", -3, "edge", "You'd have the edge in a fight.", -2},
        BandCase{"EdgeCeiling", -2, "edge", "You'd have the edge in a fight.", -2},
        BandCase{"FairFloor", -1, "fair", "It'd be a fair fight.", 0},
        BandCase{"FairCeiling", 0, "fair", "It'd be a fair fight.", 0},
        BandCase{"RealCeiling", 1, "real", "It would put up a real fight.", 1},
        BandCase{"RoughCeiling", 2, "rough", "This fight could get rough.", 2},
        BandCase{"DeadlyCeiling", 3, "deadly", "You'd be taking your life in your hands.", 3},
        BandCase{"TooToughFloor", 4, "too_tough", "It looks too tough to take on.", 5},
        BandCase{"TooToughCeiling", 5, "too_tough", "It looks too tough to take on.", 5},
        BandCase{"HopelessFloor", 6, "hopeless", "You wouldn't stand a chance against it!", 7},
        BandCase{"HopelessFarAbove", 60, "hopeless", "You wouldn't stand a chance against it!", 7}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
