#pragma once
// The shop window: the shop's wares and buyback entries on the left, the player's pack on the right,
// two priced grids with filter strips (and the pack's Name/Price sort). Buying and selling happen by
// dragging a cell across, by a double click, or through the right-click menu (View / Buy / Sell). All
// rules, prices and messages are the shop manager's; the lists, order, filters and geometry come from
// shop_model; this class holds the window's state, turns events into those calls and paints.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "data/json_types.hpp"
#include "ui/canvas.hpp"
#include "ui/panels/shop_model.hpp"

namespace tw {

class GameServices;

// The shop's own right-click menu.
class ShopContextMenu {
public:
    static constexpr int WIDTH = 120, ROW = 30, PAD = 10;
    bool active = false;
    SDL_Rect rect{};
    std::vector<std::string> options;  // "View", then "Buy" or "Sell"
    ShopSide side = ShopSide::shop;
    std::string target;
    // Opens at the pointer, moved left or up to stay inside `window`.
    void show(ShopSide on, const std::string& id, int x, int y, const SDL_Rect& window);
    // The option under a point, when one is.
    std::optional<std::string> option_at(int x, int y) const;
};

class ShopUI {
public:
    explicit ShopUI(GameServices& services) : services_(services) {}

    bool active = false;
    // Opens for a SHOPKEEPER or QUESTGEAR creature; false for any other.
    bool activate(const RecordPtr& shopkeeper);
    void deactivate();
    // The world view the window is laid out in.
    void resize(const SDL_Rect& world_view);

    // While open it takes every mouse press, release, motion, wheel and key press.
    bool handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas);

    // State, for tests and the driver.
    const std::string& shop_id() const { return shop_id_; }
    const ShopLayout& layout() const { return layout_; }
    const std::vector<ShopEntry>& shop_side() const { return shop_shown_; }
    const std::vector<ShopEntry>& player_side() const { return player_shown_; }
    const std::vector<std::string>& filters(ShopSide side) const { return side == ShopSide::shop ? shop_filters_ : player_filters_; }
    const std::string& active_filter(ShopSide side) const { return side == ShopSide::shop ? shop_filter_ : player_filter_; }
    ShopSortKey sort_key() const { return sort_key_; }
    bool sort_reversed() const { return sort_reversed_; }
    const ShopContextMenu& context_menu() const { return menu_; }
    std::optional<ShopEntry> hovered() const;
    // Rebuilds both lists (after every trade, a filter or a sort change).
    void rebuild();
    // The trades, as the window makes them; false when the shop refused.
    bool buy(const std::string& id);
    bool sell(const std::string& id);

    // Pieces of the event handling, by point (tests press through these like a mouse would).
    void left_press(int x, int y, int64_t now_ms);
    void left_release(int x, int y);
    void right_press(int x, int y);
    void wheel(int x, int y, int notches);
    void pointer_moved(int x, int y) {
        mouse_x_ = x;
        mouse_y_ = y;
    }

private:
    const std::vector<ShopEntry>& shown(ShopSide side) const { return side == ShopSide::shop ? shop_shown_ : player_shown_; }
    const ShopSideLayout& side_layout(ShopSide side) const { return side == ShopSide::shop ? layout_.shop : layout_.player; }
    int& scroll(ShopSide side) { return side == ShopSide::shop ? shop_scroll_ : player_scroll_; }
    int scroll(ShopSide side) const { return side == ShopSide::shop ? shop_scroll_ : player_scroll_; }
    std::optional<std::pair<ShopSide, size_t>> entry_at(int x, int y) const;
    std::optional<ShopSide> panel_at(int x, int y) const;
    void trade(ShopSide side, const std::string& id);

    GameServices& services_;
    RecordPtr shopkeeper_;
    std::string shop_id_;
    SDL_Rect view_{0, 0, 800, 600};
    ShopLayout layout_;
    std::vector<std::string> shop_filters_, player_filters_;
    // Filters, sort and scroll persist between openings within a game.
    std::string shop_filter_ = "all", player_filter_ = "all";
    ShopSortKey sort_key_ = ShopSortKey::name;
    bool sort_reversed_ = false;
    int shop_scroll_ = 0, player_scroll_ = 0;
    std::vector<ShopEntry> shop_shown_, player_shown_;
    ShopPointer pointer_;
    ShopContextMenu menu_;
    int mouse_x_ = -1, mouse_y_ = -1;
};

}  // namespace tw
