/*
 * Sells the services of the Lorekeeper, Witch, Trainer and Healer for gold. Nothing is kept
 * between calls: each function fetches the player and managers from `GameServices`, and lasting
 * changes land in those objects. A paying operation works out its price, refuses if the player's
 * money falls short, and only then charges and applies the effect; lifting a curse applies first
 * and charges after. Curse work takes two steps, since `curse_offer` records ids and totals that
 * `lift_all_curses` or `reverse_all_curses` later act on, so an offer should be used while it
 * still matches the inventory.
 */
#include "trade/services.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "rules/service_prices.hpp"
#include "services/game_services.hpp"
#include "skills/skill_manager.hpp"

namespace tw {

namespace {

// A held item's full record (pack first, then worn), or null for a bare id.
const Json* held_record(const Player& p, const std::string& item_id) {
    // The returned pointer is borrowed from the player's own record, so it must not outlive that
    // pack or equipment entry.
    for (const RecordPtr& item : p.inventory)
        if (item && item->is_object() && get_item_id(item) == item_id) return item.get();
    // A slot that holds only a two-handed lock is passed over, so the match is a real item record.
    for (const auto& [slot, entry] : p.equipment)
        if (entry && !is_two_handed_lock(entry) && entry->is_object() && get_item_id(entry) == item_id)
            return entry.get();
    return nullptr;
}

// An item with an appearance is judged by its type and look alone; the id counts only when there
// is no look. `identify_one` makes the same choice, and the two must stay in step, or an item just
// identified would still be listed as unknown.
bool is_unidentified(const Player& p, const Json& item) {
    std::string appearance = get_str(item, "appearance");
    if (!appearance.empty()) return !p.is_appearance_identified(get_str(item, "item_type"), appearance);
    return !p.is_item_identified(get_item_id(item));
}

// A null skill and a skill without a name both end in the fallback, so messages always have
// something to print.
std::string skill_display_name(const Json* skill, const char* fallback) {
    std::string name = skill ? get_str(*skill, "name") : "";
    return cap_first(name.empty() ? std::string(fallback) : name);
}

// Quoted words of the Healer.
void healer_says(GameServices& game, const std::string& words) {
    game.add_message("The Healer says: \"" + words + "\"");
}

}  // namespace

// ---- Identification ----

std::vector<std::string> unidentified_items(GameServices& game) {
    std::vector<std::string> out;
    Player* p = game.player();
    if (!p) return out;
    // Pack and worn entries pass through one filter. Bare ids are dropped here because they carry
    // no record to judge.
    auto consider = [&](const RecordPtr& item) {
        if (!item || !item->is_object() || is_two_handed_lock(item)) return;
        std::string id = get_item_id(item);
        // The search through `out` keeps each id once, so two held copies of the same id are
        // offered and priced a single time.
        if (!id.empty() && is_unidentified(*p, *item) && std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    };
    for (const RecordPtr& item : p->inventory) consider(item);
    for (const auto& [slot, entry] : p->equipment) consider(entry);
    return out;
}

// An item worth 55 gives 16.5 and costs 16 gold. An item with no data or no cost counts as worth 0
// and falls to the minimum of 1.
int64_t identify_cost(GameServices& game, const std::string& item_id) {
    RecordPtr data = game.get_item_data(item_id);
    return identify_price(data ? get_double(*data, "cost", 0.0) : 0.0);
}

bool identify_one(GameServices& game, const std::string& item_id) {
    Player* p = game.player();
    if (!p || item_id.empty()) return false;
    // The held record comes first because it may carry its own appearance; the general item data
    // is read only for a bare id.
    const Json* item = held_record(*p, item_id);
    // Declared outside the branch because `item` may point into this record, which has to stay
    // alive until the function returns.
    RecordPtr data;
    if (!item) {
        data = game.get_item_data(item_id);
        item = data.get();
    }
    std::string appearance = item ? get_str(*item, "appearance") : "";
    // Learning a look identifies every item of that look at once.
    if (!appearance.empty()) return p->identify_appearance(get_str(*item, "item_type"), appearance);
    return p->identify_item(item_id);
}

IdentifyResult identify_items(GameServices& game, const std::vector<std::string>& item_ids) {
    IdentifyResult result;
    Player* p = game.player();
    std::vector<std::string> ids;
    // Empty ids are dropped before pricing, so they are neither charged nor counted.
    for (const std::string& id : item_ids)
        if (!id.empty()) ids.push_back(id);
    if (!p || ids.empty()) return result;
    for (const std::string& id : ids) result.cost += identify_cost(game, id);
    // The refusal returns with the cost filled in and a count of 0, the pair `identify_message`
    // reads as too little gold.
    if (p->money < result.cost) return result;
    p->money -= result.cost;
    for (const std::string& id : ids) {
        identify_one(game, id);
        // The count follows the ids paid for, whatever `identify_one` reports for each.
        ++result.count;
    }
    return result;
}

std::string identify_message(size_t selected, const IdentifyResult& result) {
    // Tested first because an empty selection also yields a count of 0 and would otherwise be
    // reported as a lack of gold.
    if (selected == 0) return "No items selected for identification.";
    if (result.count == 0) return "You don't have enough gold!";
    return "The Lorekeeper identified " + std::to_string(result.count) + " item(s) for " +
           std::to_string(result.cost) + " gold.";
}

// ---- Curses ----

bool lift_curse(GameServices& game, const std::string& item_id) {
    Player* p = game.player();
    ItemManager* items = game.item_manager();
    if (!p || !items) return false;
    // The list is read afresh, so an item that is no longer cursed is refused here even if an
    // older offer names it.
    std::vector<std::string> cursed = items->get_cursed_items();
    if (std::find(cursed.begin(), cursed.end(), item_id) == cursed.end()) return false;
    // The price is settled before `uncurse_item` runs, since a player found too poor afterwards
    // would already have the benefit. Refusals are silent; `lift_all_curses` does the talking.
    int64_t price = items->curse_removal_cost(item_id);
    if (p->money < price) return false;
    if (!items->uncurse_item(item_id)) return false;
    p->money -= price;
    return true;
}

CurseOffer curse_offer(GameServices& game) {
    // An item can stand in both lists, so the two totals are prices of alternative services and
    // are not meant to be added together.
    CurseOffer offer;
    ItemManager* items = game.item_manager();
    if (!items) return offer;
    offer.cursed = items->get_cursed_items();
    offer.reversible = items->reversible_items();
    for (const std::string& id : offer.cursed) offer.lift_total += items->curse_removal_cost(id);
    for (const std::string& id : offer.reversible) offer.reverse_total += items->affix_flip_cost(id);
    return offer;
}

bool lift_all_curses(GameServices& game, const CurseOffer& offer) {
    Player* p = game.player();
    ItemManager* items = game.item_manager();
    if (!p || !items) return false;
    if (offer.cursed.empty()) {
        game.add_message("The Witch senses no curse upon you.");
        return false;
    }
    // The whole offered total must be in hand before the first curse is lifted, so a player who
    // can pay for only some items gets none lifted.
    if (p->money < offer.lift_total) {
        game.add_message("Not enough gold: lifting costs " + std::to_string(offer.lift_total) + ", you have " +
                         std::to_string(p->money) + " (need " + std::to_string(offer.lift_total - p->money) +
                         " more).");
        return false;
    }
    // Charged item by item: an item whose curse went since the offer was made costs nothing, and the
    // message says what was really paid.
    int count = 0;
    int64_t paid = 0;
    for (const std::string& id : offer.cursed) {
        // `lift_curse` returns only success or failure, so the price is read from the drop in
        // money. With items at 40 and 60 gold and the first no longer cursed, the count is 1 and
        // `paid` is 60, not the offered 100.
        int64_t before = p->money;
        if (lift_curse(game, id)) {
            ++count;
            paid += before - p->money;
        }
    }
    game.add_message("The Witch lifts " + std::to_string(count) + " curse(s) for " + std::to_string(paid) +
                     " gold.");
    return count > 0;
}

bool reverse_all_curses(GameServices& game, const CurseOffer& offer) {
    Player* p = game.player();
    ItemManager* items = game.item_manager();
    if (!p || !items) return false;
    if (offer.reversible.empty()) {
        game.add_message("The Witch finds no curse worth turning.");
        return false;
    }
    if (p->money < offer.reverse_total) {
        game.add_message("Not enough gold: reversing costs " + std::to_string(offer.reverse_total) +
                         ", you have " + std::to_string(p->money) + " (need " +
                         std::to_string(offer.reverse_total - p->money) + " more).");
        return false;
    }
    // Unlike lifting, nothing is looked up again here: the charge, the ids and the reported count
    // all come from the offer.
    p->money -= offer.reverse_total;
    for (const std::string& id : offer.reversible) items->flip_item_affixes(id);
    game.add_message("The Witch turns " + std::to_string(offer.reversible.size()) + " curse(s) to your favor for " +
                     std::to_string(offer.reverse_total) + " gold!");
    return true;
}

// ---- Training ----

bool player_knows_skill(const Player& player, const AssetManager& assets, const std::string& skill_id) {
    // Asks the set the player builds with the assets rather than searching `learned_skills`
    // directly.
    return player.known_skill_ids(assets).count(skill_id) > 0;
}

std::string trains_skill(const Json& mob) {
    const Json* id = find_key(mob, "trains_skill");
    if (!id) return "";
    if (id->is_string()) return id->get<std::string>();
    // Data may give the id as a number: 12 becomes "12", the form the skill lookup takes.
    // Fractions and other types count as no skill.
    if (id->is_number_integer()) return std::to_string(id->get<int64_t>());
    return "";
}

bool teach_skill(GameServices& game, const Json& mob) {
    Player* p = game.player();
    AssetManager* assets = game.assets();
    if (!p || !assets) return false;
    const std::string id = trains_skill(mob);
    // A creature without a skill and one naming an unknown skill both end as null and share one
    // refusal.
    const Json* skill = id.empty() ? nullptr : assets->get_skill(id);
    if (!skill) {
        game.add_message("The trainer has nothing to teach you.");
        return false;
    }
    const std::string name = skill_display_name(skill, "a skill");
    if (player_knows_skill(*p, *assets, id)) {
        game.add_message("You already know " + name + ".");
        return false;
    }
    const int64_t cost = train_price(mob);
    if (p->money < cost) {
        game.add_message("You need " + std::to_string(cost) + " gold to learn " + name + ".");
        return false;
    }
    p->money -= cost;
    // The earlier check read `known_skill_ids`, not this list, so the list is searched too and
    // cannot gain a duplicate.
    if (std::find(p->learned_skills.begin(), p->learned_skills.end(), id) == p->learned_skills.end())
        p->learned_skills.push_back(id);
    // A passive (a movement skill, say) works from this moment.
    p->refresh_traits(*assets);
    game.add_message("You pay " + std::to_string(cost) + " gold and learn " + name + "!");
    return true;
}

// ---- Healing and blessings ----

int64_t heal_cost(const Player& player, const Json& mob) {
    // The missing hit points are priced at this creature's rate. `restore_health` reads a result
    // of 0 as nothing to heal.
    return restore_price(player.max_hp - player.current_hp, heal_hp_rate(mob));
}

int64_t mana_cost(const Player& player, const Json& mob) {
    if (player.max_mp <= 0) return 0;
    return restore_price(player.max_mp - player.current_mp, heal_mp_rate(mob));
}

int64_t blessing_cost(const Json& mob) { return blessing_price(mob); }

std::vector<std::string> mob_blessings(const Json& mob) {
    std::vector<std::string> out;
    const Json* list = find_key(mob, "blessings");
    if (!list || !list->is_array()) return out;
    for (const Json& v : *list) {
        // Text and whole-number ids are both accepted, so 7 becomes "7"; empty text and other
        // types are dropped. `buy_blessing` compares against these strings.
        if (v.is_string() && !v.get<std::string>().empty()) out.push_back(v.get<std::string>());
        else if (v.is_number_integer()) out.push_back(std::to_string(v.get<int64_t>()));
    }
    return out;
}

bool restore_health(GameServices& game, const Json& mob) {
    Player* p = game.player();
    if (!p) return false;
    const int64_t cost = heal_cost(*p, mob);
    if (cost == 0) {
        healer_says(game, "You are already hale and whole.");
        return false;
    }
    if (p->money < cost) {
        game.add_message("You need " + std::to_string(cost) + " gold for healing.");
        return false;
    }
    p->money -= cost;
    p->current_hp = p->max_hp;
    game.add_message("The Healer mends your wounds for " + std::to_string(cost) +
                     " gold. <green>You are restored.</green>");
    return true;
}

bool restore_mana(GameServices& game, const Json& mob) {
    Player* p = game.player();
    if (!p) return false;
    // Checked before the price because `mana_cost` also gives 0 for a player without mana, who
    // would then be told the magic is already full.
    if (p->max_mp <= 0) {
        healer_says(game, "You have no magic for me to restore.");
        return false;
    }
    const int64_t cost = mana_cost(*p, mob);
    if (cost == 0) {
        healer_says(game, "Your magic is already full.");
        return false;
    }
    if (p->money < cost) {
        game.add_message("You need " + std::to_string(cost) + " gold to restore your magic.");
        return false;
    }
    p->money -= cost;
    p->current_mp = p->max_mp;
    game.add_message("The Healer renews your magic for " + std::to_string(cost) +
                     " gold. <green>Your mana is full.</green>");
    return true;
}

bool buy_blessing(GameServices& game, const Json& mob, const std::string& skill_id) {
    Player* p = game.player();
    AssetManager* assets = game.assets();
    SkillManager* skills = game.skill_manager();
    if (!p || !assets) return false;
    std::vector<std::string> offered = mob_blessings(mob);
    const Json* skill = assets->get_skill(skill_id);
    // The skill must be on this healer's list, exist in the assets and be a buff, and the skill
    // manager must be present. All four failures are caught before any gold is taken.
    if (std::find(offered.begin(), offered.end(), skill_id) == offered.end() || !skill ||
        get_str(*skill, "skill_type") != "buff" || !skills) {
        game.add_message("The Healer cannot grant that blessing.");
        return false;
    }
    const int64_t cost = blessing_cost(mob);
    const std::string name = skill_display_name(skill, "Blessing");
    if (p->money < cost) {
        game.add_message("You need " + std::to_string(cost) + " gold for " + name + ".");
        return false;
    }
    p->money -= cost;
    // The buff goes on the player through the skill manager, after payment. No success message is
    // posted from here.
    skills->grant_buff(skill_id, Entity(p), game, true);
    return true;
}

}  // namespace tw
