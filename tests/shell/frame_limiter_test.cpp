#include "shell/frame_limiter.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace tw {

namespace {

constexpr uint64_t NANOSECOND_COUNTER = 1000000000;  // a counter in nanoseconds, as on Linux
// The counter value past which counter x 1,000,000 no longer fits in 64 bits: about 5.1 hours.
constexpr uint64_t WRAP_POINT = std::numeric_limits<uint64_t>::max() / 1000000;

}  // namespace

TEST(FrameLimiter, CounterTicksBecomeMicrosecondsWithoutOverflow) {
    struct Case {
        const char* name;
        uint64_t counter, frequency, us;
    } cases[] = {
        {"start", 0, NANOSECOND_COUNTER, 0},
        {"one second", NANOSECOND_COUNTER, NANOSECOND_COUNTER, 1000000},
        {"just before the 64-bit product wraps", WRAP_POINT, NANOSECOND_COUNTER, WRAP_POINT / 1000},
        {"just after it (5.1 hours of uptime)", WRAP_POINT + 1, NANOSECOND_COUNTER, (WRAP_POINT + 1) / 1000},
        {"a year of uptime", 31536000ull * NANOSECOND_COUNTER, NANOSECOND_COUNTER, 31536000000000ull},
        {"the largest counter", std::numeric_limits<uint64_t>::max(), NANOSECOND_COUNTER,
         std::numeric_limits<uint64_t>::max() / 1000},
        {"a slow counter", 3579545ull * 10, 3579545, 10000000},
        {"no frequency", 123, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(counter_to_us(c.counter, c.frequency), c.us) << c.name;
}

TEST(FrameLimiter, SleepsAtMostOneFrameAcrossTheWrapPoint) {
    // Frames that take 2 ms each, on a nanosecond counter running through the point where the old
    // product wrapped: every sleep stays within one frame.
    uint64_t counter = WRAP_POINT - 50 * 2000000;
    FrameLimiter limiter(60, counter_to_us(counter, NANOSECOND_COUNTER));
    for (int frame = 0; frame < 100; ++frame) {
        counter += 2000000;
        uint32_t sleep_ms = limiter.frame_done(counter_to_us(counter, NANOSECOND_COUNTER));
        EXPECT_LE(sleep_ms, 16u) << "frame " << frame;
        counter += uint64_t{sleep_ms} * 1000000;
    }
}

TEST(FrameLimiter, PacesAtTheRateAndNeverWaitsOutABackwardJump) {
    FrameLimiter limiter(60, 1000000);
    EXPECT_EQ(limiter.frame_us(), 16666u);
    EXPECT_EQ(limiter.frame_done(1000000 + 4000), 12u);       // 12.666 ms left of the frame
    EXPECT_EQ(limiter.frame_done(1000000 + 2 * 16666), 0u);   // exactly on time
    EXPECT_EQ(limiter.frame_done(1000000 + 10 * 16666), 0u);  // late: the pace restarts from now
    EXPECT_EQ(limiter.frame_done(1000000 + 10 * 16666 + 1000), 15u);
    // A clock that jumps back by an hour asks for one frame's sleep, not an hour's.
    EXPECT_LE(limiter.frame_done(1000000), 16u);
    EXPECT_EQ(limiter.frame_done(1000000 + 16666 + 500), 16u);
}

}  // namespace tw
