/*
 * Produces random words from a block of N state words and shapes them into ranges, reals and
 * normal deviates. Seeding fills the block and marks it used up, so the next draw runs `twist`,
 * which renews all N words at once; `next_u32` then hands them out one by one. The distributions
 * reach the generator only through the virtual `next_u32`, so an override scripts them all. The
 * state is the words, the position and the spare normal deviate, and the three must be saved and
 * restored together.
 */
#include "data/random_source.hpp"

#include <cmath>
#include <numbers>
#include <random>

#include <nlohmann/json.hpp>

namespace tw {

namespace {
// These four are the standard MT19937 parameters. Changing one changes every sequence, including
// those continued from saved states.
constexpr size_t M = 397;
constexpr uint32_t MATRIX_A = 0x9908b0dfu;
constexpr uint32_t UPPER_MASK = 0x80000000u;
constexpr uint32_t LOWER_MASK = 0x7fffffffu;
}  // namespace

RandomSource::RandomSource(uint32_t s) { seed(s); }

void RandomSource::seed(uint32_t s) {
    mt_[0] = s;
    for (size_t i = 1; i < N; ++i) {
        mt_[i] = 1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + static_cast<uint32_t>(i);
    }
    // Marks the block as used up, so the first draw twists before reading. Dropping the spare
    // deviate keeps `gauss` from returning a value of the previous sequence.
    index_ = N;
    gauss_next_.reset();
}

void RandomSource::seed_from_entropy() { seed(entropy_seed()); }

uint32_t RandomSource::entropy_seed() {
    std::random_device rd;
    return rd();
}

uint32_t RandomSource::derive_seed(uint32_t root, std::string_view stream) {
    // FNV-1a over the stream's name, then one SplitMix64 finaliser over it and the root: nearby roots
    // and similar names still land far apart.
    uint64_t h = 1469598103934665603ull;
    // Reading bytes as unsigned gives the same hash whether or not plain `char` is signed.
    for (unsigned char c : stream) {
        h ^= c;
        h *= 1099511628211ull;
    }
    uint64_t z = h ^ (static_cast<uint64_t>(root) * 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<uint32_t>(z ^ (z >> 32));
}

void RandomSource::twist() {
    // Works in place and must go upwards: from i = 227 on, (i + 397) % 624 wraps to words this
    // pass has already renewed.
    for (size_t i = 0; i < N; ++i) {
        uint32_t y = (mt_[i] & UPPER_MASK) | (mt_[(i + 1) % N] & LOWER_MASK);
        uint32_t v = mt_[(i + M) % N] ^ (y >> 1);
        if (y & 1u) v ^= MATRIX_A;
        mt_[i] = v;
    }
    index_ = 0;
}

uint32_t RandomSource::next_u32() {
    if (index_ >= N) twist();
    uint32_t y = mt_[index_++];
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= (y >> 18);
    return y;
}

// Takes the top k bits, for k up to 32. Zero is handled apart because shifting a 32-bit word by 32
// is undefined.
uint32_t RandomSource::bits(unsigned k) { return k == 0 ? 0 : next_u32() >> (32 - k); }

// For n of 0 or 1 nothing is drawn. Otherwise k is the bit length of n: 100 gives k = 7, draws run
// 0..127, and 100..127 are thrown back. The number of words used therefore varies from call to
// call.
uint64_t RandomSource::below(uint64_t n) {
    if (n <= 1) return 0;
    unsigned k = 0;
    for (uint64_t v = n; v; v >>= 1) ++k;
    // Rejection sampling on the smallest power of two that covers n: no modulo bias.
    for (;;) {
        uint64_t r;
        if (k <= 32) {
            r = bits(k);
        } else {
            // The low word is drawn before the high bits; swapping them would change the sequence.
            uint64_t lo = next_u32();
            uint64_t hi = bits(k - 32);
            r = (hi << 32) | lo;
        }
        if (r < n) return r;
    }
}

int RandomSource::roll_pct() { return static_cast<int>(below(100)) + 1; }

// Joins 27 and 26 bits into a whole number below 2^53 and divides by 2^53, so 1.0 is not reached.
double RandomSource::uniform01() {
    uint32_t a = next_u32() >> 5;
    uint32_t b = next_u32() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

int64_t RandomSource::randint(int64_t a, int64_t b) {
    if (b < a) return a;
    return a + static_cast<int64_t>(below(static_cast<uint64_t>(b - a) + 1));
}

double RandomSource::gauss(double mu, double sigma) {
    double z;
    if (gauss_next_) {
        z = *gauss_next_;
        gauss_next_.reset();
    } else {
        double x2pi = uniform01() * 2.0 * std::numbers::pi;
        // 1 - u lies in (0, 1], which keeps the logarithm away from zero.
        double g2rad = std::sqrt(-2.0 * std::log(1.0 - uniform01()));
        z = std::cos(x2pi) * g2rad;
        // Stored before mu and sigma are applied, so the next call can scale it with its own.
        gauss_next_ = std::sin(x2pi) * g2rad;
    }
    return mu + z * sigma;
}

Json RandomSource::get_state() const {
    Json words = Json::array();
    for (uint32_t w : mt_) words.push_back(w);
    Json state = Json::object();
    state["mt"] = std::move(words);
    state["index"] = index_;
    state["gauss_next"] = gauss_next_ ? Json(*gauss_next_) : Json(nullptr);
    return state;
}

bool RandomSource::set_state(const Json& state) {
    if (!state.is_object()) return false;
    auto mt = state.find("mt");
    auto idx = state.find("index");
    if (mt == state.end() || idx == state.end() || !mt->is_array() || mt->size() != N ||
        !idx->is_number_unsigned())
        return false;
    // Everything is checked into locals and assigned only at the end, which is how a refused state
    // leaves the generator as it was.
    std::array<uint32_t, N> words{};
    for (size_t i = 0; i < N; ++i) {
        const Json& w = (*mt)[i];
        if (!w.is_number_unsigned() || w.get<uint64_t>() > 0xffffffffull) return false;
        words[i] = static_cast<uint32_t>(w.get<uint64_t>());
    }
    uint64_t index = idx->get<uint64_t>();
    // N itself is valid: it is the position right after seeding, and the next draw twists.
    if (index > N) return false;
    std::optional<double> next;
    auto g = state.find("gauss_next");
    if (g != state.end() && g->is_number()) next = g->get<double>();
    mt_ = words;
    index_ = static_cast<size_t>(index);
    gauss_next_ = next;
    return true;
}

}  // namespace tw
