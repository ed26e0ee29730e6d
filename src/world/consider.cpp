/*
 * Turns a level gap into a verdict by scanning a table of ceilings upwards, with a fixed result
 * for gaps beyond the last one.
 */
#include "world/consider.hpp"

#include <array>

namespace tw {

namespace {

// Ceilings must stay in ascending order, since the first match wins: a gap of -3 fails -7 and -4,
// then lands on -2, "edge".
constexpr std::array<ConsiderBand, 8> BANDS{{
    {-7, "trivial", "You could kill it without breaking a sweat."},
    {-4, "easy", "You'd win that fight easily."},
    {-2, "edge", "You'd have the edge in a fight."},
    {0, "fair", "It'd be a fair fight."},
    {1, "real", "It would put up a real fight."},
    {2, "rough", "This fight could get rough."},
    {3, "deadly", "You'd be taking your life in your hands."},
    {5, "too_tough", "It looks too tough to take on."},
}};

constexpr ConsiderResult HOPELESS{"hopeless", "You wouldn't stand a chance against it!", HOPELESS_PERCEIVED_GAP};

}  // namespace

ConsiderResult consider(int64_t gap) {
    for (const ConsiderBand& band : BANDS)
        if (gap <= band.ceiling) return {band.key, band.text, band.ceiling};
    return HOPELESS;
}

std::string_view consider_text(int64_t gap) { return consider(gap).text; }

}  // namespace tw
