/*
 * Restarts the clock when the fingerprint changes, and otherwise measures the stillness against
 * the patience.
 */
#include "world/stuck_detector.hpp"

namespace tw {

bool StuckDetector::observe(uint64_t fingerprint, int64_t now_ms) {
    if (!last_ || *last_ != fingerprint) {
        last_ = fingerprint;
        since_ms_ = now_ms;
    }
    still_for_ = now_ms - since_ms_;
    return still_for_ >= patience_ms_;
}

}  // namespace tw
