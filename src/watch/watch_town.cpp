// The automated player's looting and gear, and its business in town: shops, contracts, hunts and errands.
#include "watch/watch_bot.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/combat_ai.hpp"
#include "combat/combat_manager.hpp"
#include "commands/attack_command.hpp"
#include "commands/open_command.hpp"
#include "commands/talk_command.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "items/item_skill_manager.hpp"
#include "quests/journal.hpp"
#include "quests/quest_manager.hpp"
#include "shell/game.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_targeting.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/item_readout.hpp"
#include "ui/renderer.hpp"
#include "ui/skill_bar.hpp"
#include "ui/ui.hpp"
#include "world/consider.hpp"
#include "world/los.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"
#include "watch/watch_types.hpp"

namespace tw {

using namespace watch_tuning;

// Picks the nearest visible loose item and either takes it or walks one stage closer. Failures go
// into `refused_items_`, which gear_step reads too, so an item refused here is not tried on there
// either.
bool WatchBot::loot_step() {
    Player& p = game_.player();
    Area* here = game_.world().current_area();
    ItemManager* items = game_.item_manager();
    if (!here || !items) return false;
    // The nearest item it can see on the ground of this area.
    RecordPtr best;
    int64_t best_d = std::numeric_limits<int64_t>::max();
    for (const RecordPtr& item : here->items) {
        if (!item || !item->is_object()) continue;
        std::string type = item_type_of(*item);
        // Chests belong to container_step, and doors are no loot even though they sit in the same
        // item list.
        if (type == "CONTAINER" || type == "DOOR" || refused_items_.count(get_str(*item, "id"))) continue;
        // Things still inside a container appear in the area's list as well; they can't be picked
        // off the ground, so they are passed over.
        if (find_key(*item, "container_id") && !get_str(*item, "container_id").empty()) continue;
        if (!perceives_item(p, *item)) continue;
        int x = static_cast<int>(get_int(*item, "grid_x", -1000)), y = static_cast<int>(get_int(*item, "grid_y", -1000));
        if (unreachable_.count({here->id, x, y})) continue;
        int64_t d = std::max(std::abs(x - p.x), std::abs(y - p.y));
        if (d > LOOT_TILES) continue;
        if (Renderer* r = game_.renderer(); r && !r->fov().is_seen(*here, x, y)) continue;
        if (d < best_d) {
            best_d = d;
            best = item;
        }
    }
    if (!best) return false;
    int x = static_cast<int>(get_int(*best, "grid_x", 0)), y = static_cast<int>(get_int(*best, "grid_y", 0));
    set_plan("loot", "Picking up what lies about.");
    if (best_d <= 1) {
        std::string id = get_str(*best, "id");
        // The pick-up is judged by whether the inventory grew. If it did not, the item is refused
        // by id, which keeps the bot from standing over it and trying forever.
        size_t before = p.inventory.size();
        items->get_at(x, y, id);
        if (p.inventory.size() == before) refused_items_.insert(id);
        return true;
    }
    // An item it can't walk to is refused by id rather than by tile, so other things on that tile
    // are still considered.
    if (!walk_to(here->id, x, y)) refused_items_.insert(get_str(*best, "id"));
    return true;
}

// The item comparison's figures (the ones the read-out shows against what is worn), weighed by what a point
// of each is worth in a fight.
double WatchBot::gear_score(const Json& item) const {
    double score = 0.0;
    // Mana is worth something only to a character that has a mana pool; for others the figure
    // weighs nothing.
    const bool caster = game_.player().max_mp > 0;
    for (const auto& [label, value] : comparable_figures(item)) {
        double weight = 1.0;
        // Labels not named here keep the weight of 1. A piece with Damage 5, HP 10 and a
        // resistance of 10 scores 15 + 4 + 3 = 22.
        if (label == "Damage") weight = 3.0;
        else if (label == "Armor") weight = 2.0;
        else if (label == "HP") weight = 0.4;
        else if (label == "MP") weight = caster ? 0.25 : 0.0;
        else if (label.find("Resist") != std::string::npos) weight = 0.3;
        score += weight * value;
    }
    // The deduction outweighs any ordinary figures, so a cursed piece loses against an empty place
    // and is neither bought nor put on over one.
    if (item_has_trait(item, "cursed")) score -= 1000.0;
    return score;
}

// Gives the score of the weakest piece among the slots this item could go in, since that is the
// one worth replacing. The result is empty when the item has no place, no slot fits, or a
// two-handed weapon holds the slot.
std::optional<double> WatchBot::worn_score_for(const Json& item) const {
    const std::string slot = get_str(item, "wear_location");
    if (slot.empty()) return std::nullopt;
    std::optional<double> worst;
    for (const auto& [name, worn] : game_.player().equipment) {
        // A slot fits when its name begins with the item's place, so a place "ring" would cover
        // slots named "ring1" and "ring2". The weapon is the exception, as its slot may be called
        // "mainhand".
        if (name.rfind(slot, 0) != 0 && !(slot == "weapon" && name == "mainhand")) continue;
        // A hand held by a two-handed weapon takes nothing else until the weapon comes off.
        if (worn && is_two_handed_lock(worn)) return std::nullopt;
        // An empty slot scores -1, below a plain item's 0. With two fitting slots at 4 and empty,
        // the result is -1 and the free slot counts.
        double s = worn && worn->is_object() ? gear_score(*worn) : -1.0;
        if (!worst || s < *worst) worst = s;
    }
    return worst;
}

// Puts on at most one piece per call and returns true for it, so several upgrades take several
// calls.
bool WatchBot::gear_step() {
    Player& p = game_.player();
    ItemManager* items = game_.item_manager();
    if (!items) return false;
    // Walks over a copy, because equipping can change the inventory while the loop is running.
    for (const RecordPtr& entry : std::vector<RecordPtr>(p.inventory)) {
        if (!entry || !entry->is_object()) continue;
        std::string id = get_str(*entry, "id");
        std::string slot = get_str(*entry, "wear_location");
        if (slot.empty() || refused_items_.count(id)) continue;
        // The worn piece of that place (the weapon's hand, a ring's first finger...).
        std::optional<double> worn_score = worn_score_for(*entry);
        // The margin of 0.5 stops near-equal pieces from being swapped. Against a worn score of 12
        // a piece needs more than 12.5; against an empty slot, more than -0.5, so even a piece
        // scoring 0 goes on.
        if (worn_score && gear_score(*entry) <= *worn_score + 0.5) continue;
        // Each piece is tried once: what it pushes off was worse, and neither is weighed again.
        std::set<std::string> before;
        // Notes what is worn beforehand. Lock entries are left out because they only mark the
        // second hand of a two-handed weapon and are no pieces of their own.
        for (const auto& [name, worn] : p.equipment)
            if (worn && !is_two_handed_lock(worn)) before.insert(get_item_id(worn));
        // Marked before the attempt, so a piece that can't be put on is not tried again on each
        // call.
        refused_items_.insert(id);
        bool bought = bought_ids_.count(id) > 0;
        if (items->equip_item(id)) {
            // Whatever is still worn is struck off, leaving the pieces that were pushed off. From
            // A and B before and A and C after, B remains.
            for (const auto& [name, worn] : p.equipment)
                if (worn && !is_two_handed_lock(worn)) before.erase(get_item_id(worn));
            // Without this the replaced piece, now back among the candidates, could be weighed
            // again and swapped in turn.
            refused_items_.insert(before.begin(), before.end());
            ++stats_.items_worn;
            set_plan("gear", "Putting on " + item_name(*entry, "something") + ".");
            return true;
        }
        // Gold was spent on something that would not go on, so its name is barred and best_upgrade
        // does not choose another copy.
        if (bought) unwearable_wares_.insert(get_str(*entry, "name"));
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Town: shops and quest givers

RecordPtr WatchBot::find_service(const std::string& behavior, std::string* area_out) const {
    // The hub first (every service is there), else the nearest town on this grid that has it.
    auto in_area = [&](const Area& area) -> RecordPtr {
        for (const RecordPtr& mob : area.mobs)
            if (mob && mob->is_object() && get_str(*mob, "behavior") == behavior) return mob;
        return nullptr;
    };
    if (Area* hub = game_.world().get_live_area(HUB_ID)) {
        if (RecordPtr m = in_area(*hub)) {
            // Written only when someone was found, so a caller must check the returned record
            // before it relies on the area.
            if (area_out) *area_out = HUB_ID;
            return m;
        }
    }
    return nullptr;
}

// Opens a conversation as a player would and chooses the first entry whose label starts with the
// given words. False covers every failure: no talk command, no reachable tile, no conversation, or
// no such entry.
bool WatchBot::talk_and_choose(const RecordPtr& mob, const std::string& label_prefix) {
    TalkCommand* talk = game_.talk_command();
    std::string area = area_of(*mob);
    if (!talk || area.empty()) return false;
    auto tile = relative_tile(area, static_cast<int>(get_int(*mob, "grid_x", 0)), static_cast<int>(get_int(*mob, "grid_y", 0)));
    if (!tile) return false;
    // Panels left open from earlier business are closed before talking begins.
    game_.close_all_world_panels();
    talk->activate();
    if (!talk->perform(tile->first, tile->second) || !talk->conversation_open()) {
        talk->deactivate();
        return false;
    }
    bool chosen = false;
    for (size_t i = 0; i < talk->entries.size(); ++i) {
        // Case is ignored and only the beginning must agree, so "Buy" finds an entry such as "Buy
        // / Sell Items".
        if (to_lower(talk->entries[i].label).rfind(to_lower(label_prefix), 0) == 0) {
            chosen = talk->choose(i);
            break;
        }
    }
    return chosen;
}

// Runs one of two errands: a trip to the grocer to sell and restock, or a visit to a smith for
// better gear. The grocer comes first; smiths are considered only when nothing is due there. It
// returns true both while walking and after trading.
bool WatchBot::town_step() {
    Player& p = game_.player();
    ShopkeeperManager* shops = game_.shopkeeper_manager();
    if (!shops) return false;
    std::vector<RecordPtr> junk;
    for (const RecordPtr& item : p.inventory) {
        if (!item || !item->is_object()) continue;
        std::string type = item_type_of(*item);
        std::string id = get_str(*item, "id");
        // Items whose id starts with "kit_" are never offered for sale.
        if (id.rfind("kit_", 0) == 0) continue;
        // Healing potions and recall items are kept; everything else in the inventory counts as
        // junk, unworn gear included.
        bool keep = is_potion_of_healing(game_.assets(), *item) || has_skill_effect(game_.assets(), *item, EFFECT_RECALL);
        if (!keep) junk.push_back(item);
    }
    int64_t potions = potion_count();
    bool want_sell = junk.size() >= SELL_AT;
    // Running low on potions or having no way home is reason enough for a trip, but only with at
    // least 60 gold to spend.
    bool want_potions = (potions < WANT_POTIONS || !recall_item()) && p.money >= 60;
    int64_t now = game_.now_ms();
    // The gap keeps a bot short of gold from walking back and forth; in town the counter is a few steps away.
    const int64_t since_shop = now - last_shop_ms_;
    // Selling waits for the full gap everywhere. A need for potions while already in town shortens
    // it to a sixth: were the gap 60000 ms, 10000 would do.
    bool grocer_due = (want_sell || want_potions) &&
                      (since_shop >= SHOP_GAP_MS || (p.area_id == HUB_ID && want_potions && since_shop >= SHOP_GAP_MS / 6));
    Area* hub = game_.world().get_live_area(HUB_ID);
    if (!hub) return false;
    const std::string shop_area = HUB_ID;
    RecordPtr keeper;
    if (grocer_due) {
        // The provisioner sells potions and buys anything; the hub's first shopkeeper will do otherwise.
        for (const RecordPtr& mob : hub->mobs)
            if (mob && mob->is_object() && get_str(*mob, "behavior") == "SHOPKEEPER") {
                // The first shopkeeper found stands in until "hub-grocer" turns up, which then
                // replaces it and is not replaced by later ones.
                if (!keeper || get_str(*mob, "id") == "hub-grocer") keeper = mob;
            }
    } else {
        // A smith selling a piece that beats what is worn, by the item comparison: worth a trip when the
        // gain is large, else only while in town anyway.
        bool in_town = p.area_id == HUB_ID;
        // Takes the first smith that is worth a visit, not the best of them all; the others get
        // their turn once this one's waiting time has begun.
        for (const RecordPtr& mob : hub->mobs) {
            if (!mob || !mob->is_object() || get_str(*mob, "behavior") != "SHOPKEEPER") continue;
            auto seen = shop_visits_.find(get_str(*mob, "id"));
            if (seen != shop_visits_.end() && now - seen->second < SERVICE_GAP_MS) continue;
            // A smith never visited is looked in on while in town (its racks are unknown until then).
            bool browse = seen == shop_visits_.end() && in_town && gold_to_spare() > 0;
            double gain = 0.0;
            // best_upgrade must run before `gain` is read, and the order of the && ensures that.
            // Outside town the gain must reach UPGRADE_TRIP_GAIN, while in town any upgrade found
            // will do.
            if (browse || (best_upgrade(get_str(*mob, "id"), gold_to_spare(), &gain) && (in_town || gain >= UPGRADE_TRIP_GAIN))) {
                keeper = mob;
                break;
            }
        }
    }
    if (!keeper) return false;
    int kx = static_cast<int>(get_int(*keeper, "grid_x", 0)), ky = static_cast<int>(get_int(*keeper, "grid_y", 0));
    // The time of the visit is not stamped while it walks, so the errand stays due until the
    // counter is reached.
    if (area_of(*keeper) != p.area_id || distance_to(shop_area, kx, ky) > 1) {
        if (grocer_due) set_plan("shop", "Off to town to sell and stock up on potions.");
        else set_plan("smith", "Off to " + the_mob(Entity(keeper)) + " for better gear.");
        // With no way there the visit is stamped as if made. Otherwise the same failing walk would
        // be attempted on each call and hold up the other steps.
        if (!walk_next_to(shop_area, kx, ky)) {
            if (grocer_due) last_shop_ms_ = now;
            else shop_visits_[get_str(*keeper, "id")] = now;
            return false;
        }
        return true;
    }
    // At the counter: Talk, "Buy / Sell Items", then the trades.
    if (grocer_due) last_shop_ms_ = now;
    else shop_visits_[get_str(*keeper, "id")] = now;
    set_plan("trade", "Trading at " + the_mob(Entity(keeper)) + ".");
    // The waiting time has already begun at this point, so a conversation that fails is not
    // repeated at once.
    if (!talk_and_choose(keeper, "Buy")) return true;
    std::string shop_id = get_str(*keeper, "id");
    for (const RecordPtr& item : junk) {
        std::string id = get_str(*item, "id");
        // An empty refusal text means the keeper accepts the item; anything else is a reason not
        // to, and the item stays in the inventory.
        if (!shops->sell_refusal(shop_id, *item).empty()) continue;
        if (shops->sell_to_shopkeeper(shop_id, id)) ++stats_.items_sold;
    }
    if (!grocer_due) {
        // The best upgrades it can pay for, one slot at a time; the gear step puts them on.
        std::set<std::string> slots_bought;
        // At most three attempts, failed ones included. The spare gold is worked out anew each
        // time, so every purchase lowers the budget of the next.
        for (int bought = 0; bought < 3; ++bought) {
            RecordPtr ware = best_upgrade(shop_id, gold_to_spare(), nullptr, &slots_bought);
            if (!ware) break;
            // The place is noted before the purchase, so a failure also rules it out for this
            // visit, and two pieces are not bought for one slot before gear_step has put the first
            // on.
            slots_bought.insert(get_str(*ware, "wear_location"));
            // The bought piece may carry another id than the ware, so it is found by comparing the
            // inventory before and after.
            std::set<std::string> before;
            for (const RecordPtr& item : p.inventory)
                if (item) before.insert(get_item_id(item));
            if (!shops->buy_from_shopkeeper(shop_id, get_str(*ware, "id"))) {
                // A ware that could not be bought is barred by name, or best_upgrade would go on
                // proposing it at later visits.
                unwearable_wares_.insert(get_str(*ware, "name"));
                continue;
            }
            ++stats_.gear_bought;
            for (const RecordPtr& item : p.inventory)
                if (item && !before.count(get_item_id(item))) bought_ids_.insert(get_item_id(item));
            // Bought for wearing: the gear step may try it even if an earlier copy was refused.
            for (const std::string& id : bought_ids_) refused_items_.erase(id);
        }
        if (UI* ui = game_.ui(); ui && ui->trade_open()) ui->close_trade();
        return true;
    }
    // Normally it stocks up to one more than the number that sends it shopping, so drinking a
    // single potion does not call for another trip at once.
    const int64_t stock = p.money >= RICH_GOLD ? RICH_POTIONS : WANT_POTIONS + 1;
    // Limited by the stock and by POTION_BUY_BATCH. The count is taken anew after each purchase,
    // and prices are held against all the gold, not just what lies beyond the reserve.
    for (int bought = 0; bought < POTION_BUY_BATCH && potion_count() < stock;) {
        RecordPtr pick;
        int64_t pick_price = 0;
        for (const RecordPtr& ware : shops->get_shopkeeper_inventory(shop_id)) {
            if (!ware || !ware->is_object() || !ShopkeeperManager::is_ware(*ware)) continue;
            if (!is_potion_of_healing(game_.assets(), *ware)) continue;
            int64_t price = shops->calc_buy_price(shop_id, *ware);
            if (price > p.money) continue;
            // Picks the cheapest healing potion it can afford; on equal prices the first one
            // listed stays.
            if (!pick || price < pick_price) {
                pick = ware;
                pick_price = price;
            }
        }
        // Nothing affordable or a refused sale ends the buying, since another round would meet the
        // same answer.
        if (!pick || !shops->buy_from_shopkeeper(shop_id, get_str(*pick, "id"))) break;
        ++stats_.potions_bought;
        ++bought;
    }
    // And ways home for a fight gone wrong: one, or a few when gold is plentiful (a death costs more).
    const int64_t ways_home = p.money >= RICH_GOLD ? RICH_RECALLS : 1;
    // The limit on tries ends the loop even if a purchase does not raise the recall count.
    for (int tries = 0; recall_count() < ways_home && tries < RICH_RECALLS; ++tries) {
        bool bought = false;
        for (const RecordPtr& ware : shops->get_shopkeeper_inventory(shop_id)) {
            if (!ware || !ware->is_object() || !ShopkeeperManager::is_ware(*ware)) continue;
            if (!has_skill_effect(game_.assets(), *ware, EFFECT_RECALL)) continue;
            if (shops->calc_buy_price(shop_id, *ware) > p.money) continue;
            // Assigns and tests in one go: the first recall item actually sold ends the search,
            // while a refused one lets the next be tried.
            if ((bought = shops->buy_from_shopkeeper(shop_id, get_str(*ware, "id")))) break;
        }
        if (!bought) break;
    }
    if (UI* ui = game_.ui(); ui && ui->trade_open()) ui->close_trade();
    return true;
}

// Checks the hunt giver and then the errand giver, handing in finished contracts and asking for
// new ones. At most one giver is dealt with per call; one that can't be reached or is not worth
// the walk gives way to the next.
bool WatchBot::quest_step() {
    Journal* journal = game_.journal();
    QuestManager* quests = game_.quest_manager();
    if (!journal || !quests) return false;
    Player& p = game_.player();
    for (const char* role : {"MOBMASTER", "QUESTMASTER"}) {
        const Quest* q = quests->current(role);
        bool hand_in = q && quests->is_satisfied(role);
        // A new contract is asked for only when none is held from this giver and the waiting time
        // has run out.
        bool ask = !q && quests->cooldown_remaining(role) <= 0;
        // Asking is only worth the walk when the ladder's rung is within reach.
        if (ask && journal->quests().track_level(role) > p.level + 3) ask = false;
        if (!hand_in && !ask) continue;
        // A hunt or errand at a rung far above: hand in only.
        std::string area;
        RecordPtr giver = find_service(role, &area);
        if (!giver) continue;
        int gx = static_cast<int>(get_int(*giver, "grid_x", 0)), gy = static_cast<int>(get_int(*giver, "grid_y", 0));
        // Only when near town anyway, or the contract is done.
        bool in_town = area_is_town(p.area_id);
        // A finished contract justifies the walk from anywhere. Asking for work does not, unless
        // it is already in a town or in the giver's own area.
        if (!hand_in && !in_town && p.area_id != area) continue;
        if (p.area_id != area || distance_to(area, gx, gy) > 1) {
            set_plan(hand_in ? "turn_in" : "contract",
                     hand_in ? "Going back to claim my reward." : "Looking for work at " + the_mob(Entity(giver)) + ".");
            if (!walk_next_to(area, gx, gy)) continue;
            return true;
        }
        // These are the beginnings of the conversation entries that talk_and_choose looks for, and
        // the two givers word the reward differently. If a label changes, the matching word here
        // must change with it.
        std::string prefix = hand_in ? (std::string(role) == "MOBMASTER" ? "Claim" : "Hand") : "Ask";
        talk_and_choose(giver, prefix);
        // The conversation may still be open after the choice, or when no entry matched, so it is
        // closed here before other steps run.
        if (TalkCommand* talk = game_.talk_command(); talk && talk->active) talk->deactivate();
        if (!hand_in) {
            // The contract is looked up again after the talk, since there was none before it. The
            // message appears only if one was really given.
            if (const Quest* now = quests->current(role))
                game_.add_message("[BOT] Took a contract: " + std::string(now->is_hunt() ? "hunt " : "fetch ") +
                                  now->target_name + ".");
        }
        return true;
    }
    return false;
}

// Deals with an unfinished errand first and turns to the hunt only when no errand item can be
// taken or walked to. False leaves the turn to other steps.
bool WatchBot::hunt_step() {
    QuestManager* quests = game_.quest_manager();
    if (!quests) return false;
    Player& p = game_.player();
    // Errands: the wanted thing lies somewhere; go and pick it up.
    if (const Quest* q = quests->current("QUESTMASTER"); q && !q->is_hunt() && !quests->is_satisfied("QUESTMASTER")) {
        for (const auto& [id, area] : game_.world().areas()) {
            // Errand items are sought only in areas of the game world that suit the character's
            // level; a thing lying elsewhere is left for later.
            if (!area || !game_.world().is_game_world_area(id) || !area_fits_level(id)) continue;
            for (const RecordPtr& item : area->items) {
                if (!item || get_str(*item, "id") != q->target_key) continue;
                int x = static_cast<int>(get_int(*item, "grid_x", 0)), y = static_cast<int>(get_int(*item, "grid_y", 0));
                if (unreachable_.count({id, x, y})) continue;
                set_plan("errand", "Fetching " + q->target_name + ".");
                if (p.area_id == id && distance_to(id, x, y) <= 1) {
                    // An item inside a container has to be taken out through that container, while
                    // a loose one is picked up from its tile.
                    std::string container = get_str(*item, "container_id");
                    if (!container.empty()) {
                        if (ItemManager* items = game_.item_manager()) {
                            RecordPtr box = items->get_container(container);
                            if (box && !get_bool(*box, "is_open")) game_.open_command()->perform(
                                static_cast<int>(get_int(*box, "grid_x", x)), static_cast<int>(get_int(*box, "grid_y", y)));
                            // A failed attempt marks the tile as unreachable, so the next call
                            // goes past this item instead of repeating the attempt.
                            if (!items->get_item_from_container(container, q->target_key)) unreachable_.insert({id, x, y});
                        }
                    } else if (ItemManager* items = game_.item_manager()) {
                        if (!items->get_at(x, y, q->target_key)) unreachable_.insert({id, x, y});
                    }
                    return true;
                }
                if (walk_next_to(id, x, y)) return true;
                // The search goes on after a failed walk, because another item with the wanted id
                // may be reachable.
                unreachable_.insert({id, x, y});
            }
        }
    }
    // Hunts: the nearest creature of the kind, if the bot dares.
    const Quest* hunt = quests->current("MOBMASTER");
    if (!hunt || !hunt->is_hunt() || quests->is_satisfied("MOBMASTER")) return false;
    RecordPtr best;
    int64_t best_d = std::numeric_limits<int64_t>::max();
    for (const auto& [id, area] : game_.world().areas()) {
        if (!area || !game_.world().is_game_world_area(id)) continue;
        for (const RecordPtr& mob : area->mobs) {
            // Creatures it has given up on are known by their record's address, not by an id, so
            // only that very creature is passed over.
            if (!mob || !mob->is_object() || given_up_mobs_.count(mob.get()) || !is_alive(Entity(mob))) continue;
            std::optional<std::string> kind = creature_kind(*mob);
            // Besides being the right kind, the creature must be one the bot is willing to fight;
            // a target that is too strong is passed over even with a contract for it.
            if (!kind || *kind != hunt->target_key || !band_acceptable(*mob)) continue;
            // Grid positions are local to an area, so both ends are turned into shared coordinates
            // before the distance is taken. Where either has none, the two can't be compared and
            // the creature is skipped.
            auto g = global_tile(id, static_cast<int>(get_int(*mob, "grid_x", 0)), static_cast<int>(get_int(*mob, "grid_y", 0)));
            auto me = global_tile(p.area_id, static_cast<int>(p.x), static_cast<int>(p.y));
            if (!g || !me) continue;
            int64_t d = std::max(std::abs(g->first - me->first), std::abs(g->second - me->second));
            if (d < best_d) {
                best_d = d;
                best = mob;
            }
        }
    }
    if (!best) return false;
    // Close enough to fight: the creature becomes the shared quarry and engage_step takes over,
    // its answer standing for this step.
    if (best_d <= SIGHT_TILES) {
        quarry_ = best;
        return engage_step();
    }
    set_plan("hunt", "On the trail of " + hunt->target_name + ".");
    std::string area = area_of(*best);
    if (walk_next_to(area, static_cast<int>(get_int(*best, "grid_x", 0)), static_cast<int>(get_int(*best, "grid_y", 0))))
        return true;
    // With no way to it the creature is struck off, so the next call picks the nearest of the
    // others instead.
    given_up_mobs_.insert(best.get());
    return false;
}

}  // namespace tw
