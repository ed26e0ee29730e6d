/*
 * Gathers small helpers: tolerant reads of JSON records, number and text conversion, names for
 * message text, and screen geometry. The record readers all go through `find_key` and fall back to
 * the caller's default, or to false, instead of throwing on a missing or mistyped field. Message
 * helpers build on `display_name`, which escapes angle brackets so that a name cannot be taken for
 * a tag, and add articles and colour around it. Apart from the clipboard call at the end, the
 * functions change nothing outside themselves and return their results.
 */
#include "data/utilities.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cxxabi.h>
#include <cmath>
#include <cstring>
#include <limits>

#include <SDL.h>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"

namespace tw {

// Returns a pointer into `rec`, good only until the record is changed. Null means either a missing
// key or a value that is not a record.
const Json* find_key(const Json& rec, std::string_view key) {
    if (!rec.is_object()) return nullptr;
    // The hottest lookup of the game (creature records hold dozens of keys, searched in order): the
    // length and the first letter rule out almost every other key before any comparison of bytes.
    const Json::object_t& fields = rec.get_ref<const Json::object_t&>();
    const size_t n = key.size();
    for (const auto& [name, value] : fields) {
        if (name.size() != n) continue;
        // The lengths already match here, so n == 0 means both are empty; it is tested first
        // because an empty key has no first letter to read.
        if (n == 0 || (name[0] == key[0] && std::memcmp(name.data(), key.data(), n) == 0)) return &value;
    }
    return nullptr;
}

int64_t as_int(const Json& v, int64_t def) {
    // Must come before the signed test, since the library's `is_number_integer` is true for
    // unsigned values as well.
    if (v.is_number_unsigned()) {
        // A value above the signed range stops at its top instead of reading as a negative number.
        uint64_t u = v.get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                              : static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // The bound lies just under 2^63 (about 9.22e18), so the cast below is defined. A float
        // beyond it gives the default, while an oversized unsigned integer stops at the maximum.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return def;
        return static_cast<int64_t>(std::trunc(d));
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    return def;
}

// Text is not parsed: a string "3" gives the default.
double as_double(const Json& v, double def) {
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    return def;
}

// The default covers a missing key and also a value of the wrong kind, null included.
int64_t get_int(const Json& rec, std::string_view key, int64_t def) {
    const Json* v = find_key(rec, key);
    return v ? as_int(*v, def) : def;
}

double get_double(const Json& rec, std::string_view key, double def) {
    const Json* v = find_key(rec, key);
    return v ? as_double(*v, def) : def;
}

std::string get_str(const Json& rec, std::string_view key, std::string_view def) {
    const Json* v = find_key(rec, key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::string(def);
}

// Null counts as missing, and text gives the default whatever it says. Numbers are true unless
// zero, so 0.5 is true.
bool get_bool(const Json& rec, std::string_view key, bool def) {
    const Json* v = find_key(rec, key);
    if (!v || v->is_null()) return def;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0.0;
    return def;
}

// Judges by emptiness, not meaning: the text "false" is true here because it is not empty, while
// `get_bool` would return its default for it.
bool is_truthy(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return false;
        case Json::value_t::boolean: return v.get<bool>();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return v.get<int64_t>() != 0;
        case Json::value_t::number_float: return v.get<double>() != 0.0;
        case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object: return !v.empty();
        default: return false;
    }
}

bool is_truthy(const Json& rec, std::string_view key) {
    const Json* v = find_key(rec, key);
    return v && is_truthy(*v);
}

namespace {

// A double beyond the 64-bit range stops at its end (a cast would be undefined and wraps in practice).
// 2^63 is exact as a double; everything below it converts exactly after rounding or truncation.
int64_t saturate_to_int(double whole) {
    constexpr double TOP = 9223372036854775808.0;  // 2^63
    // The two tests differ on purpose: 2^63 is one more than the largest value and must be caught,
    // while -2^63 is exactly the smallest and converts.
    if (whole >= TOP) return std::numeric_limits<int64_t>::max();
    if (whole < -TOP) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(whole);
}

}  // namespace

// Ties go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// Infinity gives 0 like NaN, and only finite values stop at the ends of the range.
int64_t round_half_even(double value) {
    if (!std::isfinite(value)) return 0;
    return saturate_to_int(std::nearbyint(value));
}

// Rounds toward zero, so -2.7 gives -2.
int64_t truncate_to_int(double value) {
    if (!std::isfinite(value)) return 0;
    return saturate_to_int(std::trunc(value));
}

// Walks the name part by part between slashes and accepts it only when each part passes. It looks
// at the text alone and does not touch the file system, so links and existence are not considered.
bool is_safe_relative_path(std::string_view name) {
    constexpr size_t MAX_NAME = 255;
    if (name.empty() || name.size() > MAX_NAME) return false;
    size_t start = 0;
    while (true) {
        size_t end = name.find('/', start);
        std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The empty part rules out a leading slash, a trailing slash and a doubled one: "/a", "a/"
        // and "a//b" all fail here.
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part)
            if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// Works byte by byte. The cast to unsigned char is required because `tolower` is undefined for
// negative values, which bytes above 0x7f can be.
std::string to_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string to_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Text of nothing but white space gives an empty string: the first loop moves `a` up to `b`, and
// the second then has nothing to do.
std::string trim(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return std::string(text.substr(a, b - a));
}

std::string readable_type_name(const char* mangled) {
    int status = 0;
    // The demangler allocates its result with malloc, so it is copied into `out` and then released
    // with `free`, which accepts null when demangling failed.
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = (status == 0 && plain) ? plain : mangled;
    std::free(plain);
    return out;
}

std::string cap_first(std::string_view name) {
    std::string out(name);
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

// Only a space or the start of the text begins a word, and other letters are kept: "long_sword"
// gives "Long Sword", "fire-bolt" gives "Fire-bolt".
std::string title_words(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '_', ' ');
    bool start = true;
    for (char& c : out) {
        if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        start = c == ' ';
    }
    return out;
}

namespace {

// Index of the first visible character at or after `i`, or npos when a tag never closes.
size_t next_visible(std::string_view s, size_t i) {
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '<') {
            size_t close = s.find('>', i + 1);
            if (close == std::string_view::npos) return std::string_view::npos;
            i = close + 1;
        } else {
            return i;
        }
    }
    return std::string_view::npos;
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

// Capitalises the first letter of the sentence, looking past tags and leading shouts.
// "<red>CRITICAL!</red> the rat falls" skips the tag, the shout, the closing tag and the space,
// and ends as "<red>CRITICAL!</red> The rat falls".
std::string cap_status_line(std::string_view text) {
    std::string out(text);
    if (out.empty()) return out;
    size_t i = next_visible(out, 0);
    while (i != std::string::npos && is_upper(out[i])) {
        size_t run = i;
        while (run < out.size() && is_upper(out[run])) ++run;
        // A shout is two or more capitals directly followed by "!". "A rat" and "HP is low" are
        // not shouts, so the loop stops at their first letter.
        if (run - i >= 2 && run < out.size() && out[run] == '!') {
            while (run < out.size() && out[run] == '!') ++run;
            i = next_visible(out, run);
        } else {
            break;
        }
    }
    // `i` is npos when nothing visible remains, for example after a lone shout, and must not be
    // used as an index then.
    if (i != std::string::npos && is_lower(out[i])) out[i] = static_cast<char>(out[i] - 'a' + 'A');
    return out;
}

// Removes only tags made of lower-case letters, with or without a slash. "a < b", "<3" and
// "<Name>" stay as they are.
std::string strip_markup_tags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t j = i + 1;
            if (j < text.size() && text[j] == '/') ++j;
            size_t letters = j;
            while (letters < text.size() && is_lower(text[letters])) ++letters;
            if (letters > j && letters < text.size() && text[letters] == '>') {
                i = letters + 1;
                continue;
            }
        }
        // A "<" that opens no tag is copied alone and the scan resumes right behind it, so
        // "<<red>" still loses its tag and leaves "<".
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

std::string escape_markup(std::string_view text) {
    // The log draws "<" only as part of a tag; the look-alike angle quotes keep the name readable.
    std::string out;
    // Each bracket becomes a three-byte UTF-8 character, so the result can be longer than the
    // input. Escaping twice changes nothing more.
    for (char c : text) {
        if (c == '<') out += "\u2039";
        else if (c == '>') out += "\u203A";
        else out.push_back(c);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Names in message text

namespace {

bool is_vowel(char c) {
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l == 'a' || l == 'e' || l == 'i' || l == 'o' || l == 'u';
}

std::string lower_first(std::string_view s) {
    std::string out(s);
    if (!out.empty()) out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
    return out;
}

// The entity's display name, escaped: "you" for a nameless player, "creature" for a nameless creature.
std::string display_name(const Entity& entity) {
    return escape_markup(get_name(entity, is_player(entity) ? "you" : "creature"));
}

// The player and creatures whose record has a true "proper_name" go without an article. The record
// pointer is tested before it is read, as it may be null.
bool takes_no_article(const Entity& entity) {
    return is_player(entity) || (entity.record() && is_truthy(*entity.record(), "proper_name"));
}

}  // namespace

// Decides by the first letter, not by sound, and an empty name gets "a".
const char* indefinite_article(std::string_view name) { return !name.empty() && is_vowel(name[0]) ? "an" : "a"; }

// Only the first letter is lowered: "Iron Sword" gives "an iron Sword".
std::string with_indefinite_article(std::string_view name) {
    return std::string(indefinite_article(name)) + " " + lower_first(name);
}

// The item's "plural" field decides, not the spelling of the name.
std::string item_with_article(const Json& item, std::string_view name) {
    if (is_truthy(item, "plural")) return "some " + lower_first(name);
    return with_indefinite_article(name);
}

std::string the_mob(const Entity& entity) {
    std::string name = display_name(entity);
    return takes_no_article(entity) ? name : "the " + name;
}

// The form for the start of a sentence. Without an article the name itself must carry the capital,
// so "you" becomes "You".
std::string The_mob(const Entity& entity) {
    std::string name = display_name(entity);
    return takes_no_article(entity) ? cap_first(name) : "The " + name;
}

// Unlike `the_mob`, this lowers the first letter of a name that takes an article.
std::string a_mob(const Entity& entity) {
    std::string name = display_name(entity);
    return takes_no_article(entity) ? name : with_indefinite_article(name);
}

// The article stays outside the colour, as in "the <red>goblin</red>". A name passed in replaces
// the shown text only; the entity still decides the colour and the article.
std::string colored_entity_ref(const Entity& entity, std::optional<std::string_view> name) {
    const char* tag = is_mob(entity) ? "red" : "green";
    std::string shown = name ? escape_markup(*name) : display_name(entity);
    std::string article = is_mob(entity) && !takes_no_article(entity) ? "the " : "";
    return article + "<" + tag + ">" + shown + "</" + tag + ">";
}

// Ends in the middle of the phrase, with a space, so the caller has to add the amount. A raw 12
// with 5 stopped by armor gives "for 12, but armor stops 5, dealing ".
std::string mitigation_lead(int64_t raw, int64_t reduced, bool is_physical) {
    if (reduced <= 0) return "for ";
    if (is_physical) return "for " + std::to_string(raw) + ", but armor stops " + std::to_string(reduced) + ", dealing ";
    return "for " + std::to_string(raw) + ", but " + std::to_string(reduced) + " is resisted, dealing ";
}

// Replaces race, class, name, mob and area tokens in one pass. A token that is unknown or has no
// value stays in the text, which is how colour tags such as "<red>" come through untouched.
std::string substitute_message_tokens(std::string_view text, const Player* player, const AssetManager* assets,
                                      const Entity& mob, std::optional<std::string_view> area_name) {
    if (text.find('<') == std::string_view::npos) return std::string(text);
    // True when no ASCII letter has the other case. A mixed token such as "<Race>" satisfies
    // neither test and leaves the value's own case alone.
    auto all_of_case = [](std::string_view w, bool want_upper) {
        for (char c : w) {
            if (want_upper ? is_lower(c) : is_upper(c)) return false;
        }
        return true;
    };
    auto value_of = [&](const std::string& word) -> std::optional<std::string> {
        if (word == "race" || word == "class") {
            if (!player || !assets) return std::nullopt;
            const Json* rec = word == "race" ? assets->get_race(player->race) : assets->get_class(player->char_class);
            if (!rec) return std::nullopt;
            // A record without a text "name" falls back to the player's stored race or class
            // value.
            std::string name = get_str(*rec, "name", word == "race" ? player->race : player->char_class);
            return escape_markup(name);
        }
        if (word == "name") return player ? std::optional<std::string>(escape_markup(player->name)) : std::nullopt;
        if (word == "mob") {
            if (mob.is_null()) return std::nullopt;
            return display_name(mob);
        }
        if (word == "area") return area_name ? std::optional<std::string>(escape_markup(*area_name)) : std::nullopt;
        return std::nullopt;
    };

    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t j = i + 1;
            while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
            // Only letters may stand between the brackets, so a closing tag fails at its slash and
            // is copied as it is.
            if (j > i + 1 && j < text.size() && text[j] == '>') {
                std::string_view token = text.substr(i + 1, j - i - 1);
                std::string word = to_lower(token);
                std::optional<std::string> value = value_of(word);
                if (value && !value->empty()) {
                    // Only race and class follow a lower-case token, so that proper names keep
                    // their capitals. For a race named "Elf", "<RACE>" gives "ELF", "<Race>" gives
                    // "Elf" and "<race>" gives "elf".
                    bool common_noun = word == "race" || word == "class";
                    if (all_of_case(token, true)) *value = to_upper(*value);
                    else if (common_noun && all_of_case(token, false)) *value = to_lower(*value);
                    out += *value;
                    // Continues behind the token in the source text, so an inserted value is not
                    // searched for tokens itself.
                    i = j + 1;
                    continue;
                }
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

// Three or more parts get a comma before the "and" too: "a, b, and c". Two parts get none.
std::string join_with_and(const std::vector<std::string>& parts) {
    if (parts.empty()) return "";
    if (parts.size() == 1) return parts[0];
    if (parts.size() == 2) return parts[0] + " and " + parts[1];
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); ++i) out += parts[i] + ", ";
    return out + "and " + parts.back();
}

// Fills each line with as many words as fit. Any run of white space, line breaks included, becomes
// a single space, so breaks in the input do not survive.
std::vector<std::string> wrap_text(std::string_view text, const TextMeasure& measure, int max_width) {
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        // Reached when only trailing white space was left; without it an empty word would be
        // added.
        if (start == i) break;
        std::string word(text.substr(start, i - start));
        std::string candidate = line.empty() ? word : line + " " + word;
        // The first word of a line is accepted unmeasured. A word wider than `max_width` thus gets
        // its own line, unbroken, and no empty line is put before it.
        if (line.empty() || measure(candidate) <= max_width) {
            line = std::move(candidate);
        } else {
            lines.push_back(std::move(line));
            line = std::move(word);
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// Puts the corner of the player's tile at the centre of the view. With 32-pixel tiles, zoom 1, a
// 640 by 480 view at 0,0 and the player on 10,10, the camera is at 0,80; the point 330,250 then
// falls on cell 10,10.
std::pair<int64_t, int64_t> screen_to_grid(const std::optional<ScreenRect>& world_view, int point_x, int point_y,
                                           int64_t player_x, int64_t player_y, int tile_size, double zoom) {
    // Without a view the answer is 0,0, which looks just like a hit on that cell, so callers that
    // care must check the view first.
    if (!world_view) return {0, 0};
    // The floor of 1 keeps a very small zoom from producing a division by zero below.
    int64_t size = std::max<int64_t>(1, truncate_to_int(tile_size * zoom));
    int64_t camera_x = player_x * size - floor_div(world_view->w, 2);
    int64_t camera_y = player_y * size - floor_div(world_view->h, 2);
    int64_t rel_x = point_x - world_view->x;
    int64_t rel_y = point_y - world_view->y;
    return {floor_div(rel_x + camera_x, size), floor_div(rel_y + camera_y, size)};
}

// There is no zoom here, so `tile_size` has to be the size as drawn, and the viewport position is
// in the same pixels.
std::pair<int64_t, int64_t> grid_to_screen(int64_t grid_x, int64_t grid_y, int64_t viewport_x, int64_t viewport_y,
                                           int tile_size) {
    return {grid_x * tile_size - viewport_x, grid_y * tile_size - viewport_y};
}

// Without a world view the panel keeps its size and is centred on the screen. With one it shrinks
// to leave the margin on both sides: a 700-wide panel in a 640-wide view becomes 600 wide and
// starts 20 pixels in.
ScreenRect center_in_world_panel(const std::optional<ScreenRect>& world_view, int screen_width, int screen_height,
                                 int panel_width, int panel_height) {
    constexpr int MARGIN = 20;
    if (!world_view) {
        return {static_cast<int>(floor_div(screen_width - panel_width, 2)),
                static_cast<int>(floor_div(screen_height - panel_height, 2)), panel_width, panel_height};
    }
    int w = std::min(panel_width, world_view->w - 2 * MARGIN);
    int h = std::min(panel_height, world_view->h - 2 * MARGIN);
    return {world_view->x + static_cast<int>(floor_div(world_view->w - w, 2)),
            world_view->y + static_cast<int>(floor_div(world_view->h - h, 2)), w, h};
}

// Empty text is refused before SDL is called, so it does not wipe what the clipboard holds. False
// also covers a video system that is not running and a failure reported by SDL.
bool copy_to_clipboard(std::string_view text) {
    if (text.empty()) return false;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    // The copy into a string supplies the closing zero byte that SDL needs and a string view does
    // not promise.
    return SDL_SetClipboardText(std::string(text).c_str()) == 0;
}

}  // namespace tw
