#pragma once
// How a fight with a creature would go, judged from the level gap (creature level minus player level).
// The player learns the band, never the exact gap: each band reports its ceiling as the "perceived" gap,
// the worst case a careful player should assume. Look, and the automated player, read the same bands.
// Pure: no state, no messages, no randomness.
#include <cstdint>
#include <string_view>

namespace tw {

struct ConsiderBand {
    int64_t ceiling;        // the largest gap the band covers
    std::string_view key;   // "trivial", "easy", ...
    std::string_view text;  // the sentence Look shows
};

// The ceiling of the "real fight" band: a wider gap is shown as a danger.
inline constexpr int64_t CONSIDER_REAL_FIGHT_GAP = 1;

// The gap reported for the last band, which has no ceiling of its own.
inline constexpr int64_t HOPELESS_PERCEIVED_GAP = 7;

struct ConsiderResult {
    std::string_view key;
    std::string_view text;
    int64_t perceived_gap = 0;
};

// The first band whose ceiling is at or above the gap; above the last ceiling, "hopeless".
ConsiderResult consider(int64_t gap);
std::string_view consider_text(int64_t gap);

}  // namespace tw
