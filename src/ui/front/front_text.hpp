#pragma once
// The title screen's pure pieces: the release notes read from playtest_notes.md, the title menu, the
// time format of save cards, the name field of character creation, and the choice Continue makes.
// Nothing here draws or touches a window, so each is tested alone.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct ReleaseNote {
    std::string version;             // the heading after "## "
    std::vector<std::string> notes;  // every other non-blank line under it
};
// The notes of at most the 20 newest versions: "# " lines are skipped, "## " starts a version, reading
// stops at the 21st heading. An unreadable file gives one entry holding "Release notes unavailable.",
// a file without entries one holding "No release notes yet." (both with an empty version).
std::vector<ReleaseNote> parse_release_notes(std::string_view text);
std::vector<ReleaseNote> read_release_notes(const std::filesystem::path& file);
inline constexpr int MAX_RELEASE_VERSIONS = 20;

// The title menu's entries, top to bottom.
std::vector<std::string> title_menu_entries(bool has_characters, bool has_hall_entries);

// "Jun 05  9:07 PM" in local time; "" for an absent time (0 or below).
std::string format_card_time(std::time_t when);

// The typed name of character creation: at most 18 code points, Backspace takes off a whole code point.
class NameField {
public:
    static constexpr size_t MAX_CODE_POINTS = 18;
    // Appends typed text (SDL's UTF-8 text input), dropping control characters and broken sequences,
    // as far as the limit allows; true when anything was added.
    bool type(std::string_view text);
    void backspace();
    const std::string& text() const { return text_; }
    size_t length() const;  // in code points
    void clear() { text_.clear(); }

private:
    std::string text_;
};

// One save as Continue and the load screens see it.
struct SaveChoice {
    std::string path;
    std::string kind;  // "manual", "quick" or "auto"
    bool valid = true;
    int64_t saved_at = 0;  // seconds since the epoch
    // What its row shows: why it cannot be loaded, and the summary's label, name, level and area.
    std::string reason, label, name, area;
    int64_t level = 0;
    // Its picture (found from the save's own file name in the character's shots folder), or empty.
    std::string picture;
};
// Continue: among the valid saves, the newest manual or quick save, else the newest valid save of any
// kind; none when no save is valid.
std::optional<SaveChoice> choose_continue_save(const std::vector<SaveChoice>& saves);

// The warning above the title when a packaged build runs from a place its saves will not survive: on
// macOS a translocated app (run straight from Downloads), elsewhere a program inside the system's
// temporary folder (run from inside its zip). Empty otherwise, and always for an unpackaged build.
// `exe` and `temp_dir` should be resolved paths (the caller resolves links).
std::string setup_warning_for(bool packaged, bool macos, const std::filesystem::path& exe, const std::filesystem::path& temp_dir);
// The same for this program on this system.
std::string setup_warning();

}  // namespace tw
