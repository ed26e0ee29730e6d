#pragma once
// The equipment panel's rows and places: the location header's font (20, else 18, else 16 as long names
// need), the status sections under the slot grid (traits, buffs, debuffs, afflictions, regeneration) with
// a tooltip per row, and where the grid's divider, the sections and the Inventory and Skills buttons go.
// Pure functions of the player and the content (tested headless); the interface owns the slot widgets
// and the buttons and paints what these say.
#include <string>
#include <string_view>
#include <vector>

#include "data/json_types.hpp"
#include "ui/canvas.hpp"
#include "ui/text_layout.hpp"
#include "ui/ui_style.hpp"

namespace tw {

class AssetManager;
class Player;

// The header's size: the largest of 20, 18, 16 at which it fits `width`; 16 when none does.
int header_font_size(const std::string& header, const TextMetrics& metrics, int width);

struct StatusRow {
    std::string text;
    std::vector<std::string> tooltip;
};
// Rows for the active effects of the listed kinds ("dot", "control", "heal_over_time").
std::vector<StatusRow> affliction_rows(const Json& active_effects, const std::vector<std::string>& kinds);
// A buff's effect in words: "+3 armor", "+2 Brawn", "+10% Agility", "Fire Resist +10", "special effect".
std::string effect_in_words(const Json& effect);

struct StatusSection {
    std::string heading;
    Color color = colors::text_normal;
    std::vector<StatusRow> rows;
};
// The sections in order, each left out when it has no rows.
std::vector<StatusSection> status_sections(const Player& player, const AssetManager& assets);

// Where everything goes in the right panel.
struct EquipmentPanelLayout {
    int divider_y = 0;  // 4 px below the slot grid
    SDL_Rect inventory_button{};
    SDL_Rect skills_button{};
    struct PlacedRow {
        std::string text;
        Color color;
        int size = 16;
        SDL_Rect rect{};  // the hover area (panel width - 28 wide)
        std::vector<std::string> tooltip;
        bool heading = false;
    };
    std::vector<PlacedRow> rows;
};
// `grid_bottom` is the lowest slot cell's bottom edge.
EquipmentPanelLayout equipment_panel_layout(const SDL_Rect& panel, int grid_bottom,
                                            const std::vector<StatusSection>& sections, const TextMetrics& metrics);

}  // namespace tw
