/*
 * Turns a player's traits, buffs, debuffs and active effects into text rows, then places them
 * between the slot grid and the two bottom buttons. `status_sections` gathers the rows, with
 * afflictions and regeneration drawn from one effect list filtered by kind;
 * `equipment_panel_layout` takes those sections and gives rows a rectangle until the space runs
 * out. Nothing here draws or keeps state between calls, and absent JSON fields fall back to
 * defaults.
 */
#include "ui/panels/equipment_panel.hpp"

#include <algorithm>
#include <cmath>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"

namespace tw {

namespace {

// Effect types that are worded as a stat change; a type missing from this list falls to the
// general form at the end of `effect_in_words`.
constexpr const char* STAT_IDS[] = {"brawn", "agility", "fitness", "smarts", "sense", "presence", "fortune"};
constexpr int HEADING_SIZE = 18;
constexpr int ROW_SIZE = 16;

std::string signed_int(int64_t v) { return (v >= 0 ? "+" : "") + std::to_string(v); }

std::string turns_line(int64_t n) { return std::to_string(n) + (n == 1 ? " turn remaining" : " turns remaining"); }

// Rows for buffs and debuffs. Anything but an array gives no rows, and entries that are not
// objects are skipped. An effect named Bless with 1 tick left reads "- Bless (1t)", with "1 turn
// remaining" as the last of its first three tooltip lines.
std::vector<StatusRow> effect_rows(const Json& list) {
    std::vector<StatusRow> out;
    if (!list.is_array()) return out;
    for (const Json& e : list) {
        if (!e.is_object()) continue;
        std::string name = get_str(e, "name", "Effect");
        // An effect without a running count shows its full duration instead, and 0 when it has
        // neither.
        int64_t left = get_int(e, "remaining_ticks", get_int(e, "duration", 0));
        StatusRow row{"- " + name + " (" + std::to_string(left) + "t)", {name, effect_in_words(e), turns_line(left)}};
        if (const Json* grants = find_key(e, "grants_traits"); grants && grants->is_array() && !grants->empty()) {
            std::string list_text;
            for (const Json& t : *grants)
                if (t.is_string()) {
                    std::string word = t.get<std::string>();
                    // Trait ids are shown as words, so "night_eye" reads "night eye".
                    std::replace(word.begin(), word.end(), '_', ' ');
                    list_text += (list_text.empty() ? "" : ", ") + word;
                }
            row.tooltip.push_back("Grants: " + list_text);
        }
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace

int header_font_size(const std::string& header, const TextMetrics& metrics, int width) {
    for (int size : {20, 18, 16})
        if (metrics.width(header, size) <= width) return size;
    return 16;
}

std::string effect_in_words(const Json& effect) {
    std::string type = get_str(effect, "effect_type");
    if (type.empty()) return "special effect";
    int64_t value = round_half_even(get_double(effect, "effect_value", 0.0));
    if (type == "armor") return signed_int(value) + " armor";
    // A stat changes by percent unless the effect is marked flat: "agility" with 10 gives "+10%
    // Agility", or "+10 Agility" when `flat_stat` is true.
    for (const char* stat : STAT_IDS)
        if (type == stat)
            return signed_int(value) + (get_bool(effect, "flat_stat") ? " " : "% ") + cap_first(type);
    return title_words(type) + " " + signed_int(value);
}

std::vector<StatusRow> affliction_rows(const Json& active_effects, const std::vector<std::string>& kinds) {
    std::vector<StatusRow> out;
    if (!active_effects.is_array()) return out;
    for (const Json& e : active_effects) {
        std::string kind = get_str(e, "effect", get_str(e, "kind"));
        // Entries of other kinds are dropped here, which lets the caller split one list into
        // several sections.
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) continue;
        std::string name = get_str(e, "name", "Effect");
        int64_t left = get_int(e, "remaining_ticks", 0);
        int64_t per = get_int(e, "per_tick", 0);
        if (kind == "dot") {
            std::string dtype = get_str(e, "condition", get_str(e, "damage_type"));
            std::replace(dtype.begin(), dtype.end(), '_', ' ');
            // With 3 per tick and 5 ticks left, an effect named Burn reads "- Burn (3/t, 5t)".
            out.push_back({"- " + name + " (" + std::to_string(per) + "/t, " + std::to_string(left) + "t)",
                           {name, std::to_string(per) + " " + dtype + " damage/turn", turns_line(left)}});
        } else if (kind == "heal_over_time") {
            out.push_back({"- " + name + " (+" + std::to_string(per) + "/t, " + std::to_string(left) + "t)",
                           {name, "Restores " + std::to_string(per) + "/turn", turns_line(left)}});
        } else {
            // Takes whatever kind passed the filter and is neither of the two above; an effect
            // that names no control reads plain "Control".
            std::string control = get_str(e, "control");
            out.push_back({"- " + name + " (" + std::to_string(left) + "t)",
                           {name, control.empty() ? "Control" : title_words(control), turns_line(left)}});
        }
    }
    return out;
}

std::vector<StatusSection> status_sections(const Player& player, const AssetManager& assets) {
    std::vector<StatusSection> out;
    StatusSection traits{"Traits:", colors::text_heading, {}};
    for (const std::string& t : player.get_all_traits()) {
        auto [name, description] = assets.trait_info(t);
        // A trait without a name in the content shows its id, and one without a description
        // repeats its name as a sentence, so the tooltip has a second line either way.
        if (name.empty()) name = t;
        traits.rows.push_back({"- " + name, {name, description.empty() ? name + "." : description}});
    }
    StatusSection buffs{"Buffs:", colors::text_highlight, effect_rows(player.buffs)};
    StatusSection debuffs{"Debuffs:", colors::orange, effect_rows(player.debuffs)};
    StatusSection afflictions{"Afflictions:", colors::red, affliction_rows(player.active_effects, {"dot", "control"})};
    StatusSection regen{"Regen:", colors::green, affliction_rows(player.active_effects, {"heal_over_time"})};
    // The list holds pointers so that the rows can be moved out of the local sections; a list of
    // values would be const and force copies.
    for (StatusSection* s : {&traits, &buffs, &debuffs, &afflictions, &regen})
        if (!s->rows.empty()) out.push_back(std::move(*s));
    return out;
}

EquipmentPanelLayout equipment_panel_layout(const SDL_Rect& panel, int grid_bottom, const std::vector<StatusSection>& sections,
                                            const TextMetrics& metrics) {
    EquipmentPanelLayout out;
    out.divider_y = grid_bottom + 4;
    // The 15 px are three gaps of 5: left, between and right. A panel 300 wide gives buttons of
    // 142, at offsets 5 and 152.
    int w = (panel.w - 15) / 2;
    int by = panel.y + panel.h - 10 - 30;
    out.inventory_button = SDL_Rect{panel.x + 5, by, w, 30};
    out.skills_button = SDL_Rect{panel.x + 10 + w, by, w, 30};
    int y = out.divider_y + 8;
    // Rows must end at least 4 px above the buttons.
    int limit = by - 4;
    int heading_h = metrics.line_height(HEADING_SIZE);
    int row_h = metrics.line_height(ROW_SIZE) + 1;
    for (const StatusSection& s : sections) {
        if (y + heading_h > limit) break;  // the heading no longer fits: this section and those after are left out
        out.rows.push_back({s.heading, s.color, HEADING_SIZE, SDL_Rect{panel.x + 10, y, panel.w - 20, heading_h}, {}, true});
        y += heading_h;
        for (const StatusRow& r : s.rows) {
            // Leaves the whole function, not just this section, so a smaller row or a later
            // heading can't slip in below the cut.
            if (y + row_h > limit) return out;
            out.rows.push_back({r.text, colors::text_normal, ROW_SIZE, SDL_Rect{panel.x + 14, y, panel.w - 28, row_h}, r.tooltip, false});
            y += row_h;
        }
    }
    return out;
}

}  // namespace tw
