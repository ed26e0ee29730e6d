#include "ui/panels/character_panel.hpp"

#include <algorithm>

#include "actors/player.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

constexpr const char* STAT_ORDER[][2] = {{"brawn", "Brawn"},   {"agility", "Agility"}, {"fitness", "Fitness"},
                                         {"smarts", "Smarts"}, {"sense", "Sense"},     {"presence", "Presence"},
                                         {"fortune", "Fortune"}};

std::string record_name(const Json* rec) {
    if (!rec) return "Unknown";
    std::string name = get_str(*rec, "name");
    return name.empty() ? "Unknown" : name;
}

}  // namespace

std::vector<std::string> experience_lines(const Player& player, const AssetManager& assets) {
    int64_t max_level = assets.max_level();
    if (max_level > 0 && player.level >= max_level)
        return {"Total XP: " + std::to_string(player.experience), "XP: MAX"};
    int64_t here = assets.xp_for_level(player.level);
    int64_t next = assets.xp_for_level(player.level + 1);
    return {"Total XP: " + std::to_string(player.experience) + " / " + std::to_string(next),
            "XP to Lvl " + std::to_string(player.level + 1) + ": " + std::to_string(player.experience - here) + " / " +
                std::to_string(next - here)};
}

std::string stat_row(const std::string& display_name, long long base, long long total) {
    std::string row = display_name + ": " + std::to_string(base);
    if (total != base) row += " (" + std::to_string(total) + ")";
    return row;
}

std::vector<std::string> combat_rows(const Player& player, const AssetManager& assets, CombatResolver* resolver) {
    auto signed_text = [](int64_t v) { return (v >= 0 ? "+" : "") + std::to_string(v); };
    Entity hero(const_cast<Player*>(&player));
    int64_t gear_armor = 0;
    for (const auto& [slot, item] : player.equipment) {
        if (!item || !item->is_object()) continue;
        if (to_upper(get_str(*item, "item_type")) == "ARMOR") gear_armor += get_int(*item, "armor_value", 0);
        if (const Json* bonus = find_key(*item, "bonus")) gear_armor += get_int(*bonus, "armor", 0);
    }
    int64_t buff_armor = 0;
    for (const Json* list : {&player.buffs, &player.debuffs})
        if (list->is_array())
            for (const Json& b : *list)
                if (get_str(b, "effect_type") == "armor") buff_armor += get_int(b, "effect_value", 0);
    std::vector<std::string> rows;
    rows.push_back("Armor: " + (buff_armor != 0 ? std::to_string(gear_armor + buff_armor) + " (gear " +
                                                      std::to_string(gear_armor) + ")"
                                                : std::to_string(gear_armor)));
    int64_t accuracy = 0, brawn_pct = 0, enhancement = 0, dodge = 0, crit = 0;
    if (resolver) {
        accuracy = round_half_even(static_cast<double>(resolver->combat_value(hero, "agility")) *
                                   assets.stat_bonus_per_point("agility", "hit_chance_pct", 1.5));
        brawn_pct = round_half_even((resolver->combat_stat(hero, "brawn") - static_cast<double>(assets.stat_starting("brawn"))) *
                                    assets.stat_bonus_per_point("brawn", "physical_damage_pct", 0.03) * 100.0);
        RecordPtr main = player.get_equipped_item("mainhand");
        bool ranged = main && get_int(*main, "range", 1) >= 3;
        enhancement = round_half_even(resolver->passive_modifier(hero, ranged ? "enhanced_ranged" : "enhanced_melee"));
        dodge = round_half_even(resolver->dodge_chance(Entity(), hero));
        crit = round_half_even(resolver->critical_chance(hero));
    }
    rows.push_back("Hit: " + signed_text(player.hit_bonus + accuracy) + "%");
    std::string damage = "Damage: " + signed_text(player.damage_bonus) + "  (" + signed_text(brawn_pct) + "% Bra";
    if (enhancement != 0) damage += ", +" + std::to_string(enhancement) + "% Enh";
    rows.push_back(damage + ")");
    rows.push_back("Dodge: " + std::to_string(dodge) + "%  Crit: " + std::to_string(crit) + "%");
    RecordPtr main = player.get_equipped_item("mainhand");
    if (main && main->is_object() && main->contains("min_damage")) {
        int64_t lo = get_int(*main, "min_damage", 0), hi = get_int(*main, "max_damage", 0);
        rows.push_back("Weapon: " + std::to_string(std::min(lo, hi)) + "-" + std::to_string(std::max(lo, hi)) + " " +
                       get_str(*main, "damage_type", "physical"));
    } else {
        rows.push_back("Weapon: bare hands");
    }
    return rows;
}

std::string location_header(const Area& area) {
    std::string text = area.name + " (" + std::to_string(area.world_x) + "," + std::to_string(area.world_y) + ")";
    if (area.level_range.is_object()) {
        const Json* lo = find_key(area.level_range, "min_level");
        const Json* hi = find_key(area.level_range, "max_level");
        if (lo && hi && lo->is_number() && hi->is_number()) {
            int64_t a = as_int(*lo), b = as_int(*hi);
            if (a == b) text += "  L" + std::to_string(a);
            else if (!(a <= 1 && b >= 65)) text += "  L" + std::to_string(a) + "-" + std::to_string(b);
        }
    }
    return text;
}

std::vector<SlotCell> equipment_cells(const SDL_Rect& panel, const Json& layout) {
    std::vector<SlotCell> cells;
    if (!layout.is_array() || layout.empty()) return cells;
    int max_row = 0, max_col = 0;
    for (const Json& s : layout) {
        const Json* p = find_key(s, "panel");
        if (!p) continue;
        max_row = std::max<int>(max_row, static_cast<int>(get_int(*p, "row", 0)));
        max_col = std::max<int>(max_col, static_cast<int>(get_int(*p, "col", 0)));
    }
    int top = panel.y + 50;
    int avail_h = std::max(100, (panel.y + panel.h - 50) - top);
    int avail_w = panel.w - 10;
    int rows = max_row + 1, cols = std::max(1, max_col + 1);
    int cell = std::min({avail_w / cols, avail_h / rows, 64});
    int left = panel.x + (panel.w - cell * cols) / 2;
    for (const Json& s : layout) {
        const Json* p = find_key(s, "panel");
        int row = p ? static_cast<int>(get_int(*p, "row", 0)) : 0;
        int col = p ? static_cast<int>(get_int(*p, "col", 0)) : 0;
        std::string id = get_str(s, "slot_id");
        std::string name = get_str(s, "name", id);
        cells.push_back({id, name.empty() ? id : name, SDL_Rect{left + col * cell + 1, top + row * cell + 1, cell - 2, cell - 2}});
    }
    return cells;
}

void draw_character_sheet(const Canvas& canvas, const SDL_Rect& panel, const Player& player, const AssetManager& assets,
                          CombatResolver* resolver) {
    if (!canvas.text) return;
    TextCache& t = *canvas.text;
    int x = panel.x + 10, y = panel.y + 15;
    int line = t.line_height(font_sizes::small) + 2;
    y += t.draw(player.name, x, y, colors::text_heading, font_sizes::large).y + 5;
    t.draw(record_name(assets.get_race(player.race)) + " " + record_name(assets.get_class(player.char_class)), x, y,
           colors::text_normal, font_sizes::small);
    y += line + 2;
    t.draw("Level: " + std::to_string(player.level), x, y, colors::text_normal, font_sizes::small);
    y += line;
    for (const std::string& l : experience_lines(player, assets)) {
        t.draw(l, x, y, colors::text_normal, font_sizes::small);
        y += line;
    }
    y += 2;
    t.draw("HP: " + std::to_string(player.current_hp) + "/" + std::to_string(player.max_hp), x, y, colors::hp,
           font_sizes::small);
    y += line;
    if (player.max_mp > 0) {
        t.draw("MP: " + std::to_string(player.current_mp) + "/" + std::to_string(player.max_mp), x, y, colors::mp,
               font_sizes::small);
        y += line;
    }
    t.draw("Gold: " + std::to_string(player.money), x, y, colors::gold, font_sizes::small);
    y += line + 10;
    draw::line(canvas.renderer, panel.x + 5, y - 5, panel.x + 180, y - 5, colors::panel_border);
    t.draw("Stats:", x, y, colors::text_heading, font_sizes::small);
    y += line;
    for (const auto& stat : STAT_ORDER) {
        StatBreakdown b = player.stat_breakdown(stat[0]);
        t.draw(stat_row(stat[1], b.base, b.total), x, y, colors::text_normal, font_sizes::small);
        y += line;
    }
    y += 10;
    t.draw("Combat:", x, y, colors::text_heading, font_sizes::small);
    y += line;
    for (const std::string& row : combat_rows(player, assets, resolver)) {
        // A row too wide for a narrow window puts its bracketed breakdown on a line of its own.
        size_t split = row.find("  (");
        if (split != std::string::npos && x + t.measure(row, font_sizes::small).x > panel.x + panel.w - 4) {
            t.draw(row.substr(0, split), x, y, colors::text_normal, font_sizes::small);
            y += line;
            t.draw(row.substr(split), x, y, colors::text_normal, font_sizes::small);
        } else {
            t.draw(row, x, y, colors::text_normal, font_sizes::small);
        }
        y += line;
    }
    y += 6;
    draw::line(canvas.renderer, panel.x + 5, y, panel.x + 180, y, colors::panel_border);
}

void draw_equipment_view(const Canvas& canvas, const SDL_Rect& panel, const Player& player, const Area* area) {
    if (!canvas.text || !area) return;
    TextCache& t = *canvas.text;
    std::string header = location_header(*area);
    std::string where = "x" + std::to_string(player.x) + " y" + std::to_string(player.y);
    int size = 20;
    while (size > 16 && t.measure(header, size).x > panel.w - 10) size -= 2;
    // A long area name keeps the first line to itself; its cell and levels join the position below.
    size_t cut = header.find(" (");
    if (t.measure(header, size).x > panel.w - 10 && cut != std::string::npos) {
        where = header.substr(cut + 1) + "  " + where;
        header.resize(cut);
        while (size > 12 && t.measure(header, size).x > panel.w - 10) size -= 2;
    }
    int first = t.draw_centered(header, panel.x + panel.w / 2, panel.y + 5, colors::text_heading, size).y;
    // The second line sits under the first whatever the font's height (24 px down at the smaller faces).
    t.draw_centered(where, panel.x + panel.w / 2, panel.y + std::max(24, 5 + first), colors::text_normal, 16);
}

}  // namespace tw
