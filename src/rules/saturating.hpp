#pragma once
// Whole-number arithmetic that stops at the ends of the 64-bit range instead of wrapping round: for
// stats, hit points, experience, gold and counters that damaged or hostile data (or a long game) can
// push towards the limits. It does not decide sane ranges; readers clamp data where they read it.
#include <cstdint>
#include <limits>

namespace tw {

inline constexpr int64_t INT64_TOP = std::numeric_limits<int64_t>::max();
inline constexpr int64_t INT64_BOTTOM = std::numeric_limits<int64_t>::min();

inline int64_t saturating_add(int64_t a, int64_t b) {
    int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? INT64_TOP : INT64_BOTTOM;
    return out;
}

inline int64_t saturating_sub(int64_t a, int64_t b) {
    int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? INT64_TOP : INT64_BOTTOM;
    return out;
}

inline int64_t saturating_mul(int64_t a, int64_t b) {
    int64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out)) return (a < 0) != (b < 0) ? INT64_BOTTOM : INT64_TOP;
    return out;
}

}  // namespace tw
