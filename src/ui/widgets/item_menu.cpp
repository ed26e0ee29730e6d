/*
 * Shows ground items as buttons in a centred panel and turns a press into pick-ups. activate fills
 * the list and opens the menu only if there is something in it. Drawing and hit-testing both take
 * their rectangles from geometry(), computed afresh from the list's size and the screen, so what
 * is painted is what can be pressed. The list may be stale by then, so pick and get_all look each
 * record up again in the world's areas before handing it to the item manager.
 */
#include "ui/widgets/item_menu.hpp"

#include <algorithm>

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "services/game_services.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

constexpr int COLUMN_MAX = 440;
constexpr int GAP = 20;
constexpr int ROW_PITCH = 40;
constexpr int BUTTON_H = 30;
constexpr int LIST_TOP = 45;
// Room under the last row: "Get All Items" starts 10 px down, Cancel follows 45 px later and is 30
// px high, which leaves 40 px of margin.
constexpr int FOOT = 125;
constexpr Color GET_ALL_FILL = rgb(60, 160, 60);
constexpr Color GET_ALL_HOVER = rgb(80, 200, 80);

int ceil_div(int a, int b) { return (a + b - 1) / b; }

}  // namespace

// On a 1024 x 768 screen 538 / 40 allows 13 rows, so 20 items take 2 columns of 10 rows in a panel
// 940 px wide and 570 px high at (42, 99).
ItemMenuGeometry item_menu_geometry(size_t count, int W, int H) {
    ItemMenuGeometry g;
    int n = static_cast<int>(count);
    // LIST_TOP and FOOT take 170 of the 230 px held back, so a full panel still leaves about 60 px
    // of screen height free. The floors keep at least one row, since the result is a divisor
    // below.
    int rows_available = std::max(1, std::max(40, H - 230) / ROW_PITCH);
    g.columns = std::max(1, ceil_div(std::max(n, 1), rows_available));
    // The items are levelled over the columns instead of filling the first to its limit: 14 items
    // with 13 rows available become 2 columns of 7.
    g.rows = n == 0 ? 0 : ceil_div(n, g.columns);
    int width = std::min(W - 60, g.columns * COLUMN_MAX + (g.columns + 1) * GAP);
    // When the screen is too narrow for full columns they share what there is: three columns at W
    // = 1024 get (964 - 80) / 3 = 294 px each.
    int column_w = std::max(120, (width - (g.columns + 1) * GAP) / g.columns);
    int height = LIST_TOP + g.rows * ROW_PITCH + FOOT;
    g.panel = SDL_Rect{(W - width) / 2, std::max(20, (H - height) / 2), width, height};
    for (int i = 0; i < n; ++i) {
        int col = i / std::max(1, g.rows), row = i % std::max(1, g.rows);
        g.buttons.push_back(SDL_Rect{g.panel.x + GAP + col * (column_w + GAP), g.panel.y + LIST_TOP + row * ROW_PITCH,
                                     column_w, BUTTON_H});
    }
    int get_all_y = g.panel.y + LIST_TOP + g.rows * ROW_PITCH + 10;
    g.divider_y = get_all_y - 7;
    g.get_all = SDL_Rect{g.panel.x + GAP, get_all_y, width - 2 * GAP, BUTTON_H};
    g.cancel = SDL_Rect{g.panel.x + GAP, get_all_y + 45, width - 2 * GAP, BUTTON_H};
    return g;
}

// The marks go inside the wraps and the curse wrap goes outermost: an invisible, magic and cursed
// Ring reads "~*(i) Ring*~" to a player with all three detections. A nameless record shows its id.
std::string chooser_label(const Player& player, const Json& item) {
    std::string name = get_str(item, "name");
    std::string label = name.empty() ? get_str(item, "id") : cap_first(name);
    std::string marks;
    if (item_has_trait(item, "invisible") && player.has_trait("detect_invisible")) marks += "(i)";
    if (item_has_trait(item, "hidden") && player.has_trait("detect_hidden")) marks += "(h)";
    if (!marks.empty()) label = marks + " " + label;
    if (item_has_trait(item, "magic") && player.has_trait("detect_magic")) label = "*" + label + "*";
    if (item_has_trait(item, "cursed") && player.has_trait("detect_curse")) label = "~" + label + "~";
    return label;
}

void ItemMenu::activate(const std::vector<RecordPtr>& found) {
    items.clear();
    World* world = services_ ? services_->world() : nullptr;
    for (const RecordPtr& item : found) {
        // Stays -1 when no area holds this very record; ids are not compared here.
        int index = -1;
        if (world)
            for (const auto& [id, area] : world->areas()) {
                if (!area) continue;
                auto it = std::find(area->items.begin(), area->items.end(), item);
                if (it != area->items.end()) index = static_cast<int>(it - area->items.begin());
            }
        items.emplace_back(index, item);
    }
    active = !items.empty();
}

void ItemMenu::deactivate() {
    active = false;
    items.clear();
}

ItemMenuGeometry ItemMenu::geometry() const {
    int w = services_ ? services_->screen_width() : 1024, h = services_ ? services_->screen_height() : 768;
    return item_menu_geometry(items.size(), w, h);
}

bool ItemMenu::handle_event(const SDL_Event& event) {
    if (!active) return false;
    if (event.type == SDL_KEYDOWN) {
        if (event.key.keysym.sym == SDLK_ESCAPE) deactivate();
        return true;
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        if (event.button.button == SDL_BUTTON_LEFT) handle_click(event.button.x, event.button.y);
        return true;
    }
    // Releases and the wheel are taken too, so nothing under the menu reacts to them; other
    // events, pointer motion among them, are left to the caller.
    return event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL;
}

// A hit on an item returns pick's result, so false can also mean that the pick-up failed;
// handle_event ignores it and reports the press as taken.
bool ItemMenu::handle_click(int x, int y) {
    if (!active) return false;
    ItemMenuGeometry g = geometry();
    for (size_t i = 0; i < g.buttons.size(); ++i)
        if (contains(g.buttons[i], x, y)) return pick(i);
    if (contains(g.get_all, x, y)) {
        get_all();
        return true;
    }
    // Cancel, or anywhere outside the panel, closes it; the rest of the panel does nothing.
    if (contains(g.cancel, x, y) || !contains(g.panel, x, y)) deactivate();
    return true;
}

// Returns the first ground item, in area order, that is the listed record itself or shares its id.
// An empty id never counts as a match, or two records without ids would pass for the same item.
RecordPtr ItemMenu::find_again(const RecordPtr& listed) const {
    World* world = services_ ? services_->world() : nullptr;
    if (!world || !listed) return nullptr;
    std::string id = get_item_id(listed);
    for (const auto& [area_id, area] : world->areas()) {
        if (!area) continue;
        for (const RecordPtr& item : area->items)
            if (item == listed || (!id.empty() && get_item_id(item) == id)) return item;
    }
    return nullptr;
}

bool ItemMenu::pick(size_t index) {
    if (index >= items.size() || !services_) return false;
    // Must come before deactivate, which clears the list this entry lives in. The menu closes even
    // when the item is gone, and the result is then false.
    RecordPtr item = find_again(items[index].second);
    deactivate();
    ItemManager* manager = services_->item_manager();
    return item && manager && manager->pick_up_item(item);
}

void ItemMenu::get_all() {
    if (!services_) return;
    // A copy, because deactivate empties `items` while the loop still needs the records.
    std::vector<std::pair<int, RecordPtr>> listed = items;
    deactivate();
    ItemManager* manager = services_->item_manager();
    size_t taken = 0;
    for (const auto& [index, item] : listed) {
        // Looked up one at a time, just before its pick-up, because the ones before it may have
        // changed what lies on the ground.
        RecordPtr now = find_again(item);
        if (now && manager && manager->pick_up_item(now)) ++taken;
    }
    // Taking everything adds no message here; only a total failure or a partial haul, such as 2 of
    // 5, is reported.
    if (taken == 0) services_->add_message("Couldn't pick up any items.");
    else if (taken < listed.size())
        services_->add_message("You pick up " + std::to_string(taken) + " of " + std::to_string(listed.size()) + " items.");
}

void ItemMenu::update(int mouse_x, int mouse_y) {
    mouse_x_ = mouse_x;
    mouse_y_ = mouse_y;
}

void ItemMenu::draw(const Canvas& canvas) const {
    if (!active || !canvas.renderer) return;
    SDL_Renderer* r = canvas.renderer;
    ItemMenuGeometry g = geometry();
    draw::fill_rect(r, g.panel, colors::panel_bg);
    draw::frame_rect(r, g.panel, colors::panel_border, 2);
    if (!canvas.text) return;
    TextCache& text = *canvas.text;
    text.draw(ITEM_MENU_TITLE, g.panel.x + GAP, g.panel.y + 8, colors::text_heading, font_sizes::title);
    const Player* player = services_ ? services_->player() : nullptr;
    auto button = [&](const SDL_Rect& rect, const std::string& label, Color fill, Color hover) {
        draw::fill_rect(r, rect, contains(rect, mouse_x_, mouse_y_) ? hover : fill);
        draw::frame_rect(r, rect, colors::border, 1);
        // Cuts the label from the end until 10 px of the button's width stay free, but keeps at
        // least one character.
        std::string shown = label;
        while (shown.size() > 1 && text.measure(shown, font_sizes::small).x > rect.w - 10) shown.pop_back();
        text.draw_centered(shown, rect.x + rect.w / 2, rect.y + (rect.h - text.line_height(font_sizes::small)) / 2,
                           colors::text_normal, font_sizes::small);
    };
    for (size_t i = 0; i < g.buttons.size() && i < items.size(); ++i) {
        // A null record is drawn from an empty object; the const reference keeps that temporary
        // alive for the iteration.
        const Json& item = items[i].second ? *items[i].second : Json::object();
        button(g.buttons[i], player ? chooser_label(*player, item) : get_str(item, "name"), colors::button_normal,
               colors::button_hover);
    }
    draw::line(r, g.panel.x + GAP, g.divider_y, g.panel.x + g.panel.w - GAP, g.divider_y, colors::border);
    button(g.get_all, "Get All Items", GET_ALL_FILL, GET_ALL_HOVER);
    button(g.cancel, "Cancel", colors::button_normal, colors::button_hover);
}

}  // namespace tw
