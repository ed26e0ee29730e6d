// The automated player on the shipped world, headless: every class plays a seeded stretch of game time
// with the invariants checked after every decision, and one seed played twice tells the same story.
#include "autoplay_run.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace {

// Twenty minutes of game time: long enough to fight, loot, trade and take a contract.
constexpr double CI_HOURS = 20.0 / 60.0;

autoplay::Report play(const std::string& class_id, uint32_t seed, double hours) {
    tw::test::CaptureStdout quiet;
    autoplay::Options options;
    options.class_id = class_id;
    options.seed = seed;
    options.hours = hours;
    options.check = true;
    return autoplay::run(options);
}

class AutoplayClass : public ::testing::TestWithParam<const char*> {};

TEST_P(AutoplayClass, PlaysTwentyMinutesWithoutBreakingTheWorld) {
    autoplay::Report r = play(GetParam(), 11, CI_HOURS);
    EXPECT_EQ(r.violation_count, 0) << r.text();
    EXPECT_GT(r.decisions, 3900);
    // It plays rather than stands about: it fights, moves between areas and uses its skills.
    EXPECT_GT(r.kills, 5) << r.text();
    EXPECT_GE(r.areas.size(), 3u) << r.text();
    EXPECT_GT(r.skills_used, 0) << r.text();
    EXPECT_GE(r.level, r.start_level);
}

INSTANTIATE_TEST_SUITE_P(EveryClass, AutoplayClass,
                         ::testing::Values("000", "001", "002", "003", "004", "005", "006", "007"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("class_") + info.param;
                         });

TEST(Autoplay, TheSameSeedTellsTheSameStory) {
    autoplay::Report a = play("003", 5, CI_HOURS);
    autoplay::Report b = play("003", 5, CI_HOURS);
    EXPECT_EQ(a.text(false), b.text(false));
    EXPECT_NE(a.text(false).find("level: 3 -> "), std::string::npos);
}

}  // namespace
