/*
 * Turns plain records into text and rectangles for the save screens, with no renderer involved.
 * JSON rows first become FrontEndCharacter and SaveChoice values, which the card, column and
 * heading functions then format; Hall records stay JSON until hall_rows reads them. The functions
 * share no mutable state, so they can be called in whatever order and as often as frames are
 * drawn. Missing details are mostly replaced by fallback text here, which lets the drawing code
 * print the results as they are.
 */
#include "ui/front/front_saves.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "data/utilities.hpp"

namespace tw {

namespace {

// Returns a reference into `rec`, so the record must outlive the result. The shared empty object
// is static so that the fallback reference stays valid after the return; callers then read every
// summary field as missing instead of checking for a summary themselves.
const Json& summary_of(const Json& rec) {
    static const Json none = Json::object();
    const Json* s = rec.is_object() ? find_key(rec, "summary") : nullptr;
    return s && s->is_object() ? *s : none;
}

// Goes through a double, so a fraction is dropped toward zero: 7.9 becomes 7.
int64_t whole(const Json& rec, const char* key) { return static_cast<int64_t>(get_double(rec, key, 0)); }

// How many bytes the first `code_points` whole characters take.
size_t utf8_prefix_bytes(const std::string& s, size_t code_points) {
    size_t i = 0, n = 0;
    while (i < s.size() && n < code_points) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so "é" takes 2 bytes. A stray
        // continuation byte counts as one character of one byte, which keeps the loop moving
        // forward.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut short at the end of the string must not push the index past its size.
        i = std::min(s.size(), i + len);
        ++n;
    }
    return i;
}

}  // namespace

std::string cut_text(const std::string& s, size_t n) { return s.substr(0, utf8_prefix_bytes(s, n)); }

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is 0xC3 0xA9, and only
// the first is counted.
size_t text_length(const std::string& s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Slug, death and update time come from the header itself, the rest from its summary. A header
// that is not an object gives a default character with an empty slug.
FrontEndCharacter character_from_header(const Json& header) {
    FrontEndCharacter c;
    if (!header.is_object()) return c;
    const Json& s = summary_of(header);
    c.slug = get_str(header, "slug");
    c.name = get_str(s, "name");
    if (c.name.empty()) c.name = c.slug;
    c.fallen = get_bool(header, "dead");
    c.updated_at = whole(header, "updated_at");
    c.hardcore = get_bool(s, "hardcore");
    c.level = whole(s, "level");
    c.race = get_str(s, "race");
    c.char_class = get_str(s, "class");
    c.area = get_str(s, "area");
    c.hp = whole(s, "hp");
    c.max_hp = whole(s, "max_hp");
    c.mp = whole(s, "mp");
    c.max_mp = whole(s, "max_mp");
    // When the summary does not say, a character with a mana pool is taken to use mana. This has
    // to come after max_mp is read.
    c.uses_mana = get_bool(s, "uses_mana", c.max_mp > 0);
    return c;
}

SaveChoice save_from_row(const Json& row) {
    SaveChoice c;
    if (!row.is_object()) return c;
    const Json& s = summary_of(row);
    c.path = get_str(row, "path");
    c.kind = get_str(row, "kind");
    c.valid = get_bool(row, "valid");
    c.saved_at = whole(row, "saved_at");
    c.reason = get_str(row, "reason");
    c.label = get_str(s, "label");
    c.name = get_str(s, "name");
    c.area = get_str(s, "area");
    c.level = whole(s, "level");
    return c;
}

// A board that is present but has no entries still counts as empty.
bool HallSnapshot::empty() const {
    if (!deaths.empty()) return false;
    for (const auto& [board, entries] : boards)
        if (!entries.empty()) return false;
    return true;
}

// Lays out every card, including those scrolled out of view, so `cards` has the same indexes as
// the caller's list. At 1280x400 with 5 cards there are 3 columns and 2 rows, content 428 high in
// an area of 276, so the scroll runs from 0 to 152.
CardGrid load_card_grid(int width, int height, size_t count, int scroll) {
    CardGrid g;
    g.area = SDL_Rect{0, LOAD_TOP, width, std::max(CARD_H, height - LOAD_BOTTOM_MARGIN - LOAD_TOP)};
    // Keeps a full gap at both sides; the added gap is there because n cards need only n - 1 gaps
    // between them. 1280 wide gives 1256 / 368 = 3 columns.
    g.columns = std::max(1, (width - 2 * CARD_GAP + CARD_GAP) / (CARD_W + CARD_GAP));
    // Fewer cards than columns narrows the row so it stays centred. Zero cards must not reach
    // this, since the row count divides by the columns.
    if (count > 0) g.columns = std::min(g.columns, static_cast<int>(count));
    int rows = static_cast<int>((count + static_cast<size_t>(g.columns) - 1) / static_cast<size_t>(g.columns));
    g.content_height = rows > 0 ? rows * CARD_H + (rows - 1) * CARD_GAP + CARD_GAP / 2 : 0;
    int row_w = g.columns * CARD_W + (g.columns - 1) * CARD_GAP;
    int x0 = std::max(CARD_GAP / 2, (width - row_w) / 2);
    // Uses a clamped copy of the scroll; the caller has to clamp its own value.
    int offset = std::clamp(scroll, 0, g.max_scroll());
    for (size_t i = 0; i < count; ++i) {
        int col = static_cast<int>(i % static_cast<size_t>(g.columns)), row = static_cast<int>(i / static_cast<size_t>(g.columns));
        g.cards.push_back(SDL_Rect{x0 + col * (CARD_W + CARD_GAP), g.area.y + CARD_GAP / 2 + row * (CARD_H + CARD_GAP) - offset, CARD_W, CARD_H});
    }
    return g;
}

CardText card_text(const FrontEndCharacter& c) {
    CardText t;
    t.name = c.name.empty() ? c.slug : c.name;
    t.lines.push_back("Level " + std::to_string(c.level));
    // The space is added only when both race and class are known, so a single one has no stray
    // blank.
    std::string who = c.race + (c.race.empty() || c.char_class.empty() ? "" : " ") + c.char_class;
    if (!who.empty()) t.lines.push_back(who);
    t.lines.push_back("HP " + std::to_string(c.hp) + "/" + std::to_string(c.max_hp));
    if (c.uses_mana) t.lines.push_back("MP " + std::to_string(c.mp) + "/" + std::to_string(c.max_mp));
    if (!c.area.empty()) t.lines.push_back(c.area);
    t.time = format_card_time(static_cast<std::time_t>(c.updated_at));
    // Death outranks hardcore: a fallen hardcore hero shows "FALLEN".
    t.badge = c.fallen ? "FALLEN" : c.hardcore ? "HARDCORE" : "";
    return t;
}

std::vector<BucketColumn> bucket_columns(const std::vector<SaveChoice>& saves) {
    std::vector<BucketColumn> cols = {{"Quicksave", {}}, {"Autosaves", {}}, {"Manual Saves", {}}};
    std::vector<SaveChoice> sorted = saves;
    // Sorting before filling makes the row limit drop the oldest saves of a column. The stable
    // sort keeps saves of equal time in the order given.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SaveChoice& a, const SaveChoice& b) { return a.saved_at > b.saved_at; });
    for (const SaveChoice& s : sorted) {
        // Any kind other than "quick" or "auto" lands in Manual Saves, so a save of an unknown
        // kind is still listed.
        BucketColumn& col = cols[s.kind == "quick" ? 0 : s.kind == "auto" ? 1 : 2];
        if (static_cast<int>(col.rows.size()) >= BUCKET_MAX_ROWS) continue;
        BucketRow row;
        row.save = s;
        // The limit of 24 counts the quotes, so a label of up to 22 characters is shown whole.
        row.title = cut_text(s.label.empty() ? "Level " + std::to_string(s.level) : "\"" + s.label + "\"", 24);
        if (!s.valid) row.sub = cut_text(s.reason.empty() ? std::string("cannot be loaded") : s.reason, 26);
        else row.sub = cut_text(s.label.empty() ? s.area : "L" + std::to_string(s.level) + " \u00b7 " + s.area, 26);
        row.time = format_card_time(static_cast<std::time_t>(s.saved_at));
        col.rows.push_back(std::move(row));
    }
    return cols;
}

// Only the newest save's name is tried; if it is empty, the slug is used even when older saves
// have a name. With equal times the first in the list wins.
std::string bucket_heading(const std::vector<SaveChoice>& saves, const std::string& slug) {
    const SaveChoice* newest = nullptr;
    for (const SaveChoice& s : saves)
        if (!newest || s.saved_at > newest->saved_at) newest = &s;
    std::string name = newest && !newest->name.empty() ? newest->name : slug;
    return name + " \u2014 Saves";
}

std::vector<std::string> delete_confirm_lines(const std::string& name) {
    return {"Delete this hero?", "\"" + name + "\" and all of their saves", "will be gone for good. This cannot be undone."};
}

std::string with_thousands(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: 1234567 gets one before
        // index 1 (6 left) and index 4 (3 left). The sign is added afterwards, so it is never
        // counted as a digit.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return (value < 0 ? "-" : "") + out;
}

std::vector<HallRow> hall_rows(const HallSnapshot& hall) {
    std::vector<HallRow> rows;
    struct Section {
        const char* heading;
        const char* board;
    };
    static const Section SECTIONS[] = {
        {"Greatest Heroes", "highest_level"}, {"Mightiest Deeds", "mightiest_kill"}, {"Greatest Fortune", "greatest_fortune"}};
    // The table, not the map's alphabetical order, decides the order of the sections. A missing or
    // empty board adds no heading.
    for (const Section& s : SECTIONS) {
        auto it = hall.boards.find(s.board);
        if (it == hall.boards.end() || it->second.empty()) continue;
        rows.push_back(HallRow{HallRow::Kind::heading, s.heading, "", "", "", false, 14, 46});
        int rank = 1;
        for (const Json& e : it->second) {
            std::string name = get_str(e, "name");
            int64_t value = whole(e, "value");
            std::string shown;
            if (std::string(s.board) == "highest_level") {
                shown = "Level " + std::to_string(value);
            } else if (std::string(s.board) == "mightiest_kill") {
                std::string label = get_str(e, "label");
                shown = "slew a level-" + std::to_string(value) + " " + (label.empty() ? "foe" : label);
            } else {
                shown = with_thousands(value) + " gold";
            }
            // The rank is the position in the list, so equal values still get different ranks.
            rows.push_back(HallRow{HallRow::Kind::entry, std::to_string(rank++) + ".  " + (name.empty() ? "?" : name), shown, "", "", false, 0, 34});
        }
    }
    if (!hall.deaths.empty()) {
        rows.push_back(HallRow{HallRow::Kind::heading, "The Fallen", "", "", "", false, 14, 46});
        for (const Json& d : hall.deaths) {
            HallRow r;
            r.kind = HallRow::Kind::death;
            r.left = get_str(d, "name");
            if (r.left.empty()) r.left = "an unknown soul";
            r.right = "Level " + std::to_string(whole(d, "level"));
            std::string area = get_str(d, "area");
            std::string when = format_card_time(static_cast<std::time_t>(get_double(d, "died_at", 0)));
            r.where = "Fell in " + (area.empty() ? std::string("parts unknown") : area) + "   \u00b7   " + when;
            r.carried_on = get_bool(d, "continued");
            r.fate = r.carried_on ? "Carried on in Normal." : "Laid to rest.";
            // Includes the space below the card: draw_hall paints 78 of these 86 pixels.
            r.height = 86;
            rows.push_back(std::move(r));
        }
    }
    return rows;
}

}  // namespace tw
