/*
 * Lays out the window's panels, owns the widgets inside them, routes input to them and paints
 * them. A resize computes the rectangles first and then builds the widgets from them, so later
 * code can look panels up by name without checking. Each event is offered to one widget after
 * another until one consumes it, with open modal windows first. Painting runs from the side panels
 * up to tooltips, so later steps cover earlier ones. The mouse position stored by the update step
 * serves wheel events and tooltips.
 */
#include "ui/ui.hpp"

#include <algorithm>
#include <exception>
#include <iostream>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "items/item_manager.hpp"
#include "shell/game_services.hpp"
#include "skills/skill.hpp"
#include "ui/draw.hpp"
#include "ui/panels/character_panel.hpp"
#include "ui/panels/use_panel.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {

// Fixed sizes in pixels; the world view takes whatever the side columns and the strips leave over.
constexpr int LEFT_WIDTH = 200;
constexpr int RIGHT_WIDTH = 260;
constexpr int STRIP_HEIGHT = 50;     // button bar and skill bar
constexpr int STATUS_HEIGHT = 225;   // message log
constexpr int MIN_VIEW_WIDTH = 400;
constexpr int MIN_VIEW_HEIGHT = 300;
constexpr int SKILL_SLOTS = 15;
constexpr int SKILL_SLOT_GAP = 3;

}  // namespace

PanelRects compute_panel_rects(int W, int H) {
    // A 1280 by 800 window gives a view of 820 by 475, with the buttons at y 475, the skill bar at
    // 525 and the log from 575 to 800. The minimums take hold when the window is narrower than 860
    // or lower than 625.
    int wv = std::max(MIN_VIEW_WIDTH, W - LEFT_WIDTH - RIGHT_WIDTH);
    int hv = std::max(MIN_VIEW_HEIGHT, H - 2 * STRIP_HEIGHT - STATUS_HEIGHT);
    PanelRects r;
    r.left_panel = {0, 0, LEFT_WIDTH, H};
    r.right_panel = {W - RIGHT_WIDTH, 0, RIGHT_WIDTH, H};
    r.world_view = {LEFT_WIDTH, 0, wv, hv};
    r.button_panel = {LEFT_WIDTH, hv, wv, STRIP_HEIGHT};
    r.skill_bar_panel = {LEFT_WIDTH, hv + STRIP_HEIGHT, wv, STRIP_HEIGHT};
    r.status_panel = {LEFT_WIDTH, hv + 2 * STRIP_HEIGHT, wv, STATUS_HEIGHT};
    return r;
}

std::vector<SDL_Rect> skill_bar_slot_rects(const SDL_Rect& panel) {
    int h = panel.h - 8;
    int available = panel.w - 10;
    // Fifteen slots have fourteen gaps between them. A panel 820 wide leaves 810, less 42 for
    // gaps, and 768 / 15 rounds down to 51, so slots start 54 pixels apart. The floor of 1 keeps
    // the width positive in a very narrow panel.
    int w = std::max(1, (available - (SKILL_SLOTS - 1) * SKILL_SLOT_GAP) / SKILL_SLOTS);
    std::vector<SDL_Rect> rects;
    for (int i = 0; i < SKILL_SLOTS; ++i)
        rects.push_back(SDL_Rect{panel.x + 5 + i * (w + SKILL_SLOT_GAP), panel.y + (panel.h - h) / 2, w, h});
    return rects;
}

// Slots count from 0 but keys from 1, so slot 0 shows "1", slot 8 shows "9" and slot 9 shows "0".
// The remaining slots have no key and get an empty label.
std::string skill_bar_hotkey(int slot) {
    if (slot >= 0 && slot <= 8) return std::to_string(slot + 1);
    if (slot == 9) return "0";
    return "";
}

// The services pointer is set before the resize, which reads it to decide which widgets to build.
UI::UI(int width, int height, GameServices* services) : services_(services) { resize(width, height); }

Panel* UI::get_panel(const std::string& name) {
    auto it = panels_.find(name);
    return it == panels_.end() ? nullptr : &it->second;
}

// The open skill menu spans the world view and the button strip directly below it, so a view 475
// high gives a menu 525 high. This matches the event routing, which offers the action buttons
// nothing while the menu is visible.
SDL_Rect UI::get_expanded_menu_rect() const {
    auto wv = panels_.find("world_view");
    auto bp = panels_.find("button_panel");
    if (wv != panels_.end() && bp != panels_.end())
        return SDL_Rect{wv->second.rect.x, wv->second.rect.y, wv->second.rect.w, wv->second.rect.h + bp->second.rect.h};
    if (wv != panels_.end()) return wv->second.rect;
    return SDL_Rect{200, 0, width_ - 400, height_ - 180};
}

void UI::resize(int width, int height) {
    width_ = width;
    height_ = height;
    PanelRects r = compute_panel_rects(width, height);
    // An existing panel gets only its new rectangle, so its colours and other settings survive a
    // resize. The colours passed here count only the first time.
    auto place = [&](const char* name, const SDL_Rect& rect, Color fill, Color border, int border_width) {
        auto it = panels_.find(name);
        if (it == panels_.end()) panels_.emplace(name, Panel(name, rect, fill, border, border_width));
        else it->second.rect = rect;
    };
    place("left_panel", r.left_panel, colors::panel_bg, colors::panel_border, 1);
    place("right_panel", r.right_panel, colors::panel_bg, colors::panel_border, 1);
    // The world view is one flat colour wherever the renderer draws no tile.
    place("world_view", r.world_view, colors::panel_border, colors::panel_border, 0);
    place("button_panel", r.button_panel, colors::panel_bg, colors::panel_border, 1);
    place("skill_bar_panel", r.skill_bar_panel, colors::panel_bg, colors::panel_border, 1);
    place("status_panel", r.status_panel, colors::panel_bg, colors::panel_border, 1);
    // Must come after every panel is placed, because the widgets take their rectangles from the
    // map.
    build_widgets();
}

void UI::build_widgets() {
    // Transient widget state (hover, the log's scroll position) starts afresh on a resize.
    action_panel_ = std::make_unique<ActionPanel>(panels_.at("button_panel").rect);
    status_panel_ = std::make_unique<StatusPanel>(panels_.at("status_panel").rect);
    // Without services only the action and status panels exist. The skill bar, menu, details and
    // trade pointers stay null, which is why other methods test them.
    if (!services_) return;
    // The bar is rebuilt on the new rectangle with its assignments kept.
    std::map<int, BarEntry> kept;
    bool manual = false;
    if (skill_bar_) {
        kept = skill_bar_->assigned_skills;
        manual = skill_bar_->manual_mode;
    }
    skill_bar_ = std::make_unique<SkillBar>(*services_, panels_.at("skill_bar_panel").rect, std::move(kept));
    skill_bar_->manual_mode = manual;
    // These are made once and kept across resizes, unlike the bar. The callbacks therefore reach
    // the bar through the member at the time of the call; a captured bar pointer would dangle
    // after the next resize.
    if (!skill_menu_) {
        skill_menu_ = std::make_unique<SkillMenu>(*services_);
        skill_details_ = std::make_unique<SkillDetailsPanel>(*services_);
        skill_menu_->on_drop = [this](int x, int y, const DragData& drag) {
            return skill_bar_ && skill_bar_->handle_skill_drop(x, y, drag);
        };
        skill_menu_->on_assign = [this](int slot, const DragData& drag) { return skill_bar_ && skill_bar_->assign(slot, drag); };
        skill_menu_->on_view = [this](const SkillPtr& skill) { show_skill_details(skill); };
        trade_panel_ = std::make_unique<TradePanel>(*services_);
    }
    // Widgets that outlive a resize have to be told their new areas here.
    skill_menu_->set_rect(get_expanded_menu_rect());
    trade_panel_->set_view(panels_.at("world_view").rect);
}

// Trading takes over the view, so the skill menu, the details window and the use panel are put
// away first.
void UI::open_trade(const RecordPtr& shopkeeper) {
    if (!trade_panel_) return;
    if (skill_menu_) skill_menu_->hide();
    if (skill_details_) skill_details_->active = false;
    showing_use_panel = false;
    trade_panel_->set_view(panels_.at("world_view").rect);
    trade_panel_->open(shopkeeper);
}

void UI::close_trade() {
    if (trade_panel_) trade_panel_->close();
}

void UI::toggle_skill_menu() {
    if (!skill_menu_) return;
    if (skill_menu_->visible) {
        skill_menu_->hide();
        return;
    }
    // Other world panels close before the menu is shown, and only on the way in: hiding the menu
    // returns earlier and leaves them alone.
    if (services_) services_->close_all_world_panels();
    showing_use_panel = false;
    skill_menu_->set_rect(get_expanded_menu_rect());
    skill_menu_->show();
    // Restarts the tooltip wait, so a wait begun before the menu opened doesn't count for it.
    skill_tooltip_timer_.reset();
}

void UI::show_skill_details(const SkillPtr& skill) {
    if (skill_details_) skill_details_->show(skill);
}

void UI::update(int mouse_x, int mouse_y) {
    // Remembered because wheel handling and tooltip placement need the pointer outside this call.
    mouse_x_ = mouse_x;
    mouse_y_ = mouse_y;
    action_panel_->update(mouse_x, mouse_y);
    status_panel_->update(mouse_x, mouse_y);
    bool left_down = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
    if (skill_bar_) skill_bar_->update(mouse_x, mouse_y, left_down);
    if (skill_menu_ && skill_menu_->visible) skill_menu_->update(mouse_x, mouse_y);
    if (trade_open()) trade_panel_->update(mouse_x, mouse_y);
}

// Returns true once something has consumed the event. Behind the modal windows come the skill menu
// or the action buttons, then the log, the equipment and last the skill bar, so an earlier widget
// can keep an event from a later one.
bool UI::handle_event(const SDL_Event& event, uint64_t now_ms) {
    // The trading view is modal while open.
    if (trade_open() && trade_panel_->handle_event(event)) return true;
    // The details window is modal while open.
    if (skill_details_ && skill_details_->handle_event(event)) return true;
    bool pointer = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL;
    if (skill_menu_ && skill_menu_->visible) {
        if (skill_menu_->handle_event(event)) return true;
        // Nothing on the map under the menu reacts to the pointer.
        int px = event.type == SDL_MOUSEWHEEL ? mouse_x_ : event.button.x;
        int py = event.type == SDL_MOUSEWHEEL ? mouse_y_ : event.button.y;
        if (pointer && contains(panels_.at("world_view").rect, px, py)) return true;
    } else if (auto action = action_panel_->handle_event(event)) {
        last_action_ = action;
        if (services_) services_->perform_action(*action);
        return true;
    }
    if (status_panel_->handle_event(event, now_ms)) return true;
    if (handle_equipment_event(event)) return true;
    // While the menu is visible, the bar gets neither clicks nor hotkeys from here; drops and
    // assignments reach it through the menu's callbacks.
    if (skill_bar_ && !skill_menu_visible()) {
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT)
            return skill_bar_->handle_click(event.button.x, event.button.y);
        // A right click on a skill shows its details (the context menu's "View").
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_RIGHT) {
            std::optional<int> slot = skill_bar_->slot_at(event.button.x, event.button.y);
            // An empty slot, or one whose entry holds no skill, leaves the right click unconsumed.
            if (!slot) return false;
            auto it = skill_bar_->assigned_skills.find(*slot);
            if (it == skill_bar_->assigned_skills.end() || !it->second.skill) return false;
            show_skill_details(it->second.skill);
            return true;
        }
        // Key repeats are skipped, so holding a hotkey down triggers its slot once.
        if (event.type == SDL_KEYDOWN && !event.key.repeat) return skill_bar_->handle_hotkey(event.key.keysym.sym);
    }
    return false;
}

// Handles scrolling and clicks in the equipment view. It steps aside while the use panel stands in
// the same place, and does nothing until the player, assets and services are all present.
bool UI::handle_equipment_event(const SDL_Event& event) {
    if (showing_use_panel || !player_ || !assets_ || !services_) return false;
    const SDL_Rect& panel = panels_.at("right_panel").rect;
    Json layout = assets_->get_race_equipment_layout(player_->race);
    if (event.type == SDL_MOUSEWHEEL) {
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        SDL_Rect list = pack_list_area(panel, layout);
        if (mx < list.x || my < list.y || mx >= list.x + list.w || my >= list.y + list.h) return false;
        // The furthest first row still fills the list: 30 items with 12 visible rows stop at row
        // 18, and a pack that fits stays at 0. Scrolling up gives a positive wheel value, hence
        // the subtraction.
        int most = std::max(0, static_cast<int>(player_->inventory.size()) - pack_rows_visible(list));
        pack_first_row_ = std::clamp(pack_first_row_ - event.wheel.y, 0, most);
        return true;
    }
    if (event.type != SDL_MOUSEBUTTONDOWN || (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT))
        return false;
    // The layout and first row must be those used for drawing, or a click would land on a
    // different item from the one shown.
    EquipmentClick click = equipment_view_click(panel, layout, *player_, event.button.x, event.button.y,
                                                event.button.button == SDL_BUTTON_RIGHT, pack_first_row_);
    ItemManager* items = services_->item_manager();
    if (click.kind == EquipmentClick::Kind::none || !items) return false;
    switch (click.kind) {
        case EquipmentClick::Kind::wear: items->equip_item(click.item_id); break;
        // Using an item goes through the general action path as a string with the item's id
        // appended, while the other clicks call the item manager directly.
        case EquipmentClick::Kind::use: services_->perform_action("use_item:" + click.item_id); break;
        case EquipmentClick::Kind::drop: items->drop_item(click.item_id); break;
        case EquipmentClick::Kind::take_off: items->unequip_item(click.slot); break;
        case EquipmentClick::Kind::none: break;
    }
    return true;
}

void UI::toggle_use_panel() {
    showing_use_panel = !showing_use_panel;
    // The message appears only when the panel is switched off. Opening the skill menu or a trade
    // clears the flag directly and says nothing.
    if (!showing_use_panel && services_) services_->add_message("Equipment panel restored.");
}

void UI::render_panels(const Canvas& canvas) {
    for (const char* name :
         {"left_panel", "right_panel", "world_view", "button_panel", "skill_bar_panel", "status_panel"})
        panels_.at(name).draw(canvas);
}

// Tells whether opaque, visible panels fill the whole window. At 1280 by 800 the left column gives
// 160000, the right 208000 and the centre stack 656000, which add up to 1024000, the window's
// area. One hidden or translucent panel leaves the sum short.
bool UI::panels_cover_window() const {
    // The layout never overlaps its panels, so covering is a matter of area within the window.
    int64_t covered = 0;
    SDL_Rect window{0, 0, width_, height_};
    for (const auto& [name, panel] : panels_) {
        SDL_Rect inside;
        if (!panel.visible || panel.color.a != SDL_ALPHA_OPAQUE || !SDL_IntersectRect(&panel.rect, &window, &inside)) continue;
        // Widened before multiplying, so the product is computed in 64 bits.
        covered += static_cast<int64_t>(inside.w) * inside.h;
    }
    return covered == static_cast<int64_t>(width_) * height_;
}

void UI::draw_side_panels(const Canvas& canvas) {
    if (!canvas.text) return;
    const SDL_Rect& left = panels_.at("left_panel").rect;
    const SDL_Rect& right = panels_.at("right_panel").rect;
    if (player_ && assets_) {
        draw_character_sheet(canvas, left, *player_, *assets_, services_ ? services_->resolver() : nullptr);
        // While (U)se is active its panel stands where the equipment is, so the pause shows its reason.
        Player* user = showing_use_panel && services_ ? services_->player() : nullptr;
        if (user)
            draw_use_panel(canvas, right, usable_now(*user, services_->skill_manager(), services_->item_skill_manager()));
        else
            draw_equipment_view(canvas, right, *player_, *assets_, area_, pack_first_row_);
        return;
    }
    canvas.text->draw_centered("Character", left.x + left.w / 2, left.y + 10, colors::text_heading, font_sizes::large, true);
    draw::line(canvas.renderer, left.x + 10, left.y + 44, left.x + left.w - 10, left.y + 44, colors::border);
    canvas.text->draw_centered(showing_use_panel ? "Use" : "Equipment", right.x + right.w / 2, right.y + 10,
                               colors::text_heading, font_sizes::large, true);
    draw::line(canvas.renderer, right.x + 10, right.y + 44, right.x + right.w - 10, right.y + 44, colors::border);
}

// Draws bare slots with their key labels, for when no skill bar widget exists. It shares the slot
// geometry and labels with the rest of the layout code.
void UI::draw_skill_bar(const Canvas& canvas) {
    const SDL_Rect& panel = panels_.at("skill_bar_panel").rect;
    std::vector<SDL_Rect> slots = skill_bar_slot_rects(panel);
    for (size_t i = 0; i < slots.size(); ++i) {
        draw::fill_rect(canvas.renderer, slots[i], colors::slot_bg);
        draw::frame_rect(canvas.renderer, slots[i], colors::border, 1);
        std::string key = skill_bar_hotkey(static_cast<int>(i));
        if (canvas.text && !key.empty())
            canvas.text->draw(key, slots[i].x + 3, slots[i].y + 1, colors::hotkey, font_sizes::tiny);
    }
}

void UI::render_ui_elements(const Canvas& canvas, const std::deque<std::string>& messages, uint64_t serial,
                            uint64_t now_ms) {
    draw_side_panels(canvas);
    action_panel_->draw(canvas);
    // The log is synced before it is drawn and needs text metrics for that, so without a text
    // cache the sync is skipped.
    if (canvas.text) status_panel_->sync(messages, serial, canvas.text->metrics());
    if (player_) status_panel_->set_effects(describe_effects(player_->buffs, player_->debuffs, player_->active_effects));
    status_panel_->draw(canvas, now_ms);
    if (skill_menu_ && skill_menu_->visible) {
        // An exception from the menu is reported and swallowed here, so the rest of the frame is
        // still drawn.
        try {
            skill_menu_->draw(canvas);
        } catch (const std::exception& e) {
            std::cout << "ERROR drawing skill menu: " << e.what() << std::endl;
        }
    }
    if (skill_bar_) skill_bar_->draw(canvas);
    else draw_skill_bar(canvas);
    // Drawn after the bar, so that a skill dragged onto a slot appears above it.
    if (skill_menu_) skill_menu_->draw_drag(canvas);
    status_panel_->draw_tooltip_overlay(canvas, width_, height_);
    // An open details or trade window ends the painting here, so no skill or action tooltip covers
    // it and the tooltip timer isn't advanced.
    if (skill_details_ && skill_details_->active) {
        skill_details_->draw(canvas, panels_.at("world_view").rect, height_);
        return;
    }
    if (trade_open()) {
        trade_panel_->draw(canvas);
        return;
    }
    // The hovered skill's or action button's tooltip, after the usual wait.
    std::vector<std::string> tip;
    // Names what is hovered for the timer. The prefixes keep menu skills, bar slots and action
    // buttons apart, and the slot number separates two slots that hold the same skill.
    std::string key;
    if (skill_menu_ && skill_menu_->visible) {
        tip = skill_menu_->tooltip_lines();
        if (skill_menu_->hovered) key = "menu:" + skill_menu_->hovered->skill_id;
    } else if (skill_bar_) {
        tip = skill_bar_->tooltip_lines();
        if (std::optional<int> slot = skill_bar_->slot_at(mouse_x_, mouse_y_); slot && !tip.empty())
            key = "bar:" + std::to_string(*slot);
    }
    // The action buttons are asked only when the menu or bar has nothing to say.
    if (tip.empty()) {
        tip = action_panel_->tooltip_lines();
        if (!tip.empty()) key = "action:" + tip.front();
    }
    // The key can be set although no lines were found, for instance for a hovered skill with an
    // empty tooltip, so an empty tip passes an empty key instead.
    bool show_tip = skill_tooltip_timer_.update(tip.empty() ? std::string() : key, now_ms);
    if (skill_tooltip_timer_.waiting()) canvas.note_animation();
    if (show_tip && !tip.empty()) {
        std::vector<TooltipLine> lines;
        // The first line is the title and gets the highlight colour; the others pass no colour of
        // their own.
        for (size_t i = 0; i < tip.size(); ++i)
            lines.push_back({tip[i], i == 0 ? std::optional<Color>(colors::text_highlight) : std::nullopt});
        draw_tooltip(canvas, lines, SDL_Point{mouse_x_, mouse_y_}, width_, height_);
    }
}

}  // namespace tw
