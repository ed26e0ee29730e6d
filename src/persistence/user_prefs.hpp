#pragma once
// The player's interface preferences (zoom, gridlines, sight display, health bars, colour scheme).
// Held in memory with their defaults; the settings panel reads and writes them here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/json_types.hpp"

namespace tw {

// The zoom values the settings offer (far, normal, close), and the one `steps` away from `current`
// (positive zooms in), held at the ends; a value between them counts from the nearest.
inline constexpr double ZOOM_STEPS[] = {0.5, 0.7, 0.9};
double step_zoom(double current, int steps);

class UserPrefs {
public:
    UserPrefs();

    // The stored value, or the built-in default, or `def` for an unknown key.
    double get_double(const std::string& key, double def = 0.0) const;
    bool get_bool(const std::string& key, bool def = false) const;
    std::string get_string(const std::string& key, const std::string& def = "") const;
    // Stores a value and tells the change listener, so a preference takes effect whoever sets it.
    void set(const std::string& key, const Json& value);
    void set_change_listener(std::function<void(const std::string& key, const Json& value)> listener) {
        listener_ = std::move(listener);
    }
    const Json& values() const;
    // Counts every `set`, so a reader can tell cheaply that something may have changed.
    uint64_t revision() const { return revision_; }

    static const Json& defaults();

private:
    std::shared_ptr<Json> values_;
    uint64_t revision_ = 0;
    std::function<void(const std::string&, const Json&)> listener_;
};

}  // namespace tw
