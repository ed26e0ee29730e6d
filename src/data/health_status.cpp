/*
 * Turns hit points into wording by computing a percentage and taking the first band whose lower
 * bound it reaches. The full message and the combat fragment both build on that lookup, so they
 * agree on the wording. Nothing is stored between calls; the band table is constant.
 */
#include "data/health_status.hpp"

#include <cctype>

#include "data/utilities.hpp"

namespace tw {

namespace {

struct Band {
    double min_pct;
    std::string_view status;
    std::string_view verb;
};
// First match wins, from the top.
constexpr Band BANDS[] = {
    {90, "some scratches", "has"}, {80, "light wounds", "has"},      {70, "minor injuries", "has"},
    {60, "moderate wounds", "has"}, {50, "bloodied", "is"},          {40, "badly hurt", "is"},
    {30, "severe wounds", "has"},   {20, "critical condition", "is in"},
};

}  // namespace

// Without a positive maximum the function returns early, which also keeps the division below from
// dividing by zero. 45 of 60 gives 75, which misses 80 and reaches 70: "minor injuries".
HealthStatus get_health_status(int64_t current_hp, int64_t max_hp) {
    if (max_hp <= 0) return {"unknown health", "has"};
    double pct = static_cast<double>(current_hp) * 100.0 / static_cast<double>(max_hp);
    if (pct == 100.0) return {"perfect health", "has"};
    for (const Band& band : BANDS)
        if (pct >= band.min_pct) return {band.status, band.verb};
    return {"near death", "is"};
}

std::string get_health_status_message(std::string_view entity_name, int64_t current_hp, int64_t max_hp) {
    HealthStatus s = get_health_status(current_hp, max_hp);
    return std::string(entity_name) + " " + std::string(s.verb) + " " + std::string(s.status) + ".";
}

std::optional<std::string> get_combat_health_change_message(std::string_view entity_name, int64_t old_hp,
                                                             int64_t new_hp, int64_t max_hp,
                                                             std::optional<std::string_view> entity_colored) {
    HealthStatus before = get_health_status(old_hp, max_hp);
    HealthStatus after = get_health_status(new_hp, max_hp);
    // Damage that stays inside one band yields no message: 78 to 72 of 100 is "minor injuries"
    // both times.
    if (before.status == after.status) return std::nullopt;
    std::string who;
    if (entity_colored) {
        who = std::string(*entity_colored);
    } else {
        who = "the " + escape_markup(to_lower(entity_name));
    }
    return ", " + who + " now " + std::string(after.verb) + " " + std::string(after.status);
}

}  // namespace tw
