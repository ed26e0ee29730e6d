#pragma once
// Notices when a walker makes no progress: it is fed a fingerprint of what counts as progress (where
// the walker stands, what it has seen, what it has gained) with the time, and reports being stuck when
// the fingerprint has not changed for a while. The automated player and the player's travel and
// auto-explore share it. Pure: no game state, no messages.
#include <cstdint>
#include <optional>

namespace tw {

class StuckDetector {
public:
    explicit StuckDetector(int64_t patience_ms = 60000) : patience_ms_(patience_ms) {}

    // Records the fingerprint at `now_ms`; true when it has not changed for the patience or longer.
    bool observe(uint64_t fingerprint, int64_t now_ms);
    // Forget the history (after a change of plan): the next observation starts the clock again.
    void reset() { last_.reset(); }
    // How long the fingerprint has stood still at the last observation (0 before any).
    int64_t still_for_ms() const { return still_for_; }
    int64_t patience_ms() const { return patience_ms_; }

private:
    int64_t patience_ms_;
    std::optional<uint64_t> last_;
    int64_t since_ms_ = 0;
    int64_t still_for_ = 0;
};

// Mixes one more value into a fingerprint.
constexpr uint64_t fingerprint_mix(uint64_t seed, uint64_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace tw
