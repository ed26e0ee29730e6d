#pragma once
// The inventory window over the world view: the pack filtered by a tab, consumables of one kind and
// level stacked into one cell, every entry classified into a group ("Gear", "Consumables", "Treasure",
// "Keys", "Misc"), a titled section and an untitled bucket that orders it, and the sections packed as
// blocks into the lowest columns (masonry). Filtering, classification and layout are pure functions,
// rebuilt every frame from the pack (tested headless); the window paints them and turns pointer
// events into filter changes, scrolls, drags and context menus that its owner carries out. What an
// item is and may be is the item cache's and the registry's; the grid never reveals more of an
// unidentified item than the read-out would (an unknown magic consumable sorts as "Unidentified").
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/json_types.hpp"
#include "ui/canvas.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/tooltip_manager.hpp"

namespace tw {

class AssetManager;
class GameServices;
class Player;

// Geometry, in pixels.
inline constexpr int GRID_CELL = 52;
inline constexpr int GRID_PITCH = 61;       // cell and gap
inline constexpr int GRID_FILTER_W = 76;
inline constexpr int GRID_FILTER_H = 24;
inline constexpr int GRID_FILTER_GAP = 4;
inline constexpr int GRID_FILTER_TOP = 46;  // below the window's top
inline constexpr int GRID_FILTER_LEFT = 8;
inline constexpr int GRID_CLOSE_BOX = 20;
inline constexpr int GRID_GROUP_GAP = 4;
inline constexpr int GRID_BLOCK_GAP = 10;

// The groups, in the order the grid shows them.
inline constexpr const char* GRID_GROUPS[] = {"Gear", "Consumables", "Treasure", "Keys", "Misc"};

// One cell's worth of the pack: an item (or a stack of them) at its first pack index.
struct GridEntry {
    std::string item_id;
    int count = 1;
    int pack_index = 0;
    bool perceptible = true;
    RecordPtr data;  // the item's record as the cache gives it (null when unknown)
};
// The pack in pack order, filtered by `filter` (none or "all" keeps everything) and stacked by the
// consumable stack key; an item the player cannot perceive is always an entry of its own.
std::vector<GridEntry> filter_and_stack(const Player& player, AssetManager& assets, std::string_view filter);

// Where an entry goes: its group, its section (sort, label; "" is untitled) and bucket (sort, label).
struct GridClass {
    std::string group;
    int section_sort = 0;
    std::string section;
    int bucket_sort = 0;
    std::string bucket;
    bool operator==(const GridClass&) const = default;
};
// The order tables the classification reads.
int damage_type_order(std::string_view damage_type);
int wear_location_order(const AssetManager& assets, std::string_view wear_location);
// The effect label of a consumable's first attached skill ("Healing", "Offensive", ...) and its order.
std::string consumable_effect_label(const AssetManager& assets, const Json& item);
int effect_label_order(std::string_view label);
int broad_type_order(std::string_view item_type);
// `is_metal` answers the item generator's metal test.
GridClass classify_entry(AssetManager& assets, const Player& player, const GridEntry& entry,
                         const std::function<bool(const Json&)>& is_metal);

// The laid-out grid, in content coordinates (0, 0 is the content area's top-left, unscrolled).
struct GridCell {
    SDL_Rect rect{};
    std::string item_id;
    int count = 1;
    int pack_index = 0;
    RecordPtr data;
};
struct GridHeading {
    std::string text;
    SDL_Rect rect{};  // the text's box
    bool group = false;
};
struct GridLayout {
    int columns = 1;
    std::vector<GridHeading> headings;
    std::vector<SDL_Rect> dividers;  // under each group heading, across the grid
    std::vector<GridCell> cells;
    int content_height = 0;
};
// A classified entry, as the layout takes it.
struct ClassifiedEntry {
    GridEntry entry;
    GridClass cls;
};
// The masonry: groups in order, sections by (sort, label), each a block as square as its count allows
// (widened for its title) placed where its columns are lowest (leftmost on a tie).
GridLayout layout_grid(const std::vector<ClassifiedEntry>& entries, int content_width,
                       const std::function<int(std::string_view text, int size)>& text_width,
                       const std::function<int(int size)>& line_height);
// The width of a section's block in columns.
int block_columns(size_t items, int title_width, int columns);
// The largest scroll offset for a content height shown in `visible` pixels.
int max_grid_scroll(int content_height, int visible);

// What an event on the grid asks its owner for.
struct GridAction {
    enum class Kind { none, filter_changed, close, scroll, drag_start, context_menu };
    Kind kind = Kind::none;
    int pack_index = -1;
    std::string item_id;
};

class InventoryGrid {
public:
    explicit InventoryGrid(GameServices* services);

    bool visible = false;
    std::string filter = "all";
    std::vector<std::string> filter_names;
    std::vector<Button> filter_buttons;
    int scroll_offset = 0;
    int max_scroll = 0;
    // The hit-testable cells of the last layout, in screen coordinates (scrolled), and the hovered one.
    std::vector<GridCell> cells;
    std::optional<size_t> hovered;
    TooltipManager tooltip;

    // The window's rectangle (the expanded-menu rectangle); recomputes the filter buttons.
    void set_rect(const SDL_Rect& rect);
    const SDL_Rect& rect() const { return rect_; }
    SDL_Rect close_box() const;
    SDL_Rect content_area() const;
    int filter_block_height() const;
    // The wheel's step: the nominal slot size (whole part) + 5.
    int scroll_step() const;

    void show();
    void hide();
    void toggle();
    void set_filter(const std::string& name);

    // The layout for the pack now (measured with the last canvas's fonts, else estimated), with the
    // hit-testable cells and the scroll limit brought up to date.
    GridLayout refresh();
    // Hover and the tooltip; "close" while the pointer is on the close box.
    std::optional<std::string> update(int mouse_x, int mouse_y, uint64_t now_ms);
    GridAction handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas);
    // The cell under a point (screen coordinates), or none.
    const GridCell* cell_at(int x, int y) const;

private:
    GameServices* services_;
    SDL_Rect rect_{200, 0, 600, 500};
    std::function<int(std::string_view, int)> measure_;
    std::function<int(int)> line_height_;
    GridLayout last_;
    bool fresh_ = false;  // the layout was refreshed by this frame's update
};

}  // namespace tw
