/*
 * Runs the shop window: it opens for a shopkeeper, keeps the filtered lists of both sides, turns
 * input into trades and paints the result. activate, the filter and sort buttons and each
 * successful trade end in rebuild, which lists both sides again and pulls the scroll offsets back
 * into range. Input enters through handle_event, where an open context menu gets a press before
 * the window does. Indices from hit testing are valid only for the current lists, so anything that
 * outlives a rebuild is held by id. draw paints back to front, with the dragged item, tips, menu
 * and hover card on top.
 */
#include "ui/panels/shop_ui.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "services/game_services.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "ui/draw.hpp"
#include "ui/item_readout.hpp"
#include "trade/trade_rows.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui.hpp"
#include "ui/ui_style.hpp"
#include "ui/widgets/item_swatch.hpp"

namespace tw {

namespace {

constexpr int SWATCH_PADDING = 4;
constexpr int SWATCH_FONT_SIZE = 16;
constexpr int DRAG_MIN_W = 80, DRAG_MIN_H = 30;
constexpr int CARD_FONT = 16;
constexpr SDL_Color CLOSE_RED{170, 40, 40, 255};

// The name with its first letter capitalised, or the id when the record or its name is missing.
std::string entry_display_name(const ShopEntry& e) {
    return cap_first(e.data ? get_str(*e.data, "name", e.id) : e.id);
}

}  // namespace

// ---- Context menu ----

void ShopContextMenu::show(ShopSide on, const std::string& id, int x, int y, const SDL_Rect& window) {
    side = on;
    target = id;
    options = {"View", on == ShopSide::shop ? "Buy" : "Sell"};
    int h = ROW * static_cast<int>(options.size()) + PAD;
    // Moves the menu left and up to stay inside the window. The std::max below is applied last, so
    // in a window smaller than the menu the top left corner wins and the overflow goes right and
    // down.
    x = std::min(x, window.x + window.w - WIDTH);
    y = std::min(y, window.y + window.h - h);
    rect = SDL_Rect{std::max(window.x, x), std::max(window.y, y), WIDTH, h};
    active = true;
}

std::optional<std::string> ShopContextMenu::option_at(int x, int y) const {
    if (!active || !contains(rect, x, y)) return std::nullopt;
    // The 5 is the same top inset at which draw places the first option, so the two must change
    // together. Division truncates toward zero, so a point in that inset still counts as the first
    // option when ROW is larger than 5.
    int row = (y - rect.y - 5) / ROW;
    if (row < 0 || row >= static_cast<int>(options.size())) return std::nullopt;
    return options[static_cast<size_t>(row)];
}

// ---- Opening and lists ----

bool ShopUI::activate(const RecordPtr& shopkeeper) {
    if (!shopkeeper) return false;
    const std::string behavior = get_str(*shopkeeper, "behavior");
    if (behavior != "SHOPKEEPER" && behavior != "QUESTGEAR") return false;
    ShopkeeperManager* shops = services_.shopkeeper_manager();
    if (!shops) return false;
    shopkeeper_ = shopkeeper;
    shop_id_ = get_str(*shopkeeper, "id");
    // Has to precede rebuild, which asks the manager for this shop's rows.
    shops->initialize_shopkeeper(shop_id_, shopkeeper.get());
    if (const AssetManager* assets = services_.assets()) {
        shop_filters_ = shop_filters(*assets, ShopSide::shop);
        player_filters_ = shop_filters(*assets, ShopSide::player);
    }
    // A menu or drag left from before would still name an item of the earlier lists.
    menu_.active = false;
    pointer_.cancel();
    active = true;
    // The layout needs the filter counts set above, and rebuild needs the layout's columns and
    // visible rows to limit the scrolling. Changing this order would size one from stale data of
    // the other.
    layout_ = layout_shop(view_, shop_filters_.size(), player_filters_.size());
    rebuild();
    return true;
}

// Ends the interaction but keeps shop_id_, the lists and the filter choices. The menu and the drag
// are dropped so that they cannot act on the next opening.
void ShopUI::deactivate() {
    active = false;
    menu_.active = false;
    pointer_.cancel();
    shopkeeper_ = nullptr;
}

void ShopUI::resize(const SDL_Rect& world_view) {
    view_ = world_view;
    // Uses the same filter counts as activate, so that button i still belongs to filter i.
    layout_ = layout_shop(view_, shop_filters_.size(), player_filters_.size());
}

void ShopUI::rebuild() {
    ShopkeeperManager* shops = services_.shopkeeper_manager();
    Player* p = services_.player();
    // Without a manager, a player or a shop id the lists stay as they were instead of being
    // emptied.
    if (!shops || !p || shop_id_.empty()) return;
    const AssetManager* assets = services_.assets();
    // Sorting happens in the listing calls and filtering afterwards; the filter keeps the order,
    // so the shown list needs no second sort.
    shop_shown_ = filter_shop_entries(shop_side_entries(*shops, shop_id_, *p, assets), shop_filter_, *p, assets);
    player_shown_ = filter_shop_entries(player_side_entries(*shops, shop_id_, *p, assets, sort_key_, sort_reversed_),
                                        player_filter_, *p, assets);
    for (ShopSide side : {ShopSide::shop, ShopSide::player}) {
        const ShopSideLayout& l = side_layout(side);
        // Rounds up to whole rows: 11 entries in 5 columns make (11 + 4) / 5 = 3.
        int rows = (static_cast<int>(shown(side).size()) + l.columns - 1) / l.columns;
        // A trade or a narrower filter can shorten the list. With 7 visible rows, 40 entries allow
        // a scroll of 1; once 35 are left the limit is 0, and the view moves back instead of
        // showing an empty last row.
        scroll(side) = std::clamp(scroll(side), 0, std::max(0, rows - l.visible_rows));
    }
}

// Looks only through the entries the shop side currently shows, so an id hidden by the filter buys
// nothing. Returns whether the manager completed the purchase.
bool ShopUI::buy(const std::string& id) {
    ShopkeeperManager* shops = services_.shopkeeper_manager();
    if (!shops) return false;
    bool done = false;
    // The very entry shown (a buyback entry and a ware may share an id).
    for (const ShopEntry& e : shop_shown_)
        if (e.id == id && e.entry) {
            done = shops->buy_stock_entry(shop_id_, e.entry);
            break;
        }
    // Runs after the loop, because rebuild replaces shop_shown_ while the loop variable still
    // refers into it.
    if (done) rebuild();
    return done;
}

bool ShopUI::sell(const std::string& id) {
    ShopkeeperManager* shops = services_.shopkeeper_manager();
    if (!shops) return false;
    // Pack items are sold by id, without looking them up in the shown list. The lists are built
    // again only when the sale went through.
    bool done = shops->sell_to_shopkeeper(shop_id_, id);
    if (done) rebuild();
    return done;
}

void ShopUI::trade(ShopSide side, const std::string& id) {
    // The result is dropped: a refused trade leaves the lists and the window unchanged.
    if (side == ShopSide::shop) buy(id);
    else sell(id);
}

// ---- Pointer ----

std::optional<std::pair<ShopSide, size_t>> ShopUI::entry_at(int x, int y) const {
    // Each side is tested with its own scroll offset, so the index returned is a position in the
    // filtered list and not in the visible grid.
    for (ShopSide side : {ShopSide::shop, ShopSide::player})
        if (std::optional<size_t> i = shop_entry_at(side_layout(side), shown(side).size(), scroll(side), x, y))
            return std::make_pair(side, *i);
    return std::nullopt;
}

std::optional<ShopSide> ShopUI::panel_at(int x, int y) const {
    if (contains(layout_.shop.panel, x, y)) return ShopSide::shop;
    if (contains(layout_.player.panel, x, y)) return ShopSide::player;
    return std::nullopt;
}

std::optional<ShopEntry> ShopUI::hovered() const {
    // Returns a copy of the entry, so the caller holds no reference into a list that may be
    // rebuilt.
    if (auto hit = entry_at(mouse_x_, mouse_y_)) return shown(hit->first)[hit->second];
    return std::nullopt;
}

void ShopUI::left_press(int x, int y, int64_t now_ms) {
    // A press outside the window closes it just like the close box does. Testing this first means
    // that everything below handles only points inside the window.
    if (contains(layout_.close_box, x, y) || !contains(layout_.window, x, y)) {
        deactivate();
        return;
    }
    if (contains(layout_.player.sort_name, x, y) || contains(layout_.player.sort_price, x, y)) {
        ShopSortKey key = contains(layout_.player.sort_name, x, y) ? ShopSortKey::name : ShopSortKey::price;
        // Pressing the active key again flips the direction, while switching to the other key
        // starts in ascending order. Price, Price, Name therefore gives reversed prices after the
        // second press and ascending names after the third.
        if (key == sort_key_) sort_reversed_ = !sort_reversed_;
        else {
            sort_key_ = key;
            sort_reversed_ = false;
        }
        rebuild();
        return;
    }
    for (ShopSide side : {ShopSide::shop, ShopSide::player}) {
        const std::vector<SDL_Rect>& buttons = side_layout(side).filters;
        for (size_t i = 0; i < buttons.size() && i < filters(side).size(); ++i)
            if (contains(buttons[i], x, y)) {
                (side == ShopSide::shop ? shop_filter_ : player_filter_) = filters(side)[i];
                // The old offset refers to rows of another list, so a newly filtered side starts
                // at the top.
                scroll(side) = 0;
                rebuild();
                return;
            }
    }
    if (auto hit = entry_at(x, y)) {
        // Copied, not referenced: trade may rebuild the lists, which would destroy the string
        // while it is still in use.
        const std::string id = shown(hit->first)[hit->second].id;
        // A first press only arms a drag and returns none. A quick second press on the same item
        // returns the trade directly, and the release that follows finds no drag.
        if (pointer_.press(hit->first, id, now_ms) != ShopAction::none) trade(hit->first, id);
    }
}

void ShopUI::left_release(int x, int y) {
    // Copied before release, which clears the drag, because the trade still needs its side and id.
    std::optional<ShopClick> drag = pointer_.dragging();
    ShopAction action = pointer_.release(panel_at(x, y));
    if (drag && action != ShopAction::none) trade(drag->side, drag->id);
}

void ShopUI::right_press(int x, int y) {
    // The menu stores the id and not the index, so its target does not shift if the list is
    // rebuilt while it is open.
    if (auto hit = entry_at(x, y)) menu_.show(hit->first, shown(hit->first)[hit->second].id, x, y, layout_.window);
}

void ShopUI::wheel(int x, int y, int notches) {
    std::optional<ShopSide> side = panel_at(x, y);
    if (!side) return;
    const ShopSideLayout& l = side_layout(*side);
    int rows = (static_cast<int>(shown(*side).size()) + l.columns - 1) / l.columns;
    // One notch moves one row, within the same limits that rebuild applies.
    scroll(*side) = std::clamp(scroll(*side) + notches, 0, std::max(0, rows - l.visible_rows));
}

// While open, the shop takes key presses and all mouse input and returns true even when nothing
// happened. Other events return false and pass on to the caller.
bool ShopUI::handle_event(const SDL_Event& event) {
    if (!active) return false;
    switch (event.type) {
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE) deactivate();
        return true;
    case SDL_MOUSEBUTTONDOWN: {
        int x = event.button.x, y = event.button.y;
        if (menu_.active) {
            // Read before the menu is switched off, since option_at answers nothing for an
            // inactive menu.
            std::optional<std::string> option = menu_.option_at(x, y);
            // A press with any button closes the menu, on an option or beside it, and goes no
            // further: a click next to the menu neither closes the shop nor starts a drag.
            menu_.active = false;
            if (option == "View") {
                if (UI* ui = services_.ui()) ui->show_item_details(menu_.target);
            } else if (option == "Buy") {
                buy(menu_.target);
            } else if (option == "Sell") {
                sell(menu_.target);
            }
            return true;
        }
        if (event.button.button == SDL_BUTTON_LEFT) left_press(x, y, services_.now_ms());
        else if (event.button.button == SDL_BUTTON_RIGHT) right_press(x, y);
        return true;
    }
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) left_release(event.button.x, event.button.y);
        return true;
    case SDL_MOUSEMOTION:
        pointer_moved(event.motion.x, event.motion.y);
        return true;
    case SDL_MOUSEWHEEL:
        // SDL reports a wheel turn away from the user as positive, so the sign is flipped to make
        // that scroll toward the top. The position is the stored pointer position, not one taken
        // from the event.
        wheel(mouse_x_, mouse_y_, -event.wheel.y);
        return true;
    default: return false;
    }
}

// ---- Drawing ----

void ShopUI::draw(const Canvas& canvas) {
    if (!active || !canvas.renderer || !canvas.text) return;
    SDL_Renderer* r = canvas.renderer;
    TextCache& text = *canvas.text;
    ShopkeeperManager* shops = services_.shopkeeper_manager();
    // Without a manager the prices are still labelled, with gold as the currency.
    const std::string currency = shops ? shops->currency_for(shop_id_) : CURRENCY_GOLD;
    draw::fill_rect(r, SDL_Rect{0, 0, services_.screen_width(), services_.screen_height()}, rgb(0, 0, 0, 128));
    draw::fill_rect(r, layout_.window, colors::panel_bg);
    draw::frame_rect(r, layout_.window, colors::border, 2);
    std::string title = "Shop - " + cap_first(shopkeeper_ ? get_str(*shopkeeper_, "name", "Shopkeeper") : "Shopkeeper");
    // The balance appears in the title only for shops that trade in points, with the singular form
    // for exactly 1.
    if (currency == CURRENCY_POINTS && shops) {
        int64_t n = shops->balance_for(shop_id_);
        title += "   (you have " + std::to_string(n) + (n == 1 ? " Quest Point)" : " Quest Points)");
    }
    text.draw(title, layout_.window.x + 12, layout_.window.y + 12, colors::text_heading, font_sizes::large);
    draw::fill_rect(r, layout_.close_box, CLOSE_RED);
    text.draw_centered("X", layout_.close_box.x + layout_.close_box.w / 2, layout_.close_box.y + 3, colors::white,
                       font_sizes::normal, true);

    for (ShopSide side : {ShopSide::shop, ShopSide::player}) {
        const ShopSideLayout& l = side_layout(side);
        draw::fill_rect(r, l.panel, colors::inventory_bg);
        draw::frame_rect(r, l.panel, colors::border, 1);
        // Small enough to fit left of the filter strip.
        text.draw(side == ShopSide::shop ? "Shop" : "Your Items", l.panel.x + 6, l.panel.y + 6, colors::text_heading,
                  font_sizes::tiny, true);
        const std::vector<std::string>& fs = filters(side);
        // Both sizes bound the loop, because the rectangles come from the layout and the names
        // from the filter lists.
        for (size_t i = 0; i < l.filters.size() && i < fs.size(); ++i) {
            bool on = fs[i] == active_filter(side);
            draw::fill_rect(r, l.filters[i], on ? colors::button_active : colors::button_normal);
            draw::frame_rect(r, l.filters[i], colors::border, 1);
            text.draw_centered(filter_button_text(fs[i]), l.filters[i].x + l.filters[i].w / 2, l.filters[i].y + 2,
                               colors::text, font_sizes::tiny);
        }
        if (side == ShopSide::player) {
            for (ShopSortKey key : {ShopSortKey::name, ShopSortKey::price}) {
                const SDL_Rect& b = key == ShopSortKey::name ? l.sort_name : l.sort_price;
                bool on = key == sort_key_;
                draw::fill_rect(r, b, on ? colors::button_active : colors::button_normal);
                draw::frame_rect(r, b, colors::border, 1);
                std::string label = key == ShopSortKey::name ? "Name" : "Price";
                // Only the active key carries a direction mark, which changes with sort_reversed_.
                if (on) label += sort_reversed_ ? " \xE2\x86\x93" : " \xE2\x86\x91";
                text.draw_centered(label, b.x + b.w / 2, b.y + 2, colors::text, font_sizes::tiny);
            }
        }
        const std::vector<ShopEntry>& entries = shown(side);
        // Keeps swatches and price chips from spilling out of the panel. The clip applies to the
        // renderer as a whole, so it has to be lifted before anything outside this panel is
        // painted.
        SDL_RenderSetClipRect(r, &l.panel);
        // Starts at the first entry of the top visible row: a scroll of 2 with 5 columns begins at
        // entry 10. Cells follow in index order, so the first one without a rectangle ends the
        // loop.
        for (size_t i = static_cast<size_t>(scroll(side) * l.columns); i < entries.size(); ++i) {
            std::optional<SDL_Rect> cell = shop_cell_rect(l, i, scroll(side));
            if (!cell) break;
            const ShopEntry& e = entries[i];
            draw::fill_rect(r, *cell, colors::slot_bg);
            draw::frame_rect(r, *cell, colors::border, 1);
            // Only buyback entries show how many are waiting; any other entry is drawn with a
            // count of 1.
            int count = e.type == ShopEntry::Type::buyback ? static_cast<int>(e.buyback_quantity) : 1;
            draw_item_swatch(canvas, *cell, e.id, services_, SWATCH_PADDING, count, SWATCH_FONT_SIZE, e.data);
            std::string price = trade_price_text(e.price, currency);
            SDL_Point size = text.measure(price, font_sizes::tiny);
            SDL_Rect chip{cell->x + 5, cell->y + 5, size.x + 4, size.y};
            draw::fill_rect(r, chip, colors::black);
            text.draw(price, chip.x + 2, chip.y, colors::gold, font_sizes::tiny);
        }
        SDL_RenderSetClipRect(r, nullptr);
        // A thin scrollbar when the side overflows.
        int rows = (static_cast<int>(entries.size()) + l.columns - 1) / l.columns;
        if (rows > l.visible_rows) {
            SDL_Rect track{l.panel.x + l.panel.w - 6, l.grid_y, 4, l.panel.y + l.panel.h - l.grid_y - 4};
            // The thumb's share of the track equals the visible share of the rows, with a floor of
            // 15 pixels. A 501 pixel track with 7 of 10 rows visible gets 501 * 7 / 10 = 350;
            // multiplying before dividing keeps the integer ratio from collapsing to 0.
            int thumb_h = std::max(15, track.h * l.visible_rows / rows);
            // The free part of the track is spread over the possible offsets, so the thumb touches
            // the bottom exactly at the last one: 151 free pixels and 3 offsets give 0, 50, 100
            // and 151.
            int thumb_y = track.y + (track.h - thumb_h) * scroll(side) / std::max(1, rows - l.visible_rows);
            draw::fill_rect(r, track, colors::dark_gray);
            draw::fill_rect(r, SDL_Rect{track.x, thumb_y, track.w, thumb_h}, colors::mid_gray);
        }
    }

    // The floating name appears only once the pointer has left the panel where the drag began, so
    // a plain click does not flash it. Outside both panels it is drawn as well, although a release
    // there trades nothing.
    if (const std::optional<ShopClick>& drag = pointer_.dragging(); drag && panel_at(mouse_x_, mouse_y_) != drag->side) {
        // The id stands in when the dragged entry is not in the shown list.
        std::string name = drag->id;
        for (const ShopEntry& e : shown(drag->side))
            if (e.id == drag->id) name = entry_display_name(e);
        SDL_Point size = text.measure(name, font_sizes::small);
        SDL_Rect box{0, 0, std::max(DRAG_MIN_W, size.x + 10), std::max(DRAG_MIN_H, size.y + 6)};
        box.x = mouse_x_ - box.w / 2;
        box.y = mouse_y_ - box.h / 2;
        SDL_Color fill = colors::slot_bg;
        fill.a = 200;
        draw::fill_rect(r, box, fill);
        draw::frame_rect(r, box, colors::border, 1);
        text.draw_centered(name, box.x + box.w / 2, box.y + (box.h - size.y) / 2, colors::text, font_sizes::small);
    }

    // A filter button whose text is short for its name says the name.
    for (ShopSide side : {ShopSide::shop, ShopSide::player}) {
        const ShopSideLayout& l = side_layout(side);
        const std::vector<std::string>& fs = filters(side);
        // Drawn in a separate pass after both panels and their items, so that a tip at the edge of
        // one side is not painted over by the other.
        for (size_t i = 0; i < l.filters.size() && i < fs.size(); ++i) {
            if (!contains(l.filters[i], mouse_x_, mouse_y_) || filter_button_text(fs[i]) == fs[i]) continue;
            std::string name = cap_first(fs[i]);
            SDL_Point size = text.measure(name, font_sizes::tiny);
            SDL_Rect tip{mouse_x_ + 10, mouse_y_ - size.y - 8, size.x + 8, size.y + 4};
            draw::fill_rect(r, tip, colors::panel_bg);
            draw::frame_rect(r, tip, colors::border, 1);
            text.draw(name, tip.x + 4, tip.y + 2, colors::text, font_sizes::tiny);
        }
    }

    if (menu_.active) {
        draw::fill_rect(r, menu_.rect, colors::panel_bg);
        draw::frame_rect(r, menu_.rect, colors::panel_border, 2);
        for (size_t i = 0; i < menu_.options.size(); ++i)
            text.draw(menu_.options[i], menu_.rect.x + 10, menu_.rect.y + 5 + static_cast<int>(i) * ShopContextMenu::ROW + 4,
                      colors::text, font_sizes::normal);
        // An open menu replaces the hover card, which would otherwise be painted over it.
        return;
    }

    // The hover card of the item under the pointer.
    if (std::optional<ShopEntry> e = hovered(); e && !pointer_.dragging()) {
        // Entries on the shop's side are described from the record they carry. The player's items,
        // and entries without a record, go through the lookup by id.
        ReadoutLines lines = e->type == ShopEntry::Type::player_item || !e->data
                                 ? item_tooltip_lines(services_, e->id)
                                 : item_record_tooltip_lines(services_, *e->data);
        if (lines.empty()) return;
        int line_h = text.line_height(CARD_FONT) + 2;
        int w = 0;
        for (const ReadoutLine& l : lines) w = std::max(w, text.measure(l.text, CARD_FONT).x);
        SDL_Rect card{mouse_x_ + 16, mouse_y_ + 12, w + 16, line_h * static_cast<int>(lines.size()) + 8};
        // Keeps the card 4 pixels inside the window. With the window at x = 240, 800 wide, and a
        // card of 300, x stays between 244 and 736. The inner std::max covers a card wider than
        // the window: std::clamp requires the upper bound not to be below the lower one, so the
        // card is then pinned to the left.
        card.x = std::clamp(card.x, layout_.window.x + 4, std::max(layout_.window.x + 4, layout_.window.x + layout_.window.w - card.w - 4));
        card.y = std::clamp(card.y, layout_.window.y + 4, std::max(layout_.window.y + 4, layout_.window.y + layout_.window.h - card.h - 4));
        draw::fill_rect(r, card, colors::panel_bg);
        draw::frame_rect(r, card, colors::border, 1);
        int y = card.y + 4;
        for (const ReadoutLine& l : lines) {
            // The cursed line is recognised by its exact text, so it must match the wording that
            // the tooltip functions produce; any other line takes its colour from line_color.
            SDL_Color c = l.text == "** CURSED **" ? colors::red : line_color(l, colors::text);
            text.draw(l.text, card.x + 8, y, c, CARD_FONT);
            y += line_h;
        }
    }
}

}  // namespace tw
