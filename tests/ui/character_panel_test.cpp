/*
 * Checks the character panel's text, layout and click helpers without drawing anything. Stat rows
 * and area headers are compared as strings, and equipment cells and pack rows as rectangles worked
 * out from a panel and a race layout. The last test feeds those rectangles back in as click
 * positions, so the layout and the hit test have to agree.
 */
#include "ui/panels/character_panel.hpp"

#include <gtest/gtest.h>

#include "actors/player.hpp"
#include "world/world.hpp"

namespace tw {

TEST(CharacterPanel, StatRowsAndLocationHeader) {
    // Two equal values print once; a differing second value follows in brackets.
    EXPECT_EQ(stat_row("Brawn", 12, 12), "Brawn: 12");
    EXPECT_EQ(stat_row("Brawn", 12, 15), "Brawn: 12 (15)");

    Area a;
    a.name = "Old Barrow";
    a.world_x = 1;
    a.world_y = -2;
    // A range of 1 to 65 says as little as no range at all, so both leave the header bare. A range
    // whose ends are equal shrinks to one number, L7 and not L7-7.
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
    // Three columns and two rows, with the middle of the lower row left empty. The grid's size
    // comes from the highest row and col, not from the number of slots.
    Json layout = Json::parse(R"([
        {"slot_id": "head", "name": "Head", "panel": {"row": 0, "col": 1}},
        {"slot_id": "mainhand", "panel": {"row": 1, "col": 0}},
        {"slot_id": "offhand", "name": "Off Hand", "panel": {"row": 1, "col": 2}}])");
    SDL_Rect panel{764, 0, 260, 768};
    std::vector<SlotCell> cells = equipment_cells(panel, layout);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].rect.w, 62);  // min(250 / 3, (768 - 50 - 50) / 2, 64) = 64, less a pixel each side
    // The grid starts 50 below the panel's top, and the cell is drawn one pixel inside its square.
    EXPECT_EQ(cells[0].rect.y, 51);
    EXPECT_EQ(cells[1].name, "mainhand");  // no name: the slot id
    // Two columns apart at 64 each.
    EXPECT_EQ(cells[2].rect.x - cells[1].rect.x, 128);
    // Takes the one-pixel inset off again to get the grid's outer edges. The margins may differ by
    // one, as an odd remainder cannot be halved evenly.
    int left = cells[1].rect.x - 1, right = cells[2].rect.x + cells[2].rect.w + 1;
    EXPECT_LE(std::abs((left - panel.x) - (panel.x + panel.w - right)), 1);  // centred
    EXPECT_TRUE(equipment_cells(panel, Json::array()).empty());
}

}  // namespace tw

namespace tw {

TEST(CharacterPanel, PackListRowsAndWhatAClickAsksFor) {
    Json layout = Json::parse(R"([
        {"slot_id": "mainhand", "panel": {"row": 0, "col": 0}},
        {"slot_id": "torso", "panel": {"row": 0, "col": 1}}])");
    SDL_Rect panel{764, 0, 260, 768};
    Player p;
    p.equipment["mainhand"] = std::make_shared<Json>(Json::parse(R"({"id": "sword", "name": "sword"})"));
    // A slot that is present but null counts as empty, as the click cases below check.
    p.equipment["torso"] = nullptr;
    // More items than one page shows, so that there is something to scroll. The first three are
    // then replaced by one item of each kind; stone39 stays last.
    for (int i = 0; i < 40; ++i)
        p.inventory.push_back(std::make_shared<Json>(Json{{"id", "stone" + std::to_string(i)}, {"name", "stone"}}));
    p.inventory[0] = std::make_shared<Json>(Json::parse(R"({"id": "cap", "name": "leather cap", "wear_location": "head"})"));
    p.inventory[1] = std::make_shared<Json>(Json::parse(R"({"id": "tonic", "name": "tonic", "skills": [{"skill_id": "mend"}]})"));
    // A wear_location of "none" does not make an item wearable, and with no skills either it gets
    // no hint.
    p.inventory[2] = std::make_shared<Json>(Json::parse(R"({"id": "ring", "name": "ring", "wear_location": "none"})"));

    SDL_Rect area = pack_list_area(panel, layout);
    std::vector<SlotCell> cells = equipment_cells(panel, layout);
    EXPECT_GT(area.y, cells[0].rect.y + cells[0].rect.h);
    EXPECT_LE(area.y + area.h, panel.y + panel.h);
    std::vector<PackRow> rows = pack_list_rows(area, p, 0);
    ASSERT_EQ(static_cast<int>(rows.size()), pack_rows_visible(area));
    EXPECT_EQ(rows[0].label, "Leather cap");
    EXPECT_EQ(rows[0].hint, "wear");
    EXPECT_EQ(rows[1].hint, "use");
    EXPECT_EQ(rows[2].hint, "");
    // Scrolled past the end, the list stops at its last full page.
    std::vector<PackRow> last = pack_list_rows(area, p, 1000);
    EXPECT_EQ(last.back().item_id, "stone39");

    // Five pixels in from a corner lands inside the cell or row. A click on a worn slot answers
    // with the slot and no item id, while a click on a pack row answers with the item id and no
    // slot. The ring shows no hint, yet a left click on it still asks for use.
    struct Case { const char* name; int x, y; bool right; EquipmentClick::Kind kind; std::string id, slot; } cases[] = {
        {"worn slot", cells[0].rect.x + 5, cells[0].rect.y + 5, false, EquipmentClick::Kind::take_off, "", "mainhand"},
        {"empty slot", cells[1].rect.x + 5, cells[1].rect.y + 5, false, EquipmentClick::Kind::none, "", ""},
        {"worn slot, right", cells[0].rect.x + 5, cells[0].rect.y + 5, true, EquipmentClick::Kind::none, "", ""},
        {"wearable", rows[0].rect.x + 5, rows[0].rect.y + 5, false, EquipmentClick::Kind::wear, "cap", ""},
        {"usable", rows[1].rect.x + 5, rows[1].rect.y + 5, false, EquipmentClick::Kind::use, "tonic", ""},
        {"neither", rows[2].rect.x + 5, rows[2].rect.y + 5, false, EquipmentClick::Kind::use, "ring", ""},
        {"right drops", rows[1].rect.x + 5, rows[1].rect.y + 5, true, EquipmentClick::Kind::drop, "tonic", ""},
        {"outside", panel.x + 2, panel.y + 2, false, EquipmentClick::Kind::none, "", ""},
    };
    for (const Case& c : cases) {
        // The final 0 is the same scroll the rows were built with; another would put other items
        // under these points.
        EquipmentClick click = equipment_view_click(panel, layout, p, c.x, c.y, c.right, 0);
        EXPECT_EQ(click.kind, c.kind) << c.name;
        EXPECT_EQ(click.item_id, c.id) << c.name;
        EXPECT_EQ(click.slot, c.slot) << c.name;
    }
}

}  // namespace tw
