#pragma once
// Tolerant record readers, the rounding and tile-maths helpers every rule shares, and message-line text helpers.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"

namespace tw {

class AssetManager;
class Entity;
class Player;

// Record readers: a missing key, a null or a value of the wrong type gives the default and never throws.
int64_t get_int(const Json& rec, std::string_view key, int64_t def = 0);
double get_double(const Json& rec, std::string_view key, double def = 0.0);
std::string get_str(const Json& rec, std::string_view key, std::string_view def = "");
bool get_bool(const Json& rec, std::string_view key, bool def = false);
// The value under `key`, or nullptr when the record is not an object or lacks the key.
const Json* find_key(const Json& rec, std::string_view key);
// Absent, null, false, 0, "" and empty containers are false.
bool is_truthy(const Json& value);
bool is_truthy(const Json& rec, std::string_view key);
// Conversions of a single value, with the same tolerance. An integer above the signed range reads as
// its top; a fraction beyond about 9e18 reads as the default.
int64_t as_int(const Json& value, int64_t def = 0);
double as_double(const Json& value, double def = 0.0);

// Round half to even (never std::round), and truncation towards zero. A finite value beyond the 64-bit
// range stops at its end; infinity and NaN give 0.
int64_t round_half_even(double value);
int64_t truncate_to_int(double value);

// Division and remainder rounding towards minus infinity: negative tile coordinates are normal across seams.
constexpr int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
constexpr int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

// A file name from data that stays inside its folder: relative, '/'-separated parts, none of them
// empty, "." or "..", and no back slashes, drive colons or control characters.
bool is_safe_relative_path(std::string_view name);

// Plain text: ASCII case conversion and surrounding white space.
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
std::string trim(std::string_view text);

// A C++ type name as a person reads it ("std::runtime_error"), for crash reports.
std::string readable_type_name(const char* mangled);

// Text helpers for message-log lines.
std::string cap_first(std::string_view name);
// Underscores become spaces and every word starts with a capital: "cold_iron" -> "Cold Iron".
std::string title_words(std::string_view text);
// Capitalises the first visible letter of a log line, stepping over colour tags and "CAPS!" call-outs.
std::string cap_status_line(std::string_view text);
// Removes every markup tag ("<" + optional "/" + lower-case letters + ">").
std::string strip_markup_tags(std::string_view text);
// Escapes "<" and ">" in typed text (player names) so it cannot open a colour tag in the log.
std::string escape_markup(std::string_view text);

// Names in message text. Entity names are escaped here, where they enter tagged text, so a "<" typed
// into a player's name can never open a colour tag.
// "a" or "an" for a name (by its first letter only).
const char* indefinite_article(std::string_view name);
// "a sword" / "an amulet", the name's first letter lower-cased.
std::string with_indefinite_article(std::string_view name);
// An item's name inside a sentence: "some {name}" for a record marked `plural` ("some linen sandals"),
// else with its indefinite article.
std::string item_with_article(const Json& item, std::string_view name);
// "the goblin" / "Old tom" / "you": the player and proper-named creatures take no article.
std::string the_mob(const Entity& entity);
std::string The_mob(const Entity& entity);
std::string a_mob(const Entity& entity);
// "the <red>goblin</red>" for a creature, "<green>name</green>" for the player; `name` replaces the
// entity's own name (escaped like it).
std::string colored_entity_ref(const Entity& entity, std::optional<std::string_view> name = std::nullopt);
// The start of a damage line: "for {raw}, but armor stops {reduced}, dealing " and the like.
std::string mitigation_lead(int64_t raw, int64_t reduced, bool is_physical);
// Replaces <race>, <class>, <name>, <mob> and <area> tokens in authored text; anything else stays as written.
std::string substitute_message_tokens(std::string_view text, const Player* player, const AssetManager* assets,
                                      const Entity& mob, std::optional<std::string_view> area_name = std::nullopt);
// "", "a", "a and b", "a, b, and c".
std::string join_with_and(const std::vector<std::string>& parts);
// Greedy word wrap by rendered width; a word wider than the line stands alone.
using TextMeasure = std::function<int(std::string_view)>;
std::vector<std::string> wrap_text(std::string_view text, const TextMeasure& measure, int max_width);

// Screen and tile coordinates of the world view (centred on the player).
struct ScreenRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};
// The tile under a screen point; (0, 0) without a world view. Results outside 0..size-1 point into
// a neighbouring area.
std::pair<int64_t, int64_t> screen_to_grid(const std::optional<ScreenRect>& world_view, int point_x, int point_y,
                                           int64_t player_x, int64_t player_y, int tile_size, double zoom);
std::pair<int64_t, int64_t> grid_to_screen(int64_t grid_x, int64_t grid_y, int64_t viewport_x, int64_t viewport_y,
                                           int tile_size);
// Where a dialog is drawn: centred in the world view within a 20-pixel margin, else on the screen.
ScreenRect center_in_world_panel(const std::optional<ScreenRect>& world_view, int screen_width, int screen_height,
                                 int panel_width, int panel_height);
// The system clipboard; false for empty text or when no clipboard works.
bool copy_to_clipboard(std::string_view text);

}  // namespace tw
