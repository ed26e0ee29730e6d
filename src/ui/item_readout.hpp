#pragma once
// What the player reads about an item, built in one place for every surface that describes one: the
// hover tooltip, the details window and the shop window's hover all take their body from `core_lines`
// and their comparison against the worn gear from `comparison_lines`, and add only their own framing
// (a title, a value line, a bonus table). Secrets (traits, the spell, bonuses, attached skills) come
// only from what the player has identified; the detection flags the player perceives are allowed.
// Pure text with a tone per line; the drawing surfaces pick the colour (so the colour-blind scheme
// applies) and nothing here touches SDL.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "data/json_types.hpp"

namespace tw {

class GameServices;

// How a line is drawn: the surface's own text colour, a heading, the grey "vs …:" header of a
// comparison block, or a better or worse figure (the status colours good and bad).
enum class LineTone { plain, title, compare_header, good, bad };
std::string_view line_tone_name(LineTone tone);

struct ReadoutLine {
    std::string text;
    LineTone tone = LineTone::plain;
    bool operator==(const ReadoutLine&) const = default;
};
using ReadoutLines = std::vector<ReadoutLine>;

// The two halves of a line, for surfaces that take text and colour apart. `line_color` maps the tone
// (plain gives `def`).
const std::string& line_text(const ReadoutLine& line);
SDL_Color line_color(const ReadoutLine& line, SDL_Color def);

// The comparison header's grey.
inline constexpr SDL_Color COMPARE_HEADER_COLOR{175, 175, 185, 255};

// Whether the player has identified the item (by id). Without a player nothing is identified.
bool readout_identified(GameServices& game, std::string_view item_id);

// The read-out body: flags, description (verbose), type, material, wear location, the type's figures,
// the consumable level, charges and spell, traits, and (verbose) the attached skills. `display` is
// what the player may see, `full` the cache's record (its non-secret facts only).
ReadoutLines core_lines(GameServices& game, std::string_view item_id, const Json& display, const Json& full,
                        bool verbose);
// "Value: {cost} gold".
std::string value_line(const Json& item);
// "Bonuses: +2 Brawn, -1 Hit"; none when the item has no bonuses.
std::optional<std::string> compact_bonuses_line(const Json& full);
// "Flags: IDed, Magic"; none when the player perceives no flag.
std::optional<std::string> flags_line(GameServices& game, std::string_view item_id);
// A wand's or staff's uses left: the item skills' live count for its first skill, else the first
// skill's `charges`, else the item's own `charges`; none when nothing says.
std::optional<int64_t> current_charges(GameServices& game, std::string_view item_id, const Json& item);
// The item's spell: its `spell_name`, else the name of its first skill's record; "" when none.
std::string spell_name(GameServices& game, const Json& item);

// The comparable figures of an item, by label ("Armor", "Damage", "Fire Resist", "HP", ...).
std::vector<std::pair<std::string, double>> comparable_figures(const Json& display);
// "+2", "-1.5", "+0.3": whole numbers without decimals, others to one decimal.
std::string signed_figure(double value);
// One "vs {Name}:" block per worn item the item could replace (a blank line between blocks).
ReadoutLines comparison_lines(GameServices& game, std::string_view item_id, const Json& display);

// The hover tooltip of an item by id (display data for the player, full data from the cache): the
// name, a blank line, the short body, the compact bonuses when identified, the value, then the
// comparison. "No item data" when the item is unknown.
ReadoutLines item_tooltip_lines(GameServices& game, std::string_view item_id);
// The same from a record alone (a skill-bar assignment): the record serves as display and full data.
ReadoutLines item_record_tooltip_lines(GameServices& game, const Json& record);

}  // namespace tw
