#pragma once
// The side panels' character read-outs: the left panel's sheet (name, race and class, level and
// experience, pools, gold, the seven stats) and the right panel's equipment view (where the player
// stands, the worn slots laid out as the race's body, and under them a plain list of the pack until
// the inventory window exists). Both are drawn from the player every frame; a click on the equipment
// view is answered as a request (wear, use, drop, take off) that the caller carries out.
#include <string>
#include <vector>

#include "data/json_types.hpp"
#include "ui/canvas.hpp"

namespace tw {

class AssetManager;
class CombatResolver;
class Player;
struct Area;

// The experience rows under "Level": two lines, or "XP: MAX" at the level cap.
std::vector<std::string> experience_lines(const Player& player, const AssetManager& assets);
// One stat row: "{Name}: {base}" or "{Name}: {base} ({total})".
std::string stat_row(const std::string& display_name, long long base, long long total);
// The sheet's combat rows, from the figures the fight itself uses: "Armor: …", "Hit: +n%", "Damage: …",
// "Dodge: n%", "Crit: n%" and the main hand's damage range. Without a resolver the derived figures are 0.
std::vector<std::string> combat_rows(const Player& player, const AssetManager& assets, CombatResolver* resolver);
// The equipment panel's header: "{area name} ({x},{y})" with the level band when it is not 1 to 65+.
std::string location_header(const Area& area);

// A worn slot's cell in the equipment grid.
struct SlotCell {
    std::string slot_id;
    std::string name;
    SDL_Rect rect;
};
// Cells for a race's equipment layout inside the right panel (grid from 50 px below its top).
std::vector<SlotCell> equipment_cells(const SDL_Rect& panel, const Json& layout);

// The pack list under the worn slots: one row per pack item, with what a click does to it.
inline constexpr int PACK_ROW_HEIGHT = 20;
struct PackRow {
    std::string item_id;
    std::string label;
    std::string hint;  // "wear", "use" or ""
    SDL_Rect rect;
};
// Where the rows go: under the worn slots and the list's heading, to the panel's foot.
SDL_Rect pack_list_area(const SDL_Rect& panel, const Json& layout);
// How many rows fit in the area, and the rows themselves with `first_row` rows scrolled away.
int pack_rows_visible(const SDL_Rect& area);
std::vector<PackRow> pack_list_rows(const SDL_Rect& area, const Player& player, int first_row);

// What a click on the equipment view asks for: a left click wears or uses a pack item or takes off a
// worn one, a right click drops a pack item.
struct EquipmentClick {
    enum class Kind { none, wear, use, drop, take_off };
    Kind kind = Kind::none;
    std::string item_id;
    std::string slot;
};
EquipmentClick equipment_view_click(const SDL_Rect& panel, const Json& layout, const Player& player, int x, int y,
                                    bool right_button, int first_row);

void draw_character_sheet(const Canvas& canvas, const SDL_Rect& panel, const Player& player, const AssetManager& assets,
                          CombatResolver* resolver = nullptr);
void draw_equipment_view(const Canvas& canvas, const SDL_Rect& panel, const Player& player, AssetManager& assets,
                         const Area* area, int first_pack_row = 0);

}  // namespace tw
