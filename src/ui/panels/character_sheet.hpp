#pragma once
// The character sheet of the left panel as rows: name, race and class, level and experience, pools and
// gold, the seven stats with their gear derivation (and the buffed value after "->"), Armor, Hit and
// Damage from the figures the fight uses, and the fifteen resistances clamped to -50 … +75. Every row
// carries its place and the tooltip that explains how its number is made. The rows are a pure function
// of the player, the content and the combat resolver (tested headless); drawing only paints them, and the
// hovered row's tooltip is drawn with the panels' tooltip box.
#include <string>
#include <string_view>
#include <vector>

#include "ui/canvas.hpp"
#include "ui/text_layout.hpp"
#include "ui/ui_style.hpp"

namespace tw {

class AssetManager;
class CombatResolver;
class Player;

struct SheetRow {
    std::string text;
    Color color = colors::text_normal;
    int size = 20;
    SDL_Rect rect{};  // the text's box; the hover area is its width (at least 80) by one line
    std::vector<std::string> tooltip;  // empty: none
};
struct SheetLayout {
    std::vector<SheetRow> rows;
    std::vector<SDL_Rect> dividers;
    int bottom = 0;
};

// The damage types the sheet lists, in its order.
inline constexpr std::string_view SHEET_RESIST_TYPES[] = {"slash",  "stab", "pierce", "blunt",    "fire",
                                                          "cold",   "lightning", "acid", "poison", "nature",
                                                          "holy",   "shadow", "necrotic", "arcane", "psychic"};

// A resistance and where it comes from, in whole percent; `total` is clamped to -50 … +75.
struct ResistParts {
    int64_t race = 0, gear = 0, stat = 0, buff = 0, total = 0;
};
ResistParts resistance_parts(const Player& player, const AssetManager& assets, CombatResolver* resolver,
                             std::string_view damage_type);
// "Fire: +25%" and its tooltip ("Fire resistance" or "Fire weakness", the sources, what it does, the caps).
std::string resistance_entry_text(std::string_view damage_type, const ResistParts& parts);
std::vector<std::string> resistance_tooltip(std::string_view damage_type, const ResistParts& parts);

// A stat row ("Brawn: 12", "Brawn: 12 (15)", " -> 18" under a percentage buff) and its derivation.
std::string sheet_stat_row(const Player& player, const AssetManager& assets, CombatResolver* resolver,
                           std::string_view stat_id, std::string_view display_name);
std::vector<std::string> stat_tooltip(const Player& player, const AssetManager& assets, std::string_view stat_id,
                                      std::string_view display_name);

// Armor, Hit and Damage: the row text and its tooltip.
struct CombatFigure {
    std::string text;
    std::vector<std::string> tooltip;
};
CombatFigure armor_figure(const Player& player, const AssetManager& assets);
CombatFigure hit_figure(const Player& player, const AssetManager& assets, CombatResolver* resolver);
CombatFigure damage_figure(const Player& player, const AssetManager& assets, CombatResolver* resolver);

// The whole sheet for a panel.
SheetLayout character_sheet(const Player& player, const AssetManager& assets, CombatResolver* resolver,
                            const SDL_Rect& panel, const TextMetrics& metrics);
// The row whose hover area holds a point, or null.
const SheetRow* sheet_row_at(const SheetLayout& layout, const TextMetrics& metrics, int x, int y);
void draw_sheet(const Canvas& canvas, const SheetLayout& layout);

// The side panels' tooltip box: size-18 text, margin 6, 14 px beside the pointer (left of it when it would
// leave the screen), kept 4 px inside the top and bottom; the first line in the heading colour.
SDL_Rect panel_tooltip_box(const std::vector<std::string>& lines, const TextMetrics& metrics, SDL_Point pointer,
                           int screen_width, int screen_height);
void draw_panel_tooltip(const Canvas& canvas, const std::vector<std::string>& lines, SDL_Point pointer, int screen_width,
                        int screen_height);

}  // namespace tw
