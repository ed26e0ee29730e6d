#pragma once
// A random source that plays back chosen results: each call queues the raw words that make the next
// draw of the named kind give exactly that value. A test that draws more than it scripted fails (unless
// the source is lenient).
#include <cmath>
#include <cstdint>
#include <deque>

#include <gtest/gtest.h>

#include "data/random_source.hpp"

namespace tw::test {

class ScriptedRandom : public RandomSource {
public:
    // The next `below(n)` gives r (0 <= r < n). below(1) draws nothing, so nothing is queued for it.
    ScriptedRandom& below_value(uint64_t r, uint64_t n) {
        if (n <= 1) return *this;
        unsigned k = 0;
        for (uint64_t v = n; v; v >>= 1) ++k;
        EXPECT_LE(k, 32u) << "scripted ranges are at most 32 bits";
        words_.push_back(static_cast<uint32_t>(r << (32 - k)));
        return *this;
    }
    // The next `roll_pct()` gives `roll` (1..100).
    ScriptedRandom& pct(int roll) { return below_value(static_cast<uint64_t>(roll - 1), 100); }
    // The next `randint(a, b)` gives v.
    ScriptedRandom& integer(int64_t v, int64_t a, int64_t b) {
        if (b <= a) return *this;
        return below_value(static_cast<uint64_t>(v - a), static_cast<uint64_t>(b - a) + 1);
    }
    // The next `uniform01()` gives x (to 53 bits).
    ScriptedRandom& uniform(double x) {
        uint64_t t = static_cast<uint64_t>(std::ldexp(x, 53));
        words_.push_back(static_cast<uint32_t>(t >> 26) << 5);
        words_.push_back(static_cast<uint32_t>(t & ((uint64_t{1} << 26) - 1)) << 6);
        return *this;
    }

    // When set, a dry script falls back to the seeded generator instead of failing: for scenes where
    // only the first few draws matter.
    bool lenient = false;

    uint32_t next_u32() override {
        if (words_.empty() && lenient) return RandomSource::next_u32();
        if (words_.empty()) {
            ADD_FAILURE() << "the scripted random source ran dry";
            return 0;
        }
        uint32_t w = words_.front();
        words_.pop_front();
        return w;
    }
    bool exhausted() const { return words_.empty(); }

private:
    std::deque<uint32_t> words_;
};

}  // namespace tw::test
