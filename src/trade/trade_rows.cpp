/*
 * Builds the two lists of a trade window, the shop's offers and the player's pack, with names,
 * prices and refusals taken from ShopkeeperManager. It makes no trade itself, but listing may
 * restock the shop and identifies its wares for the player.
 */
#include "trade/trade_rows.hpp"

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "trade/shopkeeper_manager.hpp"

namespace tw {

// Walks the stock twice so that unlimited wares come before the player's buybacks in `rows.shop`.
TradeRows list_trade_rows(ShopkeeperManager& shops, const std::string& shop_id, Player& player, AssetManager* assets) {
    TradeRows rows;
    // Copies the list of pointers, not the records: `row.entry` still refers to the very stock
    // entry, as buy_stock_entry needs.
    std::vector<RecordPtr> stock = shops.get_shopkeeper_inventory(shop_id);
    for (const RecordPtr& entry : stock) {
        if (!entry || !ShopkeeperManager::is_ware(*entry)) continue;
        TradeRow row;
        row.kind = TradeRow::Kind::ware;
        row.id = get_str(*entry, "id");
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
        // A sold entry whose window has closed may still be in stock; it is left out here.
        if (!sale || !shops.buyback_open(id, shop_id)) continue;
        TradeRow row;
        row.kind = TradeRow::Kind::buyback;
        row.id = id;
        row.name = cap_first(item_name(*entry, id));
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
        // A pack entry may be a full record or only refer to an item by id, in which case its data
        // comes from the assets. Entries without usable data are skipped.
        row.data = entry->is_object() ? entry : assets ? assets->get_item_data(row.id) : nullptr;
        if (!row.data || !row.data->is_object()) continue;
        // Works on a copy, so writing the id for the price and refusal checks leaves the shared
        // record untouched.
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
    return std::to_string(price) + (currency == CURRENCY_POINTS ? "qp" : "g");
}

}  // namespace tw
