/*
 * Checks the text and the geometry of the character panel as plain return values, from hand-made
 * areas, layouts and rectangles, so no window is opened here.
 */
#include "ui/panels/character_panel.hpp"

#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "world/world.hpp"

namespace tw {

TEST(CharacterPanel, StatRowsAndLocationHeader) {
    // Equal figures are shown once; when they differ, as 12 and 15 do, the second follows in
    // brackets.
    EXPECT_EQ(stat_row("Brawn", 12, 12), "Brawn: 12");
    EXPECT_EQ(stat_row("Brawn", 12, 15), "Brawn: 12 (15)");

    Area a;
    a.name = "Old Barrow";
    a.world_x = 1;
    a.world_y = -2;
    // A range of 1 to 65 adds nothing to the header, just like a null one, and equal ends shrink
    // to one level.
    struct Case {
        const char* range;
        const char* header;
    } cases[] = {{"null", "Old Barrow (1,-2)"},
                 {R"({"min_level": 1, "max_level": 65})", "Old Barrow (1,-2)"},
                 {R"({"min_level": 5, "max_level": 10})", "Old Barrow (1,-2)  L5-10"},
                 {R"({"min_level": 7, "max_level": 7})", "Old Barrow (1,-2)  L7"}};
    for (const Case& c : cases) {
        a.level_range = Json::parse(c.range);
        EXPECT_EQ(location_header(a), c.header) << c.range;
    }
}

TEST(CharacterPanel, EquipmentCellsFollowTheRaceLayout) {
    Json layout = Json::parse(R"([
        {"slot_id": "head", "name": "Head", "panel": {"row": 0, "col": 1}},
        {"slot_id": "mainhand", "panel": {"row": 1, "col": 0}},
        {"slot_id": "offhand", "name": "Off Hand", "panel": {"row": 1, "col": 2}}])");
    SDL_Rect panel{764, 0, 260, 768};
    std::vector<SlotCell> cells = equipment_cells(panel, layout);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].rect.w, 62);  // min(250 / 3, (768 - 50 - 50) / 2, 64) = 64, less a pixel each side
    EXPECT_EQ(cells[0].rect.y, 51);
    EXPECT_EQ(cells[1].name, "mainhand");  // no name: the slot id
    EXPECT_EQ(cells[2].rect.x - cells[1].rect.x, 128);
    // Undoing the one-pixel inset gives the grid's outer edges: three cells of 64 make 192,
    // leaving 68 of the panel's 260, or 34 a side.
    int left = cells[1].rect.x - 1, right = cells[2].rect.x + cells[2].rect.w + 1;
    EXPECT_LE(std::abs((left - panel.x) - (panel.x + panel.w - right)), 1);  // centred
    EXPECT_TRUE(equipment_cells(panel, Json::array()).empty());
}

}  // namespace tw
