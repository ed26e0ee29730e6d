#pragma once
// The player's preferences, shared by every character and run: one JSON object in preferences.json in
// the saves folder. The file is read at most once per run; every read is served from memory (the
// renderer reads preferences every frame) and every change writes the whole map back at once.
//
// A value that would break its reader (a zoom that is not a positive number, a colour scheme that is a
// number, ...) is replaced by the key's default with one console line, when the file is read and when
// a value is set: no reader ever divides by a bad zoom or meets an unexpected type. A well-typed value
// that is simply not one a settings row offers is kept (the row shows it as its first value).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/json_types.hpp"

namespace tw {

// The zoom values the settings offer (far, normal, close), and the one `steps` away from `current`
// (positive zooms in), held at the ends; a value between them counts from the nearest.
inline constexpr double ZOOM_STEPS[] = {0.5, 0.7, 0.9};
double step_zoom(double current, int steps);

class UserPrefs {
public:
    // A store in memory only (no file), holding the defaults.
    UserPrefs();
    // A store backed by `file`, read now (at most once per store).
    explicit UserPrefs(std::filesystem::path file);

    // Backs the store with `file` and reads it now: the defaults overlaid with the file's object (a
    // missing file, unreadable text, invalid JSON or anything but an object gives the defaults alone).
    // Values set before keep their place over the file's. Only the first call reads a file.
    void attach_file(std::filesystem::path file);

    // The whole map: the defaults overlaid with the file and every later set.
    const Json& load() const { return *values_; }
    // The stored value, else the registered default, else `def` (null when not given).
    Json get_pref(const std::string& key) const;
    Json get_pref(const std::string& key, const Json& def) const;
    // Changes the value in memory, then writes the whole map; returns the value stored (the default
    // when `value` would break its reader).
    Json set_pref(const std::string& key, const Json& value);

    // Typed reads with the same fall-backs.
    double get_double(const std::string& key, double def = 0.0) const;
    bool get_bool(const std::string& key, bool def = false) const;
    std::string get_string(const std::string& key, const std::string& def = "") const;
    // set_pref without the answer; tells the change listener, so a preference takes effect whoever sets it.
    void set(const std::string& key, const Json& value);
    void set_change_listener(std::function<void(const std::string& key, const Json& value)> listener) {
        listener_ = std::move(listener);
    }
    const Json& values() const { return *values_; }
    // Counts every `set`, so a reader can tell cheaply that something may have changed.
    uint64_t revision() const { return revision_; }

    // The file behind the store (empty for a store in memory), how many times it was read, and whether
    // the latest write failed (the values still apply for this run).
    const std::filesystem::path& file() const { return file_; }
    int file_reads() const { return file_reads_; }
    bool write_failed() const { return write_failed_; }

    static const Json& defaults();
    // `value` when it suits the reader of `key`, else none (keys without a default accept anything).
    static std::optional<Json> checked(const std::string& key, const Json& value);

private:
    void write_file();

    std::shared_ptr<Json> values_;
    uint64_t revision_ = 0;
    std::function<void(const std::string&, const Json&)> listener_;
    std::filesystem::path file_;
    int file_reads_ = 0;
    bool write_failed_ = false;
    bool write_failure_told_ = false;
};

}  // namespace tw
