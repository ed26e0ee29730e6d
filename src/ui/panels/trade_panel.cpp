/*
 * Turns a shop's stock and the player's pack into priced rows, places them in two lists, and turns
 * pointer and key events into buying, selling, scrolling or closing. Opening stores the
 * shopkeeper's record, and refresh() then builds the rows from the shop manager and the player; a
 * stored record is also what marks the view as open. Events go through handle_event() to click()
 * or scroll(), and a click on a row reaches trade(), which rebuilds the rows afterwards. The
 * layout is worked out anew from the view rectangle wherever it is needed, so hit tests and
 * painting use the same geometry.
 */
#include "ui/panels/trade_panel.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "services/game_services.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "ui/canvas.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"

namespace tw {

namespace {

const Color ROW_HOVER = rgb(55, 55, 85);
const Color ROW_REFUSED = rgb(120, 90, 90);
// Half-transparent black (alpha 128 of 255), laid over the whole view so that the world dims
// behind the window.
const Color WASH = rgb(0, 0, 0, 128);

// Cuts a label from the end until it fits the width.
std::string fit(TextCache& text, std::string label, int width, int size) {
    // A label that fits is returned untouched. Otherwise the dots are measured together with the
    // shortened label, so the result fits as a whole; the loop stops at one char, so a very narrow
    // width can still be exceeded.
    if (text.measure(label, size).x <= width) return label;
    while (label.size() > 1 && text.measure(label + "...", size).x > width) label.pop_back();
    return label + "...";
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Rows

TradeRows list_trade_rows(ShopkeeperManager& shops, const std::string& shop_id, Player& player, AssetManager* assets) {
    // The stock is walked twice so that the buyback rows come after the wares whatever their order
    // in the stock. Building the list also changes the player, since each ware listed is
    // identified.
    TradeRows rows;
    std::vector<RecordPtr> stock = shops.get_shopkeeper_inventory(shop_id);
    for (const RecordPtr& entry : stock) {
        if (!entry || !ShopkeeperManager::is_ware(*entry)) continue;
        TradeRow row;
        row.kind = TradeRow::Kind::ware;
        row.id = get_str(*entry, "id");
        // The id serves as the fallback name here and in the other two passes.
        row.name = cap_first(item_name(*entry, row.id));
        row.price = shops.calc_buy_price(shop_id, *entry);
        row.entry = entry;
        row.data = entry;
        player.identify_item(row.id);
        rows.shop.push_back(std::move(row));
    }
    for (const RecordPtr& entry : stock) {
        if (!entry || !ShopkeeperManager::is_sold(*entry)) continue;
        std::string id = get_str(*entry, "id");
        const BuybackRecord* sale = shops.buyback_for(id, shop_id);
        // Needs both a sale on record for this shop and a buyback that is still open; otherwise
        // the sold entry gets no row.
        if (!sale || !shops.buyback_open(id, shop_id)) continue;
        TradeRow row;
        row.kind = TradeRow::Kind::buyback;
        row.id = id;
        row.name = cap_first(item_name(*entry, id));
        // The price comes from the sale record, not from calc_buy_price() as it does for a ware.
        row.price = sale->buyback_price;
        row.quantity = sale->quantity;
        row.entry = entry;
        row.data = entry;
        rows.shop.push_back(std::move(row));
    }
    for (const RecordPtr& entry : player.inventory) {
        if (!entry) continue;
        TradeRow row;
        row.kind = TradeRow::Kind::pack;
        row.id = get_item_id(entry);
        row.entry = entry;
        // A pack entry is either a full record or a bare id. A bare id is looked up through the
        // assets, and if that yields no object the item gets no row at all.
        row.data = entry->is_object() ? entry : assets ? assets->get_item_data(row.id) : nullptr;
        if (!row.data || !row.data->is_object()) continue;
        // Works on a copy, because the id has to be present for the pricing and refusal calls and
        // writing it into the record itself would change data held elsewhere. row.data keeps
        // pointing at the unchanged record.
        Json data = *row.data;
        data["id"] = row.id;
        row.name = cap_first(item_name(data, row.id));
        row.price = shops.calc_sell_price(shop_id, data);
        row.refusal = shops.sell_refusal(shop_id, data);
        rows.pack.push_back(std::move(row));
    }
    return rows;
}

std::string trade_price_text(int64_t price, const std::string& currency) {
    // Any currency other than points is written as gold.
    return std::to_string(price) + (currency == CURRENCY_POINTS ? "qp" : "g");
}

std::string trade_row_hint(const TradeRow& row, const std::string& currency_name_for_price) {
    std::string price = std::to_string(row.price) + " " + currency_name_for_price;
    switch (row.kind) {
        case TradeRow::Kind::ware: return "Buy " + row.name + " for " + price + ".";
        case TradeRow::Kind::buyback: return "Buy back " + row.name + " for " + price + ".";
        case TradeRow::Kind::pack:
            // A refusal replaces the whole sentence, so no price is named for an item the shop
            // will not take. The sale sentence says gold whatever the shop's own currency is.
            if (!row.refusal.empty()) return row.refusal;
            return "Sell " + row.name + " for " + std::to_string(row.price) + " gold.";
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------
// Layout

TradeLayout trade_layout(const SDL_Rect& view) {
    TradeLayout l;
    // The lower bounds win over the margin: in a view narrower than 340 the window stays 300 wide.
    // With an 800 x 600 view at the origin the window is 760 x 540 at (20, 30).
    int w = std::max(300, std::min(TRADE_MAX_WIDTH, view.w - 2 * TRADE_MARGIN));
    int h = std::max(240, std::min(TRADE_MAX_HEIGHT, view.h - 2 * TRADE_MARGIN));
    l.window = SDL_Rect{view.x + (view.w - w) / 2, view.y + (view.h - h) / 2, w, h};
    l.close_box = SDL_Rect{l.window.x + w - TRADE_CLOSE_BOX - 6, l.window.y + 6, TRADE_CLOSE_BOX, TRADE_CLOSE_BOX};
    // Three pads: left edge, between the columns, right edge. A width of 760 gives columns of 365.
    int column_w = (w - 3 * TRADE_PAD) / 2;
    int top = l.window.y + TRADE_TITLE_HEIGHT + TRADE_HEADING_HEIGHT;
    int list_h = h - TRADE_TITLE_HEIGHT - TRADE_HEADING_HEIGHT - TRADE_FOOTER_HEIGHT;
    l.visible_rows = std::max(1, list_h / TRADE_ROW_HEIGHT);
    // Cuts the list down to whole rows, so that no partial row is painted or clicked. A height of
    // 540 leaves 426 pixels, which makes 15 rows and a list of 420.
    list_h = l.visible_rows * TRADE_ROW_HEIGHT;
    l.shop_list = SDL_Rect{l.window.x + TRADE_PAD, top, column_w, list_h};
    l.pack_list = SDL_Rect{l.window.x + 2 * TRADE_PAD + column_w, top, column_w, list_h};
    l.footer = SDL_Rect{l.window.x + TRADE_PAD, l.window.y + h - TRADE_FOOTER_HEIGHT + 4, w - 2 * TRADE_PAD,
                        TRADE_FOOTER_HEIGHT - 8};
    return l;
}

std::optional<size_t> trade_row_at(const SDL_Rect& list, int first_row, size_t rows, int x, int y) {
    // Must come before the division, which rounds toward zero: a point 10 pixels above the list
    // would otherwise count as its first row.
    if (!contains(list, x, y)) return std::nullopt;
    // With the list at y 94, first_row 3 and the pointer at y 150, the offset 56 / 28 is 2, so the
    // index is 5. With only 5 rows that spot is empty and gives no row.
    int64_t index = static_cast<int64_t>(first_row) + (y - list.y) / TRADE_ROW_HEIGHT;
    if (index < 0 || index >= static_cast<int64_t>(rows)) return std::nullopt;
    return static_cast<size_t>(index);
}

// ---------------------------------------------------------------------------------------------------
// The panel

TradePanel::TradePanel(GameServices& services) : services_(services) {}

std::string TradePanel::shop_id() const { return shopkeeper_ ? get_str(*shopkeeper_, "id") : std::string(); }

void TradePanel::open(const RecordPtr& shopkeeper) {
    ShopkeeperManager* shops = services_.shopkeeper_manager();
    // A record that cannot serve as a shop is ignored, and whatever was open before stays as it
    // is.
    if (!shopkeeper || !shopkeeper->is_object() || !shops || get_str(*shopkeeper, "id").empty()) return;
    // Stored before anything else, because shop_id() and refresh() both read it.
    shopkeeper_ = shopkeeper;
    shops->initialize_shopkeeper(shop_id(), shopkeeper.get());
    shop_first_ = 0;
    pack_first_ = 0;
    refresh();
}

void TradePanel::close() {
    shopkeeper_ = nullptr;
    rows_ = {};
}

void TradePanel::refresh() {
    ShopkeeperManager* shops = services_.shopkeeper_manager();
    Player* player = services_.player();
    // Without a shop manager or a player the rows last listed are kept.
    if (!active() || !shops || !player) return;
    rows_ = list_trade_rows(*shops, shop_id(), *player, services_.assets());
    int visible = layout().visible_rows;
    // A trade can shorten a list, so the offsets are pulled back: with 15 visible, going from 20
    // rows to 19 lowers the last allowed offset from 5 to 4. The inner max keeps the upper bound
    // at 0 for short lists, as std::clamp needs bounds in order.
    shop_first_ = std::clamp(shop_first_, 0, std::max(0, static_cast<int>(rows_.shop.size()) - visible));
    pack_first_ = std::clamp(pack_first_, 0, std::max(0, static_cast<int>(rows_.pack.size()) - visible));
}

// The pointer returned leads into rows_, so it holds only until the next refresh() or close().
const TradeRow* TradePanel::hovered() const {
    if (!active()) return nullptr;
    TradeLayout l = layout();
    if (auto i = trade_row_at(l.shop_list, shop_first_, rows_.shop.size(), mouse_x_, mouse_y_)) return &rows_.shop[*i];
    if (auto i = trade_row_at(l.pack_list, pack_first_, rows_.pack.size(), mouse_x_, mouse_y_)) return &rows_.pack[*i];
    return nullptr;
}

std::string TradePanel::hover_hint() const {
    const TradeRow* row = hovered();
    ShopkeeperManager* shops = services_.shopkeeper_manager();
    if (!row || !shops) return {};
    return trade_row_hint(*row, shops->currency_name(shop_id(), row->price));
}

bool TradePanel::trade(const TradeRow& row) {
    ShopkeeperManager* shops = services_.shopkeeper_manager();
    if (!shops) return false;
    // A pack row is sold by its id, while wares and buyback rows are both bought through their
    // stock entry. A refused row is passed on too; the decision is left to the shop manager.
    bool done = row.kind == TradeRow::Kind::pack ? shops->sell_to_shopkeeper(shop_id(), row.id)
                                                 : shops->buy_stock_entry(shop_id(), row.entry);
    // Runs whether or not the trade succeeded, and replaces rows_, so references into the old rows
    // end here.
    refresh();
    return done;
}

void TradePanel::click(int x, int y) {
    if (!active()) return;
    TradeLayout l = layout();
    // Tested before the lists, so a click that closes the view never trades as well.
    if (contains(l.close_box, x, y) || !contains(l.window, x, y)) {
        close();
        return;
    }
    if (auto i = trade_row_at(l.shop_list, shop_first_, rows_.shop.size(), x, y)) {
        // Copied, not referenced: trade() rebuilds rows_ while its caller's row is still in use.
        TradeRow row = rows_.shop[*i];
        trade(row);
    } else if (auto j = trade_row_at(l.pack_list, pack_first_, rows_.pack.size(), x, y)) {
        TradeRow row = rows_.pack[*j];
        trade(row);
    }
}

void TradePanel::scroll(int x, int y, int notches) {
    TradeLayout l = layout();
    auto step = [&](int& first, size_t count) {
        // One notch moves one row, and a positive count moves toward the top: from offset 2, three
        // notches up stop at 0. Each list keeps its own offset.
        first = std::clamp(first - notches, 0, std::max(0, static_cast<int>(count) - l.visible_rows));
    };
    if (contains(l.shop_list, x, y)) step(shop_first_, rows_.shop.size());
    else if (contains(l.pack_list, x, y)) step(pack_first_, rows_.pack.size());
}

void TradePanel::update(int mouse_x, int mouse_y) {
    mouse_x_ = mouse_x;
    mouse_y_ = mouse_y;
}

bool TradePanel::handle_event(const SDL_Event& event) {
    if (!active()) return false;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Every button moves the stored pointer position, but only the left one clicks. The
            // event counts as taken even when the click closes the view, so it does not go on to
            // whatever lies beneath.
            update(event.button.x, event.button.y);
            if (event.button.button == SDL_BUTTON_LEFT) click(event.button.x, event.button.y);
            return true;
        case SDL_MOUSEBUTTONUP: return true;
        case SDL_MOUSEMOTION:
            update(event.motion.x, event.motion.y);
            return true;
        case SDL_MOUSEWHEEL: {
            // SDL reports flipped scrolling with the sign reversed; negating it makes positive
            // mean up in both cases.
            int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            // Uses the position stored by the last motion, button or update() call to choose the
            // list.
            scroll(mouse_x_, mouse_y_, notches);
            return true;
        }
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE) close();
            // All key presses are taken, not just Escape, so they do not act elsewhere while
            // trading. Key releases fall to the default and are passed on.
            return true;
        default: return false;
    }
}

void TradePanel::draw(const Canvas& canvas) {
    SDL_Renderer* r = canvas.renderer;
    if (!active() || !r) return;
    ShopkeeperManager* shops = services_.shopkeeper_manager();
    AssetManager* assets = services_.assets();
    TradeLayout l = layout();
    // Needed for the alpha of the wash; without blending it would cover the world in solid black.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    draw::fill_rect(r, view_, WASH);
    draw::fill_rect(r, l.window, colors::panel_bg);
    draw::frame_rect(r, l.window, colors::border, 2);
    draw::fill_rect(r, l.close_box, colors::red);
    // May be null, in which case the boxes, rows and icons are still painted and only the writing
    // is left out.
    TextCache* text = canvas.text;
    std::string currency = shops ? shops->currency_for(shop_id()) : CURRENCY_GOLD;
    if (text) {
        std::string title = "Shop - " + cap_first(get_str(*shopkeeper_, "name", "shopkeeper"));
        text->draw(title, l.window.x + TRADE_PAD, l.window.y + 8, colors::text_heading, font_sizes::large, true);
        text->draw_centered("X", l.close_box.x + l.close_box.w / 2, l.close_box.y + 2, colors::white, font_sizes::normal, true);
        text->draw("For sale", l.shop_list.x, l.shop_list.y - TRADE_HEADING_HEIGHT + 2, colors::text_heading, font_sizes::small, true);
        text->draw("Your pack (click to sell)", l.pack_list.x, l.pack_list.y - TRADE_HEADING_HEIGHT + 2, colors::text_heading,
                   font_sizes::small, true);
    }
    const TradeRow* hover = hovered();
    // Takes the rows by reference, since the hovered row is recognised by its address and a copy
    // would never match.
    auto draw_list = [&](const SDL_Rect& list, const std::vector<TradeRow>& rows, int first, bool shop_side) {
        draw::fill_rect(r, list, colors::inventory_bg);
        draw::frame_rect(r, list, colors::border, 1);
        for (int i = 0; i < l.visible_rows && first + i < static_cast<int>(rows.size()); ++i) {
            const TradeRow& row = rows[static_cast<size_t>(first + i)];
            SDL_Rect band{list.x + 1, list.y + i * TRADE_ROW_HEIGHT, list.w - 2, TRADE_ROW_HEIGHT};
            if (&row == hover) draw::fill_rect(r, band, ROW_HOVER);
            SDL_Rect icon{band.x + 2, band.y + (TRADE_ROW_HEIGHT - TRADE_ICON) / 2, TRADE_ICON, TRADE_ICON};
            SDL_Texture* tex = assets && row.data ? assets->get_item_texture_for(*row.data, TRADE_ICON) : nullptr;
            // Without a texture, a square in the item's colour stands in for the icon.
            if (tex) draw::copy(r, tex, nullptr, &icon);
            else if (row.data) {
                Rgb c = AssetManager::get_item_color(*row.data);
                draw::fill_rect(r, icon, rgb(c.r, c.g, c.b));
            }
            if (!text) continue;
            bool refused = !row.refusal.empty();
            // Pack rows are priced in gold even at a shop that sells for points; a refused item
            // shows dashes in place of its price.
            std::string price = refused ? "--" : trade_price_text(row.price, shop_side ? currency : CURRENCY_GOLD);
            // Three items waiting at a price of 9 read "x3 back 9g", a single one just "back 9g".
            if (row.kind == TradeRow::Kind::buyback)
                price = (row.quantity > 1 ? "x" + std::to_string(row.quantity) + " " : "") + "back " + price;
            // The price is measured first because the name gets only the room left over. In a
            // 365-wide list the band is 363, so a price 30 wide leaves 289 for the name.
            SDL_Point price_size = text->measure(price, font_sizes::small);
            text->draw(price, band.x + band.w - price_size.x - 4, band.y + 5, refused ? ROW_REFUSED : colors::gold,
                       font_sizes::small);
            int room = band.w - TRADE_ICON - 12 - price_size.x - 8;
            text->draw(fit(*text, row.name, room, font_sizes::small), icon.x + TRADE_ICON + 6, band.y + 5,
                       refused ? colors::text_disabled : colors::text_normal, font_sizes::small);
        }
        if (rows.empty() && text)
            text->draw(shop_side ? "(nothing for sale)" : "(your pack is empty)", list.x + 6, list.y + 6, colors::text_disabled,
                       font_sizes::small);
        if (static_cast<int>(rows.size()) > l.visible_rows && text) {
            // Counts from 1: with 20 rows, 15 visible and an offset of 5 it reads "6-20 of 20
            // (wheel)". The min keeps the end within the list when the view has grown since the
            // offset was last clamped.
            std::string more = std::to_string(first + 1) + "-" +
                               std::to_string(std::min<int>(static_cast<int>(rows.size()), first + l.visible_rows)) + " of " +
                               std::to_string(rows.size()) + " (wheel)";
            SDL_Point s = text->measure(more, font_sizes::tiny);
            text->draw(more, list.x + list.w - s.x, list.y - 16, colors::text_disabled, font_sizes::tiny);
        }
    };
    draw_list(l.shop_list, rows_.shop, shop_first_, true);
    draw_list(l.pack_list, rows_.pack, pack_first_, false);
    if (!text) return;
    // The footer: what the row under the pointer would cost or pay, and what the player has to spend.
    std::string hint = hover_hint();
    // Also covers the case of no shop manager, where hover_hint() is empty even over a row.
    if (hint.empty()) hint = "Click a ware to buy it, or an item of your pack to sell it.";
    text->draw(fit(*text, hint, l.footer.w, font_sizes::small), l.footer.x, l.footer.y, hover ? colors::text_highlight : colors::mid_gray,
               font_sizes::small);
    int64_t balance = shops ? shops->balance_for(shop_id()) : 0;
    std::string purse = currency == CURRENCY_POINTS
                            ? "You have " + std::to_string(balance) + (balance == 1 ? " Quest Point" : " Quest Points")
                            : "You have " + std::to_string(balance) + " gold";
    text->draw(purse, l.footer.x, l.footer.y + 22, colors::gold, font_sizes::small);
}

}  // namespace tw
