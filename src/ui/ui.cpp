/*
 * Lays the window out as six panels, owns the widgets and windows placed over them, routes SDL
 * events to them and draws them. The constructor goes through resize, which sets the panel
 * rectangles before build_widgets reads them. update stores the mouse position that hover tests,
 * wheel events and drawing use, and render_ui_elements stores the text metrics that layouts and
 * event handling use. Events are offered to one window after another until one takes them. Without
 * services only the action and status panels are built, which is why most other members are
 * checked for null.
 */
#include "ui/ui.hpp"

#include <algorithm>
#include <exception>
#include <iostream>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/key_bindings.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "ui/draw.hpp"
#include "ui/panels/character_panel.hpp"
#include "ui/panels/character_sheet.hpp"
#include "ui/panels/equipment_panel.hpp"
#include "ui/panels/use_panel.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {

constexpr int LEFT_WIDTH = 200;
constexpr int RIGHT_WIDTH = 260;
constexpr int STRIP_HEIGHT = 50;     // button bar and skill bar
constexpr int STATUS_HEIGHT = 225;   // message log
constexpr int MIN_VIEW_WIDTH = 400;
constexpr int MIN_VIEW_HEIGHT = 300;
constexpr int SKILL_SLOTS = 15;
constexpr int SKILL_SLOT_GAP = 3;

}  // namespace

// The side columns have fixed widths and the middle column takes the rest, stacked as view,
// buttons, skill bar and log. At 1280 by 800 the view is 820 by 475, the strips start at 475 and
// 525, and the log runs from 575 to 800. The minimum sizes win in a small window, so the panels
// can then reach past its edge.
PanelRects compute_panel_rects(int W, int H) {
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

// Equal slots with a margin of 5 at the left. In a panel 820 wide, 810 less 14 gaps of 3 leaves
// 768, so each slot is 51 wide and the division's remainder stays as space at the right. The width
// is at least 1, even in a very narrow panel.
std::vector<SDL_Rect> skill_bar_slot_rects(const SDL_Rect& panel) {
    int h = panel.h - 8;
    int available = panel.w - 10;
    int w = std::max(1, (available - (SKILL_SLOTS - 1) * SKILL_SLOT_GAP) / SKILL_SLOTS);
    std::vector<SDL_Rect> rects;
    for (int i = 0; i < SKILL_SLOTS; ++i)
        rects.push_back(SDL_Rect{panel.x + 5 + i * (w + SKILL_SLOT_GAP), panel.y + (panel.h - h) / 2, w, h});
    return rects;
}

// Slots count from 0 while the keys follow the number row: slot 0 is "1", slot 8 is "9" and slot 9
// is "0". The remaining slots have no key, and callers test for the empty string.
std::string skill_bar_hotkey(int slot) {
    if (slot >= 0 && slot <= 8) return std::to_string(slot + 1);
    if (slot == 9) return "0";
    return "";
}

UI::UI(int width, int height, GameServices* services) : services_(services) { resize(width, height); }

Panel* UI::get_panel(const std::string& name) {
    auto it = panels_.find(name);
    return it == panels_.end() ? nullptr : &it->second;
}

// The world view and the button strip below it as one rectangle, for example 475 + 50 = 525 high
// in a window 800 high. The inventory and the skill menu both use it, so an open one lies over the
// action buttons.
SDL_Rect UI::get_expanded_menu_rect() const {
    auto wv = panels_.find("world_view");
    auto bp = panels_.find("button_panel");
    if (wv != panels_.end() && bp != panels_.end())
        return SDL_Rect{wv->second.rect.x, wv->second.rect.y, wv->second.rect.w, wv->second.rect.h + bp->second.rect.h};
    if (wv != panels_.end()) return wv->second.rect;
    return SDL_Rect{200, 0, width_ - 400, height_ - 180};
}

// Safe to call repeatedly: a panel is created once and afterwards only its rectangle changes, so
// its other state survives. The widgets are built last because they copy or read the new
// rectangles.
void UI::resize(int width, int height) {
    width_ = width;
    height_ = height;
    PanelRects r = compute_panel_rects(width, height);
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
    build_widgets();
}

// A newly built action panel has to be given the bindings, so build_widgets calls this after each
// rebuild. Without services or bindings the panel is left as it is.
void UI::refresh_keys() {
    if (const KeyBindings* keys = services_ ? services_->key_bindings() : nullptr; keys && action_panel_)
        action_panel_->use_keys(*keys);
}

// The action panel, status panel and skill bar are rebuilt on each call. The menus and windows are
// made once, on the first call with services, and later calls only give them new rectangles, so
// their state and callbacks survive a resize.
void UI::build_widgets() {
    // Transient widget state (hover, the log's scroll position) starts afresh on a resize.
    action_panel_ = std::make_unique<ActionPanel>(panels_.at("button_panel").rect);
    status_panel_ = std::make_unique<StatusPanel>(panels_.at("status_panel").rect);
    // Everything below needs services. The members made there are therefore all present or all
    // null, and the code that has checked one of them relies on the others.
    if (!services_) return;
    refresh_keys();
    // The bar is rebuilt on the new rectangle with its assignments kept.
    std::map<int, BarEntry> kept;
    bool manual = false;
    if (skill_bar_) {
        // Copied, not moved, out of the old bar, which stays alive until its replacement has been
        // constructed.
        kept = skill_bar_->assigned_skills;
        manual = skill_bar_->manual_mode;
    }
    skill_bar_ = std::make_unique<SkillBar>(*services_, panels_.at("skill_bar_panel").rect, std::move(kept));
    skill_bar_->manual_mode = manual;
    // The skill menu stands for the whole group made in this block, so a window added here is also
    // created just once.
    if (!skill_menu_) {
        skill_menu_ = std::make_unique<SkillMenu>(*services_);
        skill_details_ = std::make_unique<SkillDetailsPanel>(*services_);
        // The callbacks look up skill_bar_ when they run instead of holding a pointer to the bar,
        // because each resize replaces that object.
        skill_menu_->on_drop = [this](int x, int y, const DragData& drag) {
            return skill_bar_ && skill_bar_->handle_skill_drop(x, y, drag);
        };
        skill_menu_->on_assign = [this](int slot, const DragData& drag) { return skill_bar_ && skill_bar_->assign(slot, drag); };
        skill_menu_->on_view = [this](const SkillPtr& skill) { show_skill_details(skill); };
        shop_ui_ = std::make_unique<ShopUI>(*services_);
        inventory_grid_ = std::make_unique<InventoryGrid>(services_);
        context_menu_ = std::make_unique<ContextMenu>(services_);
        item_menu_ = std::make_unique<ItemMenu>(services_);
        item_details_ = std::make_unique<ItemDetailsPanel>(services_);
        drag_ = std::make_unique<DragManager>(services_);
        slot_tooltip_ = std::make_unique<TooltipManager>(services_);
        use_panel_ = std::make_unique<UsePanel>(services_);
        context_menu_->on_view_item = [this](const std::string& id) { show_item_details(id); };
        context_menu_->on_view_skill = [this](const SkillPtr& skill) { show_skill_details(skill); };
        context_menu_->on_close_inventory = [this] {
            if (inventory_grid_) inventory_grid_->hide();
        };
        context_menu_->on_opened = [this] { reset_all_tooltips(); };
        // Tells a drag which equipment slot is under a point. The use panel stands in the same
        // place as the slots, so while it shows there is no slot to hit.
        drag_->slot_at = [this](int x, int y) -> std::optional<std::string> {
            if (showing_use_panel) return std::nullopt;
            for (const EquipmentSlot& slot : equipment_slots())
                if (contains(slot.rect, x, y)) return slot.slot_id;
            return std::nullopt;
        };
        drag_->over_inventory = [this](int x, int y) { return inventory_visible() && contains(inventory_grid_->rect(), x, y); };
        // Works on slots_ directly: going through equipment_slots could rebuild the list and would
        // refresh every slot for no gain.
        drag_->clear_pressed = [this] {
            for (EquipmentSlot& slot : slots_) slot.dragging = false;
        };
    }
    skill_menu_->set_rect(get_expanded_menu_rect());
    shop_ui_->resize(panels_.at("world_view").rect);
    inventory_grid_->set_rect(get_expanded_menu_rect());
    use_panel_->set_rect(panels_.at("right_panel").rect);
    slots_race_.clear();  // the slots follow the new panel rectangle
}

// Builds the slots and the two buttons below them from the layout of the player's race. Without a
// player race "000" is used, and without assets the list of slots is empty. The old slots are
// discarded, so references to them do not outlive this call.
void UI::build_equipment_slots() {
    slots_.clear();
    equipment_buttons_.clear();
    const SDL_Rect& panel = panels_.at("right_panel").rect;
    Json layout = assets_ ? assets_->get_race_equipment_layout(player_ ? player_->race : "000") : Json::array();
    int bottom = panel.y + 50;
    for (const SlotCell& cell : equipment_cells(panel, layout)) {
        // The accepted kinds become one readable string, such as "a, b", which the slot shows as
        // its tooltip when empty. Entries that are not strings are skipped.
        std::string accepts;
        for (const Json& s : layout)
            if (get_str(s, "slot_id") == cell.slot_id)
                if (const Json* list = find_key(s, "accepts"); list && list->is_array())
                    for (const Json& a : *list)
                        if (a.is_string()) accepts += (accepts.empty() ? "" : ", ") + a.get<std::string>();
        slots_.emplace_back(cell.rect, cell.slot_id, cell.name, accepts);
        bottom = std::max(bottom, cell.rect.y + cell.rect.h);
    }
    // Kept for draw_equipment_panel, which places the status rows below the lowest slot without
    // going through the cells again.
    slots_bottom_ = bottom;
    // No status sections are passed because only the two button rectangles are taken from this
    // layout. The rows are laid out again at each draw, when the current effects are known.
    EquipmentPanelLayout lay = equipment_panel_layout(panel, bottom, {}, metrics_);
    Button inventory(lay.inventory_button, "Inventory", "inventory");
    inventory.color = rgb(60, 220, 60);
    inventory.hover_color = rgb(60, 180, 60);
    inventory.text_color = colors::black;
    Button skills(lay.skills_button, "Skills", "skills");
    skills.color = rgb(60, 60, 220);
    skills.hover_color = rgb(60, 60, 180);
    equipment_buttons_.push_back(std::move(inventory));
    equipment_buttons_.push_back(std::move(skills));
    // Recorded under the same fallback that equipment_slots compares with, so that without a
    // player the slots are not rebuilt at each call.
    slots_race_ = player_ ? player_->race : "000";
}

// The way to read the slots: it fetches the player if none is set, rebuilds the list when it is
// empty or the race differs from the recorded one, then refreshes what each slot holds.
// build_widgets clears the recorded race to force a rebuild. As the list may be replaced, don't
// keep a reference to a slot across calls.
std::vector<EquipmentSlot>& UI::equipment_slots() {
    if (services_ && !player_) set_subjects(services_->player(), services_->assets(), nullptr);
    std::string race = player_ ? player_->race : "000";
    if (slots_.empty() || race != slots_race_) build_equipment_slots();
    // What each slot holds, and where a dragged pack item may go, as of now.
    RecordPtr dragged;
    // Only a drag from the pack marks drop targets. With a drag from another slot, or none,
    // dragged stays null and each slot is marked as no target.
    if (drag_ && drag_->dragging && drag_->source == "inventory" && services_) dragged = services_->get_item_data(drag_->item_id);
    for (EquipmentSlot& slot : slots_) {
        slot.item_id.reset();
        if (player_) {
            auto it = player_->equipment.find(slot.slot_id);
            RecordPtr entry = it != player_->equipment.end() ? it->second : nullptr;
            // A hand held by a two-handed weapon shows that weapon.
            if (is_two_handed_lock(entry)) {
                // The lock entry names the slot that holds the weapon. The lookup goes one step
                // only: if that slot is missing or holds a lock itself, this one shows as empty.
                auto held = player_->equipment.find(get_str(*entry, "_two_handed_lock"));
                entry = held != player_->equipment.end() && !is_two_handed_lock(held->second) ? held->second : nullptr;
            }
            if (entry) slot.item_id = get_item_id(entry);
        }
        slot.is_valid_drop_target = dragged && services_ && slot_accepts_item(*services_, *dragged, slot.slot_id);
    }
    return slots_;
}

// Opening clears away what would share the space, namely the world panels, the skill menu with its
// details and the use panel. The rectangle is set and the grid shown only after that. Closing
// hides the grid and touches nothing else.
void UI::toggle_inventory() {
    if (!inventory_grid_) return;
    if (inventory_grid_->visible) {
        inventory_grid_->hide();
        return;
    }
    if (services_) services_->close_all_world_panels();
    if (skill_menu_) skill_menu_->hide();
    if (skill_details_) skill_details_->active = false;
    showing_use_panel = false;
    inventory_grid_->set_rect(get_expanded_menu_rect());
    inventory_grid_->show();
}

void UI::open_item_menu(const std::vector<RecordPtr>& items) {
    if (!item_menu_) return;
    // An open context menu is offered presses before the item menu, so it has to go first.
    if (context_menu_) context_menu_->dismiss();
    item_menu_->activate(items);
}

// The item and skill details windows exclude each other: showing one closes the other, here and in
// show_skill_details.
void UI::show_item_details(const std::string& item_id) {
    if (!item_details_) return;
    if (skill_details_) skill_details_->active = false;
    item_details_->show(item_id);
}

void UI::close_item_windows() {
    if (inventory_grid_) inventory_grid_->hide();
    if (item_menu_) item_menu_->deactivate();
    if (item_details_) item_details_->hide();
    if (context_menu_) context_menu_->dismiss();
    if (drag_ && drag_->dragging) drag_->stop_drag();
}

// True while an item window or the trade window is open, whatever its size. The skill menu does
// not count. Whether the view's pixels are really hidden is a different question, answered by
// world_view_covered.
bool UI::covers_world_view() const {
    return inventory_visible() || (item_menu_ && item_menu_->active) || (item_details_ && item_details_->active) ||
           (context_menu_ && context_menu_->active) || trade_open();
}

// Called when a drag starts or a context menu opens, so that no earlier hover leaves a tooltip
// beside it.
void UI::reset_all_tooltips() {
    skill_tooltip_timer_.reset();
    if (inventory_grid_) inventory_grid_->tooltip.reset();
    if (slot_tooltip_) slot_tooltip_->reset();
    if (use_panel_) use_panel_->tooltip.reset();
}

// Runs once per frame from render_ui_elements, since a tooltip's wait goes on while the mouse is
// still. Only the grid is checked for null, because build_widgets makes slot_tooltip_ together
// with it.
void UI::update_item_hover(uint64_t now_ms) {
    if (!inventory_grid_) return;
    bool menu_open = context_menu_ && context_menu_->active;
    if (menu_open || (drag_ && drag_->dragging)) {
        inventory_grid_->tooltip.reset();
        slot_tooltip_->reset();
        if (use_panel_) use_panel_->tooltip.reset();
        return;
    }
    inventory_grid_->update(mouse_x_, mouse_y_, now_ms);
    if (showing_use_panel && use_panel_) use_panel_->update(mouse_x_, mouse_y_, now_ms);
    else if (use_panel_) use_panel_->tooltip.reset();
    // Stays empty when no filled slot is hovered or the use panel is shown, and is passed on all
    // the same, so the tooltip learns that the pointer has left.
    HoverSubject over;
    if (!showing_use_panel)
        for (EquipmentSlot& slot : equipment_slots()) {
            slot.update(mouse_x_, mouse_y_);
            if (slot.hovered && slot.item_id) over = HoverSubject::item(*slot.item_id);
        }
    slot_tooltip_->update(over, now_ms);
}

// At most one item tooltip is shown: the open inventory comes before the equipment slots, and
// those before the use panel. An open context menu suppresses all three.
std::optional<ReadoutLines> UI::item_tooltip() const {
    if (context_menu_ && context_menu_->active) return std::nullopt;
    if (inventory_grid_ && inventory_grid_->visible && inventory_grid_->tooltip.lines()) return inventory_grid_->tooltip.lines();
    if (slot_tooltip_ && slot_tooltip_->lines()) return slot_tooltip_->lines();
    if (showing_use_panel && use_panel_ && use_panel_->tooltip.lines()) return use_panel_->tooltip.lines();
    return std::nullopt;
}

// Closes the skill windows, the use panel and the item windows before activating the shop, so that
// none of them stays open over the trade.
void UI::open_shop(const RecordPtr& shopkeeper) {
    if (!shop_ui_) return;
    if (skill_menu_) skill_menu_->hide();
    if (skill_details_) skill_details_->active = false;
    showing_use_panel = false;
    close_item_windows();
    shop_ui_->resize(panels_.at("world_view").rect);
    shop_ui_->activate(shopkeeper);
}

void UI::close_trade() {
    if (shop_ui_) shop_ui_->deactivate();
}

// The counterpart of toggle_inventory: each hides the other before it opens, as both fill the same
// rectangle. The tooltip timer is reset because the pointer now rests on different content.
void UI::toggle_skill_menu() {
    if (!skill_menu_) return;
    if (skill_menu_->visible) {
        skill_menu_->hide();
        return;
    }
    if (services_) services_->close_all_world_panels();
    if (inventory_grid_) inventory_grid_->hide();
    showing_use_panel = false;
    skill_menu_->set_rect(get_expanded_menu_rect());
    skill_menu_->show();
    skill_tooltip_timer_.reset();
}

void UI::show_skill_details(const SkillPtr& skill) {
    if (item_details_) item_details_->hide();
    if (skill_details_) skill_details_->show(skill);
}

// Must be called with the current pointer before events and drawing that depend on it, since wheel
// events and the per-frame hover tests read the stored position. The left button's state comes
// from SDL directly, as the arguments carry only coordinates.
void UI::update(int mouse_x, int mouse_y) {
    mouse_x_ = mouse_x;
    mouse_y_ = mouse_y;
    action_panel_->update(mouse_x, mouse_y);
    status_panel_->update(mouse_x, mouse_y);
    bool left_down = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
    if (skill_bar_) skill_bar_->update(mouse_x, mouse_y, left_down);
    if (skill_menu_ && skill_menu_->visible) skill_menu_->update(mouse_x, mouse_y);
    if (item_menu_) item_menu_->update(mouse_x, mouse_y);
    for (Button& b : equipment_buttons_) b.update(mouse_x, mouse_y);
    if (drag_ && drag_->dragging) drag_->move(SDL_Point{mouse_x, mouse_y});
}

// First stop for every event, in the order context menu, drag, item details, item menu. True means
// the event is used up and handle_event goes no further.
bool UI::handle_item_windows_event(const SDL_Event& event) {
    // A press while the context menu is open goes to it, wherever it lands.
    if (context_menu_ && context_menu_->active) {
        // The menu's answer is returned as it is, so the drag and the item windows below are not
        // asked, but handle_event goes on with a press the menu did not take.
        if (event.type == SDL_MOUSEBUTTONDOWN) return context_menu_->handle_click(event.button.x, event.button.y);
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
            context_menu_->dismiss();
            return true;
        }
    }
    // While a drag is under way the pointer goes nowhere else, and the release drops it.
    if (drag_ && drag_->dragging) {
        if (event.type == SDL_MOUSEMOTION) {
            drag_->move(SDL_Point{event.motion.x, event.motion.y});
            return true;
        }
        if (event.type == SDL_MOUSEBUTTONUP) {
            drag_->handle_drop(SDL_Point{event.button.x, event.button.y});
            return true;
        }
    }
    const SDL_Rect& view = panels_.at("world_view").rect;
    // The metrics are those stored by the last drawn frame, so that hits are tested against the
    // same text sizes as were drawn.
    if (item_details_ && item_details_->handle_event(event, metrics_, &view)) return true;
    if (item_menu_ && item_menu_->handle_event(event)) return true;
    return false;
}

bool UI::handle_inventory_event(const SDL_Event& event) {
    if (!inventory_visible()) return false;
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
        inventory_grid_->hide();
        return true;
    }
    // The grid only reports what was asked for, and starting the drag or opening the menu happens
    // here. Both of those cases read event.button, so the grid may report them only for mouse
    // button events.
    GridAction action = inventory_grid_->handle_event(event);
    switch (action.kind) {
        case GridAction::Kind::drag_start:
            reset_all_tooltips();
            drag_->start_item_drag(action.item_id, "inventory", action.pack_index, "", SDL_Point{event.button.x, event.button.y});
            return true;
        case GridAction::Kind::context_menu:
            context_menu_->show_for_item(action.item_id, event.button.x, event.button.y);
            return true;
        case GridAction::Kind::none: break;
        default: return true;
    }
    // Nothing under the window reacts to the pointer.
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
        return contains(inventory_grid_->rect(), event.button.x, event.button.y);
    // The position comes from the last update, because event.button holds no valid coordinates for
    // a wheel event.
    if (event.type == SDL_MOUSEWHEEL) return contains(inventory_grid_->rect(), mouse_x_, mouse_y_);
    return false;
}

// The order of the checks is the rule for who gets an event: item windows, shop, skill details,
// inventory, skill menu or action buttons, log, use panel, equipment, and the skill bar last.
// False leaves the event to the caller. A new window belongs at the place that matches how it is
// drawn.
bool UI::handle_event(const SDL_Event& event, uint64_t now_ms) {
    if (handle_item_windows_event(event)) return true;
    // The shop window is modal while open.
    if (shop_ui_ && shop_ui_->active && shop_ui_->handle_event(event)) return true;
    // The details window is modal while open.
    if (skill_details_ && skill_details_->handle_event(event)) return true;
    bool pointer = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL;
    if (handle_inventory_event(event)) return true;
    if (skill_menu_ && skill_menu_->visible) {
        if (skill_menu_->handle_event(event)) return true;
        // Nothing on the map under the menu reacts to the pointer.
        int px = event.type == SDL_MOUSEWHEEL ? mouse_x_ : event.button.x;
        int py = event.type == SDL_MOUSEWHEEL ? mouse_y_ : event.button.y;
        // The coordinates mean something only for pointer events, so pointer is tested first.
        // Other events, such as keys, go on to the checks below.
        if (pointer && contains(panels_.at("world_view").rect, px, py)) return true;
    } else if (auto action = action_panel_->handle_event(event)) {
        // Reached only while the skill menu is closed, since the open menu lies over the buttons.
        // The action is remembered even when there are no services to perform it.
        last_action_ = action;
        if (services_) services_->perform_action(*action);
        return true;
    }
    if (status_panel_->handle_event(event, now_ms)) return true;
    if (showing_use_panel && use_panel_ && use_panel_->handle_event(event)) {
        // The panel only raises a flag, and the switch back to the equipment is made here once its
        // own event handling has returned.
        if (use_panel_->close_requested) set_use_panel(false);
        return true;
    }
    if (handle_equipment_event(event)) return true;
    // The bar takes neither clicks nor hotkeys while the skill menu is open.
    if (skill_bar_ && !skill_menu_visible()) {
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT)
            return skill_bar_->handle_click(event.button.x, event.button.y);
        // A right click on a filled slot opens its context menu.
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_RIGHT) {
            std::optional<int> slot = skill_bar_->slot_at(event.button.x, event.button.y);
            if (!slot) return false;
            auto it = skill_bar_->assigned_skills.find(*slot);
            // An empty slot leaves the right click unused, so the caller may still act on it.
            if (it == skill_bar_->assigned_skills.end() || it->second.empty()) return false;
            if (context_menu_) context_menu_->show_for_skill(it->second, event.button.x, event.button.y, true, *slot);
            else if (it->second.skill) show_skill_details(it->second.skill);
            return true;
        }
        // Key repeats are ignored, so holding a number key down triggers its slot once.
        if (event.type == SDL_KEYDOWN && !event.key.repeat) return skill_bar_->handle_hotkey(event.key.keysym.sym);
    }
    return false;
}

// The two buttons are offered every event, as they may need the movement and the release as well
// as the press, while the slots react to presses only. Nothing here reacts while the use panel
// stands in this place.
bool UI::handle_equipment_event(const SDL_Event& event) {
    if (showing_use_panel || !player_ || !assets_ || !services_) return false;
    for (Button& b : equipment_buttons_)
        if (std::optional<std::string> fired = b.handle_event(event)) {
            if (*fired == "inventory") toggle_inventory();
            else toggle_skill_menu();
            return true;
        }
    if (event.type != SDL_MOUSEBUTTONDOWN) return false;
    for (EquipmentSlot& slot : equipment_slots()) {
        SlotPress press = slot.handle_event(event);
        switch (press.kind) {
            case SlotPress::Kind::drag_start:
                reset_all_tooltips();
                // The pack index is -1 because the item comes from a slot, which is named by
                // slot_id instead.
                drag_->start_item_drag(press.item_id, "equipment", -1, press.slot_id, SDL_Point{event.button.x, event.button.y});
                return true;
            case SlotPress::Kind::context_menu:
                context_menu_->show_for_equipment(press.slot_id, press.item_id, event.button.x, event.button.y);
                return true;
            case SlotPress::Kind::pressed: return true;
            case SlotPress::Kind::none: break;
        }
    }
    return false;
}

// The panel is reset whether it is being shown or hidden, so it starts afresh each time.
void UI::set_use_panel(bool shown) {
    showing_use_panel = shown;
    if (use_panel_) use_panel_->reset();
}

void UI::toggle_use_panel() {
    set_use_panel(!showing_use_panel);
    // Tested after the switch, so the message appears only on the way back to the equipment.
    if (!showing_use_panel && services_) services_->add_message("Equipment panel restored.");
}

namespace {

// Touching edges count as inside. That matters because the expanded menu ends exactly where the
// button strip ends, and the strip must still count as covered.
bool contains_rect(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

// Draws the panel backgrounds but leaves out those that would be painted over entirely: the world
// view when tiles fill it, and panels inside an opaque window. With full_overdraw on, everything
// is drawn, since opaque_cover then reports nothing.
void UI::render_panels(const Canvas& canvas, bool world_view_tiled) {
    std::optional<SDL_Rect> cover = opaque_cover();
    for (const char* name :
         {"left_panel", "right_panel", "world_view", "button_panel", "skill_bar_panel", "status_panel"}) {
        const Panel& panel = panels_.at(name);
        if (!draw::full_overdraw() && std::string_view(name) == "world_view" && world_view_tiled) continue;
        if (cover && contains_rect(*cover, panel.rect)) continue;
        panel.draw(canvas);
    }
}

std::optional<SDL_Rect> UI::opaque_cover() const {
    // Both windows begin by filling their whole rectangle with an opaque colour.
    if (draw::full_overdraw()) return std::nullopt;
    // The alpha test keeps the shortcut correct if a background colour is made translucent: what
    // lies beneath would then show through and has to be drawn.
    if (inventory_visible() && colors::inventory_bg.a == SDL_ALPHA_OPAQUE) return inventory_grid_->rect();
    if (skill_menu_ && skill_menu_->visible && colors::panel_bg.a == SDL_ALPHA_OPAQUE) return skill_menu_->rect();
    return std::nullopt;
}

bool UI::world_view_covered() const {
    std::optional<SDL_Rect> cover = opaque_cover();
    return cover && contains_rect(*cover, panels_.at("world_view").rect);
}

bool UI::panels_cover_window() const {
    // The layout never overlaps its panels, so covering is a matter of area within the window.
    int64_t covered = 0;
    SDL_Rect window{0, 0, width_, height_};
    for (const auto& [name, panel] : panels_) {
        SDL_Rect inside;
        // Only the part inside the window counts. In a window 500 high the log runs from 400 to
        // 625, and just the first 100 rows are added. Hidden or translucent panels add nothing.
        if (!panel.visible || panel.color.a != SDL_ALPHA_OPAQUE || !SDL_IntersectRect(&panel.rect, &window, &inside)) continue;
        covered += static_cast<int64_t>(inside.w) * inside.h;
    }
    return covered == static_cast<int64_t>(width_) * height_;
}

// With a player and assets this draws the character sheet on the left and the use panel or
// equipment on the right. Otherwise it draws headings only. On the way it notes the tooltip of the
// hovered row in panel_tooltip_, which is drawn later, above the rest.
void UI::draw_side_panels(const Canvas& canvas) {
    if (!canvas.text) return;
    const SDL_Rect& left = panels_.at("left_panel").rect;
    const SDL_Rect& right = panels_.at("right_panel").rect;
    if (player_ && assets_) {
        SheetLayout sheet = character_sheet(*player_, *assets_, services_ ? services_->resolver() : nullptr, left, metrics_);
        draw_sheet(canvas, sheet);
        if (const SheetRow* row = sheet_row_at(sheet, metrics_, mouse_x_, mouse_y_)) panel_tooltip_ = row->tooltip;
        // While (U)se is active its panel stands where the equipment is, so the pause shows its reason.
        if (showing_use_panel && use_panel_) use_panel_->render(canvas);
        else draw_equipment_panel(canvas);
        return;
    }
    canvas.text->draw_centered("Character", left.x + left.w / 2, left.y + 10, colors::text_heading, font_sizes::large, true);
    draw::line(canvas.renderer, left.x + 10, left.y + 44, left.x + left.w - 10, left.y + 44, colors::border);
    canvas.text->draw_centered(showing_use_panel ? "Use" : "Equipment", right.x + right.w / 2, right.y + 10,
                               colors::text_heading, font_sizes::large, true);
    draw::line(canvas.renderer, right.x + 10, right.y + 44, right.x + right.w - 10, right.y + 44, colors::border);
}

// Needs player_ and assets_ to be set, which draw_side_panels has checked. The slots are refreshed
// through equipment_slots, so what is drawn matches the equipment of this frame.
void UI::draw_equipment_panel(const Canvas& canvas) {
    const SDL_Rect& right = panels_.at("right_panel").rect;
    draw_equipment_view(canvas, right, *player_, area_);
    if (!services_) return;
    for (const EquipmentSlot& slot : equipment_slots()) {
        slot.draw(canvas, *services_);
        // An empty slot says what it takes (a held item has its item tooltip instead).
        if (!slot.item_id && contains(slot.rect, mouse_x_, mouse_y_))
            panel_tooltip_ = {slot.slot_name, slot.tooltip.empty() ? slot.slot_name : slot.tooltip};
    }
    // This layout includes the current status sections and supplies the divider and the rows. The
    // buttons keep the rectangles they got in build_equipment_slots.
    EquipmentPanelLayout lay = equipment_panel_layout(right, slots_bottom_, status_sections(*player_, *assets_), metrics_);
    draw::line(canvas.renderer, right.x + 5, lay.divider_y, right.x + right.w - 5, lay.divider_y, colors::panel_border);
    for (const EquipmentPanelLayout::PlacedRow& row : lay.rows) {
        if (canvas.text) canvas.text->draw(row.text, row.rect.x, row.rect.y, row.color, row.size);
        if (!row.tooltip.empty() && contains(row.rect, mouse_x_, mouse_y_)) panel_tooltip_ = row.tooltip;
    }
    for (const Button& b : equipment_buttons_) b.draw(canvas);
}

// Drawn from back to front, so the dragged item passes over the windows and the context menu lies
// on top. handle_item_windows_event asks them in the opposite order for the same reason.
void UI::draw_item_windows(const Canvas& canvas) {
    const SDL_Rect& view = panels_.at("world_view").rect;
    if (item_details_ && item_details_->active) item_details_->draw(canvas, &view, width_, height_);
    if (item_menu_ && item_menu_->active) item_menu_->draw(canvas);
    if (drag_ && drag_->dragging) drag_->draw(canvas);
    if (context_menu_ && context_menu_->active) context_menu_->draw(canvas);
}

// Stands in for the skill bar when there are no services to build one: empty slots with their
// keys.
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

// Draws one frame of the interface from the panels' contents up to a single tooltip. The early
// returns decide which tooltip wins: an open details or shop window allows none from here, then
// come item tooltips, then side panel rows, and last skills and action buttons.
void UI::render_ui_elements(const Canvas& canvas, const std::deque<std::string>& messages, uint64_t serial,
                            uint64_t now_ms) {
    if (canvas.text) metrics_ = canvas.text->metrics();
    // Has to be cleared before draw_side_panels, which sets it again only if a row or an empty
    // slot is hovered in this frame.
    panel_tooltip_.clear();
    update_item_hover(now_ms);
    draw_side_panels(canvas);
    std::optional<SDL_Rect> cover = opaque_cover();
    if (!cover || !contains_rect(*cover, panels_.at("button_panel").rect)) action_panel_->draw(canvas);
    if (canvas.text) status_panel_->sync(messages, serial, canvas.text->metrics());
    if (player_) status_panel_->set_effects(describe_effects(player_->buffs, player_->debuffs, player_->active_effects));
    status_panel_->draw(canvas, now_ms);
    if (skill_menu_ && skill_menu_->visible) {
        // An exception from the skill menu is logged and ends only the menu's own drawing, so the
        // rest of the interface still appears in this frame.
        try {
            skill_menu_->draw(canvas);
        } catch (const std::exception& e) {
            std::cout << "ERROR drawing skill menu: " << e.what() << std::endl;
        }
    }
    if (inventory_visible()) inventory_grid_->draw(canvas);
    if (skill_bar_) skill_bar_->draw(canvas);
    else draw_skill_bar(canvas);
    // Comes after the bar, so a skill dragged from the menu stays visible above the slots it can
    // be dropped on.
    if (skill_menu_) skill_menu_->draw_drag(canvas);
    status_panel_->draw_tooltip_overlay(canvas, width_, height_);
    if (skill_details_ && skill_details_->active) {
        skill_details_->draw(canvas, panels_.at("world_view").rect, height_);
        draw_item_windows(canvas);
        return;
    }
    if (shop_ui_ && shop_ui_->active) {
        shop_ui_->draw(canvas);
        draw_item_windows(canvas);
        return;
    }
    // While one of these windows or a drag is active, the code below draws it and returns, without
    // showing a tooltip.
    bool item_window = (item_details_ && item_details_->active) || (item_menu_ && item_menu_->active) ||
                       (context_menu_ && context_menu_->active) || (drag_ && drag_->dragging);
    if ((inventory_grid_ && inventory_grid_->tooltip.waiting()) || (slot_tooltip_ && slot_tooltip_->waiting()) ||
        (use_panel_ && use_panel_->tooltip.waiting()))
        canvas.note_animation();
    // The comparison with item_window is needed because item_tooltip itself only knows about the
    // context menu, not about the details window, the item menu or a drag.
    if (std::optional<ReadoutLines> tip = item_tooltip(); tip && !item_window) {
        draw_tooltip(canvas, to_tooltip_lines(*tip), SDL_Point{mouse_x_, mouse_y_}, width_, height_);
        return;
    }
    if (item_window) {
        draw_item_windows(canvas);
        return;
    }
    // A side panel's row explains itself at once.
    if (!panel_tooltip_.empty() && !inventory_visible() && !(skill_menu_ && skill_menu_->visible)) {
        draw_panel_tooltip(canvas, panel_tooltip_, SDL_Point{mouse_x_, mouse_y_}, width_, height_);
        return;
    }
    // The hovered skill's or action button's tooltip, after the usual wait.
    std::vector<std::string> tip;
    // Names what is hovered, so the timer can tell one subject from another. The prefixes keep
    // equal values apart: slot 3 of the bar is "bar:3", which no menu skill or action button can
    // produce.
    std::string key;
    if (skill_menu_ && skill_menu_->visible) {
        tip = skill_menu_->tooltip_lines();
        if (skill_menu_->hovered) key = "menu:" + skill_menu_->hovered->skill_id;
    } else if (skill_bar_) {
        tip = skill_bar_->tooltip_lines();
        if (std::optional<int> slot = skill_bar_->slot_at(mouse_x_, mouse_y_); slot && !tip.empty())
            key = "bar:" + std::to_string(*slot);
    }
    // The action buttons are asked only when neither the menu nor the bar has anything to say, and
    // their first line serves as the key.
    if (tip.empty()) {
        tip = action_panel_->tooltip_lines();
        if (!tip.empty()) key = "action:" + tip.front();
    }
    // Updated even when nothing is hovered, with an empty key, so the timer learns that the
    // pointer has moved away.
    bool show_tip = skill_tooltip_timer_.update(tip.empty() ? std::string() : key, now_ms);
    // The wait ends through time alone, without any input, so the canvas is told that a change is
    // still to come.
    if (skill_tooltip_timer_.waiting()) canvas.note_animation();
    if (show_tip && !tip.empty()) {
        std::vector<TooltipLine> lines;
        // The first line is the title and is highlighted. The others carry no colour and leave the
        // choice to draw_tooltip.
        for (size_t i = 0; i < tip.size(); ++i)
            lines.push_back({tip[i], i == 0 ? std::optional<Color>(colors::text_highlight) : std::nullopt});
        draw_tooltip(canvas, lines, SDL_Point{mouse_x_, mouse_y_}, width_, height_);
    }
}

}  // namespace tw
