/*
 * Pulls the seed switch out of the argument list and turns its text into a 32-bit number, passing
 * all other arguments on in their order.
 */
#include "shell/seed_args.hpp"

#include <charconv>
#include <limits>

namespace tw {

std::optional<uint32_t> parse_seed(std::string_view text) {
    uint64_t value = 0;
    // Ten digits, the length of 4294967295, cannot overflow the 64-bit value, so the range test
    // below is exact.
    if (text.empty() || text.size() > 10) return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

SeedSwitch take_seed_switch(const std::vector<std::string>& args) {
    static constexpr std::string_view SWITCH = "--seed";
    SeedSwitch out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string_view> value;
        if (a == SWITCH) {
            // Whatever follows is consumed as the value, even another switch; at the end of the
            // list the empty text fails in parse_seed.
            value = i + 1 < args.size() ? std::string_view(args[++i]) : std::string_view();
        } else if (a.size() > SWITCH.size() && a.compare(0, SWITCH.size() + 1, "--seed=") == 0) {
            value = std::string_view(a).substr(SWITCH.size() + 1);
        } else {
            out.rest.push_back(a);
            continue;
        }
        out.seed = parse_seed(*value);
        if (!out.seed) out.error = "--seed needs a whole number 0..4294967295 (for example --seed 12345)";
    }
    // One bad switch spoils the run's seed: "--seed x --seed 5" yields the error and no seed.
    if (out.error) out.seed.reset();
    return out;
}

}  // namespace tw
