#pragma once
// Paces the main loop: at most a given number of frames a second, on SDL's performance counter. It
// answers how long to sleep after each frame; it does not sleep itself, read the clock or know about
// the game. The counter's ticks become microseconds through a conversion that cannot overflow for any
// counter value, and no sleep it asks for is longer than one frame, so a clock that jumps (a wrapped
// counter, a suspended machine) costs at most a frame, never a frozen window.
#include <cstdint>

namespace tw {

// Performance-counter ticks to microseconds, exact for every counter value and any frequency above 0
// (the product is taken in 128 bits). 0 when the frequency is 0.
uint64_t counter_to_us(uint64_t counter, uint64_t frequency);

class FrameLimiter {
public:
    // `fps` frames a second (at least 1); `now_us` starts the first frame.
    FrameLimiter(int fps, uint64_t now_us);

    // A frame ended at `now_us`: the milliseconds to sleep before the next one starts, 0 when it is late.
    // A frame more than one frame late resets the pace, so later frames do not rush to catch up.
    uint32_t frame_done(uint64_t now_us);

    uint64_t frame_us() const { return frame_us_; }

private:
    uint64_t frame_us_;
    uint64_t deadline_us_;
};

}  // namespace tw
