#pragma once
// The priced rows of a trade between the player and a shop: the shop's wares, the player's own sales
// while they can still be bought back, and the pack with what the shop would pay (or why it will not
// buy). The shop window, the driver and the tests all list a trade through this one function, so the
// price a row shows is the price the shop manager charges.
#include <cstdint>
#include <string>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

class AssetManager;
class Player;
class ShopkeeperManager;

// One priced row of a trade: a ware, a sale waiting to be bought back, or an item of the pack.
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

}  // namespace tw
