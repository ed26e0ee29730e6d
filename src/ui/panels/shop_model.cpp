/*
 * Builds, orders and filters the two item lists of a shop window, places its parts, and decides
 * when a click or drag amounts to a trade. Trade rows become ShopEntry values, get sorted, and
 * then pass through filter_shop_entries, which keeps their order. layout_shop fixes the columns
 * and visible rows, and shop_cell_rect turns an entry's index and the scroll offset into a cell,
 * which shop_entry_at reuses for hit testing. Only ShopPointer holds state between calls: it
 * remembers the last press and the current drag, and answers buy, sell or none without trading
 * itself.
 */
#include "ui/panels/shop_model.hpp"

#include <algorithm>
#include <tuple>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/item_type_registry.hpp"
#include "data/utilities.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "ui/canvas.hpp"
#include "trade/trade_rows.hpp"

namespace tw {

namespace {

// Window parts (pixels).
constexpr int PANEL_SIDE = 10, PANEL_TOP = 50, PANEL_BOTTOM_ROOM = 60;
// The strips start 60 and 80 pixels in because the side's heading is drawn to the left of them.
constexpr int SHOP_FILTERS_LEFT = 60, PLAYER_FILTERS_LEFT = 80, FILTERS_TOP = 5, FILTERS_RIGHT_ROOM = 6;
// GRID_RIGHT_ROOM is taken off the whole panel width, so it includes the GRID_LEFT inset and
// leaves 12 pixels at the right, where the scrollbar goes.
constexpr int SHOP_GRID_TOP = 35, PLAYER_GRID_TOP = 55, GRID_LEFT = 10, GRID_RIGHT_ROOM = 22;
constexpr int SORT_W = 60, SORT_H = 20, SORT_STEP = 65, SORT_TOP = 25;
constexpr int CLOSE_BOX = 24;

// Lower-cased so that sorting ignores case; an entry without a record or a name sorts by its id.
std::string entry_name(const ShopEntry& e) { return to_lower(e.data ? get_str(*e.data, "name", e.id) : e.id); }
std::string entry_type(const ShopEntry& e) { return e.data ? get_str(*e.data, "item_type") : ""; }
int64_t entry_level(const ShopEntry& e) { return e.data ? get_int(*e.data, "level", 0) : 0; }

ShopEntry from_row(const TradeRow& row) {
    ShopEntry e;
    e.id = row.id;
    e.data = row.data;
    e.price = row.price;
    e.entry = row.entry;
    // Only a buyback row carries its quantity over; for the other kinds buyback_quantity stays 0.
    switch (row.kind) {
    case TradeRow::Kind::ware: e.type = ShopEntry::Type::for_sale; break;
    case TradeRow::Kind::buyback:
        e.type = ShopEntry::Type::buyback;
        e.buyback_quantity = row.quantity;
        break;
    case TradeRow::Kind::pack: e.type = ShopEntry::Type::player_item; break;
    }
    return e;
}

// An item with an appearance counts as known once that appearance is identified for its item type.
// Items without one, or without a record, are looked up by id.
bool is_identified_for(const Player& p, const ShopEntry& e) {
    if (!e.data) return p.is_item_identified(e.id);
    std::string appearance = get_str(*e.data, "appearance");
    if (!appearance.empty()) return p.is_appearance_identified(get_str(*e.data, "item_type"), appearance);
    return p.is_item_identified(e.id);
}

// Appends to side.filters and counts the rows, so it expects a fresh layout and must run before
// grid, which moves down by that count. A shop panel 385 wide has 385 - 60 - 6 = 319 pixels for
// buttons 22 apart, which fits 14 in a row.
void wrap_filters(ShopSideLayout& side, size_t count, int left) {
    int x = side.panel.x + left, y = side.panel.y + FILTERS_TOP;
    const int limit = side.panel.x + side.panel.w - FILTERS_RIGHT_ROOM;
    side.filter_rows = 1;
    for (size_t i = 0; i < count; ++i) {
        // A button that would pass the limit starts the next row (a row always takes one).
        if (x + FILTER_W > limit && x > side.panel.x + left) {
            x = side.panel.x + left;
            y += FILTER_ROW + FILTER_GAP;
            ++side.filter_rows;
        }
        side.filters.push_back(SDL_Rect{x, y, FILTER_W, FILTER_H});
        x += FILTER_W + FILTER_GAP;
    }
}

void grid(ShopSideLayout& side, int top) {
    side.grid_x = side.panel.x + GRID_LEFT;
    side.grid_y = side.panel.y + top + FILTER_ROW * (side.filter_rows - 1);
    // A 385 pixel panel gives (385 - 22) / 72 = 5 columns. Both counts are at least 1, even in a
    // tiny panel, because callers divide by columns.
    side.columns = std::max(1, (side.panel.w - GRID_RIGHT_ROOM) / SHOP_CELL_PITCH);
    side.visible_rows = std::max(1, (side.panel.y + side.panel.h - side.grid_y) / SHOP_CELL_PITCH);
}

}  // namespace

int category_rank(std::string_view item_type) {
    std::string t = to_upper(item_type);
    if (t == "WEAPON") return 0;
    if (t == "ARMOR") return 1;
    if (t == "RING" || t == "AMULET" || t == "JEWELRY") return 2;
    if (t == "TREASURE") return 3;
    if (t == "POTION") return 4;
    if (t == "SCROLL") return 5;
    if (t == "WAND") return 6;
    if (t == "STAFF") return 7;
    if (t == "ORB") return 8;
    // Unknown types and entries without a record, whose type is empty, sort behind all the named
    // groups.
    return 99;
}

std::vector<ShopEntry> shop_side_entries(ShopkeeperManager& shops, const std::string& shop_id, Player& player,
                                         const AssetManager* assets) {
    std::vector<ShopEntry> out;
    // The call lists both sides at once, and this function keeps only the shop half. The cast is
    // there because the listing takes a non-const pointer.
    TradeRows rows = list_trade_rows(shops, shop_id, player, const_cast<AssetManager*>(assets));
    for (const TradeRow& row : rows.shop) out.push_back(from_row(row));
    // The id settles ties between equal names. Entries that match even in id, such as a ware and a
    // buyback of the same item, keep the order in which they were listed.
    std::stable_sort(out.begin(), out.end(), [](const ShopEntry& a, const ShopEntry& b) {
        return std::make_tuple(category_rank(entry_type(a)), entry_level(a), entry_name(a), a.id) <
               std::make_tuple(category_rank(entry_type(b)), entry_level(b), entry_name(b), b.id);
    });
    return out;
}

void sort_player_side(std::vector<ShopEntry>& entries, ShopSortKey key, bool reversed) {
    std::stable_sort(entries.begin(), entries.end(), [&](const ShopEntry& a, const ShopEntry& b) {
        int ra = category_rank(entry_type(a)), rb = category_rank(entry_type(b));
        if (ra != rb) return ra < rb;
        // Within a rank only: the reverse flag never moves an item into another group.
        auto ka = key == ShopSortKey::name ? std::make_tuple(entry_name(a), a.price, std::string())
                                           : std::make_tuple(std::string(), a.price, entry_name(a));
        // Both branches build the same tuple type, with an empty string in the unused place, so
        // that one comparison serves either key. By price, items (b, 10), (a, 10), (c, 5) come out
        // as c, a, b, and reversed as b, a, c.
        auto kb = key == ShopSortKey::name ? std::make_tuple(entry_name(b), b.price, std::string())
                                           : std::make_tuple(std::string(), b.price, entry_name(b));
        // Reversing swaps the operands instead of negating the result: a negated comparison would
        // call equal items smaller than each other, which std::stable_sort does not allow.
        return reversed ? kb < ka : ka < kb;
    });
}

std::vector<ShopEntry> player_side_entries(ShopkeeperManager& shops, const std::string& shop_id, Player& player,
                                           const AssetManager* assets, ShopSortKey key, bool reversed) {
    std::vector<ShopEntry> out;
    TradeRows rows = list_trade_rows(shops, shop_id, player, const_cast<AssetManager*>(assets));
    for (const TradeRow& row : rows.pack) out.push_back(from_row(row));
    sort_player_side(out, key, reversed);
    return out;
}

std::vector<ShopEntry> filter_shop_entries(const std::vector<ShopEntry>& entries, const std::string& filter,
                                           const Player& player, const AssetManager* assets) {
    const std::string f = to_lower(filter);
    std::vector<ShopEntry> out;
    for (const ShopEntry& e : entries) {
        bool keep = false;
        if (f == "buyback") keep = e.type == ShopEntry::Type::buyback;
        else if (f.empty() || f == "all") keep = true;
        else if (f == "magic") {
            bool magic = false;
            if (e.data)
                if (const Json* traits = find_key(*e.data, "traits"); traits && traits->is_array())
                    for (const Json& t : *traits) magic |= t.is_string() && to_lower(t.get<std::string>()) == "magic";
            // A magic item that the player has not identified is left out, so this filter does not
            // give it away; it appears under "unidentified" instead.
            keep = magic && is_identified_for(player, e);
        } else if (f == "unidentified") {
            keep = !is_identified_for(player, e);
        } else if (assets) {
            // When the match gives no answer for this filter the entry is hidden. Without assets,
            // every filter that reaches this point shows nothing.
            keep = filter_type_match(*assets, f, entry_type(e)).value_or(false);
        }
        if (keep) out.push_back(e);
    }
    return out;
}

std::vector<std::string> shop_filters(const AssetManager& assets, ShopSide side) {
    std::vector<std::string> out;
    for (const std::string& f : filter_categories(assets)) out.push_back(to_lower(f));
    // Entries of the player's side never have the buyback type, so the filter would be empty
    // there.
    if (side == ShopSide::shop) out.push_back("buyback");
    return out;
}

std::string filter_button_text(const std::string& filter) {
    static const std::vector<std::pair<std::string, std::string>> TEXTS = {
        {"all", "All"},       {"magic", "M"},  {"weapon", "W"}, {"armor", "A"},        {"jewelry", "J"},
        {"treasure", "T"},    {"potion", "P"}, {"scroll", "S"}, {"wand", "Wd"},         {"staff", "Sf"},
        {"orb", "O"},         {"unidentified", "U"}, {"misc", "Mc"}, {"buyback", "Buy"}};
    // The lookup is exact and expects the lower-case names that shop_filters returns. A name not
    // in the table shows its first letter, so "food" would become "F".
    for (const auto& [name, text] : TEXTS)
        if (name == filter) return text;
    return filter.empty() ? "" : to_upper(filter.substr(0, 1));
}

ShopLayout layout_shop(const SDL_Rect& view, size_t shop_filter_count, size_t player_filter_count) {
    ShopLayout l;
    // The window shrinks with the view but not below 200 by 150. A 640 by 480 view gives 600 by
    // 440, panels 285 wide and 3 columns.
    const int w = std::max(200, std::min(SHOP_WIDTH, view.w - 2 * SHOP_VIEW_MARGIN));
    const int h = std::max(150, std::min(SHOP_HEIGHT, view.h - 2 * SHOP_VIEW_MARGIN));
    l.window = SDL_Rect{view.x + (view.w - w) / 2, view.y + (view.h - h) / 2, w, h};
    l.close_box = SDL_Rect{l.window.x + w - CLOSE_BOX - 6, l.window.y + 6, CLOSE_BOX, CLOSE_BOX};
    const int panel_w = (w - 3 * PANEL_SIDE) / 2;
    const int panel_h = h - PANEL_BOTTOM_ROOM;
    l.shop.panel = SDL_Rect{l.window.x + PANEL_SIDE, l.window.y + PANEL_TOP, panel_w, panel_h};
    l.player.panel = SDL_Rect{l.window.x + 2 * PANEL_SIDE + panel_w, l.window.y + PANEL_TOP, panel_w, panel_h};
    // Wrapping comes first, because the grids and the sort buttons are placed below however many
    // filter rows it produced.
    wrap_filters(l.shop, shop_filter_count, SHOP_FILTERS_LEFT);
    wrap_filters(l.player, player_filter_count, PLAYER_FILTERS_LEFT);
    grid(l.shop, SHOP_GRID_TOP);
    grid(l.player, PLAYER_GRID_TOP);
    const int sort_y = l.player.panel.y + SORT_TOP + FILTER_ROW * (l.player.filter_rows - 1);
    l.player.sort_name = SDL_Rect{l.player.panel.x + GRID_LEFT, sort_y, SORT_W, SORT_H};
    l.player.sort_price = SDL_Rect{l.player.panel.x + GRID_LEFT + SORT_STEP, sort_y, SORT_W, SORT_H};
    return l;
}

std::optional<SDL_Rect> shop_cell_rect(const ShopSideLayout& side, size_t index, int scroll_rows) {
    // Signed arithmetic lets entries scrolled off the top give a negative row, which is rejected
    // below. With 5 columns and a scroll of 2, entry 11 lands in row 11 / 5 - 2 = 0, column 1.
    const int row = static_cast<int>(index) / side.columns - scroll_rows;
    const int col = static_cast<int>(index) % side.columns;
    if (row < 0 || row >= side.visible_rows) return std::nullopt;
    return SDL_Rect{side.grid_x + col * SHOP_CELL_PITCH, side.grid_y + row * SHOP_CELL_PITCH, SHOP_CELL, SHOP_CELL};
}

std::optional<size_t> shop_entry_at(const ShopSideLayout& side, size_t count, int scroll_rows, int x, int y) {
    // Starts at the first entry on screen and stops at the first one below it, so the cost depends
    // on the visible cells and not on the list length. Cells are 70 wide on a pitch of 72, so a
    // point in the gap hits nothing.
    for (size_t i = static_cast<size_t>(std::max(0, scroll_rows)) * static_cast<size_t>(side.columns); i < count; ++i) {
        std::optional<SDL_Rect> cell = shop_cell_rect(side, i, scroll_rows);
        if (!cell) break;
        if (contains(*cell, x, y)) return i;
    }
    return std::nullopt;
}

ShopAction ShopPointer::press(ShopSide side, const std::string& id, int64_t now_ms) {
    // A press at 1000 ms followed by one at 1399 trades; at 1400 it counts as a new first press.
    if (last_ && last_->side == side && last_->id == id && now_ms - last_->time_ms < DOUBLE_CLICK_MS) {
        // Forgetting the press keeps a quick third click from trading again, and dropping the drag
        // keeps the coming release from doing so.
        last_.reset();
        dragging_.reset();
        return side == ShopSide::shop ? ShopAction::buy : ShopAction::sell;
    }
    last_ = ShopClick{side, id, now_ms};
    dragging_ = last_;
    return ShopAction::none;
}

ShopAction ShopPointer::release(std::optional<ShopSide> over_panel) {
    if (!dragging_) return ShopAction::none;
    ShopSide from = dragging_->side;
    // Only the drag ends here. last_ stays, because the release between the two presses of a
    // double click must not break the pair.
    dragging_.reset();
    if (!over_panel || *over_panel == from) return ShopAction::none;
    return from == ShopSide::shop ? ShopAction::buy : ShopAction::sell;
}

}  // namespace tw
