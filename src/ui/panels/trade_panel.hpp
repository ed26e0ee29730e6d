#pragma once
// The trading view Talk opens with a shopkeeper or the Quest Gear trader: the shop's wares and the
// player's own sales (while they can be bought back) on the left, the player's pack on the right, each
// row with its price in the shop's currency. A click on a ware buys it, a click on a pack row sells it;
// the row under the pointer says in the footer exactly what the click will do and for how much, or why
// the shop will not take it. The rows and the layout are pure functions, tested headless; the panel only
// paints them and turns clicks into the shop manager's calls (which write the messages).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "data/json_types.hpp"

namespace tw {

class AssetManager;
class GameServices;
class Player;
class ShopkeeperManager;
struct Canvas;

// One priced row of the view.
struct TradeRow {
    enum class Kind { ware, buyback, pack };
    Kind kind = Kind::ware;
    std::string id;
    std::string name;
    int64_t price = 0;
    int64_t quantity = 1;  // how many a buyback row waits with
    std::string refusal;   // why a pack item cannot be sold here ("" when it can)
    RecordPtr entry;       // the stock entry, or the pack entry
    RecordPtr data;        // the item's full record (a pack entry that is a bare id is looked up)
};

struct TradeRows {
    std::vector<TradeRow> shop;  // wares in stock order, then the buyback rows
    std::vector<TradeRow> pack;  // the pack in its order
};

// The rows for a shop and the player. Listing a ware marks it identified for the player (shop wares
// are always known). Sold items show only while their buyback lasts, at the buyback price.
TradeRows list_trade_rows(ShopkeeperManager& shops, const std::string& shop_id, Player& player, AssetManager* assets);
// "18g", or "5qp" for a Quest Points shop.
std::string trade_price_text(int64_t price, const std::string& currency);
// What a click on the row would do, as the footer says it ("Buy dagger for 18 gold.", "Sell ... for ...",
// or the shop's refusal).
std::string trade_row_hint(const TradeRow& row, const std::string& currency_name_for_price);

// Geometry, in pixels.
inline constexpr int TRADE_MAX_WIDTH = 760;
inline constexpr int TRADE_MAX_HEIGHT = 540;
inline constexpr int TRADE_MARGIN = 20;   // kept free around the window inside the world view
inline constexpr int TRADE_PAD = 10;
inline constexpr int TRADE_TITLE_HEIGHT = 40;
inline constexpr int TRADE_HEADING_HEIGHT = 24;
inline constexpr int TRADE_FOOTER_HEIGHT = 50;
inline constexpr int TRADE_ROW_HEIGHT = 28;
inline constexpr int TRADE_ICON = 24;
inline constexpr int TRADE_CLOSE_BOX = 24;

struct TradeLayout {
    SDL_Rect window{};
    SDL_Rect close_box{};
    SDL_Rect shop_list{};  // rows area of the shop's column (below its heading)
    SDL_Rect pack_list{};
    SDL_Rect footer{};
    int visible_rows = 1;  // rows each list shows at once
};
// The window centred in the world view, at most TRADE_MAX_WIDTH x TRADE_MAX_HEIGHT.
TradeLayout trade_layout(const SDL_Rect& world_view);
// The index of the row under a point in a list scrolled by `first_row`, or none.
std::optional<size_t> trade_row_at(const SDL_Rect& list, int first_row, size_t rows, int x, int y);

class TradePanel {
public:
    explicit TradePanel(GameServices& services);

    bool active() const { return shopkeeper_ != nullptr; }
    const RecordPtr& shopkeeper() const { return shopkeeper_; }
    std::string shop_id() const;
    // Opens the view on a creature (the shop is set up from it), or closes it.
    void open(const RecordPtr& shopkeeper);
    void close();
    // The world view the window centres in.
    void set_view(const SDL_Rect& world_view) { view_ = world_view; }
    TradeLayout layout() const { return trade_layout(view_); }

    // While open the view takes every pointer event and key: clicks buy and sell, the wheel scrolls the
    // list under the pointer, Escape, the close box or a click outside closes it.
    bool handle_event(const SDL_Event& event);
    void update(int mouse_x, int mouse_y);
    void draw(const Canvas& canvas);

    // The rows as last listed (rebuilt on opening and after every trade).
    const TradeRows& rows() const { return rows_; }
    void refresh();
    // The row under the pointer, and what clicking it would do.
    const TradeRow* hovered() const;
    std::string hover_hint() const;
    // A left click at a point: a trade, closing, or nothing.
    void click(int x, int y);

private:
    bool trade(const TradeRow& row);
    void scroll(int x, int y, int notches);

    GameServices& services_;
    RecordPtr shopkeeper_;
    SDL_Rect view_{0, 0, 800, 600};
    TradeRows rows_;
    int shop_first_ = 0;
    int pack_first_ = 0;
    int mouse_x_ = -1;
    int mouse_y_ = -1;
};

}  // namespace tw
