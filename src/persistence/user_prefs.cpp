/*
 * Keeps preference values in one JSON object that starts as a copy of the defaults. Reads fall
 * back from the stored value to the default and then to the caller's, and a write raises the
 * revision before calling the listener, which therefore sees the new state.
 */
#include "persistence/user_prefs.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <nlohmann/json.hpp>

#include "data/utilities.hpp"

namespace tw {

const Json& UserPrefs::defaults() {
    static const Json d = {{"zoom", 0.7},
                           {"show_gridlines", false},
                           {"sight_display", "fog"},
                           {"health_bars", "all"},
                           {"color_scheme", "standard"}};
    return d;
}

UserPrefs::UserPrefs() : values_(std::make_shared<Json>(defaults())) {}

double UserPrefs::get_double(const std::string& key, double def) const {
    return tw::get_double(*values_, key, tw::get_double(defaults(), key, def));
}

bool UserPrefs::get_bool(const std::string& key, bool def) const {
    return tw::get_bool(*values_, key, tw::get_bool(defaults(), key, def));
}

std::string UserPrefs::get_string(const std::string& key, const std::string& def) const {
    return get_str(*values_, key, get_str(defaults(), key, def));
}

void UserPrefs::set(const std::string& key, const Json& value) {
    (*values_)[key] = value;
    ++revision_;
    if (listener_) listener_(key, value);
}

const Json& UserPrefs::values() const { return *values_; }

// Finds the nearest offered zoom, then moves by `steps` and clamps the index: 0.65 is nearest to
// 0.7, so +1 gives 0.9 and -5 gives 0.5.
double step_zoom(double current, int steps) {
    constexpr int count = static_cast<int>(std::size(ZOOM_STEPS));
    // Stays on the middle step if `current` is NaN, since no comparison with it succeeds.
    int nearest = 1;
    double best = 1e300;
    for (int i = 0; i < count; ++i) {
        double gap = std::fabs(ZOOM_STEPS[i] - current);
        if (gap < best) {
            best = gap;
            nearest = i;
        }
    }
    return ZOOM_STEPS[std::clamp(nearest + steps, 0, count - 1)];
}

}  // namespace tw
