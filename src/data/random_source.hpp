#pragma once
// The one random source of play: our own MT19937 with explicit, saveable state and our own distributions,
// so a saved game continues the same sequence on every standard library. Code takes it by reference so
// tests can script it (subclass and override `next_u32`). Cosmetic randomness uses a private instance.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

class RandomSource {
public:
    static constexpr size_t N = 624;
    static constexpr uint32_t DEFAULT_SEED = 5489u;

    explicit RandomSource(uint32_t seed = DEFAULT_SEED);
    virtual ~RandomSource() = default;

    void seed(uint32_t seed);
    // Seeds from the operating system's entropy (a generator used outside a game).
    void seed_from_entropy();

    // A fresh root seed from the operating system's entropy (a run started without a seed).
    static uint32_t entropy_seed();
    // The seed of one named generator of a run, mixed from the run's root seed: every generator has a
    // sequence of its own, and the same root gives the same sequences on every machine.
    static uint32_t derive_seed(uint32_t root, std::string_view stream);

    // Raw 32-bit output of the generator; every distribution is built on it.
    virtual uint32_t next_u32();

    // Whole-number percentage roll, 1..100; a chance succeeds when the roll is at or under it.
    int roll_pct();
    // Uniform real in [0, 1) with 53 random bits.
    double uniform01();
    // Uniform whole number in [a, b], both ends included; a when b < a.
    int64_t randint(int64_t a, int64_t b);
    // Uniform index in [0, n); 0 when n <= 0.
    uint64_t below(uint64_t n);
    // Normal deviate (Box-Muller; the second value of each pair is cached and saved).
    double gauss(double mu, double sigma);

    template <class T>
    const T& choice(const std::vector<T>& items) {
        return items[static_cast<size_t>(below(items.size()))];
    }
    template <class T>
    void shuffle(std::vector<T>& items) {
        for (size_t i = items.size(); i > 1; --i) {
            size_t j = static_cast<size_t>(below(i));
            std::swap(items[i - 1], items[j]);
        }
    }

    // Saveable state: {"mt": [624 words], "index": n, "gauss_next": null or number}.
    Json get_state() const;
    // Restores a state written by get_state; returns false (state unchanged) when it is malformed.
    bool set_state(const Json& state);

private:
    uint32_t bits(unsigned k);
    void twist();

    std::array<uint32_t, N> mt_{};
    size_t index_ = N + 1;
    std::optional<double> gauss_next_;
};

}  // namespace tw
