#include "shell/frame_limiter.hpp"

#include <algorithm>

namespace tw {

uint64_t counter_to_us(uint64_t counter, uint64_t frequency) {
    if (frequency == 0) return 0;
    return static_cast<uint64_t>(static_cast<unsigned __int128>(counter) * 1000000u / frequency);
}

FrameLimiter::FrameLimiter(int fps, uint64_t now_us)
    : frame_us_(1000000u / static_cast<uint64_t>(std::max(fps, 1))), deadline_us_(now_us) {}

uint32_t FrameLimiter::frame_done(uint64_t now_us) {
    deadline_us_ += frame_us_;
    if (now_us < deadline_us_) {
        uint64_t wait_us = deadline_us_ - now_us;
        if (wait_us > frame_us_) {
            // The clock went backwards: start the pace again from now rather than wait for it.
            deadline_us_ = now_us + frame_us_;
            wait_us = frame_us_;
        }
        return static_cast<uint32_t>(wait_us / 1000);
    }
    if (now_us > deadline_us_ + frame_us_) deadline_us_ = now_us;  // a slow frame does not make later ones rush
    return 0;
}

}  // namespace tw
