/*
 * Pins the wording that describes a creature's health, from the percentage bands to the combat
 * message sent when a hit moves it into another band.
 */
#include "data/health_status.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

// A maximum of 0 is answered before any division. 110 of 100 is not "perfect", and 2 of 3 is about
// 66.7%, which falls between 60 and 70.
TEST(HealthStatus, BandEdges) {
    struct Case {
        int64_t hp, max;
        const char* status;
        const char* verb;
    } cases[] = {
        {0, 0, "unknown health", "has"},    {100, 100, "perfect health", "has"}, {110, 100, "some scratches", "has"},
        {90, 100, "some scratches", "has"}, {89, 100, "light wounds", "has"},    {70, 100, "minor injuries", "has"},
        {60, 100, "moderate wounds", "has"}, {50, 100, "bloodied", "is"},        {45, 100, "badly hurt", "is"},
        {30, 100, "severe wounds", "has"},  {20, 100, "critical condition", "is in"}, {19, 100, "near death", "is"},
        {-5, 100, "near death", "is"},      {2, 3, "moderate wounds", "has"},
    };
    for (const Case& c : cases) {
        HealthStatus s = get_health_status(c.hp, c.max);
        EXPECT_EQ(s.status, c.status) << c.hp << "/" << c.max;
        EXPECT_EQ(s.verb, c.verb) << c.hp << "/" << c.max;
    }
    EXPECT_EQ(get_health_status_message("The rat", 45, 100), "The rat is badly hurt.");
}

TEST(HealthStatus, ChangeMessageOnlyWhenTheBandMoves) {
    // 95 and 92 share the "some scratches" band, so there is no message.
    EXPECT_FALSE(get_combat_health_change_message("Rat", 95, 92, 100, std::nullopt));
    EXPECT_EQ(get_combat_health_change_message("Rat", 95, 45, 100, std::nullopt), ", the rat now is badly hurt");
    // A supplied display name is used as it stands, markup included, in place of "the rat".
    EXPECT_EQ(get_combat_health_change_message("Rat", 95, 10, 100, std::string_view("the <red>rat</red>")),
              ", the <red>rat</red> now is near death");
}

}  // namespace
}  // namespace tw
