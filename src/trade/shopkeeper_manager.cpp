/*
 * Keeps the shops' stock and prices and carries out trades between them and the player. State is
 * held per shop id, while buyback offers are keyed by item and shop together. A stock entry's
 * status decides its life: a ware is replaced by a fresh copy when bought, a sold item came from
 * the player and leaves the stock. Looking up stock opens the shop and may restock it, so entries
 * found earlier must be searched for again before use. Buying settles the price, takes payment and
 * then hands over a copy; selling passes the refusals first, then moves the item and opens a
 * buyback offer that ticks later expire.
 */
#include "trade/shopkeeper_manager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "actors/loot_spawner.hpp"
#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "items/item_manager.hpp"
#include "quests/journal.hpp"
#include "rules/saturating.hpp"
#include "shell/game_config.hpp"
#include "services/game_services.hpp"
#include "world/respawn_manager.hpp"

namespace tw {

namespace {

// A creature with this behavior makes its shop trade in Quest Points, which also means it buys
// nothing from the player.
constexpr const char* QUESTGEAR_BEHAVIOR = "QUESTGEAR";
constexpr const char* QUESTGEAR_REFUSAL = "\"I don't buy. Quest Points in, gear out. That's the trade.\"";
constexpr const char* CURSED_REFUSAL = "The shopkeeper recoils -- \"I'll not touch that cursed thing! Take it to a Witch.\"";
constexpr const char* UNSELLABLE = "This item cannot be sold.";
// Answers a ware whose cost is missing, not a number, negative or not finite. `base_price` would
// quietly turn a missing or negative cost into 0.
constexpr const char* UNPRICED_WARE = "The shopkeeper frowns -- \"That one has no proper price on it. Not for sale.\"";
constexpr const char* ALREADY_BOUGHT = "I've already bought that one from you.";
constexpr const char* NOT_AVAILABLE = "That item is not available.";
constexpr const char* NOT_HELD = "You don't have that item.";
constexpr const char* NO_DATA = "Error: Item data not found.";
// Restock recipes and Quest Point prices read from data stay inside these ranges.
constexpr int64_t MAX_RESTOCK_COUNT = 50;
constexpr int64_t MAX_RESTOCK_LEVEL = 1000;
constexpr int64_t MAX_QUEST_COST = 1'000'000;
// Restocked wares are numbered "{shop}-r0001", "{shop}-r0002", ...
constexpr const char* RESTOCK_MARK = "-r";

// The number is padded to at least four digits and never cut: 7 gives "-r0007" and 12345 gives
// "-r12345". The buffer holds any 64-bit value.
std::string restock_id(const std::string& shop_id, int64_t n) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%04lld", static_cast<long long>(n));
    return shop_id + RESTOCK_MARK + digits;
}

// The running number of a restock id of this shop, or 0.
int64_t restock_number(const std::string& shop_id, const std::string& id) {
    // Undoes `restock_id`: for shop "mira", "mira-r0012" gives 12, while "mira-r12x" or another
    // shop's id gives 0.
    std::string prefix = shop_id + RESTOCK_MARK;
    if (id.size() <= prefix.size() || id.compare(0, prefix.size(), prefix) != 0) return 0;
    int64_t n = 0;
    for (size_t i = prefix.size(); i < id.size(); ++i) {
        // The size test comes before the multiplication, so `n * 10` plus a digit stays near half
        // of `INT64_TOP` at most and cannot overflow.
        if (id[i] < '0' || id[i] > '9' || n > INT64_TOP / 20) return 0;
        n = n * 10 + (id[i] - '0');
    }
    return n;
}

RestockRecipe read_recipe(const Json& restock) {
    RestockRecipe recipe;
    // A missing level counts as 1, and values outside the range are pulled to its nearer end.
    recipe.level = std::clamp<int64_t>(get_int(restock, "level", 1), 1, MAX_RESTOCK_LEVEL);
    if (const Json* sets = find_key(restock, "sets"); sets && sets->is_array())
        for (const Json& pair : *sets) {
            // A set is a pair such as ["Swords", 3], stored as "swords" and 3. A malformed pair is
            // skipped without spoiling the rest.
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) continue;
            // A count of 80 becomes 50, and -2 becomes 0 and is dropped. If no set survives, the
            // caller keeps no recipe for the shop.
            int64_t count = std::clamp<int64_t>(as_int(pair[1]), 0, MAX_RESTOCK_COUNT);
            if (count > 0) recipe.sets.emplace_back(to_lower(pair[0].get<std::string>()), count);
        }
    return recipe;
}

}  // namespace

// Only these two values come from the configuration; the other fields, such as the sweep interval,
// keep the defaults of `ShopTuning`.
ShopTuning ShopTuning::from_config(const GameConfig& config) {
    ShopTuning t;
    t.buyback_window_ticks = config.shopkeeper_buyback_ticks();
    t.restock_interval_ticks = config.shop_restock_interval_ticks();
    return t;
}

ShopkeeperManager::ShopkeeperManager(GameServices& services) : services_(services) {}

// An entry whose status is neither ware nor sold can lie in the stock, but `find_stock` will not
// return it.
bool ShopkeeperManager::is_ware(const Json& entry) { return get_str(entry, "status") == STOCK_WARE; }
bool ShopkeeperManager::is_sold(const Json& entry) { return get_str(entry, "status") == STOCK_SOLD; }

// ---------------------------------------------------------------------------------------------------
// Opening and restocking

void ShopkeeperManager::initialize_shopkeeper(const std::string& shop_id, const Json* mob) {
    if (shop_id.empty()) return;
    // Fixed wares load only on the call that creates the shop. The first call for a shop therefore
    // has to bring its creature record; a call without one creates an empty stock, and later calls
    // no longer count as fresh.
    bool fresh = !shopkeeper_inventories.count(shop_id);
    if (fresh) {
        shopkeeper_inventories[shop_id] = {};
        shopkeeper_pricing[shop_id] = PriceModifiers{};
    }
    if (!mob || !mob->is_object()) return;
    std::vector<RecordPtr>& stock = shopkeeper_inventories[shop_id];
    if (fresh) {
        if (const Json* wares = find_key(*mob, "shopkeeper_inventory"); wares && wares->is_array())
            for (const Json& ware : *wares) {
                if (!ware.is_string()) continue;
                RecordPtr data = services_.get_item_data(ware.get<std::string>());
                if (!data || !data->is_object()) continue;
                // The item data is copied so that the shop's status marks stay on this entry and
                // do not reach the record it came from.
                auto entry = std::make_shared<Json>(*data);
                (*entry)["status"] = STOCK_WARE;
                (*entry)["status_time"] = services_.now_ms();
                stock.push_back(entry);
            }
    }
    // From here on the steps run on every call that brings a creature record, not only the first,
    // so each must be harmless to repeat.
    if (get_str(*mob, "behavior") == QUESTGEAR_BEHAVIOR) shopkeeper_currency[shop_id] = CURRENCY_POINTS;
    std::string personality = get_str(*mob, "personality");
    // A personality that sets no modifiers leaves the shop's present pricing alone instead of
    // resetting it.
    if (personality_sets_modifiers(personality)) shopkeeper_pricing[shop_id] = personality_modifiers(personality);
    // The recipe is read once per shop; a later call does not replace it.
    if (const Json* restock = find_key(*mob, "restock"); restock && restock->is_object() && !restock_recipes.count(shop_id)) {
        RestockRecipe recipe = read_recipe(*restock);
        if (!recipe.sets.empty()) restock_recipes[shop_id] = std::move(recipe);
    }
    // Starting the clock at opening puts the first restock a full interval away. A shop opened at
    // tick 100 with an interval of 50 restocks from tick 150; without this entry `restock_if_due`
    // would act at once.
    if (restock_recipes.count(shop_id) && !last_restock.count(shop_id))
        last_restock[shop_id] = services_.get_current_tick();
    // The running number starts above every restocked id the stock already holds.
    int64_t& counter = restock_counter_[shop_id];
    // Taking the larger value means a counter restored from a save is never lowered: with 20 saved
    // and "-r0012" in stock it stays 20.
    for (const RecordPtr& entry : stock)
        if (entry) counter = std::max(counter, restock_number(shop_id, get_str(*entry, "id")));
}

std::vector<RecordPtr>& ShopkeeperManager::get_shopkeeper_inventory(const std::string& shop_id) {
    // The shop is opened before the restock so that its stock exists. The reference returned is to
    // the live list, and a restock during this call can drop entries a caller found earlier.
    initialize_shopkeeper(shop_id);
    restock_if_due(shop_id);
    return shopkeeper_inventories[shop_id];
}

std::string ShopkeeperManager::next_restock_id(const std::string& shop_id) {
    AssetManager* assets = services_.assets();
    RespawnManager* registry = services_.respawn_manager();
    // An id is taken if the item assets, the respawn registry or any shop's stock knows it,
    // because lookups by id could not tell two such items apart.
    auto in_play = [&](const std::string& id) {
        if ((assets && assets->items.count(id)) || (registry && registry->record(id))) return true;
        for (const auto& [shop, stock] : shopkeeper_inventories)
            for (const RecordPtr& entry : stock)
                if (entry && get_str(*entry, "id") == id) return true;
        return false;
    };
    // Held by reference so the advance is kept. With the counter at 4 and number 5 taken, the
    // result is number 6 and the counter stays at 6.
    int64_t& counter = restock_counter_[shop_id];
    std::string id;
    do id = restock_id(shop_id, ++counter);
    while (in_play(id));
    return id;
}

void ShopkeeperManager::restock_if_due(const std::string& shop_id) {
    auto recipe = restock_recipes.find(shop_id);
    if (recipe == restock_recipes.end()) return;
    int64_t now = services_.get_current_tick();
    auto last = last_restock.find(shop_id);
    // Restocking happens on a visit, not on a tick. However many intervals have passed, one visit
    // brings one restock.
    if (last != last_restock.end() && now - last->second < tuning.restock_interval_ticks) return;
    // Stamped before the generator is looked up, so a call that produces nothing still waits a
    // full interval before the next attempt.
    last_restock[shop_id] = now;
    std::vector<RecordPtr>& stock = shopkeeper_inventories[shop_id];
    // The regenerated wares are replaced wholesale; fixed wares and the player's sales stay.
    std::erase_if(stock, [&](const RecordPtr& entry) {
        if (!entry || !get_bool(*entry, "restock_gen")) return false;
        // Any buyback offer under the removed ware's id for this shop goes with it, so no offer is
        // left pointing at vanished stock.
        recent_sales.erase({get_str(*entry, "id"), shop_id});
        return true;
    });
    ItemGenerator* generator = services_.item_generator();
    if (!generator) return;
    for (const auto& [category, count] : recipe->second.sets)
        for (int64_t i = 0; i < count; ++i) {
            Json item = generator->generate_item(recipe->second.level, services_.rng(), category);
            // A failed generation is skipped, not retried, so a set can come out smaller than its
            // count.
            if (!item.is_object()) continue;
            // The generated id is replaced by one of this shop's running numbers, the form
            // `restock_number` can read back.
            item["id"] = next_restock_id(shop_id);
            // Position and container fields describe a place in a grid or container, which an item
            // on a shop's shelf does not have.
            item.erase("grid_x");
            item.erase("grid_y");
            item.erase("container_id");
            // This mark is what lets the next restock tell generated wares from fixed ones and
            // remove only the former.
            item["restock_gen"] = true;
            item["status"] = STOCK_WARE;
            item["status_time"] = services_.now_ms();
            stock.push_back(std::make_shared<Json>(std::move(item)));
        }
}

void ShopkeeperManager::on_tick(int64_t tick_number) {
    // A sweep interval of 0 or less switches the sweep off and also keeps the remainder from
    // dividing by zero.
    if (tuning.buyback_sweep_ticks <= 0 || tick_number % tuning.buyback_sweep_ticks != 0) return;
    std::erase_if(recent_sales, [&](const auto& sale) {
        // Only the offer is removed; the item stays in stock. With a window of 60 and a sweep
        // every 25 ticks, an item sold at tick 100 loses its offer at 160, though the record goes
        // at 175. `buyback_open` checks the window itself, so the delay grants no extra time.
        return tick_number - sale.second.sell_tick >= tuning.buyback_window_ticks;
    });
}

// ---------------------------------------------------------------------------------------------------
// Currency and prices

std::string ShopkeeperManager::currency_for(std::string_view shop_id) const {
    // Only shops that differ from gold need an entry; an unknown shop counts as a gold shop.
    auto it = shopkeeper_currency.find(std::string(shop_id));
    return it == shopkeeper_currency.end() ? CURRENCY_GOLD : it->second;
}

int64_t ShopkeeperManager::balance_for(std::string_view shop_id) const {
    GameServices& services = const_cast<GameServices&>(services_);
    // A missing journal or player counts as a balance of 0, which fails any positive price.
    if (currency_for(shop_id) == CURRENCY_POINTS) {
        const Journal* journal = services.journal();
        return journal ? journal->quests().quest_points() : 0;
    }
    const Player* p = services.player();
    return p ? p->money : 0;
}

bool ShopkeeperManager::has_proper_cost(const Json& item) const {
    GameServices& services = const_cast<GameServices&>(services_);
    const Json* record = &item;
    std::string id = get_str(item, "id");
    // Looks in the asset cache first, as `base_price` does. The two must read the same record, or
    // this check would approve a cost other than the one charged.
    if (AssetManager* assets = services.assets(); assets && !id.empty())
        if (auto it = assets->items.find(id); it != assets->items.end() && it->second) record = it->second.get();
    const Json* cost = find_key(*record, "cost");
    // A cost of 0 is proper. The finite test keeps out infinities and NaN, which are numbers by
    // type but no price.
    return cost && cost->is_number() && std::isfinite(cost->get<double>()) && cost->get<double>() >= 0.0;
}

std::string ShopkeeperManager::currency_name(std::string_view shop_id, int64_t amount) const {
    if (currency_for(shop_id) == CURRENCY_POINTS) return amount == 1 ? "Quest Point" : "Quest Points";
    return "gold";
}

int64_t ShopkeeperManager::base_price(const Json& item) const {
    GameServices& services = const_cast<GameServices&>(services_);
    std::string id = get_str(item, "id");
    // The cache's record is the authored price; a held or generated item is its own record there.
    if (AssetManager* assets = services.assets(); assets && !id.empty())
        if (auto it = assets->items.find(id); it != assets->items.end() && it->second)
            return std::clamp<int64_t>(get_int(*it->second, "cost", 0), 0, MAX_BASE_PRICE);
    // A negative or missing cost becomes 0, which `sell_refusal` then treats as unsellable.
    return std::clamp<int64_t>(get_int(item, "cost", 0), 0, MAX_BASE_PRICE);
}

int64_t ShopkeeperManager::player_presence() const {
    const Player* p = const_cast<GameServices&>(services_).player();
    // Without a player or a presence stat the par value is used, so prices can still be worked
    // out.
    if (!p) return PRESENCE_PAR;
    auto it = p->stats.find("presence");
    return it == p->stats.end() ? PRESENCE_PAR : it->second;
}

bool ShopkeeperManager::buyback_open(const std::string& item_id, const std::string& shop_id) const {
    const BuybackRecord* sale = buyback_for(item_id, shop_id);
    // An offer is closed once its window ends or its quantity is used up, even while the record is
    // still stored. The strict comparison matches the sweep, which removes at exactly the window's
    // length.
    return sale && sale->quantity > 0 && services_.get_current_tick() - sale->sell_tick < tuning.buyback_window_ticks;
}

// The pointer leads into `recent_sales` and is good only until that record is erased.
const BuybackRecord* ShopkeeperManager::buyback_for(const std::string& item_id, const std::string& shop_id) const {
    auto it = recent_sales.find({item_id, shop_id});
    return it == recent_sales.end() ? nullptr : &it->second;
}

int64_t ShopkeeperManager::calc_buy_price(const std::string& shop_id, const Json& item) const {
    // Quest Point prices come straight from the entry's `quest_cost`; personality and presence do
    // not touch them.
    if (currency_for(shop_id) == CURRENCY_POINTS) return std::clamp<int64_t>(get_int(item, "quest_cost", 0), 0, MAX_QUEST_COST);
    std::string id = get_str(item, "id");
    // `buyback_open` has just found this record, so the pointer cannot be null. Once the window
    // has closed, the sold item falls through to the ordinary buying price.
    if (is_sold(item) && buyback_open(id, shop_id)) return buyback_for(id, shop_id)->buyback_price;
    auto pricing = shopkeeper_pricing.find(shop_id);
    PriceModifiers modifiers = pricing == shopkeeper_pricing.end() ? PriceModifiers{} : pricing->second;
    return shop_buy_price(base_price(item), modifiers, player_presence());
}

int64_t ShopkeeperManager::calc_sell_price(const std::string& shop_id, const Json& item) const {
    // Works from the same base price, modifiers and presence as buying, so a change to any of them
    // moves both sides of the trade.
    auto pricing = shopkeeper_pricing.find(shop_id);
    PriceModifiers modifiers = pricing == shopkeeper_pricing.end() ? PriceModifiers{} : pricing->second;
    return shop_sell_price(base_price(item), modifiers, player_presence());
}

// ---------------------------------------------------------------------------------------------------
// Buying

RecordPtr ShopkeeperManager::find_stock(const std::string& shop_id, const std::string& item_id, bool wares, bool sold) {
    // The lookup may restock the shop first, then returns the first match in stock order. The
    // shared pointer keeps the entry alive even if the stock later drops it.
    for (const RecordPtr& entry : get_shopkeeper_inventory(shop_id))
        if (entry && get_str(*entry, "id") == item_id && ((wares && is_ware(*entry)) || (sold && is_sold(*entry))))
            return entry;
    return nullptr;
}

bool ShopkeeperManager::buy_from_shopkeeper(const std::string& shop_id, const std::string& item_id) {
    // Wares are tried before sold items, so when both share an id the unlimited ware is bought. A
    // null result is passed on, and `buy_stock_entry` posts the refusal.
    RecordPtr entry = find_stock(shop_id, item_id, true, false);
    if (!entry) entry = find_stock(shop_id, item_id, false, true);
    return buy_stock_entry(shop_id, entry);
}

bool ShopkeeperManager::buy_back(const std::string& shop_id, const std::string& item_id) {
    // Only sold entries are searched, so a ware with the same id cannot be taken in place of the
    // player's own item.
    return buy_stock_entry(shop_id, find_stock(shop_id, item_id, false, true));
}

void ShopkeeperManager::refuse_price(const std::string& shop_id, int64_t price) {
    services_.add_message("You don't have enough " + currency_name(shop_id, price) + ". The item costs " +
                          std::to_string(price) + ".");
}

bool ShopkeeperManager::pay(const std::string& shop_id, int64_t price) {
    // A price of 0 or less succeeds without touching either currency.
    if (price <= 0) return true;
    if (currency_for(shop_id) == CURRENCY_POINTS) {
        Journal* journal = services_.journal();
        return journal && journal->quests().spend_points(price);
    }
    Player* p = services_.player();
    if (!p || p->money < price) return false;
    p->money = saturating_sub(p->money, price);
    return true;
}

bool ShopkeeperManager::buy_stock_entry(const std::string& shop_id, const RecordPtr& entry) {
    // Cleared before any check, so after a refused purchase it does not still name the previous
    // one.
    last_bought_id_.clear();
    std::vector<RecordPtr>& stock = get_shopkeeper_inventory(shop_id);
    // Matched by pointer, not by id: an entry that a restock has just removed is refused even if a
    // similar item stands in its place.
    auto at = std::find(stock.begin(), stock.end(), entry);
    Player* p = services_.player();
    if (!entry || at == stock.end() || !p) {
        services_.add_message(NOT_AVAILABLE);
        return false;
    }
    bool ware = is_ware(*entry);
    // Applies to wares sold for gold only. Quest Point wares are priced by another field, and sold
    // items already passed a price check in `sell_to_shopkeeper`.
    if (ware && currency_for(shop_id) != CURRENCY_POINTS && !has_proper_cost(*entry)) {
        services_.add_message(UNPRICED_WARE);
        return false;
    }
    int64_t price = calc_buy_price(shop_id, *entry);
    // Nothing has changed up to this point, so a refusal by either the balance or the payment
    // leaves stock, offers and pack as they were.
    if (balance_for(shop_id) < price || !pay(shop_id, price)) {
        refuse_price(shop_id, price);
        return false;
    }
    std::string id = get_str(*entry, "id");
    // Paid: only now does a buyback waiting for this item count one fewer.
    if (!ware)
        if (auto sale = recent_sales.find({id, shop_id}); sale != recent_sales.end() && --sale->second.quantity <= 0)
            recent_sales.erase(sale);

    // The pack gets its own copy, so the changes below do not reach the stock entry, which is
    // copied again for the shelf.
    auto bought = std::make_shared<Json>(*entry);
    Json& b = *bought;
    b["status"] = "inventory";
    b["status_time"] = services_.now_ms();
    b.erase("sold_to");
    if (ware) {
        // A copy of an unlimited ware is an instance of its own: a fresh id, so it never stands in for
        // an authored item that happens to share the ware's id, and it never respawns.
        b.erase("restock_gen");
        b.erase("source_type");
        b.erase("source_shopkeeper");
        // `sell_to_shopkeeper` looks for this mark and opens no buyback offer for such an item.
        b["bought_from_shop"] = shop_id;
        b["identified"] = true;
        // From here `id` is the new one, and identification, tracking, `last_bought_id_` and the
        // message all use it. Without assets it stays the ware's id.
        if (AssetManager* assets = services_.assets()) id = register_random_item(b, *assets);
        p->identify_item(id);
    }
    p->add_item(bought);
    services_.track_item(id, b);
    last_bought_id_ = id;

    // Unlimited wares never run out: a fresh copy takes the bought one's place.
    at = std::find(stock.begin(), stock.end(), entry);
    if (ware) {
        // The replacement is a new object, so a pointer to the old entry no longer matches the
        // stock. Buying again needs a fresh lookup.
        auto restocked = std::make_shared<Json>(*entry);
        (*restocked)["status_time"] = services_.now_ms();
        *at = restocked;
    } else if (at != stock.end()) {
        // A sold item exists once, so its entry leaves the shelf with the purchase.
        stock.erase(at);
    }
    services_.add_message("You buy " + item_name(b, id) + " for " + std::to_string(price) + " " +
                          currency_name(shop_id, price) + ".");
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Selling

std::string ShopkeeperManager::sell_refusal(const std::string& shop_id, const Json& item) const {
    // An empty result means the shop will buy. The first failing rule gives the answer, so a
    // cursed item that is also worthless gets the curse reply.
    if (currency_for(shop_id) == CURRENCY_POINTS) return QUESTGEAR_REFUSAL;
    if (item_has_trait(item, "cursed")) return CURSED_REFUSAL;
    if (base_price(item) <= 0) return UNSELLABLE;
    // An authored world item comes home after its shop time: paid for once, it would be endless gold.
    const RespawnManager* registry = const_cast<GameServices&>(services_).respawn_manager();
    if (registry && registry->already_sold_once(get_str(item, "id"))) return ALREADY_BOUGHT;
    return {};
}

bool ShopkeeperManager::sell_to_shopkeeper(const std::string& shop_id, const std::string& item_id) {
    // Asked before the item is looked up, so a Quest Point shop gives this answer even for an item
    // the player does not hold.
    if (currency_for(shop_id) == CURRENCY_POINTS) {
        services_.add_message(QUESTGEAR_REFUSAL);
        return false;
    }
    Player* p = services_.player();
    RecordPtr entry = p ? p->get_inventory_item(item_id) : nullptr;
    if (!entry) {
        services_.add_message(NOT_HELD);
        return false;
    }
    Json data;
    // A pack entry may be a bare id. Its record is then taken from the respawn manager, or failing
    // that from the general item data.
    if (entry->is_object()) {
        data = *entry;
    } else if (const Json* known = services_.respawn_manager() ? services_.respawn_manager()->get_item_data(item_id) : nullptr) {
        data = *known;
    } else if (RecordPtr cached = services_.get_item_data(item_id); cached && cached->is_object()) {
        data = *cached;
    } else {
        services_.add_message(NO_DATA);
        return false;
    }
    // Migration has to come before the refusals and the price, since both read fields of this
    // record.
    AssetManager::migrate_item_record(data);
    // Data found for a bare id is given the id the player holds, so later lookups in stock and
    // offers find it.
    data["id"] = item_id;
    if (std::string refusal = sell_refusal(shop_id, data); !refusal.empty()) {
        services_.add_message(refusal);
        return false;
    }
    int64_t price = calc_sell_price(shop_id, data);
    // The shop's marks go on a second copy; `data` stays unmarked for the buyback check and the
    // message below.
    Json sold = data;
    sold["status"] = STOCK_SOLD;
    sold["status_time"] = services_.now_ms();
    sold["sold_to"] = shop_id;
    // Found by pointer, so exactly the entry that was priced leaves the pack, even if another
    // shares its id.
    auto it = std::find(p->inventory.begin(), p->inventory.end(), entry);
    if (it != p->inventory.end()) p->inventory.erase(it);
    services_.remove_item_from_skill_bar(item_id);
    services_.credit_gold(price);
    services_.track_item(item_id, sold);
    // The registry is told of the sale; `sell_refusal` asks it before a later one.
    if (RespawnManager* registry = services_.respawn_manager()) registry->note_sold(item_id);
    initialize_shopkeeper(shop_id);
    // The stock is reached directly and not through `get_shopkeeper_inventory`, so a sale does not
    // set off a restock.
    shopkeeper_inventories[shop_id].push_back(std::make_shared<Json>(sold));
    // A copy from a shop's unlimited wares is not worth keeping aside for the player.
    if (!is_truthy(data, "bought_from_shop") && !is_truthy(data, "from_shopkeeper")) {
        int64_t now = services_.get_current_tick();
        auto [sale, added] = recent_sales.try_emplace({item_id, shop_id}, BuybackRecord{now, buyback_price(price), 1});
        // An offer for the same item and shop is already there: the quantity grows and the window
        // starts again, but the buyback price of the first sale remains.
        if (!added) {
            sale->second.quantity += 1;
            sale->second.sell_tick = now;
        }
    }
    services_.add_message("You sell " + item_name(data, item_id) + " for " + std::to_string(price) + " gold.");
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Stock housekeeping

void ShopkeeperManager::add_item_to_shopkeeper(const std::string& shop_id, const Json& item_data) {
    initialize_shopkeeper(shop_id);
    // The record is stored as given, with no status added. The caller must set ware or sold, or
    // the item cannot be bought.
    shopkeeper_inventories[shop_id].push_back(std::make_shared<Json>(item_data));
}

bool ShopkeeperManager::remove_item_from_shopkeeper(const std::string& shop_id, const std::string& item_id) {
    auto shop = shopkeeper_inventories.find(shop_id);
    if (shop == shopkeeper_inventories.end()) return false;
    // Removes the first entry with this id, ware or sold, and leaves any buyback offer for it
    // alone.
    auto it = std::find_if(shop->second.begin(), shop->second.end(),
                           [&](const RecordPtr& entry) { return entry && get_str(*entry, "id") == item_id; });
    if (it == shop->second.end()) return false;
    shop->second.erase(it);
    return true;
}

void ShopkeeperManager::cleanup_buyback_for_item(const std::string& item_id) {
    // The item id is the first half of the key, so the offers of every shop for this item go at
    // once.
    std::erase_if(recent_sales, [&](const auto& sale) { return sale.first.first == item_id; });
}

void ShopkeeperManager::remove_sold_copies(const std::string& item_id) {
    for (auto& [shop, stock] : shopkeeper_inventories)
        std::erase_if(stock, [&](const RecordPtr& entry) {
            // Wares with the same id stay. Buyback offers are not touched here;
            // `cleanup_buyback_for_item` removes those.
            return entry && get_str(*entry, "id") == item_id && !is_ware(*entry);
        });
}

}  // namespace tw
