/*
 * Builds the left panel's text rows and tooltips from the player, then paints them and finds the
 * row under the pointer. The figure functions work out each number with its explanation, sheet_at
 * stacks the rows with a running y, and character_sheet repeats that with tighter settings when
 * the result is too tall. Layout needs only text metrics, not a renderer, and painting and hover
 * lookup both read the same SheetLayout, so they agree on where a row is. The resolver may be
 * null: its shares of the figures then stay 0 and stat rows carry no buffed value.
 */
#include "ui/panels/character_sheet.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/player.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "ui/draw.hpp"
#include "ui/panels/character_panel.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {

// The id comes first and keys the lookups; the display name is only printed. The array order is
// the row order.
constexpr const char* STATS[][2] = {{"brawn", "Brawn"}, {"agility", "Agility"}, {"fitness", "Fitness"}, {"smarts", "Smarts"},
                                    {"sense", "Sense"}, {"presence", "Presence"}, {"fortune", "Fortune"}};
// These limits apply to the sum of the sources, not to each source.
constexpr int64_t RESIST_MIN = -50;
constexpr int64_t RESIST_MAX = 75;
constexpr int LIST_RESIST = 25;  // a resistance table given as a list counts this much per listed type
// Rows are drawn at 16 so the longest (Damage with its breakdown) fits the 200-pixel panel.
constexpr int ROW_SIZE = 16;
constexpr int NAME_SIZE = 24;
// Step between the two resistance columns; an entry's text must be at least 3 pixels narrower, so
// 82 at most.
constexpr int RESIST_COLUMN = 85;
constexpr int TIP_SIZE = 18;
constexpr int TIP_MARGIN = 6;

// to_string writes the minus itself, so only the plus is added; zero reads "+0".
std::string signed_int(int64_t v) { return (v >= 0 ? "+" : "") + std::to_string(v); }

// A null record and an empty name both give "Unknown", so the race and class row has no blank
// half.
std::string record_name(const Json* rec) {
    std::string name = rec ? get_str(*rec, "name") : "";
    return name.empty() ? "Unknown" : name;
}

// A race or gear resistance table's percentage for a type: a map gives its entry, a list 25 per listing.
int64_t table_resist(const Json* table, std::string_view type) {
    if (!table) return 0;
    // Rounding goes half to even, so 12.5 gives 12 and 13.5 gives 14; a type the map lacks gives
    // 0.
    if (table->is_object()) return round_half_even(get_double(*table, type, 0.0));
    int64_t out = 0;
    // Listed types are lower-cased before comparing, so the caller must pass `type` in lower case.
    // Repeats add up: a list naming "Fire" twice gives 50 for fire.
    if (table->is_array())
        for (const Json& t : *table)
            if (t.is_string() && to_lower(t.get<std::string>()) == type) out += LIST_RESIST;
    return out;
}

// Sums what the worn items give, without buffs; armor_figure adds those so that it can show both
// numbers.
int64_t gear_armor(const Player& player, const AssetManager& assets) {
    int64_t out = 0;
    for (const auto& [slot, entry] : player.equipment) {
        // A slot can be empty or hold a two-handed lock in place of an item; neither adds armor.
        if (!entry || is_two_handed_lock(entry)) continue;
        // An entry that carries "item_type" is used as the full record itself; anything else is
        // looked up by its item id, and is skipped when that finds nothing.
        RecordPtr data = entry->is_object() && entry->contains("item_type")
                             ? entry
                             : const_cast<AssetManager&>(assets).get_item_data(get_item_id(entry));
        if (!data) continue;
        // armor_value counts only on items of type ARMOR, while a bonus armor entry counts on any
        // item. A chest piece with armor_value 5 and bonus 2 adds 7; a ring with bonus 2 adds 2.
        if (to_upper(get_str(*data, "item_type")) == "ARMOR") out += get_int(*data, "armor_value", 0);
        if (const Json* bonus = find_key(*data, "bonus")) out += get_int(*bonus, "armor", 0);
    }
    return out;
}

}  // namespace

// Keeps each source in its own field so the tooltip can list them, and clamps only the total at
// the end.
ResistParts resistance_parts(const Player& player, const AssetManager& assets, CombatResolver* resolver,
                             std::string_view damage_type) {
    ResistParts p;
    std::string type = to_lower(damage_type);
    if (const Json* race = assets.get_race(player.race)) p.race = table_resist(find_key(*race, "resistances"), type);
    p.gear = table_resist(&player.resistances, type);
    if (resolver) {
        double stat = 0.0;
        Entity hero(const_cast<Player*>(&player));
        for (auto it = assets.stat_definitions.begin(); it != assets.stat_definitions.end(); ++it) {
            // A stat takes part only if its definition has a nonzero rate per point and names this
            // damage type in its list.
            double per_point = get_double(it.value(), "resist_per_point_pct", 0.0);
            const Json* types = find_key(it.value(), "resist_types");
            if (per_point == 0.0 || !types || !types->is_array()) continue;
            bool listed = std::any_of(types->begin(), types->end(),
                                      [&](const Json& t) { return t.is_string() && to_lower(t.get<std::string>()) == type; });
            if (!listed) continue;
            // Only the distance from the starting value counts, so a stat below its start lowers
            // the resistance. With a start of 10, a value of 14 and 0.5 per point, the share is 2.
            int64_t start = assets.stat_starting(it.key());
            stat += (resolver->combat_stat(hero, it.key(), start) - static_cast<double>(start)) * per_point;
        }
        // Rounded once after all stats are added: two stats giving 0.4 each show as 1, where
        // rounding each would show 0.
        p.stat = round_half_even(stat);
    }
    // A buff matches by name, for example "fire_resist" for fire. Each buff is rounded before it
    // is added, so fractions of separate buffs do not combine.
    if (player.buffs.is_array())
        for (const Json& b : player.buffs)
            if (get_str(b, "effect_type") == type + "_resist") p.buff += round_half_even(get_double(b, "effect_value", 0.0));
    // The parts stay as they are, so race 60 and gear 30 are kept while the total becomes 75.
    p.total = std::clamp(p.race + p.gear + p.stat + p.buff, RESIST_MIN, RESIST_MAX);
    return p;
}

// The damage type is printed exactly as passed; only the tooltip's title capitalises it.
std::string resistance_entry_text(std::string_view damage_type, const ResistParts& parts) {
    return std::string(damage_type) + ": " + signed_int(parts.total) + "%";
}

// The buff share appears only when it is not 0, and a total of exactly 0 is worded as a
// resistance. Because the total is clamped, the listed shares can add up to more than the figure
// after the equals sign.
std::vector<std::string> resistance_tooltip(std::string_view damage_type, const ResistParts& p) {
    std::string type = cap_first(damage_type);
    std::string sum = "Race " + signed_int(p.race) + "%  Gear " + signed_int(p.gear) + "%  Stat " + signed_int(p.stat) + "%";
    if (p.buff != 0) sum += "  Buff " + signed_int(p.buff) + "%";
    sum += "  = " + signed_int(p.total) + "%";
    bool weak = p.total < 0;
    return {type + (weak ? " weakness" : " resistance"), sum,
            std::string(weak ? "Increases " : "Reduces ") + std::string(damage_type) + " damage taken.",
            "Capped at +75% resist / -50% weakness."};
}

std::string sheet_stat_row(const Player& player, const AssetManager&, CombatResolver* resolver, std::string_view stat_id,
                           std::string_view display_name) {
    StatBreakdown b = player.stat_breakdown(stat_id);
    std::string row = stat_row(std::string(display_name), b.base, b.total);
    if (resolver) {
        double mod = resolver->get_stat_modifier(stat_id, Entity(const_cast<Player*>(&player)));
        // The tolerance stops floating-point noise around 1 from adding an arrow. The buffed value
        // is cut toward zero: a total of 15 with a modifier of 1.25 is 18.75 and shows as 18.
        if (std::fabs(mod - 1.0) > 1e-9)
            row += " -> " + std::to_string(static_cast<int64_t>(std::trunc(static_cast<double>(b.total) * mod)));
    }
    return row;
}

std::vector<std::string> stat_tooltip(const Player& player, const AssetManager& assets, std::string_view stat_id,
                                      std::string_view display_name) {
    StatBreakdown b = player.stat_breakdown(stat_id);
    std::vector<std::string> out{std::string(display_name), "Base: " + std::to_string(b.base)};
    // With no sources the tooltip ends here, without a total line.
    if (b.sources.empty()) {
        out.push_back("(no gear bonuses)");
        return out;
    }
    int64_t sum = b.base;
    for (const StatSource& s : b.sources) {
        out.push_back("  " + signed_int(s.amount) + "  " + s.name);
        sum += s.amount;
    }
    std::string total = "= " + std::to_string(b.total);
    // A total that differs from base plus sources is explained by the gear cap, if there is one.
    // Base 12 with +5 and +3 sums to 20; when the breakdown's total is 18, the cap is named beside
    // it.
    if (b.total != sum) {
        int64_t cap = assets.entity_stat_cap(Entity(const_cast<Player*>(&player)), stat_id);
        if (cap > 0) total += "  (gear cap " + std::to_string(cap) + ")";
    }
    out.push_back(total);
    return out;
}

CombatFigure armor_figure(const Player& player, const AssetManager& assets) {
    int64_t gear = gear_armor(player, assets);
    std::vector<std::string> buff_lines;
    int64_t buffs = 0;
    // Debuffs are read as well, so a negative armor effect lowers the total and gets its own
    // tooltip line.
    for (const Json* list : {&player.buffs, &player.debuffs})
        if (list->is_array())
            for (const Json& b : *list)
                if (get_str(b, "effect_type") == "armor") {
                    int64_t v = round_half_even(get_double(b, "effect_value", 0.0));
                    buffs += v;
                    buff_lines.push_back(get_str(b, "name", "Effect") + ": " + signed_int(v));
                }
    int64_t total = gear + buffs;
    const Json* section = find_key(assets.combat_config, "armor");
    double cap = section ? get_double(*section, "max_percent_reduction", 0.75) : 0.75;
    double per_point = section ? get_double(*section, "percent_reduction_per_point", 0.0125) : 0.0125;
    // The cap is applied to the fraction before it becomes a percentage. With 0.0125 per point and
    // a cap of 0.75, 20 armor gives 25% and anything from 60 up gives 75%.
    int64_t pct = round_half_even(std::min(cap, static_cast<double>(total) * per_point) * 100.0);
    CombatFigure f;
    // Gear 12 with a +3 buff reads "Armor: 15 (gear 12)". Buffs that cancel out leave the plain
    // gear number here, though the tooltip still lists them.
    f.text = "Armor: " + (buffs != 0 ? std::to_string(total) + " (gear " + std::to_string(gear) + ")" : std::to_string(gear));
    f.tooltip = {"Armor", "Gear: " + std::to_string(gear)};
    for (std::string& l : buff_lines) f.tooltip.push_back(std::move(l));
    f.tooltip.push_back("= " + std::to_string(total) + " total armor");
    f.tooltip.push_back("-> " + std::to_string(pct) + "% physical damage reduced (cap 75%)");
    f.tooltip.push_back("Sum of every slot's armor_value + any armor bonus,");
    f.tooltip.push_back("plus active armor buffs.");
    return f;
}

// Agility's share uses the whole combat value, whereas damage_figure first takes off the starting
// value for brawn. At 1.5 per point, a value of 13 gives 19.5, rounded to 20, and the gear's hit
// bonus is added after that.
CombatFigure hit_figure(const Player& player, const AssetManager& assets, CombatResolver* resolver) {
    int64_t accuracy = 0;
    if (resolver)
        accuracy = round_half_even(static_cast<double>(resolver->combat_value(Entity(const_cast<Player*>(&player)), "agility")) *
                                   assets.stat_bonus_per_point("agility", "hit_chance_pct", 1.5));
    int64_t sum = accuracy + player.hit_bonus;
    return {"Hit: " + signed_int(sum) + "%",
            {"Hit", "Agility: +" + std::to_string(accuracy) + "%", "Gear affixes: " + signed_int(player.hit_bonus) + "%",
             "= " + signed_int(sum) + "% to-hit"}};
}

CombatFigure damage_figure(const Player& player, const AssetManager& assets, CombatResolver* resolver) {
    int64_t brawn = 0, enhancement = 0;
    if (resolver) {
        Entity hero(const_cast<Player*>(&player));
        // Five points above the starting brawn at 0.03 per point make 15%; brawn below the start
        // makes the share negative.
        brawn = round_half_even((resolver->combat_stat(hero, "brawn") - static_cast<double>(assets.stat_starting("brawn"))) *
                                assets.stat_bonus_per_point("brawn", "physical_damage_pct", 0.03) * 100.0);
        RecordPtr main = player.get_equipped_item("mainhand");
        // The main-hand item's range picks which passive is asked for: 3 or more is ranged. An
        // empty hand, or an item without a range, counts as melee.
        bool ranged = main && get_int(*main, "range", 1) >= 3;
        enhancement = round_half_even(resolver->passive_modifier(hero, ranged ? "enhanced_ranged" : "enhanced_melee"));
    }
    CombatFigure f;
    // The two spaces before the bracket are what sheet_at searches for when it splits a row that
    // is too wide, so keep them together.
    f.text = "Damage: " + signed_int(player.damage_bonus) + "  (" + signed_int(brawn) + "% Bra";
    if (enhancement != 0) f.text += ", +" + std::to_string(enhancement) + "% Enh";
    f.text += ")";
    char mult[32];
    // Derived from the rounded percentage, so the multiplier agrees with the figure beside it: 15%
    // gives x1.15.
    std::snprintf(mult, sizeof mult, "%.2f", 1.0 + static_cast<double>(brawn) / 100.0);
    f.tooltip = {"Damage", "Brawn: " + signed_int(brawn) + "% (x" + mult + ")",
                 "Gear affixes: " + signed_int(player.damage_bonus) + " flat"};
    if (enhancement != 0) f.tooltip.push_back("Enhanced Damage skill: +" + std::to_string(enhancement) + "%");
    f.tooltip.push_back("Brawn multiplies (base weapon + flat) damage;");
    f.tooltip.push_back("spells scale off Smarts/Sense instead.");
    return f;
}

namespace {

// The sheet at a row size and gap scale; `compact` trims the gaps for short windows.
SheetLayout sheet_at(const Player& player, const AssetManager& assets, CombatResolver* resolver, const SDL_Rect& panel,
                     const TextMetrics& metrics, int row_size, bool compact) {
    SheetLayout out;
    int x = panel.x + 10, y = panel.y + (compact ? 8 : 15);
    const int line = metrics.line_height(row_size) + (compact ? 1 : 2);
    const int gap = compact ? 4 : 10;
    // Records a row at the current y without moving it, so the caller must advance y after each
    // call. A size of 0 stands for the layout's row size.
    auto row = [&](std::string text, Color color, std::vector<std::string> tip = {}, int size = 0) {
        if (size == 0) size = row_size;
        SDL_Rect r{x, y, metrics.width(text, size), metrics.line_height(size)};
        out.rows.push_back({std::move(text), color, size, r, std::move(tip)});
    };
    auto divider = [&](int at) { out.dividers.push_back(SDL_Rect{panel.x + 5, at, 175, 1}); };

    row(player.name, colors::text_heading, {}, compact ? row_size + 4 : NAME_SIZE);
    // This step must use the same size as the name row above, or the next row would overlap it or
    // leave a gap.
    y += metrics.line_height(compact ? row_size + 4 : NAME_SIZE) + (compact ? 2 : 5);
    row(record_name(assets.get_race(player.race)) + " " + record_name(assets.get_class(player.char_class)), colors::text_normal);
    y += line + 2;
    row("Level: " + std::to_string(player.level), colors::text_normal);
    y += line;
    for (const std::string& l : experience_lines(player, assets)) {
        row(l, colors::text_normal);
        y += line;
    }
    y += 2;
    std::string hp = std::to_string(player.current_hp) + "/" + std::to_string(player.max_hp);
    row("HP: " + hp, colors::hp,
        {"Hit Points", std::to_string(player.current_hp) + " / " + std::to_string(player.max_hp) + " max",
         "Max HP grows with Fitness and Level,", "plus any +HP from gear."});
    y += line;
    // A player without a mana pool gets no MP row, and everything below moves up by one line.
    if (player.max_mp > 0) {
        row("MP: " + std::to_string(player.current_mp) + "/" + std::to_string(player.max_mp), colors::mp,
            {"Mana Points", std::to_string(player.current_mp) + " / " + std::to_string(player.max_mp) + " max",
             "Max MP grows with Sense and Level,", "plus any +MP from gear."});
        y += line;
    }
    row("Gold: " + std::to_string(player.money), colors::gold);
    y += line + gap;
    // y is already past the gap, so going back half of it puts the divider in the middle.
    divider(y - gap / 2);
    row("Stats:", colors::text_heading);
    y += line;
    for (const auto& stat : STATS) {
        row(sheet_stat_row(player, assets, resolver, stat[0], stat[1]), colors::text_normal,
            stat_tooltip(player, assets, stat[0], stat[1]));
        y += line;
    }
    y += gap;
    row("Combat:", colors::text_heading);
    y += line;
    // Taken by value because an initializer list's elements are const; the copy is what lets the
    // text and tooltip be moved into the row.
    for (CombatFigure f : {armor_figure(player, assets), hit_figure(player, assets, resolver), damage_figure(player, assets, resolver)}) {
        // A row too wide for the panel puts its bracketed breakdown on a line of its own.
        size_t split = f.text.find("  (");
        if (split != std::string::npos && x + metrics.width(f.text, row_size) > panel.x + panel.w - 4) {
            row(f.text.substr(0, split), colors::text_normal, f.tooltip);
            y += line;
            // Skips the two spaces found above, so this line starts at the bracket after its
            // indent. Both halves carry the tooltip, so either can be hovered.
            row("  " + f.text.substr(split + 2), colors::text_normal, f.tooltip);
        } else {
            row(std::move(f.text), colors::text_normal, std::move(f.tooltip));
        }
        y += line;
    }
    y += gap;
    divider(y - gap / 2);
    row("Resists:", colors::text_heading,
        {"Resistances", "Per damage type: the % of that damage you", "resist (negative = extra damage taken).",
         "Race + gear + stat + potions/spells,", "capped at +75% / -50%."});
    y += line;
    // Two columns of eight, each entry at the largest size up to 14 at which every entry fits its column.
    std::vector<std::pair<std::string, ResistParts>> entries;
    // All texts are made before any is placed, because the shared font size depends on the widest
    // one.
    for (std::string_view type : SHEET_RESIST_TYPES) {
        ResistParts p = resistance_parts(player, assets, resolver, type);
        entries.emplace_back(resistance_entry_text(type, p), p);
    }
    // The search stops at 10 even if an entry is still wider than its column.
    int size = 14;
    auto fits = [&](int s) {
        return std::all_of(entries.begin(), entries.end(),
                           [&](const auto& e) { return metrics.width(e.first, s) <= RESIST_COLUMN - 3; });
    };
    while (size > 10 && !fits(size)) --size;
    // At normal spacing the pitch comes from size 16, so the block keeps its height whatever size
    // the entries end up with; compact spacing follows the chosen size.
    int pitch = metrics.line_height(compact ? size : 16) + 1;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Fills the first column downward, then the second: index 9 lands in column 1, row 1.
        int col = static_cast<int>(i) / 8, r = static_cast<int>(i) % 8;
        const ResistParts& p = entries[i].second;
        Color color = p.total == 0 ? colors::text_normal : p.total < 0 ? colors::hp : colors::text_highlight;
        SDL_Rect rect{x + 5 + col * RESIST_COLUMN, y + r * pitch, metrics.width(entries[i].first, size), metrics.line_height(size)};
        out.rows.push_back({entries[i].first, color, size, rect, resistance_tooltip(SHEET_RESIST_TYPES[i], p)});
    }
    // Always moves past eight rows, the height of the full first column.
    y += 8 * pitch + (compact ? 2 : 6);
    divider(y);
    out.bottom = y + 1;
    return out;
}

}  // namespace

SheetLayout character_sheet(const Player& player, const AssetManager& assets, CombatResolver* resolver,
                            const SDL_Rect& panel, const TextMetrics& metrics) {
    // A window too short for the sheet at its usual spacing gets tighter rows, then smaller ones, so
    // every row stays inside the panel.
    SheetLayout out = sheet_at(player, assets, resolver, panel, metrics, ROW_SIZE, false);
    // The fit is tested before each rebuild, so the normal layout stays if it fits, and compact
    // spacing at the usual size is tried before smaller text. The 2 pixels keep the last divider
    // off the panel's edge.
    for (int size : {ROW_SIZE, 14, 12}) {
        if (out.bottom <= panel.y + panel.h - 2) break;
        out = sheet_at(player, assets, resolver, panel, metrics, size, true);
    }
    return out;
}

// Rows without a tooltip are passed over, and the first match wins. The result points into
// `layout.rows`, so it is valid only while that layout exists and its rows are unchanged.
const SheetRow* sheet_row_at(const SheetLayout& layout, const TextMetrics& metrics, int x, int y) {
    for (const SheetRow& r : layout.rows) {
        if (r.tooltip.empty()) continue;
        SDL_Rect hover{r.rect.x, r.rect.y, std::max(80, r.rect.w), metrics.line_height(r.size)};
        if (contains(hover, x, y)) return &r;
    }
    return nullptr;
}

// Without a text cache nothing is painted, the dividers included.
void draw_sheet(const Canvas& canvas, const SheetLayout& layout) {
    if (!canvas.text) return;
    for (const SheetRow& r : layout.rows) canvas.text->draw(r.text, r.rect.x, r.rect.y, r.color, r.size);
    for (const SDL_Rect& d : layout.dividers) draw::fill_rect(canvas.renderer, d, colors::panel_border);
}

SDL_Rect panel_tooltip_box(const std::vector<std::string>& lines, const TextMetrics& metrics, SDL_Point pointer,
                           int screen_width, int screen_height) {
    int line_h = metrics.line_height(TIP_SIZE) + 2;
    int widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, metrics.width(l, TIP_SIZE));
    SDL_Rect box{pointer.x + 14, pointer.y, widest + 2 * TIP_MARGIN, static_cast<int>(lines.size()) * line_h + 2 * TIP_MARGIN};
    // Flips to the pointer's left when the right edge would leave the screen; if that runs past
    // the left edge, the next step pins it to 0.
    if (box.x + box.w > screen_width) box.x = pointer.x - 14 - box.w;
    box.x = std::max(0, box.x);
    // The inner max keeps the upper limit from falling below 4 when the box is taller than the
    // screen, since std::clamp requires ordered bounds.
    box.y = std::clamp(box.y, 4, std::max(4, screen_height - 4 - box.h));
    return box;
}

void draw_panel_tooltip(const Canvas& canvas, const std::vector<std::string>& lines, SDL_Point pointer, int screen_width,
                        int screen_height) {
    if (lines.empty() || !canvas.text) return;
    TextMetrics m = canvas.text->metrics();
    SDL_Rect box = panel_tooltip_box(lines, m, pointer, screen_width, screen_height);
    draw::fill_rect(canvas.renderer, box, colors::panel_bg);
    draw::frame_rect(canvas.renderer, box, colors::panel_border, 2);
    int y = box.y + TIP_MARGIN;
    // Must match the line height and size panel_tooltip_box measured with, or the text would not
    // fill the box evenly.
    int line_h = m.line_height(TIP_SIZE) + 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        canvas.text->draw(lines[i], box.x + TIP_MARGIN, y, i == 0 ? colors::text_heading : colors::text_normal, TIP_SIZE);
        y += line_h;
    }
}

}  // namespace tw
