/*
 * Keeps each character's saves on disk: under one root, a folder per character holds a header
 * document, a subfolder per kind of save and one for pictures. Saving builds a summary, writes an
 * envelope around the live state through the SaveManager, then prunes old saves and rewrites the
 * header; that last part can be left behind for `finish_save`, which later saves, loads, deletions
 * and a change of root run first. Loading confines the path to the root, reads the whole file,
 * checks format and dead mark, and hands the state to the SaveManager. `active_slug_` names the
 * folder that saves go to; a new character or a successful load sets it.
 */
#include "persistence/save_store.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/json_reader.hpp"
#include "data/record_sink.hpp"
#include "data/utilities.hpp"
#include "persistence/file_ops.hpp"
#include "persistence/save_manager.hpp"
#include "services/game_services.hpp"
#include "shell/paths.hpp"
#include "shell/version.hpp"
#include "world/world.hpp"

namespace tw {

namespace fs = std::filesystem;

namespace {

// One fixed name without a stamp, so each quicksave replaces the last and there is nothing to
// prune. Its stem must stay equal to the "quicksave" stem in `save_parts`, because the picture's
// name is derived from both.
constexpr const char* QUICK_FILE = "quicksave.json";
constexpr const char* SHOTS_DIR = "shots";
// These double as folder names inside a character's folder. `list_saves` and the clean-up in
// `save_parts` walk this array, so a kind left out of it would be written but never listed.
constexpr const char* KINDS[] = {SAVE_MANUAL, SAVE_AUTO, SAVE_QUICK};

double epoch_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int64_t epoch_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A plain file (not a link, not a folder).
bool is_plain_file(const fs::path& p) {
    // `symlink_status` describes a link itself instead of its target, so a link to a regular file
    // is turned down here.
    std::error_code ec;
    fs::file_status st = fs::symlink_status(p, ec);
    return !ec && fs::is_regular_file(st);
}

// A link to a folder does not pass either, which keeps listing and deleting to real folders.
bool is_plain_dir(const fs::path& p) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(p, ec);
    return !ec && fs::is_directory(st);
}

// Reads a JSON document of at most `limit` bytes; none when it cannot be read or parsed.
std::optional<Json> read_document(const fs::path& p, uintmax_t limit, std::string* why = nullptr) {
    if (!is_plain_file(p)) {
        if (why) *why = "not a plain file";
        return std::nullopt;
    }
    // The size is checked before reading, so an oversized file is never pulled into memory.
    std::error_code ec;
    uintmax_t size = fs::file_size(p, ec);
    if (ec || size > limit) {
        if (why) *why = ec ? ec.message() : "larger than " + std::to_string(limit) + " bytes";
        return std::nullopt;
    }
    // Failures to read and failures to parse both arrive as exceptions and end the same way: no
    // document, with the text in `why` if the caller asked for it.
    try {
        return parse_json_text(read_text_file(p));
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return std::nullopt;
    }
}

// What a listing needs of a save: the envelope ahead of its state, read without the state itself (a
// whole save is megabytes; its summary a few hundred bytes). A file whose last byte of text is not the
// envelope's closing brace was cut short and is left out; loading still reads and checks it whole.
std::optional<Json> read_envelope_head(const fs::path& p) {
    if (!is_plain_file(p)) return std::nullopt;
    std::error_code ec;
    uintmax_t size = fs::file_size(p, ec);
    if (ec || size > MAX_SAVE_FILE_BYTES || size < 2) return std::nullopt;
    try {
        std::ifstream in(p, std::ios::binary);
        constexpr uintmax_t TAIL = 64;
        // Only the last 64 bytes are looked at: a file of 1000 bytes is read from offset 936, one
        // of 40 bytes from 0.
        in.seekg(static_cast<std::streamoff>(size > TAIL ? size - TAIL : 0));
        std::string tail(TAIL, '\0');
        in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
        // A file shorter than 64 bytes ends the read early; `gcount` tells how much really came
        // in, and the zero padding after it must go or it would be taken for the last character.
        tail.resize(static_cast<size_t>(in.gcount()));
        // `save_parts` ends the text with a newline, so trailing white space is skipped before
        // looking for the brace.
        size_t last = tail.find_last_not_of(" \t\r\n");
        if (last == std::string::npos || tail[last] != '}') return std::nullopt;
        // Depends on `save_parts` writing "state" as the last member; anything placed after it
        // would not be seen by a listing.
        Json head = read_json_head(p, "state");
        if (!head.is_object()) return std::nullopt;
        return head;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Names some systems keep for devices, whatever the extension: a folder of that name cannot be made there.
bool is_reserved_device_name(const std::string& slug) {
    // Plain comparison is enough because `slugify` has already lowered the letters.
    static const char* const names[] = {"con", "prn", "aux", "nul", "clock"};
    for (const char* n : names)
        if (slug == n) return true;
    // Matches exactly four characters, such as "com1" or "lpt9"; "com10" has five and passes.
    if (slug.size() == 4 && (slug.rfind("com", 0) == 0 || slug.rfind("lpt", 0) == 0) && slug[3] >= '0' && slug[3] <= '9')
        return true;
    return false;
}

}  // namespace

SaveStore::SaveStore(GameServices& services, SaveManager& manager, fs::path root)
    : services_(services), manager_(manager) {
    set_root(std::move(root));
}

void SaveStore::set_root(fs::path root) {
    // Must run before `root_` changes: the left part's header is located through `root_`, so
    // finishing later would look for that character under the new root.
    finish_save();
    root_ = std::move(root);
    active_slug_.reset();
    if (root_.empty()) return;
    // A failure only warns here; a later save tries to make its folders again and throws if it
    // cannot.
    if (std::error_code ec = manager_.file_ops().make_dirs(root_))
        std::cout << "WARNING: could not create saves folder " << root_.string() << ": " << ec.message() << std::endl;
}

// ---- characters

std::string SaveStore::slugify(const std::string& name) {
    // Every run of characters other than ASCII letters and digits becomes one dash, written only
    // when another kept character follows. So "  Sir  Bob!" gives "sir-bob": the leading blanks
    // find `out` empty and the "!" has nothing after it. Bytes of non-ASCII letters count as gaps,
    // and a name made only of those becomes "hero".
    std::string out;
    bool gap = false;
    for (char ch : name) {
        char c = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (gap && !out.empty()) out += '-';
            gap = false;
            out += c;
        } else {
            gap = true;
        }
    }
    if (out.empty()) return "hero";
    // A character called "Con" gets the folder "con-hero".
    if (is_reserved_device_name(out)) out += "-hero";
    return out;
}

std::optional<fs::path> SaveStore::bucket(const std::string& slug) const {
    // Callers' slugs are turned into paths here, and none means the text is not a single plain
    // folder name. Methods taking a slug must go through this instead of joining it to `root_`
    // themselves.
    if (slug.empty() || slug == "." || slug == ".." || !paths::is_plain_component(slug)) return std::nullopt;
    return root_ / slug;
}

std::string SaveStore::new_character(const std::string& name) {
    finish_save();
    std::string base = slugify(name);
    std::string slug = base;
    std::error_code ec;
    // A second "bob" becomes "bob-2", a third "bob-3". Checking with `symlink_status` makes even a
    // link whose target is gone count as a taken name.
    for (int n = 2; fs::exists(fs::symlink_status(root_ / slug, ec)); ++n) slug = base + "-" + std::to_string(n);
    // Throws before `active_slug_` is set, so a failed creation leaves the previously active
    // character active.
    if (std::error_code made = manager_.file_ops().make_dirs(root_ / slug)) throw FileOpError(FileOp::make_dirs, root_ / slug, made);
    active_slug_ = slug;
    return slug;
}

std::optional<Json> SaveStore::read_header(const std::string& slug) const {
    std::optional<fs::path> dir = bucket(slug);
    if (!dir) return std::nullopt;
    std::optional<Json> header = read_document(*dir / CHARACTER_HEADER, MAX_SAVE_FILE_BYTES);
    if (!header || !header->is_object()) return std::nullopt;
    return header;
}

std::vector<Json> SaveStore::list_characters() const {
    std::vector<Json> out;
    std::error_code ec;
    // The error-code forms end the loop on failure, so a missing or unreadable root yields an
    // empty list instead of an exception.
    for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string slug = it->path().filename().string();
        if (!is_plain_dir(it->path())) continue;
        std::optional<Json> header = read_header(slug);
        // A folder without a readable header is not shown as a character. The slug in the result
        // comes from the folder's name, whatever the header claims.
        if (!header) continue;
        (*header)["slug"] = slug;
        out.push_back(std::move(*header));
    }
    // Most recently updated first. The slug breaks ties because directory order is unspecified and
    // the list would otherwise shuffle.
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
        double ta = get_double(a, "updated_at", 0), tb = get_double(b, "updated_at", 0);
        if (ta != tb) return ta > tb;
        return get_str(a, "slug") < get_str(b, "slug");
    });
    return out;
}

// A missing or unreadable header counts as alive.
bool SaveStore::is_character_dead(const std::string& slug) const {
    std::optional<Json> header = read_header(slug);
    return header && get_bool(*header, "dead");
}

void SaveStore::mark_character_dead(const std::string& slug) {
    finish_save();
    std::optional<fs::path> dir = bucket(slug);
    if (!dir) throw SaveRefused("not a character folder: " + slug);
    // Starts from an empty object when there is no readable header, so the mark is recorded even
    // then. `save_parts` and `load` both refuse a character that carries it.
    Json header = read_header(slug).value_or(Json::object());
    header["slug"] = slug;
    header["dead"] = true;
    manager_.atomic_write_json(*dir / CHARACTER_HEADER, header);
}

void SaveStore::clear_hardcore_in_header(const std::string& slug) {
    // The order matters: a left-over summary written after this would put the old hardcore value
    // back into the header.
    finish_save();
    std::optional<fs::path> dir = bucket(slug);
    if (!dir) throw SaveRefused("not a character folder: " + slug);
    std::optional<Json> header = read_header(slug);
    if (!header) return;
    // A missing or malformed summary is replaced by an empty object so the flag has somewhere to
    // go.
    if (!header->contains("summary") || !(*header)["summary"].is_object()) (*header)["summary"] = Json::object();
    (*header)["summary"]["hardcore"] = false;
    manager_.atomic_write_json(*dir / CHARACTER_HEADER, *header);
}

bool SaveStore::delete_character(const std::string& slug) {
    // Left-over work refers to files in a character's folder and has to be done while that folder
    // still exists.
    finish_save();
    std::optional<fs::path> dir = bucket(slug);
    // One ordinary folder directly in the saves folder; a link is never followed.
    if (!dir || !is_plain_dir(*dir)) return false;
    std::error_code ec;
    fs::remove_all(*dir, ec);
    if (active_slug_ == slug) active_slug_.reset();
    return !ec;
}

// ---- saving

int64_t SaveStore::next_stamp() {
    // Stamps only rise within a run, so two saves in one millisecond never share a file name.
    last_stamp_ = std::max(epoch_ms(), last_stamp_ + 1);
    // Taking the larger of the clock and last + 1 also covers a clock set back: with 1000 used
    // last and the clock at 990, the result is 1001.
    return last_stamp_;
}

// Works without a player, assets or world by filling in defaults, so building a summary does not
// require a complete game.
Json SaveStore::summary(const std::string& label, const std::optional<std::string>& screenshot) const {
    const Player* p = services_.player();
    AssetManager* assets = services_.assets();
    auto display = [](const Json* rec) { return rec ? get_str(*rec, "name") : std::string(); };
    Json s = Json::object();
    s["name"] = p && !p->name.empty() ? p->name : "Adventurer";
    s["race"] = p && assets ? display(assets->get_race(p->race)) : "";
    s["class"] = p && assets ? display(assets->get_class(p->char_class)) : "";
    s["level"] = p ? p->level : 1;
    s["hp"] = p ? p->current_hp : 0;
    s["max_hp"] = p ? p->max_hp : 0;
    s["mp"] = p ? p->current_mp : 0;
    s["max_mp"] = p ? p->max_mp : 0;
    s["uses_mana"] = p && p->max_mp > 0;
    World* world = services_.world();
    // The world's current area wins; the player's own `area_id` is used only when no area is
    // loaded.
    s["area"] = world && world->current_area() ? world->current_area_id() : (p ? p->area_id : "");
    s["hardcore"] = p && p->hardcore;
    s["playtime_seconds"] = services_.playtime_seconds();
    s["screenshot"] = screenshot ? Json(*screenshot) : Json(nullptr);
    s["label"] = label;
    return s;
}

void SaveStore::update_header(const std::string& slug, const Json& summary) {
    std::optional<fs::path> dir = bucket(slug);
    if (!dir) return;
    // The existing header is read and changed rather than rebuilt, so keys not set here, such as
    // "dead", survive each save.
    Json header = read_header(slug).value_or(Json::object());
    header["slug"] = slug;
    header["updated_at"] = epoch_seconds();
    header["summary"] = summary;
    header["game_version"] = display_version();
    manager_.atomic_write_json(*dir / CHARACTER_HEADER, header);
}

std::optional<fs::path> SaveStore::save(const std::string& kind_in, const SavePicture& picture, const std::string& label) {
    return save_parts(kind_in, picture, label, false);
}

// Returns as soon as the save file is written, leaving pruning and the header to `finish_save`.
// Until that runs, the header still shows the earlier summary.
std::optional<fs::path> SaveStore::save_leaving_rest(const std::string& kind, const SavePicture& picture) {
    return save_parts(kind, picture, "", true);
}

bool SaveStore::finish_save() {
    if (!left_) return false;
    // Taken out and cleared before the work starts, so a failure below cannot cause the same part
    // to be run again.
    LeftPart part = std::move(*left_);
    left_.reset();
    int keep = part.kind == SAVE_MANUAL ? manual_keep : autosave_keep;
    if (part.kind != SAVE_QUICK) prune(part.folder, part.kind, keep, part.written);
    // The save file itself is already in place, so a header that cannot be written is only
    // reported.
    try {
        update_header(part.slug, *part.summary);
    } catch (const std::exception& e) {
        std::cout << "Character header not updated after " << part.written.string() << ": " << e.what() << std::endl;
    }
    return true;
}

std::optional<fs::path> SaveStore::save_parts(const std::string& kind_in, const SavePicture& picture, const std::string& label,
                                              bool leave_rest) {
    // `left_` holds a single part, so the earlier one must be finished before this save may leave
    // its own.
    finish_save();
    // Any unknown kind is treated as manual. The value becomes a folder name and a file prefix
    // below, so only the three known kinds get that far.
    const std::string kind = kind_in == SAVE_AUTO || kind_in == SAVE_QUICK ? kind_in : std::string(SAVE_MANUAL);
    // Checked before any folder is made or old file removed, so a refused save leaves the
    // character's files as they are.
    if (manager_.unsafe()) throw SaveRefused("the last load failed part-way, so this game may not be saved");
    if (!active_slug_) {
        const Player* p = services_.player();
        new_character(p && !p->name.empty() ? p->name : "Adventurer");
    }
    std::string slug = *active_slug_;
    std::optional<fs::path> dir = bucket(slug);
    if (!dir) throw SaveRefused("the active character has no plain folder name");
    // A dead character gives none instead of an exception; callers must tell this apart from a
    // path.
    if (is_character_dead(slug)) return std::nullopt;

    FileOps& ops = manager_.file_ops();
    fs::path folder = *dir / kind;
    if (std::error_code ec = ops.make_dirs(folder)) throw FileOpError(FileOp::make_dirs, folder, ec);
    // Whatever an interrupted save left behind, in any folder of the bucket, goes first.
    remove_stale_temps(ops, *dir);
    for (const char* k : KINDS) remove_stale_temps(ops, *dir / k);
    remove_stale_temps(ops, *dir / SHOTS_DIR);
    // Save and picture share this stem, which is how `picture_path_for` finds one from the other.
    // `prune` and `stamp_of` rely on the "kind_stamp" form.
    std::string stem = kind == SAVE_QUICK ? "quicksave" : kind + "_" + std::to_string(next_stamp());
    fs::path target = folder / (kind == SAVE_QUICK ? std::string(QUICK_FILE) : stem + ".json");

    // Set only once the picture is written, so the summary never names a picture that failed. The
    // path is relative to the character's folder.
    std::optional<std::string> shot;
    if (picture && !picture->empty()) {
        fs::path shots = *dir / SHOTS_DIR;
        try {
            if (std::error_code ec = ops.make_dirs(shots)) throw FileOpError(FileOp::make_dirs, shots, ec);
            manager_.atomic_write_bytes(picture_path_for(target), *picture);
            shot = (fs::path(SHOTS_DIR) / (stem + ".png")).string();
        } catch (const std::exception& e) {
            // A picture is a nicety: the save goes on without one.
            std::cout << "Save picture not written: " << e.what() << std::endl;
        }
    }
    Json sum = summary(label, shot);
    // The envelope's text is written straight from the live game (the state is never built as a
    // second copy of the world first); the summary comes before the state, so a listing reads no further.
    std::string text;
    {
        // The writer fills `text` as it goes, and the inner scope ends its life before `text` is
        // used. `write_state` supplies the value for the "state" key, and the final `end` closes
        // the envelope.
        RecordTextWriter envelope(text);
        envelope.begin_object();
        envelope.member("save_format_version", SAVE_FORMAT_VERSION);
        envelope.member("game_version", display_version());
        envelope.member("kind", kind);
        envelope.member("saved_at", epoch_seconds());
        envelope.member("summary", sum);
        envelope.key("state");
        manager_.write_state(envelope);
        envelope.end();
    }
    text += '\n';
    // Pruning comes after this, so a write that throws leaves every older save where it was.
    manager_.atomic_write_bytes(target, text);

    // The summary is handed over as it was at this moment, so the header written later describes
    // this save and not the game's state by then.
    if (leave_rest) {
        left_ = LeftPart{folder, kind, target, slug, std::make_shared<Json>(std::move(sum))};
        return target;
    }
    if (kind == SAVE_MANUAL) prune(folder, kind, manual_keep, target);
    else if (kind == SAVE_AUTO) prune(folder, kind, autosave_keep, target);
    // Unlike in `finish_save`, a header failure here reaches the caller, although the save file
    // has already been written.
    update_header(slug, sum);
    return target;
}

// Stores plain text beside the saves, creating a character folder first if none is active. Its
// stamps come from the same counter as the saves', and `list_saves` does not visit this folder.
fs::path SaveStore::write_record(const std::string& text, const std::string& prefix) {
    if (!active_slug_) {
        const Player* p = services_.player();
        new_character(p && !p->name.empty() ? p->name : "Adventurer");
    }
    std::optional<fs::path> dir = bucket(*active_slug_);
    if (!dir) throw SaveRefused("the active character has no plain folder name");
    FileOps& ops = manager_.file_ops();
    fs::path folder = *dir / RECORDS_DIR;
    if (std::error_code ec = ops.make_dirs(folder)) throw FileOpError(FileOp::make_dirs, folder, ec);
    remove_stale_temps(ops, folder);
    fs::path target = folder / (prefix + "_" + std::to_string(next_stamp()) + ".txt");
    manager_.atomic_write_bytes(target, text);
    return target;
}

void SaveStore::prune(const fs::path& folder, const std::string& kind, int keep, const fs::path& just_written) {
    struct Entry {
        fs::path path;
        fs::file_time_type time;
        int64_t stamp;
    };
    // All candidates are gathered before anything is removed, so the folder does not change under
    // the iterator.
    std::vector<Entry> saves;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // Only names starting with the kind and an underscore are candidates; other JSON files in
        // the folder are left alone.
        if (p.extension() != ".json" || !is_plain_file(p) || p.filename().string().rfind(kind + "_", 0) != 0) continue;
        std::error_code tec;
        // On failure this returns the smallest possible time, so a file whose time cannot be read
        // sorts as the oldest and is among the first to go.
        fs::file_time_type t = fs::last_write_time(p, tec);
        saves.push_back({p, t, stamp_of(p).value_or(0)});
    }
    // Newest first; equal times fall back to the stamp in the name.
    std::sort(saves.begin(), saves.end(), [](const Entry& a, const Entry& b) {
        if (a.time != b.time) return a.time > b.time;
        return a.stamp > b.stamp;
    });
    // The save just written always stays and counts towards the number kept.
    int kept = 1;
    // With `keep` 3 and older saves A, B, C, D from newest to oldest, A and B raise `kept` to 3,
    // and C and D are removed. A `keep` of 1 or less leaves just the new save.
    for (const Entry& e : saves) {
        // Path equality works because both sides are built as the same folder plus a file name;
        // `just_written` must be given in that form.
        if (e.path == just_written) continue;
        if (kept < keep) {
            ++kept;
            continue;
        }
        manager_.file_ops().remove(e.path);
        // Many saves may have no picture, so the result of this removal is ignored.
        manager_.file_ops().remove(picture_path_for(e.path));
    }
}

// ---- listing and loading

fs::path SaveStore::picture_path_for(const fs::path& save_path) {
    // {bucket}/{kind}/{stem}.json -> {bucket}/shots/{stem}.png
    return save_path.parent_path().parent_path() / SHOTS_DIR / (save_path.stem().string() + ".png");
}

std::optional<int64_t> SaveStore::stamp_of(const fs::path& save_path) {
    std::string stem = save_path.stem().string();
    // A stem ending in "_1234" gives 1234; "quicksave" has no underscore and gives none, as does a
    // stem ending in one.
    size_t bar = stem.rfind('_');
    if (bar == std::string::npos || bar + 1 >= stem.size()) return std::nullopt;
    std::string digits = stem.substr(bar + 1);
    // Eighteen digits always fit in 64 signed bits, so `stoll` cannot overflow, and the digit
    // check rules out signs and blanks.
    if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoll(digits);
}

Json SaveStore::validity(const Json& envelope) {
    // An envelope that is not an object is judged as format 0 with version "?". The reason is
    // worded to follow "Can't load save: " in `load`.
    int64_t format = envelope.is_object() ? get_int(envelope, "save_format_version", 0) : 0;
    std::string version = envelope.is_object() ? get_str(envelope, "game_version", "?") : "?";
    if (format > SAVE_FORMAT_VERSION) return Json{{"valid", false}, {"reason", "made in a newer version (v" + version + ")"}};
    if (format < MIN_LOADABLE_FORMAT) return Json{{"valid", false}, {"reason", "too old to load (v" + version + ")"}};
    return Json{{"valid", true}, {"reason", ""}};
}

std::vector<Json> SaveStore::list_saves(const std::string& slug) const {
    std::vector<Json> out;
    std::optional<fs::path> dir = bucket(slug);
    if (!dir || !is_plain_dir(*dir)) return out;
    for (const char* kind : KINDS) {
        std::error_code ec;
        for (fs::directory_iterator it(*dir / kind, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& p = it->path();
            if (p.extension() != ".json" || !is_plain_file(p)) continue;
            std::optional<Json> env = read_envelope_head(p);
            if (!env) continue;
            Json row = Json::object();
            row["path"] = p.string();
            // Falls back to the folder's kind when the envelope does not name one.
            row["kind"] = get_str(*env, "kind", kind);
            double saved_at = get_double(*env, "saved_at", -1);
            // -1 stands for a missing time, and the file's modification time takes its place,
            // converted from the file clock because that clock may count from another epoch. If
            // that fails too, the save gets 0 and sorts last.
            if (saved_at < 0) {
                std::error_code tec;
                auto t = fs::last_write_time(p, tec);
                saved_at = tec ? 0.0
                               : std::chrono::duration<double>(
                                     std::chrono::file_clock::to_sys(t).time_since_epoch()).count();
            }
            row["saved_at"] = saved_at;
            const Json* sum = find_key(*env, "summary");
            row["summary"] = sum && sum->is_object() ? *sum : Json::object();
            row["game_version"] = get_str(*env, "game_version", "?");
            // Saves that cannot be loaded stay in the list with their reason instead of vanishing.
            Json v = validity(*env);
            row["valid"] = v["valid"];
            row["reason"] = v["reason"];
            out.push_back(std::move(row));
        }
    }
    // Newest first; equal times are ordered by path, descending, so the result does not depend on
    // directory order.
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
        double ta = get_double(a, "saved_at"), tb = get_double(b, "saved_at");
        if (ta != tb) return ta > tb;
        return get_str(a, "path") > get_str(b, "path");
    });
    return out;
}

std::optional<fs::path> SaveStore::inside_root(const fs::path& path) const {
    std::error_code ec;
    fs::path root = fs::weakly_canonical(root_, ec);
    if (ec) return std::nullopt;
    // Resolves links and ".." before comparing, so the decision is about where the path really
    // leads. The last parts need not exist.
    fs::path target = fs::weakly_canonical(path.is_relative() ? fs::current_path(ec) / path : path, ec);
    if (ec) return std::nullopt;
    fs::path rel = target.lexically_relative(root);
    // With the root at /s, /s/bob/a.json gives "bob/a.json" and passes, while /t/a.json gives
    // "../t/a.json" and is refused. The root itself gives "." and is refused too.
    if (rel.empty() || rel == "." || *rel.begin() == "..") return std::nullopt;
    return target;
}

bool SaveStore::load(const fs::path& path) {
    // Left-over work belongs to the character being left, so it is completed before `active_slug_`
    // can change.
    finish_save();
    std::optional<fs::path> resolved = inside_root(path);
    if (!resolved) {
        std::cout << "Load refused: " << path.string() << " is not inside the saves folder " << root_.string() << std::endl;
        services_.add_message("Save file is corrupted.");
        return false;
    }
    std::string why;
    std::optional<Json> env = read_document(*resolved, MAX_SAVE_FILE_BYTES, &why);
    if (!env || !env->is_object() || !find_key(*env, "state") || !(*env)["state"].is_object()) {
        // `why` stays empty when the file parsed but has the wrong shape, which is when the
        // fallback text is used.
        std::cout << "Load refused: " << resolved->string() << ": " << (why.empty() ? "not a save envelope" : why) << std::endl;
        services_.add_message("Save file is corrupted.");
        return false;
    }
    Json v = validity(*env);
    if (!v["valid"].get<bool>()) {
        services_.add_message("Can't load save: " + v["reason"].get<std::string>() + ".");
        return false;
    }
    fs::path root = fs::weakly_canonical(root_);
    // The first component below the root is the character's folder: "bob/manual/x.json" gives
    // "bob". Both sides are canonical, so the relative path is exact.
    std::string slug = resolved->lexically_relative(root).begin()->string();
    if (is_character_dead(slug)) {
        services_.add_message("This hardcore hero has fallen \u2014 their journey is over.");
        return false;
    }
    // Envelope migrations plug in here; format 1 needs none.
    const Json& state = (*env)["state"];
    // On failure `active_slug_` keeps its value; if the apply stopped part-way, the manager's
    // unsafe mark makes `save_parts` refuse.
    if (!manager_.apply_state(state)) return false;
    const Json* player = find_key(state, "player");
    // A state whose player record lacks "hardcore" takes it from the summary, or false when that
    // lacks it too. This must follow `apply_state`, since it corrects the live player.
    if (player && !find_key(*player, "hardcore"))
        if (Player* p = services_.player()) {
            const Json* sum = find_key(*env, "summary");
            p->hardcore = sum && get_bool(*sum, "hardcore", false);
        }
    // From here on, saves go into the loaded character's folder.
    active_slug_ = slug;
    return true;
}

bool SaveStore::quickload() {
    if (!active_slug_) return false;
    std::optional<fs::path> dir = bucket(*active_slug_);
    if (!dir) return false;
    fs::path quick = *dir / SAVE_QUICK / QUICK_FILE;
    // Checked here so that having no quicksave gets its own message; `load` would report a
    // corrupted file.
    if (!is_plain_file(quick)) {
        services_.add_message("No quicksave to load.");
        return false;
    }
    return load(quick);
}

bool SaveStore::delete_save(const fs::path& path) {
    finish_save();
    std::optional<fs::path> resolved = inside_root(path);
    // The path must resolve inside the root and be a plain .json file, so this cannot remove
    // folders, headers' pictures or anything outside the saves.
    if (!resolved || resolved->extension() != ".json" || !is_plain_file(*resolved)) return false;
    // `remove` reports an error on failure, hence the negation. The picture goes as well, but only
    // the save file decides the result.
    bool ok = !manager_.file_ops().remove(*resolved);
    manager_.file_ops().remove(picture_path_for(*resolved));
    return ok;
}

}  // namespace tw
