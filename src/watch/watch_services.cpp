// The automated player's use of the town's services and of what lies about: gear bought by the item
// comparison, the trainer, the healer's blessings and healing, the shrine's rest, and chests opened (their
// locks picked when it knows how).
#include "watch/watch_bot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "commands/open_command.hpp"
#include "commands/talk_command.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_manager.hpp"
#include "rules/service_prices.hpp"
#include "shell/game.hpp"
#include "shell/input_handler.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "trade/services.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "trade/shrines.hpp"
#include "ui/dialogs/service_dialogs.hpp"
#include "ui/renderer.hpp"
#include "watch/watch_types.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"

namespace tw {

using namespace watch_tuning;

// Clamped at 0, so a purse below GOLD_RESERVE gives no budget rather than a negative one. Callers
// can compare a price straight against the result and the reserve stays untouched.
int64_t WatchBot::gold_to_spare() const { return std::max<int64_t>(0, game_.player().money - GOLD_RESERVE); }

// Scores each ware of the shop against the worn piece it would replace and keeps the largest gain
// within budget. Returns null when nothing qualifies; `skip_places` lets a caller buying several
// pieces rule out places it has already dealt with.
RecordPtr WatchBot::best_upgrade(const std::string& shop_id, int64_t budget, double* gain,
                                 const std::set<std::string>* skip_places) {
    ShopkeeperManager* shops = game_.shopkeeper_manager();
    if (!shops || budget <= 0) return nullptr;
    const Player& p = game_.player();
    // The second hand of a two-handed weapon shows up as a lock entry in the offhand slot, so it
    // must not be counted as a worn offhand piece.
    bool offhand_worn = false;
    for (const auto& [slot, worn] : p.equipment)
        if (slot == "offhand" && worn && !is_two_handed_lock(worn)) offhand_worn = true;
    RecordPtr best;
    // Starting at the minimum and comparing with a strict greater-than means a ware that gains
    // exactly UPGRADE_MIN_GAIN is not bought.
    double best_gain = UPGRADE_MIN_GAIN;
    int64_t best_price = 0;
    for (const RecordPtr& ware : shops->get_shopkeeper_inventory(shop_id)) {
        if (!ware || !ware->is_object() || !ShopkeeperManager::is_ware(*ware)) continue;
        const std::string place = get_str(*ware, "wear_location");
        // Wares without a place to wear them are no gear, and names in `unwearable_wares_` have
        // already failed to be bought or put on, so trying them again would waste gold or a visit.
        if (place.empty() || unwearable_wares_.count(get_str(*ware, "name"))) continue;
        if (skip_places && skip_places->count(place)) continue;
        // A two-handed weapon would cost the shield: left alone while one is worn.
        if (offhand_worn && is_two_handed_item(*ware)) continue;
        int64_t price = shops->calc_buy_price(shop_id, *ware);
        if (price > budget) continue;
        std::optional<double> worn = worn_score_for(*ware);
        if (!worn) continue;
        // An empty place scores -1 and a cursed piece far below zero; both count as 0 here. A ware
        // scoring 6 for an empty place therefore gains 6, not 7, and a cursed piece does not make
        // every ware look like a huge gain.
        double g = gear_score(*ware) - std::max(0.0, *worn);
        // On equal gain the cheaper ware wins. The test on `best` keeps that tie rule from
        // admitting a first ware that only equals the minimum.
        if (g > best_gain || (best && g == best_gain && price < best_price)) {
            best = ware;
            best_gain = g;
            best_price = price;
        }
    }
    if (gain) *gain = best ? best_gain : 0.0;
    return best;
}

// Has three outcomes: true means a walk is under way and the caller should wait, false with
// `failed` unset means it stands beside the creature, and false with `failed` set means there is
// no way there.
bool WatchBot::approach(const RecordPtr& mob, bool* failed) {
    if (failed) *failed = false;
    std::string area = area_of(*mob);
    int x = static_cast<int>(get_int(*mob, "grid_x", 0)), y = static_cast<int>(get_int(*mob, "grid_y", 0));
    // The area is compared first because grid positions belong to their own area; the same numbers
    // elsewhere are not near.
    if (area == game_.player().area_id && distance_to(area, x, y) <= 1) return false;
    if (walk_next_to(area, x, y) || through_door(area, x, y)) return true;
    if (failed) *failed = true;
    return false;
}

// The trainer's skill when it is new to the character, and the healer's blessing (and, honest, healing)
// while in town with gold to spare. Each through Talk's entry and the dialog's buttons.
bool WatchBot::services_step() {
    Player& p = game_.player();
    ServiceDialogs* dialogs = game_.service_dialogs();
    if (!dialogs || p.area_id != HUB_ID) return false;
    const int64_t now = game_.now_ms();
    // Someone never visited is due at once. The map is the one town_step uses for smiths, keyed by
    // the creature's id, so each keeper has a separate waiting time.
    auto due = [&](const RecordPtr& mob) {
        auto it = shop_visits_.find(get_str(*mob, "id"));
        return it == shop_visits_.end() || now - it->second >= SERVICE_GAP_MS;
    };
    // Returns true while walking and also after the buttons were pressed, so the caller gives up
    // its turn in both cases. Only a creature that can't be reached gives false, which lets the
    // step go on to the next service.
    auto visit = [&](const RecordPtr& mob, const std::string& plan, const std::string& line, const std::string& entry,
                     const std::vector<std::string>& presses, ServiceDialog& dialog) {
        bool failed = false;
        set_plan(plan, line);
        if (approach(mob, &failed)) return true;
        // Stamped on arrival or on failure, not while walking, so the gap does not cut a walk
        // short, and an unreachable creature is left alone for SERVICE_GAP_MS.
        shop_visits_[get_str(*mob, "id")] = now;
        if (failed) return false;
        // Some buttons close the dialog (a blessing does): Talk again for the next one.
        for (const std::string& press : presses) {
            if (!dialog.active && !talk_and_choose(mob, entry)) break;
            if (dialog.active) dialog.press(press);
        }
        // Leaves the dialog closed whichever buttons were pressed, so it does not linger into the
        // next step.
        if (dialog.active) dialog.press("leave");
        return true;
    };

    if (RecordPtr trainer = find_service("TRAINER", nullptr); trainer && due(trainer)) {
        std::string skill = trains_skill(*trainer);
        if (!skill.empty() && !player_knows_skill(p, game_.assets(), skill) && gold_to_spare() >= train_price(*trainer)) {
            // Gold is compared before and after because the visit's result does not tell whether a
            // purchase happened: it is also true while walking, when the gold has not changed and
            // nothing is counted.
            int64_t before = p.money;
            bool busy = visit(trainer, "train", "Learning a skill from the trainer.", "Train",
                              {"learn"}, dialogs->trainer);
            if (p.money < before) ++stats_.skills_trained;
            if (busy) return true;
        }
    }
    if (RecordPtr healer = find_service("HEALER", nullptr); healer && due(healer)) {
        std::vector<std::string> presses;
        // Healing is paid for only in honest mode, when the pool is below its rested share and the
        // price leaves the reserve whole.
        if (options_.honest && hp_fraction() < RESTED_HP && heal_cost(p, *healer) <= gold_to_spare()) presses.push_back("hp");
        if (options_.honest && p.max_mp > 0 && mp_fraction() < RESTED_MP && mana_cost(p, *healer) <= gold_to_spare())
            presses.push_back("mp");
        std::vector<std::string> blessings = mob_blessings(*healer);
        // Vigour first (more damage dealt), then shelter and fortitude, whichever the healer offers.
        // As many as the gold beyond the reserve allows, each leaving BLESSING_SPARE over.
        int64_t spare = gold_to_spare() - BLESSING_SPARE;
        // Counts the blessings asked for, which later caps how many can be counted as paid.
        int wanted = 0;
        // While an earlier blessing still runs none is asked for, though healing may still be
        // bought.
        if (now >= blessed_until_ms_)
            for (const char* want : {"blessing_vigor", "blessing_shelter", "blessing_fortitude", "blessing_grace"}) {
                if (std::find(blessings.begin(), blessings.end(), want) == blessings.end()) continue;
                // Stops at the first blessing it can't afford. With 70 to spend at 30 each, the
                // sum goes 70, 40, 10 and the third is refused, so two are requested.
                if (spare < blessing_cost(*healer)) break;
                spare -= blessing_cost(*healer);
                presses.push_back(std::string("bless:") + want);
                ++wanted;
            }
        if (!presses.empty()) {
            int64_t before = p.money;
            // Spent gold alone does not tell healing from a blessing, so the pools are noted too
            // and a heal is counted when one of them rose.
            int64_t hp_before = p.current_hp, mp_before = p.current_mp;
            bool busy = visit(healer, "healer", "Visiting the healer.", "Healing", presses,
                              dialogs->healer);
            if (p.money < before) {
                if (p.current_hp > hp_before || p.current_mp > mp_before) ++stats_.heals_bought;
                // At least 1, so that a free blessing can't cause a division by zero below.
                const int64_t each = std::max<int64_t>(1, blessing_cost(*healer));
                // Spent gold is turned into a number of blessings, never more than were asked for.
                // With two wanted at 30 each, a drop of 30 gives 1 and a drop of 60 gives 2.
                int64_t paid_for = wanted > 0 ? std::min<int64_t>(wanted, (before - p.money) / each) : 0;
                if (paid_for > 0) {
                    stats_.blessings += paid_for;
                    // One paid blessing is enough to start the wait for the whole set.
                    blessed_until_ms_ = now + BLESSING_MS;
                }
            }
            if (busy) return true;
        }
    }
    return false;
}

// Honest and hurt near a shrine of this area: walk to it and rest there (pools full), as a player would
// rather than stand about.
bool WatchBot::shrine_rest_step() {
    if (!options_.honest) return false;
    Player& p = game_.player();
    InputHandler* input = game_.input_handler();
    Area* area = game_.world().current_area();
    if (!input || !area) return false;
    // A walk to a shrine is already under way; claiming the turn keeps this step from clicking
    // again before it arrives.
    if (input->pending_shrine) return true;
    for (const DiscoveredShrine& s : p.discovered_shrines) {
        if (s.area != p.area_id) continue;
        // The larger of the two offsets is the distance, so a diagonal step counts as one tile.
        if (std::max(std::abs(p.x - s.x), std::abs(p.y - s.y)) > SHRINE_WALK_TILES) continue;
        // A shrine tile near the recorded spot (where one stands to use it).
        for (int dy = -SHRINE_SPOT_TILES; dy <= SHRINE_SPOT_TILES; ++dy)
            for (int dx = -SHRINE_SPOT_TILES; dx <= SHRINE_SPOT_TILES; ++dx) {
                int x = static_cast<int>(s.x) + dx, y = static_cast<int>(s.y) + dy;
                if (!area->in_bounds(x, y) || shrine_block(*area, x, y).empty()) continue;
                int64_t hp_before = p.current_hp;
                set_plan("shrine", "Resting at the shrine.");
                // Goes through the same tile click the input handler offers, so walking and
                // resting are both left to it.
                input->click_tile(x, y);
                // Beside it the rest is at once; else it walks there and rests on arrival (counted then).
                if (input->pending_shrine) shrine_walk_ = true;
                else if (p.current_hp > hp_before) ++stats_.shrine_rests;
                // The first shrine tile found settles the matter. If the click neither started a
                // walk nor restored health, false lets another step have the turn.
                return input->pending_shrine.has_value() || p.current_hp > hp_before;
            }
    }
    return false;
}

// A chest in sight that it has not emptied lately: walk to it, pick its lock when it can, open it, and
// take what is inside.
bool WatchBot::container_step() {
    Player& p = game_.player();
    Area* here = game_.world().current_area();
    ItemManager* items = game_.item_manager();
    if (!here || !items) return false;
    const int64_t now = game_.now_ms();
    RecordPtr best;
    int64_t best_d = std::numeric_limits<int64_t>::max();
    for (const RecordPtr& item : here->items) {
        if (!item || !item->is_object() || item_type_of(*item) != "CONTAINER") continue;
        std::string id = get_str(*item, "id");
        // A chest set aside comes back into consideration after CHEST_REVISIT_MS, so one that has
        // been refilled can be emptied again.
        if (auto it = emptied_containers_.find(id); it != emptied_containers_.end() && now - it->second < CHEST_REVISIT_MS)
            continue;
        // A missing position becomes -1000, so it can't be mistaken for the real tile 0, 0.
        int x = static_cast<int>(get_int(*item, "grid_x", -1000)), y = static_cast<int>(get_int(*item, "grid_y", -1000));
        if (unreachable_.count({here->id, x, y})) continue;
        bool locked = get_bool(*item, "is_locked");
        // A locked chest is passed over unless it can be picked, the skill is known and tries
        // remain. The lookup gives a chest never tried a count of 0.
        if (locked && (get_bool(*item, "unpickable") || !items->knows_lock_picking() || pick_attempts_[id] >= PICK_TRIES))
            continue;
        int64_t d = std::max(std::abs(x - p.x), std::abs(y - p.y));
        if (d > LOOT_TILES) continue;
        // Without a renderer there is no field of view to ask, and the sight test is left out.
        if (Renderer* r = game_.renderer(); r && !r->fov().is_seen(*here, x, y)) continue;
        if (d < best_d) {
            best_d = d;
            best = item;
        }
    }
    if (!best) return false;
    std::string id = get_str(*best, "id");
    int x = static_cast<int>(get_int(*best, "grid_x", 0)), y = static_cast<int>(get_int(*best, "grid_y", 0));
    set_plan("chest", "Opening " + item_name(*best, "a chest") + ".");
    if (best_d > 1) {
        // Remembering the tile makes the next call choose another chest instead of failing on this
        // one again. The turn is used up either way.
        if (!walk_next_to(here->id, x, y)) unreachable_.insert({here->id, x, y});
        return true;
    }
    // A walk still running would carry it away from the chest, so both the movement and the stored
    // goal are dropped before anything is handled.
    if (MovementManager* feet = game_.movement_manager(); feet && feet->is_walking()) feet->stop_walk();
    walk_goal_.reset();
    if (get_bool(*best, "is_locked")) {
        // Counted before the skill is tried, so a turn in which no skill is usable counts as well.
        // That bounds the time spent on one chest.
        ++pick_attempts_[id];
        Entity me(&p);
        for (const SkillPtr& s : game_.skill_manager()->entity_skill_instances(me)) {
            if (!s || s->effect != EFFECT_PICK_LOCK || !s->is_usable(me)) continue;
            bool used = use_skill(s, nullptr);
            // The chest's own lock flag decides whether picking worked. An open lock also proves
            // the skill was used, whatever use_skill returned.
            if (!get_bool(*best, "is_locked")) {
                ++stats_.locks_picked;
                used = true;
            }
            if (used) stats_.skills_used.insert(s->skill_id);
            break;
        }
        // Picking takes this turn even when it succeeds; an unlocked chest is opened on a later
        // call.
        return true;
    }
    if (!get_bool(*best, "is_open")) {
        if (OpenCommand* open = game_.open_command()) {
            auto tile = relative_tile(here->id, x, y);
            if (tile) open->perform(tile->first, tile->second);
        }
        // A chest that would not open is put aside like an emptied one, otherwise it would be
        // chosen again on the next call.
        if (!get_bool(*best, "is_open")) {
            emptied_containers_[id] = now;
            return true;
        }
    }
    for (const RecordPtr& inside : items->get_container_contents(id))
        if (inside && inside->is_object()) items->get_item_from_container(id, get_str(*inside, "id"));
    ++stats_.containers_opened;
    emptied_containers_[id] = now;
    return true;
}

}  // namespace tw
