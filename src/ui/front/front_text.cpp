/*
 * Turns release notes, saves, typed names and program paths into the strings and choices the title
 * screens show. Reading notes goes from read_release_notes, which loads the file, to
 * parse_release_notes, which also supplies the text for notes without entries. In the same way
 * setup_warning gathers the resolved paths and the platform, then leaves the decision to
 * setup_warning_for. The only state kept between calls is NameField's string, which type and
 * backspace change by whole UTF-8 sequences so that it never ends in the middle of a character.
 */
#include "ui/front/front_text.hpp"

#include "shell/paths.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "data/utilities.hpp"

namespace tw {

namespace {

constexpr const char* UNAVAILABLE = "Release notes unavailable.";
constexpr const char* NONE_YET = "No release notes yet.";

// The length of the UTF-8 sequence a lead byte starts (0 for a byte that cannot start one).
size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII characters, so they count as broken.
    if ((lead & 0xE0) == 0xC0) return lead >= 0xC2 ? 2 : 0;
    if ((lead & 0xF0) == 0xE0) return 3;
    // Leads above 0xF4 would encode values beyond U+10FFFF, the end of Unicode.
    if ((lead & 0xF8) == 0xF0) return lead <= 0xF4 ? 4 : 0;
    return 0;
}

}  // namespace

std::vector<ReleaseNote> parse_release_notes(std::string_view text) {
    std::vector<ReleaseNote> out;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("## ", 0) == 0 || line == "##") {
            // Checked before the push, so the notes of the last accepted version are complete when
            // reading stops.
            if (static_cast<int>(out.size()) == MAX_RELEASE_VERSIONS) break;
            out.push_back(ReleaseNote{trim(line.substr(2)), {}});
            continue;
        }
        // Only a single "#" is skipped here; a deeper heading such as "### Fixes" falls through
        // and is kept as a note, hashes included.
        if (line.rfind("#", 0) == 0 && line.rfind("##", 0) != 0) continue;
        std::string note = trim(line);
        // Text above the first version heading has no entry to belong to and is dropped.
        if (note.empty() || out.empty()) continue;
        out.back().notes.push_back(note);
    }
    if (out.empty()) out.push_back(ReleaseNote{"", {NONE_YET}});
    return out;
}

std::vector<ReleaseNote> read_release_notes(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {ReleaseNote{"", {UNAVAILABLE}}};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {ReleaseNote{"", {UNAVAILABLE}}};
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file sets the fail bit on text, not on in, so it still reaches the parser and
    // yields NONE_YET.
    if (in.bad()) return {ReleaseNote{"", {UNAVAILABLE}}};
    return parse_release_notes(text.str());
}

std::vector<std::string> title_menu_entries(bool has_characters, bool has_hall_entries) {
    std::vector<std::string> entries{"New Game"};
    if (has_characters) {
        entries.push_back("Continue");
        entries.push_back("Load Game");
    }
    if (has_hall_entries) entries.push_back("Hall of Legends");
    entries.push_back("Settings");
    entries.push_back("Quit");
    return entries;
}

std::string format_card_time(std::time_t when) {
    if (when <= 0) return "";
    std::tm local{};
    if (!localtime_r(&when, &local)) return "";
    static const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Hours 0 and 12 both show as 12, while 21 becomes 9 with PM.
    int hour = local.tm_hour % 12;
    if (hour == 0) hour = 12;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s %02d  %d:%02d %s", MONTHS[std::clamp(local.tm_mon, 0, 11)], local.tm_mday, hour,
                  local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
    return buf;
}

bool NameField::type(std::string_view text) {
    bool added = false;
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t n = sequence_length(lead);
        // The length test comes first so that the loop below never reads past the end of a
        // sequence cut short.
        bool ok = n > 0 && i + n <= text.size();
        for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!ok) {
            // Only one byte is skipped, so a good character right after a stray lead byte
            // survives: 0xE2 followed by "a" still adds "a".
            ++i;  // a broken byte is dropped
            continue;
        }
        bool control = n == 1 && (lead < 0x20 || lead == 0x7F);
        if (!control) {
            // Tested before each append, so a long paste is cut at the limit and what already
            // fitted stays.
            if (length() >= MAX_CODE_POINTS) break;
            text_.append(text.substr(i, n));
            added = true;
        }
        i += n;
    }
    return added;
}

void NameField::backspace() {
    if (text_.empty()) return;
    size_t end = text_.size() - 1;
    // Back over continuation bytes to the lead byte of the last code point.
    while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
    text_.erase(end);
}

size_t NameField::length() const {
    size_t n = 0;
    for (char c : text_)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::optional<SaveChoice> choose_continue_save(const std::vector<SaveChoice>& saves) {
    std::optional<SaveChoice> best_kept, best_any;
    for (const SaveChoice& s : saves) {
        if (!s.valid) continue;
        // The strict comparison keeps the earlier list entry when two saves share a time.
        if (!best_any || s.saved_at > best_any->saved_at) best_any = s;
        // An autosave at 300 and a manual save at 200 leave best_any at 300 and best_kept at 200,
        // and the manual save wins.
        if ((s.kind == "manual" || s.kind == "quick") && (!best_kept || s.saved_at > best_kept->saved_at)) best_kept = s;
    }
    return best_kept ? best_kept : best_any;
}

std::string setup_warning_for(bool packaged, bool macos, const std::filesystem::path& exe, const std::filesystem::path& temp_dir) {
    if (!packaged || exe.empty()) return "";
    if (macos) {
        if (exe.generic_string().find("/AppTranslocation/") == std::string::npos) return "";
        return "Move Tarnwick.app out of Downloads into its own folder, then relaunch -- macOS is running it from a "
               "locked-down spot and your saves can't be kept here.";
    }
    if (temp_dir.empty()) return "";
    // Inside means below it by whole folder names ("/tmpfiles/x" is not inside "/tmp").
    std::filesystem::path folder = temp_dir.lexically_normal(), file = exe.lexically_normal();
    auto f = file.begin();
    for (auto t = folder.begin(); t != folder.end(); ++t, ++f) {
        if (t->empty() && std::next(t) == folder.end()) break;  // a trailing separator
        if (f == file.end() || *f != *t) return "";
    }
    // Running out of parts here means exe is the temporary folder itself, not something inside it.
    if (f == file.end()) return "";
    return "You're running Tarnwick from inside the zip -- your saves won't survive! Unzip it into its own folder "
           "first, then run it from there.";
}

std::string setup_warning() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::weakly_canonical(paths::get_executable_path(), ec);
    if (ec) exe = paths::get_executable_path();
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    // Both paths are resolved because the comparison goes by folder names and a link in either
    // would hide a match. If resolving fails the plain temp path is used; with no temp path at
    // all, the empty one turns the check off.
    if (!ec) {
        std::filesystem::path resolved = std::filesystem::weakly_canonical(temp, ec);
        if (!ec) temp = resolved;
    } else {
        temp.clear();
    }
#ifdef __APPLE__
    constexpr bool macos = true;
#else
    constexpr bool macos = false;
#endif
    return setup_warning_for(paths::is_packaged(), macos, exe, temp);
}

}  // namespace tw
