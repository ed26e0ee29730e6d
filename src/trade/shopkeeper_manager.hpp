#pragma once
// The shops: each shopkeeper's stock (fixed wares, wares regenerated from a recipe, and what the player
// sold there), prices in the shop's currency (gold, or Quest Points at the Quest Gear trader), buying,
// selling, a short buyback list of the player's sales, and restocking. Wares are unlimited: buying one
// hands over a copy of its own (a fresh id that never respawns) and the ware stays on offer; a sold item
// is the one instance, recoverable until the buyback window closes.
// Prices come from the pure table in rules/shop_prices; every trade posts its own message, reports the
// hand-over to the item-state registry and passes gold income through the services' income path. It
// does not draw (the shop window lists and calls) and does not decide when a sold item leaves the
// shop for good (the registry's clock does, calling `cleanup_buyback_for_item` and `remove_sold_copies`).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/json_types.hpp"
#include "rules/shop_prices.hpp"
#include "shell/tick_manager.hpp"

namespace tw {

class GameConfig;
class GameServices;

inline constexpr const char* CURRENCY_GOLD = "gold";
inline constexpr const char* CURRENCY_POINTS = "points";
// Stock entry statuses: an unlimited ware, and an item the player sold (one instance).
inline constexpr const char* STOCK_WARE = "shopkeeper_item";
inline constexpr const char* STOCK_SOLD = "sold";

// Shop clocks, in rounds.
struct ShopTuning {
    int64_t buyback_window_ticks = 150;
    int64_t restock_interval_ticks = 900;
    // Buyback entries older than the window are swept on rounds that are multiples of this.
    int64_t buyback_sweep_ticks = 30;
    static ShopTuning from_config(const GameConfig& config);
};

// One sale the player may undo: when it happened, what buying it back costs, and how many are waiting.
struct BuybackRecord {
    int64_t sell_tick = 0;
    int64_t buyback_price = 0;
    int64_t quantity = 0;
};

// A restock recipe: items of each category at one level.
struct RestockRecipe {
    int64_t level = 1;
    std::vector<std::pair<std::string, int64_t>> sets;
};

class ShopkeeperManager : public TickListener {
public:
    explicit ShopkeeperManager(GameServices& services);

    ShopTuning tuning;

    void on_tick(int64_t tick_number) override;
    std::string listener_name() const override { return "ShopkeeperManager"; }

    // Sets a shop up from its creature (stock on first contact; currency, personality and recipe
    // every time), or only makes sure its stock exists when no creature is given.
    void initialize_shopkeeper(const std::string& shop_id, const Json* mob = nullptr);
    // The stock, after a due restock.
    std::vector<RecordPtr>& get_shopkeeper_inventory(const std::string& shop_id);

    // Currency: CURRENCY_GOLD or CURRENCY_POINTS; the player's balance in it; its name for an amount
    // ("gold", "Quest Point", "Quest Points").
    std::string currency_for(std::string_view shop_id) const;
    int64_t balance_for(std::string_view shop_id) const;
    std::string currency_name(std::string_view shop_id, int64_t amount = 2) const;

    // Prices. A buy price is the buyback price only for the player's own sold entry while its window
    // lasts; an unlimited ware that shares the id keeps its ordinary price.
    int64_t calc_buy_price(const std::string& shop_id, const Json& item) const;
    int64_t calc_sell_price(const std::string& shop_id, const Json& item) const;

    // Buying: an unlimited ware with that id, else a sold entry with it. `buy_back` takes only a sold
    // entry; `buy_stock_entry` buys that very entry (the shop window knows which cell was clicked).
    bool buy_from_shopkeeper(const std::string& shop_id, const std::string& item_id);
    bool buy_back(const std::string& shop_id, const std::string& item_id);
    bool buy_stock_entry(const std::string& shop_id, const RecordPtr& entry);
    // Why the player cannot sell this pack item here (empty when the sale may go ahead).
    std::string sell_refusal(const std::string& shop_id, const Json& item) const;
    bool sell_to_shopkeeper(const std::string& shop_id, const std::string& item_id);
    // The id the last purchase handed over (a fresh id for a copy of an unlimited ware), or empty.
    const std::string& last_bought_id() const { return last_bought_id_; }

    void add_item_to_shopkeeper(const std::string& shop_id, const Json& item_data);
    bool remove_item_from_shopkeeper(const std::string& shop_id, const std::string& item_id);

    // The registry's calls when a sold item's shop time is over: its buyback entries go, and so does
    // every sold stock entry with that id (unlimited wares stay).
    void cleanup_buyback_for_item(const std::string& item_id);
    void remove_sold_copies(const std::string& item_id);

    // The buyback record of an item at a shop, or null; whether it still offers the item back (a
    // quantity above 0, inside the window).
    const BuybackRecord* buyback_for(const std::string& item_id, const std::string& shop_id) const;
    bool buyback_open(const std::string& item_id, const std::string& shop_id) const;
    // Whether a stock entry is an unlimited ware, or the player's sold item.
    static bool is_ware(const Json& entry);
    static bool is_sold(const Json& entry);

    std::map<std::string, std::vector<RecordPtr>> shopkeeper_inventories;
    // (item id, shop id) -> buyback record.
    std::map<std::pair<std::string, std::string>, BuybackRecord> recent_sales;
    std::map<std::string, PriceModifiers> shopkeeper_pricing;
    std::map<std::string, std::string> shopkeeper_currency;
    std::map<std::string, RestockRecipe> restock_recipes;
    std::map<std::string, int64_t> last_restock;
    // The per-shop counters behind restocked wares' ids, for saving (shop_state.cpp).
    Json restock_counters() const;
    void set_restock_counters(const Json& counters);

private:
    void restock_if_due(const std::string& shop_id);
    std::string next_restock_id(const std::string& shop_id);
    // The item cache's price for the id when it knows it, else the record's own.
    int64_t base_price(const Json& item) const;
    // Whether the authored cost behind base_price is a number of at least 0: a ware priced below
    // nothing, or not priced at all, would otherwise be given away.
    bool has_proper_cost(const Json& item) const;
    int64_t player_presence() const;
    bool pay(const std::string& shop_id, int64_t price);
    void refuse_price(const std::string& shop_id, int64_t price);
    RecordPtr find_stock(const std::string& shop_id, const std::string& item_id, bool wares, bool sold);

    GameServices& services_;
    std::map<std::string, int64_t> restock_counter_;
    std::string last_bought_id_;
};

}  // namespace tw
