#pragma once
// What the title's save screens show, worked out without drawing: the load screen's character cards
// and their grid, a character's saves in three columns, the delete confirmation's texts, and the rows
// of the Hall of Legends. The front end draws these rows as they come.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>

#include "data/json_types.hpp"
#include "ui/front/front_text.hpp"

namespace tw {

// A saved character as the load screen sees it (from its header and the newest save's summary).
struct FrontEndCharacter {
    std::string slug;
    std::string name;
    bool fallen = false;
    int64_t updated_at = 0;  // seconds since the epoch
    bool hardcore = false;
    int64_t level = 0;
    std::string race, char_class, area;
    int64_t hp = 0, max_hp = 0, mp = 0, max_mp = 0;
    bool uses_mana = false;
};
// The character as the store's header record describes it ({slug, updated_at, dead, summary}).
FrontEndCharacter character_from_header(const Json& header);
// One save row as the store lists it ({path, kind, saved_at, valid, reason, summary}).
SaveChoice save_from_row(const Json& row);

// The Hall of Legends as the front end found it when it opened.
struct HallSnapshot {
    std::vector<Json> deaths;                       // newest first
    std::map<std::string, std::vector<Json>> boards;  // board name to its entries, highest first
    bool empty() const;
};

// ---- the load screen

inline constexpr int CARD_W = 344, CARD_H = 196, CARD_GAP = 24;
inline constexpr int LOAD_TOP = 78, LOAD_BOTTOM_MARGIN = 46;
inline constexpr int THUMB_W = 152, THUMB_H = 95;
struct CardGrid {
    SDL_Rect area{};                // the scrolling card area
    int columns = 1;
    int content_height = 0;         // all rows of cards
    std::vector<SDL_Rect> cards;    // in list order, already moved by the scroll
    int max_scroll() const { return std::max(0, content_height - area.h); }
};
CardGrid load_card_grid(int width, int height, size_t count, int scroll);

// The texts of one card, top to bottom.
struct CardText {
    std::string name;
    std::vector<std::string> lines;  // "Level 7", "Human Warrior", "HP 40/52", ["MP 10/30"], area
    std::string time;                // bottom left
    std::string badge;               // bottom right: "FALLEN", "HARDCORE" or empty
};
CardText card_text(const FrontEndCharacter& c);

// ---- one character's saves

inline constexpr int BUCKET_MAX_ROWS = 10;
inline constexpr int BUCKET_COLUMN_MAX_W = 440;
struct BucketRow {
    SaveChoice save;
    std::string title;  // the label in quotes, else "Level {level}", at most 24 characters
    std::string sub;    // "L{level} · {area}" for a labelled save, else the area; the reason when invalid
    std::string time;
};
struct BucketColumn {
    std::string heading;
    std::vector<BucketRow> rows;  // at most 10, newest first
};
// "Quicksave", "Autosaves", "Manual Saves".
std::vector<BucketColumn> bucket_columns(const std::vector<SaveChoice>& saves);
// "{name} — Saves", the name from the newest save's summary, else the slug.
std::string bucket_heading(const std::vector<SaveChoice>& saves, const std::string& slug);

// ---- the delete confirmation
std::vector<std::string> delete_confirm_lines(const std::string& name);

// ---- the Hall of Legends

inline constexpr int HALL_MAX_W = 680;
struct HallRow {
    enum class Kind { heading, entry, death } kind = Kind::entry;
    std::string left, right;  // heading text; "{rank}.  {name}" and its value; a death's name and level
    std::string where;        // a death: "Fell in {area}   ·   {time}"
    std::string fate;         // a death: "Laid to rest." or "Carried on in Normal."
    bool carried_on = false;
    int gap_before = 0;       // a section's 14-pixel gap
    int height = 0;           // 46 for a heading, 34 for an entry, 86 for a death card
};
std::vector<HallRow> hall_rows(const HallSnapshot& hall);
// 1234567 as "1,234,567".
std::string with_thousands(int64_t value);

// Cuts to at most `n` code points; the length in code points.
std::string cut_text(const std::string& s, size_t n);
size_t text_length(const std::string& s);

}  // namespace tw
