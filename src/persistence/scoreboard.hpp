#pragma once
// The Hall of Legends: one file shared by every character (scoreboard.json in the saves folder) with the
// Hall of the Fallen (every hardcore death, in order) and three boards of personal bests
// ("highest_level", "greatest_fortune", "mightiest_kill"), each keeping the best RECORD_KEEP characters,
// one entry per character that only ever rises. The whole file is written atomically on each change,
// and a file that cannot be read is moved aside (a numbered ".bad" beside it) before a new one replaces
// it, so one damaged read never erases every character's records. It does not decide when a record is
// noted (the save coordinator does) and does not draw.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

class SaveManager;

inline constexpr int RECORD_KEEP = 5;
inline constexpr const char* SCOREBOARD_FILE = "scoreboard.json";
inline constexpr const char* BOARD_LEVEL = "highest_level";
inline constexpr const char* BOARD_FORTUNE = "greatest_fortune";
inline constexpr const char* BOARD_KILL = "mightiest_kill";

// One board's candidate value for a character (`label`: what the value was, e.g. the foe's name).
struct BoardNote {
    std::string board;
    std::optional<int64_t> value;
    std::string label;
};

class Scoreboard {
public:
    Scoreboard(SaveManager& manager, std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
    void set_file(std::filesystem::path file) { file_ = std::move(file); }

    // Adds a death record {name, level, area, slug, game_version, died_at, continued} from a summary
    // ({name, level, area}). Throws on a failed write.
    void record_death(const Json& summary, const std::string& slug, bool continued);
    // Every death, newest first.
    std::vector<Json> deaths() const;
    // Raises (or adds) the character's entry on a board when `value` is higher than what it holds; true
    // when the file was written. Throws on a failed write.
    bool note_record(const std::string& board, std::optional<int64_t> value, const std::string& name,
                     const std::optional<std::string>& slug, const std::string& label = "");
    // Several boards at once, with one read and one write of the file (none when nothing rose); how
    // many boards changed. Throws on a failed write.
    int note_records(const std::vector<BoardNote>& notes, const std::string& name, const std::optional<std::string>& slug);
    // The board's entries, highest first.
    std::vector<Json> records(const std::string& board) const;

private:
    // The file's record ({deaths, records}); an empty one when missing. `damaged` is set when the file
    // exists but cannot be read as a Hall.
    Json read(bool* damaged = nullptr) const;
    // Writes the whole record, first moving a damaged file aside.
    void write(const Json& data, bool damaged);

    SaveManager& manager_;
    std::filesystem::path file_;
};

}  // namespace tw
