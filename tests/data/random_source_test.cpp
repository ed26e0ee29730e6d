/*
 * Checks the random generator from the raw stream upwards: the fixed MT19937 outputs, saving and
 * restoring through JSON, and the helpers that turn raw draws into ranges, shuffles and choices.
 * The state tests work by comparison, running a second generator beside the first and requiring
 * both to give the same values.
 */
#include "data/random_source.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tw {

TEST(RandomSource, DefaultSeedGivesTheStandardSequence) {
    // The first outputs of MT19937 seeded with 5489 are fixed by the generator's definition.
    RandomSource rng;
    EXPECT_EQ(rng.next_u32(), 3499211612u);
    EXPECT_EQ(rng.next_u32(), 581869302u);
    EXPECT_EQ(rng.next_u32(), 3890346734u);
    // Three outputs are already taken, so this discards the 4th to the 9999th.
    for (int i = 3; i < 9999; ++i) rng.next_u32();
    EXPECT_EQ(rng.next_u32(), 4123659995u);  // the 10000th output
}

TEST(RandomSource, SavedStateContinuesTheSameSequence) {
    RandomSource a(1234);
    for (int i = 0; i < 700; ++i) a.next_u32();  // past a twist
    a.gauss(0, 1);                               // leaves a cached second deviate
    Json saved = a.get_state();
    std::vector<double> expected;
    for (int i = 0; i < 50; ++i) expected.push_back(i % 2 ? a.gauss(5, 2) : a.uniform01());

    RandomSource b(99);
    ASSERT_TRUE(b.set_state(Json::parse(saved.dump())));
    // Step 0 draws uniform01, so the cached deviate waits until step 1; losing it in the save
    // would change the values from there on.
    for (int i = 0; i < 50; ++i) EXPECT_DOUBLE_EQ(i % 2 ? b.gauss(5, 2) : b.uniform01(), expected[i]);
}

TEST(RandomSource, MalformedStateIsRefusedAndChangesNothing) {
    RandomSource a(7);
    RandomSource ref(7);
    const char* bad[] = {R"(null)", R"({"mt": [1, 2, 3], "index": 0})", R"({"index": 3})",
                         R"({"mt": "x", "index": 0})"};
    for (const char* text : bad) EXPECT_FALSE(a.set_state(Json::parse(text))) << text;
    Json too_far = a.get_state();
    // MT19937 keeps 624 words, so an index of 624 is still valid (the next draw twists) and 625 is
    // the first one past the end.
    too_far["index"] = 625;
    EXPECT_FALSE(a.set_state(too_far));
    EXPECT_EQ(a.next_u32(), ref.next_u32());
}

TEST(RandomSource, DistributionsStayInRange) {
    RandomSource rng(42);
    bool seen_low = false, seen_high = false;
    for (int i = 0; i < 5000; ++i) {
        int r = rng.roll_pct();
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 100);
        seen_low |= r == 1;
        seen_high |= r == 100;
        int64_t v = rng.randint(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        double u = rng.uniform01();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    EXPECT_TRUE(seen_low && seen_high);
    EXPECT_EQ(rng.randint(5, 5), 5);
    // A reversed range yields its first bound.
    EXPECT_EQ(rng.randint(5, 2), 5);
}

TEST(RandomSource, ShuffleAndChoiceAreDeterministicForASeed) {
    std::vector<int> a{1, 2, 3, 4, 5, 6, 7, 8}, b = a;
    RandomSource r1(11), r2(11);
    r1.shuffle(a);
    r2.shuffle(b);
    EXPECT_EQ(a, b);
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(r1.choice(a), r2.choice(b));
}

}  // namespace tw
