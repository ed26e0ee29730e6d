/*
 * Keeps one JSON file of deaths and per-board best values, holding none of it in memory. A change
 * is a full cycle: read the file, alter the record, write it whole again through the save manager.
 * The damaged flag found by the read has to travel to the matching write, which uses it to move
 * the unreadable file away before replacing it. The queries run the same read but drop the flag,
 * so they show an empty Hall for a bad file and leave it in place.
 */
#include "persistence/scoreboard.hpp"

#include <algorithm>
#include <chrono>
#include <iostream>

#include <nlohmann/json.hpp>

#include "data/json_reader.hpp"
#include "data/utilities.hpp"
#include "persistence/file_ops.hpp"
#include "persistence/save_manager.hpp"
#include "shell/version.hpp"

namespace tw {

namespace fs = std::filesystem;

namespace {
// 16 MiB (16,777,216 bytes); the size is checked before the file is read, so an oversized file is
// never pulled into memory.
constexpr uintmax_t MAX_HALL_BYTES = uintmax_t{16} << 20;

// Keeps the fraction of a second, so two deaths within the same second still sort in order.
double epoch_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

Scoreboard::Scoreboard(SaveManager& manager, fs::path file) : manager_(manager), file_(std::move(file)) {}

Json Scoreboard::read(bool* damaged) const {
    if (damaged) *damaged = false;
    Json empty{{"deaths", Json::array()}, {"records", Json::object()}};
    std::error_code ec;
    // Looks at the path itself without following a link, so a link counts as "not a regular file"
    // below and is reported as damaged.
    fs::file_status st = fs::symlink_status(file_, ec);
    if (ec || !fs::exists(st)) return empty;
    try {
        if (!fs::is_regular_file(st) || fs::file_size(file_) > MAX_HALL_BYTES) throw std::runtime_error("not a plain file of sane size");
        Json data = parse_json_text(read_text_file(file_));
        if (!data.is_object()) throw std::runtime_error("not a record");
        // A missing or wrongly typed half becomes an empty one, so callers can index both without
        // checking.
        if (!data.contains("deaths") || !data["deaths"].is_array()) data["deaths"] = Json::array();
        if (!data.contains("records") || !data["records"].is_object()) data["records"] = Json::object();
        return data;
    } catch (const std::exception& e) {
        std::cout << "Hall of Legends unreadable (" << file_.string() << "): " << e.what() << std::endl;
        if (damaged) *damaged = true;
        return empty;
    }
}

void Scoreboard::write(const Json& data, bool damaged) {
    if (damaged) {
        // The damaged file is kept beside the new one: scoreboard.json.bad, .bad2, ...
        for (int n = 1; n < 1000; ++n) {
            fs::path aside = file_;
            aside += n == 1 ? ".bad" : ".bad" + std::to_string(n);
            std::error_code ec;
            // A dangling link also counts as a taken name. With .bad and .bad2 present, the third
            // pass picks .bad3.
            if (fs::exists(fs::symlink_status(aside, ec))) continue;
            // A failed rename throws before anything is written, so the unreadable file stays
            // where it was.
            if (std::error_code rec = manager_.file_ops().rename(file_, aside)) throw FileOpError(FileOp::rename, file_, rec);
            std::cout << "Hall of Legends: the unreadable file was kept as " << aside.string() << std::endl;
            break;
        }
    }
    manager_.atomic_write_json(file_, data);
}

void Scoreboard::record_death(const Json& summary, const std::string& slug, bool continued) {
    bool damaged = false;
    Json data = read(&damaged);
    // Appended at the end, so the file itself runs oldest first; deaths() turns the order round.
    data["deaths"].push_back(Json{{"name", get_str(summary, "name", "Your hero")},
                                  {"level", get_int(summary, "level", 1)},
                                  {"area", get_str(summary, "area")},
                                  {"slug", slug},
                                  {"game_version", display_version()},
                                  {"died_at", epoch_seconds()},
                                  {"continued", continued}});
    write(data, damaged);
}

std::vector<Json> Scoreboard::deaths() const {
    Json data = read();
    std::vector<Json> out;
    for (const Json& d : data["deaths"])
        if (d.is_object()) out.push_back(d);
    std::stable_sort(out.begin(), out.end(),
                     [](const Json& a, const Json& b) { return get_double(a, "died_at") > get_double(b, "died_at"); });
    return out;
}

namespace {
// Raises the character's entry on one board of the Hall's record; true when the board changed.
bool raise_entry(Json& data, const BoardNote& note, const std::string& name, const std::string& slug) {
    // A note without a value is no candidate and leaves the board untouched.
    if (!note.value) return false;
    Json& records = data["records"];
    if (!records.contains(note.board) || !records[note.board].is_array()) records[note.board] = Json::array();
    Json& list = records[note.board];
    Json* mine = nullptr;
    for (Json& e : list)
        if (e.is_object() && get_str(e, "slug") == slug) mine = &e;
    if (mine) {
        // An equal value does not count as a rise: an entry holding 12 ignores 12 and accepts 13.
        if (*note.value <= get_int(*mine, "value")) return false;
        (*mine)["value"] = *note.value;
        (*mine)["name"] = name;
        (*mine)["label"] = note.label;
        (*mine)["at"] = epoch_seconds();
    } else {
        list.push_back(Json{{"slug", slug}, {"name", name}, {"value", *note.value}, {"label", note.label}, {"at", epoch_seconds()}});
    }
    // Sorting works on a copy that takes only the objects, so malformed entries drop out when the
    // copy replaces the list.
    std::vector<Json> sorted;
    for (const Json& e : list)
        if (e.is_object()) sorted.push_back(e);
    // Ties keep their order and a newcomer was appended last. On a full board whose lowest value
    // is 10, a new 10 ranks sixth and is cut, while an 11 gets in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Json& a, const Json& b) { return get_int(a, "value") > get_int(b, "value"); });
    // Dropping off the end of the board means the new value did not make it: nothing changes.
    if (sorted.size() > static_cast<size_t>(RECORD_KEEP)) sorted.resize(RECORD_KEEP);
    bool on_board = std::any_of(sorted.begin(), sorted.end(), [&](const Json& e) { return get_str(e, "slug") == slug; });
    if (!on_board && !mine) return false;
    list = Json(sorted);
    return true;
}
}  // namespace

bool Scoreboard::note_record(const std::string& board, std::optional<int64_t> value, const std::string& name,
                             const std::optional<std::string>& slug, const std::string& label) {
    return note_records({BoardNote{board, value, label}}, name, slug) > 0;
}

int Scoreboard::note_records(const std::vector<BoardNote>& notes, const std::string& name, const std::optional<std::string>& slug) {
    // Without a slug there is no entry to match, so the file is not even read.
    if (!slug) return 0;
    bool damaged = false;
    Json data = read(&damaged);
    int changed = 0;
    for (const BoardNote& note : notes)
        if (raise_entry(data, note, name, *slug)) ++changed;
    // Nothing better: the file is left exactly as it was.
    if (changed) write(data, damaged);
    return changed;
}

std::vector<Json> Scoreboard::records(const std::string& board) const {
    Json data = read();
    std::vector<Json> out;
    // A board nobody has entered gives an empty list. Entries come back in file order, because
    // raise_entry stores them already sorted.
    if (const Json* list = find_key(data["records"], board); list && list->is_array())
        for (const Json& e : *list)
            if (e.is_object()) out.push_back(e);
    return out;
}

}  // namespace tw
