// Driver commands for the item-state registry and the shops: where an authored item is (or how many are
// in each state), a shopkeeper's wares and the player's pack with their prices, buying, selling and
// buying back at a shopkeeper next to the player, and the player's gold and Quest Points. Every trade
// answers with the price it was shown and the balance before and after, so a script can check that
// the money moved by exactly that price.
#include <cstdlib>

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "driver.hpp"
#include "quests/journal.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "trade/trade_rows.hpp"
#include "ui/ui.hpp"
#include "world/respawn_manager.hpp"
#include "world/world.hpp"

namespace twdrive {

namespace {

// The name is used only for the error text, so a missing third argument of `buy` reads "missing
// argument <item id>". The index counts from 0.
std::string text_arg(const Args& args, size_t index, const char* name) {
    if (index >= args.size()) throw std::invalid_argument(std::string("missing argument <") + name + ">");
    return args[index];
}

// Most fields are copied from the record, but the time left has to be asked of the registry by id.
// Null in `timer` means that it gives no number of rounds, and null in `origin` that the record
// names none.
Answer record_answer(tw::RespawnManager& registry, const std::string& id, const tw::RegistryRecord& rec) {
    Answer a;
    a["id"] = id;
    a["name"] = tw::get_str(rec.item, "name");
    a["state"] = std::string(tw::item_state_word(rec.state));
    a["origin"] = rec.origin.empty() ? Answer(nullptr) : Answer(rec.origin);
    a["home"] = rec.home;
    a["since"] = rec.tick;
    std::optional<int64_t> left = registry.rounds_until_next_change(id);
    a["timer"] = left ? Answer(*left) : Answer(nullptr);
    a["sacrifice_paid"] = rec.sacrifice_paid;
    a["sold_once"] = rec.sold_once;
    return a;
}

// Has two forms: with an id it answers for that one item, without one it sums up the whole
// registry. The round is in both, so the `since` values can be set against it.
Answer registry_answer(Driver& d, const Args& args) {
    tw::RespawnManager* registry = d.game().respawn_manager();
    if (!registry) return error("the game has no item registry");
    Answer a;
    a["ok"] = true;
    a["round"] = d.game().tick_manager().get_current_tick();
    if (!args.empty()) {
        const tw::RegistryRecord* rec = registry->record(args[0]);
        if (!rec) return error("the registry does not track '" + args[0] + "'");
        Answer item = record_answer(*registry, args[0], *rec);
        // The item's fields are lifted to the top level beside `ok` and `round`. This works
        // because record_answer uses neither of those names; a field added there under such a name
        // would overwrite them.
        for (auto it = item.begin(); it != item.end(); ++it) a[it.key()] = it.value();
        return a;
    }
    Answer counts = Answer::object();
    // All the states start at 0, so a script finds each key even when no item is in that state.
    // The words must match those of item_state_word, because the addition below reads the old
    // count as a number and a state missing here would make it throw.
    for (const char* state : {"in_world", "with_mob", "player", "dropped", "shop", "limbo"}) counts[state] = 0;
    for (const auto& [id, rec] : registry->items()) counts[std::string(tw::item_state_word(rec.state))] = counts[std::string(tw::item_state_word(rec.state))].get<int64_t>() + 1;
    a["counts"] = counts;
    a["tracked"] = registry->items().size();
    Answer dead = Answer::array();
    for (const auto& [id, mob] : registry->dead_mobs())
        dead.push_back({{"id", id}, {"area", mob.area}, {"state", mob.state}, {"since", mob.tick}});
    a["dead_mobs"] = dead;
    Answer clocks = Answer::array();
    for (const auto& [id, clock] : registry->opened_containers())
        clocks.push_back({{"id", id}, {"area", clock.area}, {"since", clock.tick}});
    a["lockable_clocks"] = clocks;
    return a;
}

// The shopkeeper on a tile next to the player (relative to the current area, possibly across a seam).
tw::RecordPtr shopkeeper_at(Driver& d, const Args& args, std::string& refusal) {
    tw::RecordPtr m = creature_beside(d, args, "shopkeeper", refusal);
    if (!m) return nullptr;
    std::string behavior = tw::get_str(*m, "behavior");
    // Both kinds keep a shop. Any other creature is refused here, before a window is opened or a
    // trade tried.
    if (behavior == "SHOPKEEPER" || behavior == "QUESTGEAR") return m;
    refusal = "the creature there keeps no shop";
    return nullptr;
}

Answer rows_answer(const std::vector<tw::TradeRow>& rows) {
    Answer list = Answer::array();
    for (const tw::TradeRow& row : rows) {
        Answer r{{"id", row.id}, {"name", row.name}, {"price", row.price}};
        // The optional keys depend on the kind of row: a quantity on buyback rows, a refusal on
        // pack rows. On a pack row a null refusal means that the listing gives no reason against
        // selling it.
        if (row.kind == tw::TradeRow::Kind::buyback) r["quantity"] = row.quantity;
        if (row.kind == tw::TradeRow::Kind::pack) r["refusal"] = row.refusal.empty() ? Answer(nullptr) : Answer(row.refusal);
        list.push_back(r);
    }
    return list;
}

Answer shop_answer(Driver& d, const Args& args) {
    std::string refusal;
    tw::RecordPtr mob = shopkeeper_at(d, args, refusal);
    if (!mob) return error(refusal);
    tw::UI* ui = d.game().ui();
    tw::ShopkeeperManager* shops = d.game().shopkeeper_manager();
    if (!ui || !ui->shop_ui() || !shops) return error("the game has no shop window");
    bool keep_open = args.size() > 2 && args[2] == "open";
    // Checked before the window is opened, so a mistyped third argument does not leave a shop open
    // behind the error.
    if (args.size() > 2 && !keep_open) throw std::invalid_argument("the third argument can only be 'open'");
    // The same way in as Talk's shop entry: the window opens on the creature; the rows are its listing.
    ui->open_shop(mob);
    // The id is taken from the window after it has opened, so the rows belong to the shop that is
    // really shown.
    std::string shop = ui->shop_ui()->shop_id();
    tw::TradeRows rows = tw::list_trade_rows(*shops, shop, d.game().player(), &d.game().assets());
    Answer a;
    // Must be read before close_trade below, or it would no longer tell whether the window had
    // opened.
    a["ok"] = ui->shop_ui()->active;
    a["shop"] = shop;
    a["name"] = tw::get_str(*mob, "name");
    a["currency"] = shops->currency_for(shop);
    a["balance"] = shops->balance_for(shop);
    // The listing has wares and sold items together on the shop's side. They are split by kind,
    // and each group keeps its order.
    std::vector<tw::TradeRow> wares, buyback;
    for (const tw::TradeRow& row : rows.shop)
        (row.kind == tw::TradeRow::Kind::buyback ? buyback : wares).push_back(row);
    a["wares"] = rows_answer(wares);
    a["buyback"] = rows_answer(buyback);
    a["pack"] = rows_answer(rows.pack);
    a["open"] = keep_open;
    if (!keep_open) ui->close_trade();
    return a;
}

// One trade at the shopkeeper on the tile: the price the view would show, then the call.
Answer trade(Driver& d, const Args& args, const std::string& verb) {
    std::string refusal;
    tw::RecordPtr mob = shopkeeper_at(d, args, refusal);
    if (!mob) return error(refusal);
    std::string item_id = text_arg(args, 2, "item id");
    tw::ShopkeeperManager* shops = d.game().shopkeeper_manager();
    tw::Player& p = d.game().player();
    if (!shops) return error("the game has no shops");
    std::string shop = tw::get_str(*mob, "id");
    // Comes before prices and entries are looked up, so that a shop the player has not visited yet
    // has its stock.
    shops->initialize_shopkeeper(shop, mob.get());
    Answer a;
    // Stays empty when the item is not found. The trade is still attempted, so the answer carries
    // the shop's own verdict and messages with a null price.
    std::optional<int64_t> shown;
    if (verb == "sell") {
        if (tw::RecordPtr held = p.get_inventory_item(item_id); held && held->is_object())
            shown = shops->calc_sell_price(shop, *held);
    } else {
        // The entry the call will take: a ware first (for `buy`), else the player's sold item.
        tw::RecordPtr ware, sold;
        // A ware and an item sold by the player can share one id, so the first of each is
        // remembered separately.
        for (const tw::RecordPtr& entry : shops->get_shopkeeper_inventory(shop)) {
            if (!entry || tw::get_str(*entry, "id") != item_id) continue;
            if (tw::ShopkeeperManager::is_ware(*entry) && !ware) ware = entry;
            if (tw::ShopkeeperManager::is_sold(*entry) && !sold) sold = entry;
        }
        // If both exist, `buy` is priced from the ware and `buyback` from the sold item. With no
        // ware `buy` also falls back to the sold item.
        tw::RecordPtr taken = verb == "buy" && ware ? ware : sold;
        if (taken) shown = shops->calc_buy_price(shop, *taken);
    }
    // Read right before the trade and after the price, so the difference from `balance` is what
    // this one call moved.
    int64_t before = shops->balance_for(shop);
    uint64_t serial = d.game().message_serial();
    bool done = verb == "sell" ? shops->sell_to_shopkeeper(shop, item_id)
                : verb == "buyback" ? shops->buy_back(shop, item_id)
                                    : shops->buy_from_shopkeeper(shop, item_id);
    a["ok"] = done;
    a["price"] = shown ? Answer(*shown) : Answer(nullptr);
    a["currency"] = shops->currency_for(shop);
    a["balance_before"] = before;
    a["balance"] = shops->balance_for(shop);
    // Null after a failed trade, so that an id left from an earlier purchase is not taken for this
    // one.
    if (verb != "sell") a["item"] = done ? Answer(shops->last_bought_id()) : Answer(nullptr);
    a["messages"] = messages_since(d.game(), serial);
    return a;
}

Answer gold_answer(Driver& d, const Args& args) {
    tw::Player& p = d.game().player();
    if (!args.empty()) {
        int64_t amount = int_arg(args, 0, "amount");
        if (amount < 0) return error("<amount> must be 0 or more");
        // Sets the gold rather than adding to it: with 50 in hand, `gold 20` leaves 20. Negative
        // amounts are turned away before this point.
        p.money = amount;
    }
    Answer a;
    a["ok"] = true;
    a["gold"] = p.money;
    return a;
}

Answer points_answer(Driver& d, const Args& args) {
    tw::Journal* journal = d.game().journal();
    if (!journal) return error("the game has no journal");
    tw::QuestLog& log = journal->quests();
    if (!args.empty()) {
        int64_t amount = int_arg(args, 0, "amount");
        if (amount < 0) return error("<amount> must be 0 or more");
        // Reaches the wanted total by spending everything and then adding the amount: from 7
        // points, `points 3` goes to 0 and then to 3. With no points there is nothing to spend, so
        // that step is left out.
        if (log.quest_points() > 0) log.spend_points(log.quest_points());
        log.add_points(amount);
    }
    Answer a;
    a["ok"] = true;
    a["quest_points"] = log.quest_points();
    return a;
}

}  // namespace

void add_shop_commands(Driver& driver) {
    driver.add("registry", "registry [item id]", registry_answer);
    driver.add("shop", "shop <x> <y> [open]", shop_answer);
    // The three trades share one function and differ only in the verb. It tests for "sell" and
    // "buyback" when calling the shop and treats any other word as buying, so the spelling here
    // must match.
    driver.add("buy", "buy <x> <y> <ware id>", [](Driver& d, const Args& args) { return trade(d, args, "buy"); });
    driver.add("sell", "sell <x> <y> <item id>", [](Driver& d, const Args& args) { return trade(d, args, "sell"); });
    driver.add("buyback", "buyback <x> <y> <item id>", [](Driver& d, const Args& args) { return trade(d, args, "buyback"); });
    driver.add("gold", "gold [amount]", gold_answer);
    driver.add("points", "points [amount]", points_answer);
}

}  // namespace twdrive
