#pragma once
// The side panels' character read-outs: the left panel's sheet (name, race and class, level and
// experience, pools, gold, the seven stats) and the right panel's equipment view (where the player
// stands, and the cells of the worn slots laid out as the race's body). Both are drawn from the player
// every frame.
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

// The equipment panel's header (where the player stands); the worn slots are widgets the interface
// lays out from `equipment_cells` and draws over it.
void draw_equipment_view(const Canvas& canvas, const SDL_Rect& panel, const Player& player, const Area* area);

}  // namespace tw
