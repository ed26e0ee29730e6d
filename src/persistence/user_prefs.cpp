/*
 * Holds the preferences as one JSON map in memory and keeps a file in step with it. Reads look in
 * the current map, then in the built-in defaults, then take the caller's fallback, and never touch
 * the disk. Values from the file and values being set pass the same check, which swaps an unusable
 * one for its default. Each set stores the value, rewrites the file if there is one, then tells
 * the listener. The zoom stepping at the end is a separate helper that uses no store.
 */
#include "persistence/user_prefs.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "data/json_reader.hpp"
#include "data/utilities.hpp"

namespace tw {

namespace fs = std::filesystem;

// The type of each default also decides which type `checked` accepts for that key, so changing a
// default's type changes what is refused.
const Json& UserPrefs::defaults() {
    static const Json d = {{"show_help_on_startup", true}, {"color_scheme", "standard"}, {"health_bars", "all"},
                           {"zoom", 0.7},                  {"sight_display", "fog"},     {"show_gridlines", false},
                           {"recommend_skills", true},     {"map_show_shrines", true},   {"map_show_player", true}};
    return d;
}

std::optional<Json> UserPrefs::checked(const std::string& key, const Json& value) {
    const Json* def = find_key(defaults(), key);
    if (!def) return value;
    if (def->is_boolean()) return value.is_boolean() ? std::optional<Json>(value) : std::nullopt;
    if (def->is_string()) return value.is_string() ? std::optional<Json>(value) : std::nullopt;
    if (def->is_number()) {
        if (!value.is_number()) return std::nullopt;
        // An integer passes as well as a fraction: a zoom of 1 is kept, 0 or -0.5 is refused.
        double v = value.get<double>();
        // The zoom divides and multiplies tile sizes: nothing but a positive, finite number will do.
        if (!std::isfinite(v) || (key == "zoom" && v <= 0.0)) return std::nullopt;
        return value;
    }
    return value;
}

namespace {

// The default for a value that was refused, with the line that says so.
Json refused(const std::string& key, const Json& value, const char* where) {
    // Dereferenced without a test because `checked` refuses only keys that have a default.
    Json def = *find_key(UserPrefs::defaults(), key);
    std::cout << "Preference '" << key << "' " << where << " has an unusable value " << value.dump() << "; using "
              << def.dump() << std::endl;
    return def;
}

}  // namespace

UserPrefs::UserPrefs() : values_(std::make_shared<Json>(defaults())) {}

UserPrefs::UserPrefs(fs::path file) : UserPrefs() { attach_file(std::move(file)); }

void UserPrefs::attach_file(fs::path file) {
    // The count rises before the file is looked for, so a missing or unreadable file uses up the
    // one read too. The path is kept even then, and the next set writes there.
    if (file_reads_ > 0 || file.empty()) return;
    file_ = std::move(file);
    ++file_reads_;
    Json stored;
    std::error_code ec;
    if (!fs::exists(file_, ec)) return;
    try {
        stored = read_json_file(file_);
    } catch (const std::exception& e) {
        std::cout << "Preferences file " << file_.string() << " could not be read (" << e.what()
                  << "); using the defaults" << std::endl;
        return;
    }
    if (!stored.is_object()) {
        std::cout << "Preferences file " << file_.string() << " does not hold an object; using the defaults" << std::endl;
        return;
    }
    // The file lies under whatever was set before it was attached (nothing, in a game).
    Json merged = defaults();
    for (auto& [key, value] : stored.items()) {
        std::optional<Json> ok = checked(key, value);
        merged[key] = ok ? *ok : refused(key, value, "in the file");
    }
    // The map always starts with the defaults, so only values that differ from them count as set
    // earlier. With 0.5 in the file, an earlier zoom of 0.9 stays, while an untouched 0.7 gives
    // way to 0.5.
    for (auto& [key, value] : values_->items())
        if (value != defaults().value(key, Json())) merged[key] = value;
    *values_ = std::move(merged);
}

Json UserPrefs::get_pref(const std::string& key) const { return get_pref(key, Json()); }

void UserPrefs::set(const std::string& key, const Json& value) { set_pref(key, value); }

Json UserPrefs::get_pref(const std::string& key, const Json& def) const {
    if (const Json* v = find_key(*values_, key)) return *v;
    if (const Json* d = find_key(defaults(), key)) return *d;
    return def;
}

double UserPrefs::get_double(const std::string& key, double def) const {
    // The `tw::` is needed: inside the class the plain name would find this member instead of the
    // free function.
    return tw::get_double(*values_, key, tw::get_double(defaults(), key, def));
}

bool UserPrefs::get_bool(const std::string& key, bool def) const {
    return tw::get_bool(*values_, key, tw::get_bool(defaults(), key, def));
}

std::string UserPrefs::get_string(const std::string& key, const std::string& def) const {
    return get_str(*values_, key, get_str(defaults(), key, def));
}

Json UserPrefs::set_pref(const std::string& key, const Json& value) {
    std::optional<Json> ok = checked(key, value);
    Json stored = ok ? *ok : refused(key, value, "being set");
    (*values_)[key] = stored;
    ++revision_;
    write_file();
    // Called last, with the value kept rather than the one passed in, and even when the write
    // failed.
    if (listener_) listener_(key, stored);
    return stored;
}

void UserPrefs::write_file() {
    if (file_.empty()) return;
    std::error_code ec;
    std::string reason;
    if (!file_.parent_path().empty()) fs::create_directories(file_.parent_path(), ec);
    if (ec) {
        reason = ec.message();
    } else {
        // Written beside the file and renamed over it, so a write cut short never leaves half a file.
        fs::path tmp = file_;
        // `+=` extends the file name itself, where `/=` would add a path component.
        tmp += ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            if (out) out << values_->dump(2) << '\n';
            // Flushing brings buffered write errors into the stream state before it is tested; the
            // enclosing block then closes the file ahead of the rename.
            out.flush();
            if (!out) reason = "cannot write " + tmp.string();
        }
        if (reason.empty()) {
            fs::rename(tmp, file_, ec);
            if (ec) reason = ec.message();
        }
        if (!reason.empty()) fs::remove(tmp, ec);
    }
    write_failed_ = !reason.empty();
    if (write_failed_ && !write_failure_told_) {
        // Said once: the setting still applies for this session.
        write_failure_told_ = true;
        std::cout << "Could not save preferences to " << file_.string() << " (" << reason
                  << "); changes apply for this session only" << std::endl;
    }
}

double step_zoom(double current, int steps) {
    constexpr int count = static_cast<int>(std::size(ZOOM_STEPS));
    // Stays at the middle step when no gap compares smaller, as with a NaN zoom.
    int nearest = 1;
    double best = 1e300;
    for (int i = 0; i < count; ++i) {
        double gap = std::fabs(ZOOM_STEPS[i] - current);
        if (gap < best) {
            best = gap;
            nearest = i;
        }
    }
    // From 0.65 the nearest step is 0.7 (index 1), so one step in gives 0.9; two steps reach index
    // 3, held at 2, also 0.9.
    return ZOOM_STEPS[std::clamp(nearest + steps, 0, count - 1)];
}

}  // namespace tw
