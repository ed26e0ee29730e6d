#pragma once
// The `--seed N` switch of the game and the tools: one root seed for every generator of a run, so a
// run replays exactly from its seed and the same input.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// A whole number 0..4294967295 written in decimal, or nothing.
std::optional<uint32_t> parse_seed(std::string_view text);

struct SeedSwitch {
    std::optional<uint32_t> seed;      // absent: the run draws its root seed from entropy
    std::vector<std::string> rest;     // the arguments without the switch and its value
    std::optional<std::string> error;  // a switch without a usable number, said plainly
};

// Takes `--seed N` or `--seed=N` out of `args` (the last one wins), so the value is never read as
// another argument.
SeedSwitch take_seed_switch(const std::vector<std::string>& args);

}  // namespace tw
