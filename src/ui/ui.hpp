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
#include "ui/panels/action_panel.hpp"
#include "ui/panels/skill_details_panel.hpp"
#include "ui/panels/skill_menu.hpp"
#include "ui/panels/status_panel.hpp"
#include "ui/panels/trade_panel.hpp"
#include "ui/skill_bar.hpp"
#include "ui/widgets/panel.hpp"
#include "ui/widgets/tooltip.hpp"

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
    void render_panels(const Canvas& canvas);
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
    void set_use_panel(bool shown) { showing_use_panel = shown; }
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
    // The trading view (null without a game): opening it closes the other world-view panels; while it
    // is open it takes every pointer event and key.
    TradePanel* trade_panel() { return trade_panel_.get(); }
    void open_trade(const RecordPtr& shopkeeper);
    void close_trade();
    bool trade_open() const { return trade_panel_ && trade_panel_->active(); }
    // The last action fired by a button or its key, for callers without a game (tests).
    const std::optional<std::string>& last_action() const { return last_action_; }

private:
    void build_widgets();
    void draw_side_panels(const Canvas& canvas);
    void draw_skill_bar(const Canvas& canvas);
    // Clicks and the wheel on the equipment view: wear, use, drop and take off through the item actions.
    bool handle_equipment_event(const SDL_Event& event);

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
    int pack_first_row_ = 0;  // rows of the pack list scrolled away
    std::unique_ptr<SkillBar> skill_bar_;
    std::unique_ptr<SkillMenu> skill_menu_;
    std::unique_ptr<SkillDetailsPanel> skill_details_;
    std::unique_ptr<TradePanel> trade_panel_;
    HoverTimer skill_tooltip_timer_;
    int mouse_x_ = 0;
    int mouse_y_ = 0;
};

}  // namespace tw
