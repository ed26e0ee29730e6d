#pragma once
// The shop window's pure half: the two priced lists (the shop's wares with the buyback entries, the
// player's pack), their order and the player side's sort, the filters, the window's geometry (panels,
// filter strips that wrap into rows, grids, sort buttons), and what a press, a release or a double
// click on it means. No drawing and no SDL events: the window paints this model and turns events into
// these calls; the trades themselves are the shop manager's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "data/json_types.hpp"

namespace tw {

class AssetManager;
class Player;
class ShopkeeperManager;

// One listed entry of either side.
struct ShopEntry {
    enum class Type { for_sale, buyback, player_item };
    std::string id;
    RecordPtr data;
    int64_t price = 0;
    Type type = Type::for_sale;
    int64_t buyback_quantity = 0;
    RecordPtr entry;  // the stock or pack entry itself
};

enum class ShopSide { shop, player };
enum class ShopSortKey { name, price };

// WEAPON 0, ARMOR 1, RING/AMULET/JEWELRY 2, TREASURE 3, POTION 4, SCROLL 5, WAND 6, STAFF 7, ORB 8,
// anything else 99.
int category_rank(std::string_view item_type);

// Wares in stock, then sold items whose buyback still waits; ordered by (rank, level, name, id).
// Listing a ware marks it identified for the player.
std::vector<ShopEntry> shop_side_entries(ShopkeeperManager& shops, const std::string& shop_id, Player& player,
                                         const AssetManager* assets);
// The pack, priced by the shop, in rank order and within a rank by the sort key (reversed on request).
std::vector<ShopEntry> player_side_entries(ShopkeeperManager& shops, const std::string& shop_id, Player& player,
                                           const AssetManager* assets, ShopSortKey key, bool reversed);
// Orders the player side in place (what player_side_entries does after listing).
void sort_player_side(std::vector<ShopEntry>& entries, ShopSortKey key, bool reversed);
// Keeps the entries a filter shows: "buyback", "all", a type, "magic" (identified and magic),
// "unidentified", "misc".
std::vector<ShopEntry> filter_shop_entries(const std::vector<ShopEntry>& entries, const std::string& filter,
                                           const Player& player, const AssetManager* assets);

// The filters of each side: the item-type registry's tabs (lower-cased), and "buyback" on the shop side.
std::vector<std::string> shop_filters(const AssetManager& assets, ShopSide side);
// "All", "M", "W", "A", "J", "T", "P", "S", "Wd", "Sf", "O", "U", "Mc", "Buy"; else the first letter.
std::string filter_button_text(const std::string& filter);

// Geometry.
inline constexpr int SHOP_WIDTH = 800, SHOP_HEIGHT = 600, SHOP_VIEW_MARGIN = 20;
inline constexpr int SHOP_CELL_PITCH = 72, SHOP_CELL = 70;
inline constexpr int FILTER_W = 20, FILTER_H = 18, FILTER_GAP = 2, FILTER_ROW = 20;
inline constexpr int64_t DOUBLE_CLICK_MS = 400;

struct ShopSideLayout {
    SDL_Rect panel{};
    std::vector<SDL_Rect> filters;   // one per filter, wrapped into rows
    int filter_rows = 1;
    int grid_x = 0, grid_y = 0, columns = 1, visible_rows = 1;
    SDL_Rect sort_name{}, sort_price{};  // the player side only
};
struct ShopLayout {
    SDL_Rect window{};
    SDL_Rect close_box{};
    ShopSideLayout shop;
    ShopSideLayout player;
};
ShopLayout layout_shop(const SDL_Rect& world_view, size_t shop_filter_count, size_t player_filter_count);
// The cell of entry `index` of a side scrolled by `scroll_rows`, when it is on screen.
std::optional<SDL_Rect> shop_cell_rect(const ShopSideLayout& side, size_t index, int scroll_rows);
// The index of the entry under a point, when one is.
std::optional<size_t> shop_entry_at(const ShopSideLayout& side, size_t count, int scroll_rows, int x, int y);

// Presses, releases and double clicks on items.
struct ShopClick {
    ShopSide side = ShopSide::shop;
    std::string id;
    int64_t time_ms = 0;
};
enum class ShopAction { none, buy, sell };
class ShopPointer {
public:
    // A left press on an item: a double click (same item, same side, under DOUBLE_CLICK_MS after the
    // last press) trades at once; any other press is remembered and starts a drag.
    ShopAction press(ShopSide side, const std::string& id, int64_t now_ms);
    // The release of a drag: over the other side's panel it trades; anywhere else nothing.
    ShopAction release(std::optional<ShopSide> over_panel);
    const std::optional<ShopClick>& dragging() const { return dragging_; }
    void cancel() { dragging_.reset(); }

private:
    std::optional<ShopClick> last_;
    std::optional<ShopClick> dragging_;
};

}  // namespace tw
