/*
 * Runs take_seed_switch over a table of argument lists, comparing the seed it found, the arguments
 * it left over and whether it reported an error. A separate test checks that derive_seed gives
 * repeatable results that depend on both the root number and the generator's name.
 */
#include "shell/seed_args.hpp"

#include <gtest/gtest.h>

#include "data/random_source.hpp"

namespace tw {
namespace {

// The seed is empty both when the switch is absent and when its value is refused, so the error
// flag is what tells the two apart.
struct SeedCase {
    const char* name;
    std::vector<std::string> args;
    std::optional<uint32_t> seed;
    std::vector<std::string> rest;
    bool error;
};

class SeedSwitchTest : public ::testing::TestWithParam<SeedCase> {};

TEST_P(SeedSwitchTest, TakesTheSwitchAndItsValueOut) {
    const SeedCase& c = GetParam();
    SeedSwitch s = take_seed_switch(c.args);
    EXPECT_EQ(s.seed, c.seed);
    EXPECT_EQ(s.rest, c.rest);
    EXPECT_EQ(s.error.has_value(), c.error);
}

// 4294967295 is the largest value a uint32_t holds and is accepted; 4294967296 is one more and
// must give an error instead of wrapping round to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeedSwitchTest,
    ::testing::Values(SeedCase{"absent", {"003", "001"}, std::nullopt, {"003", "001"}, false},
                      // The value is never read as a class id by the watch-mode rule for bare arguments.
                      SeedCase{"spaced", {"--seed", "12", "003"}, 12u, {"003"}, false},
                      SeedCase{"joined", {"--watch", "--seed=4294967295"}, 4294967295u, {"--watch"}, false},
                      SeedCase{"last_wins", {"--seed", "1", "--seed", "2"}, 2u, {}, false},
                      SeedCase{"too_large", {"--seed", "4294967296"}, std::nullopt, {}, true},
                      SeedCase{"negative", {"--seed=-3"}, std::nullopt, {}, true},
                      SeedCase{"not_a_number", {"--seed", "abc"}, std::nullopt, {}, true},
                      SeedCase{"missing_value", {"--seed"}, std::nullopt, {}, true}),
    [](const ::testing::TestParamInfo<SeedCase>& info) { return std::string(info.param.name); });

TEST(DerivedSeeds, EachGeneratorHasItsOwnSequenceFromTheSameRoot) {
    EXPECT_EQ(RandomSource::derive_seed(7, "item_ids"), RandomSource::derive_seed(7, "item_ids"));
    EXPECT_NE(RandomSource::derive_seed(7, "item_ids"), RandomSource::derive_seed(7, "cosmetic"));
    EXPECT_NE(RandomSource::derive_seed(7, "item_ids"), RandomSource::derive_seed(8, "item_ids"));
}

}  // namespace
}  // namespace tw
