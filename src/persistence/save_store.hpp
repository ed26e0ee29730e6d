#pragma once
// Every character's saves, each character in a folder of its own (a bucket) under the saves folder:
//
//   {slug}/character.json         the header: slug, updated_at, the newest save's summary, dead
//   {slug}/manual/manual_{ms}.json  manual saves (the newest 50 kept)
//   {slug}/auto/auto_{ms}.json      automatic saves (the newest 10 kept)
//   {slug}/quick/quicksave.json     the one quick save
//   {slug}/shots/{save stem}.png    a 320 x 200 picture of the world view for each save
//
// A save file is an envelope (format version, game version, kind, time, an at-a-glance summary) around
// the state record of the save manager. The store writes every file through the save manager's atomic
// write, keeps the rolling numbers, keeps the header up to date by reading, changing and writing it back
// (so a `dead` seal survives every later save), checks whether a save can be loaded by this build, and
// seals a fallen hardcore character. Names that come from a save or a caller are checked to be one plain
// path component inside the saves folder before they touch the disk; nothing written inside a file ever
// chooses a path. It decides nothing about when to save (the save coordinator does).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

class GameServices;
class SaveManager;

inline constexpr int SAVE_FORMAT_VERSION = 1;
inline constexpr int MIN_LOADABLE_FORMAT = 1;
inline constexpr int DEFAULT_MANUAL_KEEP = 50;
inline constexpr int DEFAULT_AUTOSAVE_KEEP = 10;
inline constexpr const char* SAVE_MANUAL = "manual";
inline constexpr const char* SAVE_AUTO = "auto";
inline constexpr const char* SAVE_QUICK = "quick";
inline constexpr const char* CHARACTER_HEADER = "character.json";
inline constexpr const char* RECORDS_DIR = "records";
// A save file larger than this is not a save (a whole world after many hours is a few megabytes).
inline constexpr uintmax_t MAX_SAVE_FILE_BYTES = uintmax_t{256} << 20;

// A save picture, already encoded as PNG; none when there is no picture.
using SavePicture = std::optional<std::string>;

// A save that could not be written for a reason of the game's own (not the file system's).
class SaveRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SaveStore {
public:
    // Makes sure `root` exists (a failure is printed and later writes fail).
    SaveStore(GameServices& services, SaveManager& manager, std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    // Points the store at another folder (a headless game's scratch folder); no character is active then.
    void set_root(std::filesystem::path root);
    int manual_keep = DEFAULT_MANUAL_KEEP;
    int autosave_keep = DEFAULT_AUTOSAVE_KEEP;
    const std::optional<std::string>& active_slug() const { return active_slug_; }

    // Characters
    // The bucket name for a character name: lower case, every run of other characters than a-z and 0-9
    // one hyphen, none at the ends; "hero" when nothing is left; names some systems reserve for devices
    // ("con", "nul", "com1" ...) get "-hero" added.
    static std::string slugify(const std::string& name);
    // A fresh bucket with a unique slug (slug, slug-2, slug-3 ...), made active. Throws FileOpError when
    // the folder cannot be made.
    std::string new_character(const std::string& name);
    void set_active_character(const std::optional<std::string>& slug) { active_slug_ = slug; }
    // Every readable header, each with `slug` set to its folder, newest `updated_at` first.
    std::vector<Json> list_characters() const;
    bool is_character_dead(const std::string& slug) const;
    // Seals the character: its saves stay listed but none loads and none is written again.
    void mark_character_dead(const std::string& slug);
    // The header's summary says `hardcore` false (a hardcore hero who carries on in normal mode).
    void clear_hardcore_in_header(const std::string& slug);
    // Removes the whole bucket (one plain folder directly in the saves folder, never through a link);
    // false when refused or when it could not be removed.
    bool delete_character(const std::string& slug);

    // Saving
    // Writes a save of `kind` for the active character (a bucket named after the player is made when
    // none is active); the path written, or none when the character is sealed. Throws FileOpError on a
    // failed write and SaveRefused when the game may not be saved (a load failed part-way).
    std::optional<std::filesystem::path> save(const std::string& kind = SAVE_MANUAL, const SavePicture& picture = {},
                                              const std::string& label = "");
    std::optional<std::filesystem::path> quicksave(const SavePicture& picture = {}) { return save(SAVE_QUICK, picture); }
    // The same, with the rotation and the header update left for `finish_save` (an autosave spreads its
    // synced writes over two frames). Whatever the store is asked next finishes a left part first.
    std::optional<std::filesystem::path> save_leaving_rest(const std::string& kind, const SavePicture& picture);
    // Finishes a save's left part (rotation, header); false when there was none. A failed header write
    // is printed, not thrown: the save itself is on disk, and the next save writes the header again.
    bool finish_save();
    // The summary of the live game (what a save row shows).
    Json summary(const std::string& label = "", const std::optional<std::string>& screenshot = std::nullopt) const;

    // Listing and loading
    // Every readable save of the character, newest `saved_at` first: {path, kind, saved_at, summary,
    // game_version, valid, reason}.
    std::vector<Json> list_saves(const std::string& slug) const;
    // {valid, reason} for an envelope.
    static Json validity(const Json& envelope);
    // Checks and applies a save inside the saves folder; true when it loaded (its character becomes
    // active). Every refusal posts one message and leaves the game unchanged.
    bool load(const std::filesystem::path& path);
    // Loads the active character's quick save; false (silently) with no active character.
    bool quickload();
    // Removes a save and its picture (found from the save's file name).
    bool delete_save(const std::filesystem::path& path);

    // Records
    // Writes a character record (plain text) to {slug}/records/{prefix}_{ms}.txt of the active
    // character (a bucket named after the player is made when none is active), through the one atomic
    // write; a sealed character's folder takes it too (its last record is the one of its death). The
    // path written. Throws FileOpError on a failed write and SaveRefused without a plain folder name.
    std::filesystem::path write_record(const std::string& text, const std::string& prefix);

    // The picture's path for a save file: shots/{stem}.png in the save's bucket.
    static std::filesystem::path picture_path_for(const std::filesystem::path& save_path);
    // The millisecond stamp in a save's file name ("auto_1700000000123.json"), or none.
    static std::optional<int64_t> stamp_of(const std::filesystem::path& save_path);

private:
    // The bucket of a slug, when the slug is one plain folder name.
    std::optional<std::filesystem::path> bucket(const std::string& slug) const;
    // The path inside the saves folder that `path` names, resolved (no links, no ".."), or none.
    std::optional<std::filesystem::path> inside_root(const std::filesystem::path& path) const;
    std::optional<Json> read_header(const std::string& slug) const;
    void update_header(const std::string& slug, const Json& summary);
    void prune(const std::filesystem::path& folder, const std::string& kind, int keep, const std::filesystem::path& just_written);
    int64_t next_stamp();
    std::optional<std::filesystem::path> save_parts(const std::string& kind, const SavePicture& picture, const std::string& label,
                                                    bool leave_rest);

    // What an autosave left for the next frame: the folder and kind to rotate, the save, its summary.
    struct LeftPart {
        std::filesystem::path folder;
        std::string kind;
        std::filesystem::path written;
        std::string slug;
        RecordPtr summary;
    };
    std::optional<LeftPart> left_;

    GameServices& services_;
    SaveManager& manager_;
    std::filesystem::path root_;
    std::optional<std::string> active_slug_;
    int64_t last_stamp_ = 0;
};

}  // namespace tw
