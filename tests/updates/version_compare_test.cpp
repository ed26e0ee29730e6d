/*
 * Checks the ordering of dotted version strings. Each row is compared in both directions, and
 * is_newer_version must agree with the sign of the first result.
 */
#include "updates/version_compare.hpp"

#include <gtest/gtest.h>

namespace tw::updates {
namespace {

struct VersionCase {
    const char* name;
    const char* candidate;
    const char* current;
    int expected;  // sign of compare_versions(candidate, current)
};

// Parts are compared as numbers from the left, so 0.10.0 beats 0.9.9 because 10 > 9. A part that
// isn't a plain number, or is too large, counts as zero: 0.2.x equals 0.2.0. If all shared parts
// tie, the longer version wins, so 0.2.0 beats 0.2.
const VersionCase VERSION_CASES[] = {
    {"equal", "0.2.12", "0.2.12", 0},
    {"next_patch", "0.2.13", "0.2.12", 1},
    {"next_minor", "0.3", "0.2.12", 1},
    {"fourth_part", "0.2.12.1", "0.2.12", 1},
    {"older_patch", "0.2.11", "0.2.12", -1},
    {"numbers_not_text", "0.10.0", "0.9.9", 1},
    {"prefix_is_smaller", "0.2", "0.2.0", -1},
    {"longer_is_greater", "0.2.0", "0.2", 1},
    {"letters_are_zero", "abc", "0.2.12", -1},
    {"letters_equal_zero", "abc", "0", 0},
    {"part_with_letters", "0.2.x", "0.2.0", 0},
    {"negative_part_is_zero", "0.-3", "0.0", 0},
    {"empty_text", "", "0.2.12", -1},
    {"huge_part_is_zero", "99999999999999999999999.1", "0.1", 0},
    {"major_wins", "1.0", "0.99.99", 1},
};

class VersionCompareTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCompareTest, OrdersDottedNumbers) {
    const VersionCase& c = GetParam();
    int got = compare_versions(c.candidate, c.current);
    // Reduces the result to -1, 0 or 1, so its size doesn't matter.
    EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.candidate << " vs " << c.current;
    EXPECT_EQ(is_newer_version(c.candidate, c.current), c.expected > 0);
    int back = compare_versions(c.current, c.candidate);
    EXPECT_EQ((back > 0) - (back < 0), -c.expected) << "the order is not symmetric";
}

INSTANTIATE_TEST_SUITE_P(Table, VersionCompareTest, ::testing::ValuesIn(VERSION_CASES),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tw::updates
