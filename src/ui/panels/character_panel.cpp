/*
 * Turns the player's and the area's data into the character view's text and slot geometry. The
 * text helpers and `equipment_cells` return plain values and draw nothing; `draw_equipment_view`
 * paints only the two location lines at the top, and the slot grid starts 50 pixels down to leave
 * them room.
 */
#include "ui/panels/character_panel.hpp"

#include <algorithm>

#include "actors/player.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"
#include "ui/panels/equipment_panel.hpp"
#include "world/world.hpp"

namespace tw {

std::vector<std::string> experience_lines(const Player& player, const AssetManager& assets) {
    int64_t max_level = assets.max_level();
    // Returns before a threshold past the last level is asked for. A maximum of 0 or less means no
    // cap.
    if (max_level > 0 && player.level >= max_level)
        return {"Total XP: " + std::to_string(player.experience), "XP: MAX"};
    int64_t here = assets.xp_for_level(player.level);
    int64_t next = assets.xp_for_level(player.level + 1);
    // With thresholds 300 for level 3 and 600 for level 4, a player with 450 reads "Total XP: 450
    // / 600" and "XP to Lvl 4: 150 / 300".
    return {"Total XP: " + std::to_string(player.experience) + " / " + std::to_string(next),
            "XP to Lvl " + std::to_string(player.level + 1) + ": " + std::to_string(player.experience - here) + " / " +
                std::to_string(next - here)};
}

std::string stat_row(const std::string& display_name, long long base, long long total) {
    std::string row = display_name + ": " + std::to_string(base);
    // The total appears only when it differs: base 5 and total 7 end in "5 (7)", equal values in
    // "5".
    if (total != base) row += " (" + std::to_string(total) + ")";
    return row;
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
    // Starting at 0 keeps rows and columns at 1 or more, so the divisions below never meet a zero.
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
    // Cells are square and limited by the tighter direction. A 300 by 400 panel with 5 rows and 3
    // columns gives min(290 / 3, 300 / 5, 64) = 60, and the 180 wide grid starts 60 in.
    int cell = std::min({avail_w / cols, avail_h / rows, 64});
    int left = panel.x + (panel.w - cell * cols) / 2;
    for (const Json& s : layout) {
        const Json* p = find_key(s, "panel");
        // A slot without a `panel` entry still gets a cell, at row 0, column 0.
        int row = p ? static_cast<int>(get_int(*p, "row", 0)) : 0;
        int col = p ? static_cast<int>(get_int(*p, "col", 0)) : 0;
        std::string id = get_str(s, "slot_id");
        std::string name = get_str(s, "name", id);
        // One pixel comes off each side, leaving two between neighbours.
        cells.push_back({id, name.empty() ? id : name, SDL_Rect{left + col * cell + 1, top + row * cell + 1, cell - 2, cell - 2}});
    }
    return cells;
}

void draw_equipment_view(const Canvas& canvas, const SDL_Rect& panel, const Player& player, const Area* area) {
    if (!canvas.text || !area) return;
    TextCache& t = *canvas.text;
    std::string header = location_header(*area);
    std::string where = "x" + std::to_string(player.x) + " y" + std::to_string(player.y);
    int size = header_font_size(header, t.metrics(), panel.w - 10);
    // A long area name keeps the first line to itself; its cell and levels join the position below.
    size_t cut = header.find(" (");
    if (t.measure(header, size).x > panel.w - 10 && cut != std::string::npos) {
        where = header.substr(cut + 1) + "  " + where;
        header.resize(cut);
        while (size > 12 && t.measure(header, size).x > panel.w - 10) size -= 2;
    }
    int first = t.draw_centered(header, panel.x + panel.w / 2, panel.y + 5, colors::text_heading, size).y;
    // The second line sits under the first whatever the font's height (24 px down at the smaller faces).
    t.draw_centered(where, panel.x + panel.w / 2, panel.y + std::max(24, 5 + first), colors::text_normal, 18);
}

}  // namespace tw
