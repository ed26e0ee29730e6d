/*
 * Feeds the detector hand-written clock readings instead of real time, so the patience is checked
 * to the millisecond, and checks that mixing fingerprints depends on their order.
 */
#include "world/stuck_detector.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(StuckDetector, StuckOnlyAfterThePatienceWithoutChange) {
    StuckDetector d(1000);
    struct Step {
        uint64_t fingerprint;
        int64_t at;
        bool stuck;
    } steps[] = {
        {1, 0, false}, {1, 600, false}, {1, 1000, true},  // unchanged for the whole patience
        {2, 1100, false},                                  // progress starts the clock again
        {2, 2099, false}, {2, 2100, true},
    };
    for (const Step& s : steps) EXPECT_EQ(d.observe(s.fingerprint, s.at), s.stuck) << "at " << s.at;
    EXPECT_EQ(d.still_for_ms(), 1000);
    d.reset();
    // Fingerprint 2 was last seen before the reset, yet 5000 starts a new wait instead of
    // prolonging the one begun at 1100.
    EXPECT_FALSE(d.observe(2, 5000));
    EXPECT_EQ(d.still_for_ms(), 0);
}

TEST(StuckDetector, FingerprintsTellOrderApart) {
    EXPECT_NE(fingerprint_mix(fingerprint_mix(0, 1), 2), fingerprint_mix(fingerprint_mix(0, 2), 1));
}

}  // namespace
}  // namespace tw
