// Driver commands for the service characters (Lorekeeper, Witch, Trainer, Healer) and the shrines:
// what each offers with its prices, and each transaction as its dialog's button calls it.
#include "driver.hpp"

#include <cstdlib>
#include <map>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "rules/service_prices.hpp"
#include "trade/services.hpp"
#include "trade/shrines.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "ui/dialogs/service_dialogs.hpp"
#include "ui/panels/shop_model.hpp"
#include "trade/trade_rows.hpp"
#include "ui/ui.hpp"
#include "world/world.hpp"

namespace twdrive {

namespace {

// The service character of `behavior` (any service when empty) on a tile next to the player.
tw::RecordPtr service_at(Driver& d, const Args& args, const std::string& behavior, std::string& refusal) {
    // A null result is handed on as it is. Callers turn `refusal` into their error answer, so
    // every null return must go with a reason that can be shown.
    tw::RecordPtr m = creature_beside(d, args, "creature", refusal);
    if (!m) return nullptr;
    std::string kind = tw::get_str(*m, "behavior");
    bool service = kind == "LOREKEEPER" || kind == "WITCH" || kind == "TRAINER" || kind == "HEALER";
    // An empty `behavior` accepts any of the four kinds. Otherwise the kind must match exactly:
    // asking for "WITCH" at a trainer's tile ends in "the creature there is no witch".
    if (service && (behavior.empty() || kind == behavior)) return m;
    refusal = behavior.empty() ? "the creature there offers no service" : "the creature there is no " + tw::to_lower(behavior);
    return nullptr;
}

// Last step of the service commands that can change something. Gold is read here, after the
// transaction, so it is the balance left over. `serial` must have been read before the
// transaction, or its messages would be missing from the answer.
Answer with_messages(Driver& d, uint64_t serial, Answer a) {
    a["gold"] = d.game().player().money;
    a["messages"] = messages_since(d.game(), serial);
    return a;
}

// The price rule comes in as a function pointer and is asked once for each id, so the list always
// shows the rule's current price.
Answer items_with_prices(tw::GameServices& s, const std::vector<std::string>& ids,
                         int64_t (*price)(tw::GameServices&, const std::string&)) {
    Answer list = Answer::array();
    for (const std::string& id : ids) {
        // An id without item data still gets a row and a price; only its name is left empty.
        tw::RecordPtr data = s.get_item_data(id);
        list.push_back({{"id", id}, {"name", data ? tw::get_str(*data, "name") : ""}, {"price", price(s, id)}});
    }
    return list;
}

// The fields depend on the creature's behavior, so a script should read `behavior` first. The
// creature is expected to come from service_at, which lets only the four service kinds through.
Answer offer_of(Driver& d, const tw::RecordPtr& mob) {
    tw::GameServices& s = d.game().services();
    tw::Player& p = d.game().player();
    const std::string kind = tw::get_str(*mob, "behavior");
    Answer a;
    a["ok"] = true;
    a["behavior"] = kind;
    a["name"] = tw::get_str(*mob, "name");
    a["gold"] = p.money;
    if (kind == "LOREKEEPER") {
        a["unidentified"] = items_with_prices(s, tw::unidentified_items(s), &tw::identify_cost);
    } else if (kind == "WITCH") {
        tw::CurseOffer offer = tw::curse_offer(s);
        tw::ItemManager* items = s.item_manager();
        Answer cursed = Answer::array();
        for (const std::string& id : offer.cursed) {
            // Every cursed item can be listed for lifting, but only those also found in the
            // reversible list get a price for reversing. For the others `reverse` is null, which
            // is not the same as a price of 0.
            bool reversible = std::find(offer.reversible.begin(), offer.reversible.end(), id) != offer.reversible.end();
            cursed.push_back({{"id", id},
                              {"lift", items ? items->curse_removal_cost(id) : 0},
                              {"reverse", reversible && items ? Answer(items->affix_flip_cost(id)) : Answer(nullptr)}});
        }
        a["cursed"] = cursed;
        // The totals are taken from the offer itself, not added up from the rows above.
        a["lift_total"] = offer.lift_total;
        a["reverse_total"] = offer.reverse_total;
    } else if (kind == "TRAINER") {
        std::string id = tw::trains_skill(*mob);
        // A trainer without a skill id gives a null skill, an empty name and `known` false. The
        // test on `skill` comes first there, so player_knows_skill is not asked about an unknown
        // skill.
        const tw::Json* skill = id.empty() ? nullptr : d.game().assets().get_skill(id);
        a["skill"] = id.empty() ? Answer(nullptr) : Answer(id);
        a["skill_name"] = skill ? tw::get_str(*skill, "name") : "";
        a["known"] = skill && tw::player_knows_skill(p, d.game().assets(), id);
        a["price"] = tw::train_price(*mob);
    } else if (kind == "HEALER") {
        a["heal"] = tw::heal_cost(p, *mob);
        // A player with no mana pool gets null instead of a price, so a script can tell "not
        // offered" from "costs nothing".
        a["mana"] = p.max_mp > 0 ? Answer(tw::mana_cost(p, *mob)) : Answer(nullptr);
        Answer blessings = Answer::array();
        // The price depends on the healer and not on the blessing, so all rows of one healer carry
        // the same amount. A blessing whose skill is not found is still listed, under a general
        // name.
        for (const std::string& id : tw::mob_blessings(*mob)) {
            const tw::Json* skill = d.game().assets().get_skill(id);
            blessings.push_back(
                {{"id", id}, {"name", skill ? tw::get_str(*skill, "name") : "Blessing"}, {"price", tw::blessing_cost(*mob)}});
        }
        a["blessings"] = blessings;
    }
    return a;
}

// The area in which the service dialogs and the shop window are laid out. Without a UI or without
// that panel it falls back to the whole screen, so a layout can still be computed.
SDL_Rect world_view_rect(Driver& d) {
    tw::UI* ui = d.game().ui();
    tw::Panel* view = ui ? ui->get_panel("world_view") : nullptr;
    return view ? view->rect : SDL_Rect{0, 0, d.game().screen_width, d.game().screen_height};
}

// The open dialog's model: which one, its texts, buttons and cells.
Answer dialog_answer(Driver& d) {
    tw::ServiceDialogs* dialogs = d.game().service_dialogs();
    Answer a;
    a["ok"] = true;
    // Set to null first, and both early returns below leave it so. A script must test `open`
    // before reading the box, texts, buttons or cells, because those keys are absent when nothing
    // is open.
    a["open"] = nullptr;
    if (!dialogs) return a;
    tw::DialogModel m;
    // The shrine is tested before the service dialogs, and `dialog press` uses the same order, so
    // a press reaches the dialog described here. The shrine is laid out against the full screen,
    // the others against the world view.
    if (dialogs->shrine.active) {
        a["open"] = "shrine";
        m = dialogs->shrine.model(d.game().screen_width, d.game().screen_height);
    } else if (tw::ServiceDialog* open = dialogs->open_dialog()) {
        // The open dialog is recognised by comparing its address with the members of the dialog
        // set. The healer is what remains, so a further kind of dialog would be reported as
        // "healer" unless it gets its own test here.
        a["open"] = open == &dialogs->lorekeeper ? "lorekeeper" : open == &dialogs->witch ? "witch"
                    : open == &dialogs->trainer  ? "trainer"
                                                 : "healer";
        m = open->model(world_view_rect(d));
    } else {
        return a;
    }
    a["box"] = {m.box.x, m.box.y, m.box.w, m.box.h};
    Answer texts = Answer::array();
    for (const tw::DialogText& t : m.texts) texts.push_back(t.text);
    a["texts"] = texts;
    // The `action` of each button is the text to send back with `dialog press`, so a script can
    // pick a button by its label and press it by its action.
    Answer buttons = Answer::array();
    for (const tw::DialogButton& b : m.buttons)
        buttons.push_back({{"label", b.label}, {"action", b.action}, {"fill", {b.fill.r, b.fill.g, b.fill.b}}});
    a["buttons"] = buttons;
    Answer cells = Answer::array();
    for (const tw::DialogCell& c : m.cells)
        cells.push_back({{"id", c.id}, {"name", c.name}, {"price", c.price}, {"selected", c.selected}});
    a["cells"] = cells;
    // True when the tick manager has any reason to pause, whether or not it is this dialog.
    a["paused"] = d.game().tick_manager().pause_reason().has_value();
    return a;
}

// Turns either side of the shop into rows. The number is there for checks and the text for
// comparing with what is drawn in the shop's currency. An entry without data or without a name
// goes by its id.
Answer shop_entries_answer(const std::vector<tw::ShopEntry>& entries, const std::string& currency) {
    Answer list = Answer::array();
    for (const tw::ShopEntry& e : entries) {
        Answer row{{"id", e.id},
                   {"name", e.data ? tw::get_str(*e.data, "name", e.id) : e.id},
                   {"type", e.type == tw::ShopEntry::Type::for_sale  ? "for_sale"
                            : e.type == tw::ShopEntry::Type::buyback ? "buyback"
                                                                     : "player_item"},
                   {"price", e.price},
                   {"price_text", tw::trade_price_text(e.price, currency)}};
        // The quantity is added to buyback rows only, so the key itself is absent from wares and
        // from the player's items.
        if (e.type == tw::ShopEntry::Type::buyback) row["buyback_quantity"] = e.buyback_quantity;
        list.push_back(row);
    }
    return list;
}


}  // namespace

void add_service_commands(Driver& driver) {
    driver.add("service", "service <x> <y>", [](Driver& d, const Args& args) {
        std::string refusal;
        // The empty behavior accepts any service kind. This command only describes the offer and
        // carries out no transaction.
        tw::RecordPtr mob = service_at(d, args, "", refusal);
        if (!mob) return error(refusal);
        return offer_of(d, mob);
    });
    driver.add("identify", "identify <x> <y> all|<item id...>", [](Driver& d, const Args& args) {
        std::string refusal;
        tw::RecordPtr mob = service_at(d, args, "LOREKEEPER", refusal);
        if (!mob) return error(refusal);
        tw::GameServices& s = d.game().services();
        // Either everything unidentified or each argument after the two coordinates: `identify 4 7
        // a b` gives the list a, b. The word "all" counts only in third place. Taking the smaller
        // of 2 and the argument count keeps the start of the range inside the list.
        std::vector<std::string> ids;
        if (args.size() > 2 && args[2] == "all") ids = tw::unidentified_items(s);
        else ids.assign(args.begin() + std::min<size_t>(2, args.size()), args.end());
        uint64_t serial = d.game().message_serial();
        tw::IdentifyResult result = tw::identify_items(s, ids);
        // The message is built from the number of items asked for and the result, so it can speak
        // of a partial success. It is added after `serial` was read and therefore appears in the
        // answer.
        s.add_message(tw::identify_message(ids.size(), result));
        // `ok` says only that the command was carried out. How many items were identified,
        // possibly none, is in `identified`.
        Answer a{{"ok", true}, {"identified", result.count}, {"cost", result.cost}};
        return with_messages(d, serial, a);
    });
    driver.add("lift", "lift <x> <y> all|<item id> [reverse]", [](Driver& d, const Args& args) {
        std::string refusal;
        tw::RecordPtr mob = service_at(d, args, "WITCH", refusal);
        if (!mob) return error(refusal);
        if (args.size() < 3) throw std::invalid_argument("missing argument all|<item id>");
        tw::GameServices& s = d.game().services();
        // Only the exact fourth word "reverse" selects reversing; without it the curse is lifted.
        bool reverse = args.size() > 3 && args[3] == "reverse";
        // The full offer is built even for one item, because the calls below take an offer and not
        // an id. An id that is not cursed leaves both lists empty and both totals at 0.
        tw::CurseOffer offer = tw::curse_offer(s);
        if (args[2] != "all") {
            // One item: the dialog's lists narrowed to it.
            auto keep = [&](std::vector<std::string>& ids) { std::erase_if(ids, [&](const std::string& i) { return i != args[2]; }); };
            keep(offer.cursed);
            keep(offer.reversible);
            tw::ItemManager* items = s.item_manager();
            // The totals of the full offer cover all items, so they must be worked out again for
            // the one that is left. With a and b cursed and only b reversible, `lift <x> <y> a`
            // keeps a in the first list, empties the second, and gives the cost for a and 0.
            offer.lift_total = offer.cursed.empty() || !items ? 0 : items->curse_removal_cost(args[2]);
            offer.reverse_total = offer.reversible.empty() || !items ? 0 : items->affix_flip_cost(args[2]);
        }
        uint64_t serial = d.game().message_serial();
        bool done = reverse ? tw::reverse_all_curses(s, offer) : tw::lift_all_curses(s, offer);
        // `ok` means that the request was understood, `done` that the service was really given.
        // The train and heal commands answer in the same way.
        return with_messages(d, serial, Answer{{"ok", true}, {"done", done}});
    });
    driver.add("train", "train <x> <y>", [](Driver& d, const Args& args) {
        std::string refusal;
        tw::RecordPtr mob = service_at(d, args, "TRAINER", refusal);
        if (!mob) return error(refusal);
        uint64_t serial = d.game().message_serial();
        bool done = tw::teach_skill(d.game().services(), *mob);
        // The list is read after the lesson, so a newly learned skill is already in it.
        Answer a{{"ok", true}, {"done", done}, {"learned_skills", d.game().player().learned_skills}};
        return with_messages(d, serial, a);
    });
    driver.add("heal", "heal <x> <y> hp|mp|bless <id>", [](Driver& d, const Args& args) {
        std::string refusal;
        tw::RecordPtr mob = service_at(d, args, "HEALER", refusal);
        if (!mob) return error(refusal);
        if (args.size() < 3) throw std::invalid_argument("missing argument hp|mp|bless <id>");
        tw::GameServices& s = d.game().services();
        uint64_t serial = d.game().message_serial();
        // Stays false unless one of the services below reports success. The word `bless` without
        // an id matches no branch and ends in the error answer.
        bool done = false;
        if (args[2] == "hp") done = tw::restore_health(s, *mob);
        else if (args[2] == "mp") done = tw::restore_mana(s, *mob);
        else if (args[2] == "bless" && args.size() > 3) done = tw::buy_blessing(s, *mob, args[3]);
        else return error("expected hp, mp or bless <id>");
        const tw::Player& p = d.game().player();
        // Health, mana and the number of buffs are read after the purchase, so they can be
        // compared with an earlier answer to see its effect.
        Answer a{{"ok", true}, {"done", done}, {"hp", p.current_hp}, {"max_hp", p.max_hp},
                 {"mp", p.current_mp}, {"max_mp", p.max_mp}, {"buffs", p.buffs.size()}};
        return with_messages(d, serial, a);
    });
    driver.add("dialog", "dialog [open <lorekeeper|witch|trainer|healer> <x> <y> | shrine | press <action> | close]",
               [](Driver& d, const Args& args) {
        // One command for the whole life of a dialog. Each branch changes the state and then falls
        // through to the common answer at the end. With no argument nothing is changed and the
        // current dialog is just described.
        tw::ServiceDialogs* dialogs = d.game().service_dialogs();
        if (!dialogs) return error("no dialogs in this game");
        uint64_t serial = d.game().message_serial();
        if (!args.empty() && args[0] == "open") {
            if (args.size() < 4) throw std::invalid_argument("missing arguments <kind> <x> <y>");
            // Translates the script's lower-case word into the behavior that service_at checks, so
            // a witch's dialog cannot be opened on a healer.
            const std::map<std::string, std::string> kinds{
                {"lorekeeper", "LOREKEEPER"}, {"witch", "WITCH"}, {"trainer", "TRAINER"}, {"healer", "HEALER"}};
            auto kind = kinds.find(args[1]);
            if (kind == kinds.end()) return error("kind must be lorekeeper, witch, trainer or healer");
            std::string refusal;
            // The words `open` and the kind are cut off, so that the coordinates come first, as
            // they do in the other service commands.
            tw::RecordPtr mob = service_at(d, Args(args.begin() + 2, args.end()), kind->second, refusal);
            if (!mob) return error(refusal);
            // Closing waits until the creature has been accepted, so a refused `open` leaves the
            // current dialog as it was. Closing before activating keeps two dialogs from being
            // open together.
            dialogs->close_all();
            // The trainer and the healer get the creature because their skill, blessings and
            // prices are read from it. The other two are activated without one, since their offers
            // are worked out from the game's services.
            if (args[1] == "lorekeeper") dialogs->lorekeeper.activate();
            else if (args[1] == "witch") dialogs->witch.activate();
            else if (args[1] == "trainer") dialogs->trainer.activate(mob);
            else dialogs->healer.activate(mob);
        } else if (!args.empty() && args[0] == "shrine") {
            dialogs->close_all();
            const std::string& area = d.game().player().area_id;
            // The menu entries are worked out once, at opening, for the player's current area. The
            // save callback holds a reference to the driver, which must outlive the dialog.
            dialogs->shrine.open(area, tw::shrine_menu_entries(d.game().services(), area), [&d] { return d.game().save_at_shrine(); });
        } else if (!args.empty() && args[0] == "press") {
            if (args.size() < 2) throw std::invalid_argument("missing argument <action>");
            // The shrine goes first here as in dialog_answer. With nothing open the press is
            // refused, so a script does not take a lost press for a successful one.
            if (dialogs->shrine.active) dialogs->shrine.press(args[1]);
            else if (tw::ServiceDialog* open = dialogs->open_dialog()) open->press(args[1]);
            else return error("no dialog is open");
        } else if (!args.empty() && args[0] == "close") {
            dialogs->close_all();
        }
        // The model is built after the action, so after a press the answer shows the dialog as the
        // press left it, or null if it closed.
        return with_messages(d, serial, dialog_answer(d));
    });
    // Shows the shop as its window would list it, with sorting, filters and layout. Except for
    // `fill` and `open` the options only shape the answer, and they may come in any order after
    // the coordinates.
    driver.add("shopui", "shopui <x> <y> [sort name|price] [reverse] [shop_filter <f>] [player_filter <f>] [fill <n>] [open]",
               [](Driver& d, const Args& args) {
        int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
        tw::Player& p = d.game().player();
        // The larger of the two distances counts, so diagonals are allowed. With the player at 5,5
        // the tile 6,6 gives 1 and passes, while 7,5 gives 2 and is refused.
        if (std::max(std::abs(x - p.x), std::abs(y - p.y)) > 1) return error("the shopkeeper must stand next to the player");
        // The tile may belong to an area other than the current one. The search therefore uses the
        // resolved area's creatures and the resolved coordinates, not the x and y that were typed.
        // A tile that cannot be resolved ends in the same refusal as an empty one.
        auto tile = d.game().world().resolve_local_tile(d.game().world().current_area(), x, y);
        tw::RecordPtr mob;
        if (tile)
            for (const tw::RecordPtr& m : tile->area->mobs)
                if (m && tw::get_int(*m, "grid_x", -1) == tile->x && tw::get_int(*m, "grid_y", -1) == tile->y) {
                    std::string b = tw::get_str(*m, "behavior");
                    // Other creatures on the tile are passed over, so they do not hide the
                    // shopkeeper.
                    if (b == "SHOPKEEPER" || b == "QUESTGEAR") mob = m;
                }
        if (!mob) return error("no shopkeeper stands on that tile");
        tw::ShopkeeperManager* shops = d.game().services().shopkeeper_manager();
        if (!shops) return error("no shops in this game");
        std::string shop = tw::get_str(*mob, "id");
        // Must come before the options are read, because `fill` already adds wares to this shop.
        shops->initialize_shopkeeper(shop, mob.get());
        tw::ShopSortKey key = tw::ShopSortKey::name;
        bool reversed = false, open = false;
        std::string shop_filter = "all", player_filter = "all";
        // Options with a value move the index on by themselves: in `sort price reverse` the word
        // `price` is consumed together with `sort`, and the loop goes on at `reverse`. An option
        // whose value is missing matches no branch and is reported as unknown.
        for (size_t i = 2; i < args.size(); ++i) {
            // Any value other than "price" means sorting by name.
            if (args[i] == "sort" && i + 1 < args.size()) key = args[++i] == "price" ? tw::ShopSortKey::price : tw::ShopSortKey::name;
            else if (args[i] == "reverse") reversed = true;
            else if (args[i] == "open") open = true;
            else if (args[i] == "fill" && i + 1 < args.size()) {
                // A testing aid: copies of the pack's items become wares of the shop.
                int64_t n = std::stoll(args[++i]);
                int64_t added = 0;
                // At most n copies are made, one for each usable item. A pack of 3 items with
                // `fill 5` adds 3 wares, and skipped entries do not count.
                for (const tw::RecordPtr& item : p.inventory) {
                    if (added >= n) break;
                    if (!item || !item->is_object()) continue;
                    // A copy by value, so the new id and status below do not touch the item in the
                    // player's pack. The status is what marks the copy as a ware.
                    tw::Json ware = *item;
                    ware["id"] = shop + "-fill-" + std::to_string(added);
                    ware["status"] = tw::STOCK_WARE;
                    shops->add_item_to_shopkeeper(shop, ware);
                    ++added;
                }
            }
            else if (args[i] == "shop_filter" && i + 1 < args.size()) shop_filter = args[++i];
            else if (args[i] == "player_filter" && i + 1 < args.size()) player_filter = args[++i];
            else return error("unknown option " + args[i]);
        }
        // Opened only after all options have been read, so wares added by `fill` are already in
        // the shop.
        if (open && d.game().ui()) d.game().ui()->open_shop(mob);
        const tw::AssetManager* assets = &d.game().assets();
        // The rows come from the same model functions whether or not a window is open, so the
        // command also answers without a UI. The sort key and direction are passed only for the
        // player's side.
        std::vector<tw::ShopEntry> wares = tw::shop_side_entries(*shops, shop, p, assets);
        std::vector<tw::ShopEntry> pack = tw::player_side_entries(*shops, shop, p, assets, key, reversed);
        std::string currency = shops->currency_for(shop);
        std::vector<std::string> sf = tw::shop_filters(*assets, tw::ShopSide::shop);
        std::vector<std::string> pf = tw::shop_filters(*assets, tw::ShopSide::player);
        // The layout needs the number of filter buttons on each side, so both filter lists have to
        // be built first.
        tw::ShopLayout layout = tw::layout_shop(world_view_rect(d), sf.size(), pf.size());
        Answer filters_shop = Answer::array(), filters_player = Answer::array();
        for (const std::string& f : sf) filters_shop.push_back({{"filter", f}, {"text", tw::filter_button_text(f)}});
        for (const std::string& f : pf) filters_player.push_back({{"filter", f}, {"text", tw::filter_button_text(f)}});
        Answer a;
        a["ok"] = true;
        a["shop"] = shop;
        a["currency"] = currency;
        a["balance"] = shops->balance_for(shop);
        a["sort"] = key == tw::ShopSortKey::name ? "name" : "price";
        a["reversed"] = reversed;
        a["shop_filter"] = shop_filter;
        a["player_filter"] = player_filter;
        // The filter is applied to the finished list, and "all" is the default on both sides.
        a["shop_side"] = shop_entries_answer(tw::filter_shop_entries(wares, shop_filter, p, assets), currency);
        a["player_side"] = shop_entries_answer(tw::filter_shop_entries(pack, player_filter, p, assets), currency);
        a["shop_filters"] = filters_shop;
        a["player_filters"] = filters_player;
        a["window"] = {layout.window.x, layout.window.y, layout.window.w, layout.window.h};
        a["shop_filter_rows"] = layout.shop.filter_rows;
        a["columns"] = layout.shop.columns;
        return a;
    });
    // Without an argument it only reports, and this works anywhere. Being beside a shrine is
    // required just for the actions.
    driver.add("shrine", "shrine [rest|travel <n>]", [](Driver& d, const Args& args) {
        tw::GameServices& s = d.game().services();
        tw::Player& p = d.game().player();
        uint64_t serial = d.game().message_serial();
        Answer a;
        a["ok"] = true;
        // Taken before the action, so after a journey it still describes the place where the
        // player started.
        a["beside"] = tw::player_beside_shrine(s);
        if (!args.empty()) {
            if (!tw::player_beside_shrine(s)) return error("the player is not beside a shrine");
            std::string action = args[0];
            // The number is joined to the word in the form the shrine code takes: `travel 2`
            // becomes "travel:2". Reading it through int_arg keeps other text out of the action.
            if (action == "travel") action = "travel:" + std::to_string(int_arg(args, 1, "n"));
            else if (action != "rest") return error("expected rest or travel <n>");
            a["done"] = tw::perform_shrine_action(s, p.area_id, action, [&d] { return d.game().save_at_shrine(); });
        }
        Answer menu = Answer::array();
        // Listed after the action and through the player reference, so after a journey the menu
        // and the position below belong to the new area.
        for (const tw::ShrineMenuEntry& e : tw::shrine_menu_entries(s, p.area_id))
            menu.push_back({{"label", e.label}, {"kind", e.kind}, {"action", e.action}});
        a["menu"] = menu;
        a["bound"] = {{"area", p.bound_shrine.area}, {"x", p.bound_shrine.x}, {"y", p.bound_shrine.y}};
        a["position"] = {{"area", p.area_id}, {"x", p.x}, {"y", p.y}};
        a["hp"] = p.current_hp;
        a["mp"] = p.current_mp;
        return with_messages(d, serial, a);
    });
}

}  // namespace twdrive
