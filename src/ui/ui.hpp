#pragma once
// The in-game screen: six panels around the world view, the widgets that always show (action buttons,
// message log, skill bar), the rectangles every dialog and overlay asks for, and input routing to
// those widgets in a fixed order.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/canvas.hpp"
#include "ui/drag_manager.hpp"
#include "ui/panels/action_panel.hpp"
#include "ui/panels/item_details_panel.hpp"
#include "ui/panels/skill_details_panel.hpp"
#include "ui/panels/skill_menu.hpp"
#include "ui/panels/status_panel.hpp"
#include "ui/panels/shop_ui.hpp"
#include "ui/panels/use_panel.hpp"
#include "ui/skill_bar.hpp"
#include "ui/widgets/button.hpp"
#include "ui/widgets/context_menu.hpp"
#include "ui/widgets/equipment_slot.hpp"
#include "ui/widgets/inventory_grid.hpp"
#include "ui/widgets/item_menu.hpp"
#include "ui/widgets/panel.hpp"
#include "ui/widgets/tooltip.hpp"
#include "ui/widgets/tooltip_manager.hpp"

namespace tw {

class AssetManager;
class GameServices;
class Player;
struct Area;

// The six panel rectangles for a window of `width` x `height`.
struct PanelRects {
    SDL_Rect left_panel, right_panel, world_view, button_panel, skill_bar_panel, status_panel;
};
PanelRects compute_panel_rects(int width, int height);

// The skill bar's fifteen slot rectangles inside its panel, and the hot-key label of each ("" for none).
std::vector<SDL_Rect> skill_bar_slot_rects(const SDL_Rect& panel);
std::string skill_bar_hotkey(int slot);

class UI {
public:
    UI(int width, int height, GameServices* services = nullptr);

    // The named panel or null: left_panel, right_panel, world_view, button_panel, skill_bar_panel,
    // status_panel.
    Panel* get_panel(const std::string& name);
    // The rectangle large menus cover: the world view plus the button bar below it.
    SDL_Rect get_expanded_menu_rect() const;
    void resize(int width, int height);

    // Once per frame: hover states, and the message log brought up to date.
    void update(int mouse_x, int mouse_y);
    // Routes an event to the widgets; true when one consumed it.
    bool handle_event(const SDL_Event& event, uint64_t now_ms);
    // The panels' grounds, less those nothing of would show: the world view's when `world_view_tiled`
    // (the caller lays its tiles and paints only the gaps between them), and every panel an opaque
    // window covers whole.
    void render_panels(const Canvas& canvas, bool world_view_tiled = false);
    // The rectangle an open window paints opaque before anything else of it (the inventory, the skill
    // menu), when one is open.
    std::optional<SDL_Rect> opaque_cover() const;
    // Whether the panels, all shown and opaque, cover the whole window between them (true at every
    // size the window may take), so nothing drawn before them can show.
    bool panels_cover_window() const;
    void render_ui_elements(const Canvas& canvas, const std::deque<std::string>& messages, uint64_t serial,
                            uint64_t now_ms);
    // What the side panels show: the player, the content, and the area the player stands in.
    void set_subjects(const Player* player, AssetManager* assets, const Area* area) {
        player_ = player;
        assets_ = assets;
        area_ = area;
    }

    // Escape while the use panel shows: back to the equipment panel, with a word in the log.
    void toggle_use_panel();
    // The (U)se button and the use panel's Cancel: switch without a message.
    void set_use_panel(bool shown);
    UsePanel* use_panel() { return use_panel_.get(); }
    bool showing_use_panel = false;

    int width() const { return width_; }
    int height() const { return height_; }
    ActionPanel& action_panel() { return *action_panel_; }
    StatusPanel& status_panel() { return *status_panel_; }
    // The skill bar, the skill menu and the skill details window (null without a game).
    SkillBar* skill_bar() { return skill_bar_.get(); }
    SkillMenu* skill_menu() { return skill_menu_.get(); }
    SkillDetailsPanel* skill_details() { return skill_details_.get(); }
    bool skill_menu_visible() const { return skill_menu_ && skill_menu_->visible; }
    // The S key and the Skills button: opening first closes every other world-view panel.
    void toggle_skill_menu();
    // The skill details window (the item details window closes first once it exists).
    void show_skill_details(const SkillPtr& skill);
    // The shop window Talk's shop entry and the driver open: opening it closes the other world-view
    // panels; while it is open it takes every pointer event and key.
    ShopUI* shop_ui() { return shop_ui_.get(); }
    void open_shop(const RecordPtr& shopkeeper);
    void close_trade();
    bool trade_open() const { return shop_ui_ && shop_ui_->active; }
    // The inventory window (the I key and the equipment panel's Inventory button; opening it closes the
    // other world-view panels), the context menu of items and skills, the pick-up chooser, the item
    // details window and the drag in flight. Null without a game.
    InventoryGrid* inventory_grid() { return inventory_grid_.get(); }
    bool inventory_visible() const { return inventory_grid_ && inventory_grid_->visible; }
    void toggle_inventory();
    ContextMenu* context_menu() { return context_menu_.get(); }
    ItemMenu* item_menu() { return item_menu_.get(); }
    void open_item_menu(const std::vector<RecordPtr>& items);
    ItemDetailsPanel* item_details() { return item_details_.get(); }
    // The item details window (the skill details window closes first, and the other way round).
    void show_item_details(const std::string& item_id);
    DragManager* drag_manager() { return drag_.get(); }
    // The worn slots laid out for the player's race (rebuilt on a race change or a resize), with their
    // items and drop-target marks brought up to date.
    std::vector<EquipmentSlot>& equipment_slots();
    // The side panels' hovered row's tooltip as last drawn (empty when none).
    const std::vector<std::string>& panel_tooltip() const { return panel_tooltip_; }
    // The equipment panel's Inventory and Skills buttons.
    const std::vector<Button>& equipment_buttons() const { return equipment_buttons_; }
    // The inventory, the chooser, the details window and the context menu close (another world-view
    // panel opens).
    void close_item_windows();
    // Whether a window of the item interface covers the world view (its hover card then stays hidden),
    // and whether one covers all of it (the world view then need not be drawn).
    bool covers_world_view() const;
    bool world_view_covered() const;
    // Every panel's hover tooltip forgets what it waited for (a context menu opened).
    void reset_all_tooltips();
    // The hover tooltips of the item panels brought up to the frame clock (drawing does it each frame).
    void update_item_hover(uint64_t now_ms);
    // The tooltip lines the item panels show now (empty when none).
    std::optional<ReadoutLines> item_tooltip() const;
    // The measures the item windows lay out with (the last frame's fonts, else an estimate).
    const TextMetrics& metrics() const { return metrics_; }
    // The last action fired by a button or its key, for callers without a game (tests).
    const std::optional<std::string>& last_action() const { return last_action_; }
    // The action bar takes its keys from the game's binding table again (after keys.json is read).
    void refresh_keys();

private:
    void build_widgets();
    void draw_side_panels(const Canvas& canvas);
    void draw_skill_bar(const Canvas& canvas);
    // Presses on the worn slots and the equipment panel's buttons.
    bool handle_equipment_event(const SDL_Event& event);
    // The inventory window's events while it shows; the item windows that take every event while open.
    bool handle_inventory_event(const SDL_Event& event);
    bool handle_item_windows_event(const SDL_Event& event);
    void build_equipment_slots();
    void draw_equipment_panel(const Canvas& canvas);
    void draw_item_windows(const Canvas& canvas);

    GameServices* services_;
    const Player* player_ = nullptr;
    AssetManager* assets_ = nullptr;
    const Area* area_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::map<std::string, Panel> panels_;
    std::unique_ptr<ActionPanel> action_panel_;
    std::unique_ptr<StatusPanel> status_panel_;
    std::optional<std::string> last_action_;
    std::unique_ptr<SkillBar> skill_bar_;
    std::unique_ptr<SkillMenu> skill_menu_;
    std::unique_ptr<SkillDetailsPanel> skill_details_;
    std::unique_ptr<ShopUI> shop_ui_;
    HoverTimer skill_tooltip_timer_;
    std::unique_ptr<InventoryGrid> inventory_grid_;
    std::unique_ptr<ContextMenu> context_menu_;
    std::unique_ptr<ItemMenu> item_menu_;
    std::unique_ptr<ItemDetailsPanel> item_details_;
    std::unique_ptr<DragManager> drag_;
    std::vector<EquipmentSlot> slots_;
    std::string slots_race_;
    std::vector<Button> equipment_buttons_;
    std::unique_ptr<TooltipManager> slot_tooltip_;
    std::unique_ptr<UsePanel> use_panel_;
    int slots_bottom_ = 0;                    // the slot grid's lowest edge
    std::vector<std::string> panel_tooltip_;  // the hovered side-panel row's lines, this frame
    TextMetrics metrics_ = estimated_text_metrics();
    int mouse_x_ = 0;
    int mouse_y_ = 0;
};

}  // namespace tw
