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
#include "ui/renderer.hpp"
#include "ui/skill_bar.hpp"
#include "ui/ui.hpp"
#include "world/consider.hpp"
#include "world/los.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// Health below which the bot drinks in a fight, and below which it runs when it is not winning.
constexpr double DRINK_HP = 0.6;
constexpr double FLEE_HP = 0.3;
// Against a pack of this many, the bot leaves sooner.
constexpr size_t PACK_SIZE = 3;
constexpr double PACK_FLEE_HP = 0.55;
// An honest bot rests out of a fight until it has this much back, and starts a fight with at least this.
constexpr double RESTED_HP = 0.9;
constexpr double FIGHT_READY_HP = 0.6;
constexpr double RESTED_MP = 0.6;
// How far the bot looks for creatures and loot, in tiles.
constexpr int64_t SIGHT_TILES = 11;
constexpr int64_t LOOT_TILES = 7;
// The pack holds this many things it would sell before it goes to town; it wants this many potions.
constexpr size_t SELL_AT = 10;
constexpr int64_t WANT_POTIONS = 3;
constexpr int64_t POTION_BUY_BATCH = 4;
// Town visits at most this often (game ms), so a bot short of gold does not walk back and forth.
constexpr int64_t SHOP_GAP_MS = 6 * 60 * 1000;
// After this many fights in a band at one level, a band lost in more than this share is avoided.
constexpr int64_t BAND_TRIAL_FIGHTS = 8;
constexpr int64_t BAND_MAX_LOSS_PCT = 34;
// A destination counts as reached this close to its middle; the bot then patrols it this long (game
// ms), in legs of at least this many tiles.
constexpr int ARRIVED_TILES = 6;
constexpr int64_t PATROL_MS = 4 * 60 * 1000;
constexpr int PATROL_LEG_TILES = 10;
// Crossing between areas this often within the window (game ms) is going round in circles.
constexpr size_t DITHER_CROSSINGS = 8;
constexpr int64_t DITHER_WINDOW_MS = 60 * 1000;
// No progress for this long (game ms) is being stuck.
constexpr int64_t STUCK_MS = 45 * 1000;
// A creature the bot approaches for this long without a fight is given up.
constexpr int64_t CHASE_MS = 40 * 1000;

const std::string HUB_ID = "test-hub";

bool is_potion_of_healing(const AssetManager& assets, const Json& item) {
    const Json* skills = find_key(item, "skills");
    if (!skills || !skills->is_array()) return false;
    for (const Json& s : *skills) {
        std::string id = get_str(s, "skill_id");
        const Json* record = assets.get_skill(id);
        if (record && (get_str(*record, "skill_type") == SKILL_TYPE_HEALING || get_str(*record, "effect") == EFFECT_HEAL))
            return true;
    }
    return false;
}

bool has_skill_effect(const AssetManager& assets, const Json& item, std::string_view effect) {
    const Json* skills = find_key(item, "skills");
    if (!skills || !skills->is_array()) return false;
    for (const Json& s : *skills) {
        const Json* record = assets.get_skill(get_str(s, "skill_id"));
        if (record && (get_str(*record, "effect") == effect || get_str(*record, "skill_type") == effect)) return true;
    }
    return false;
}

std::string lower_prefix(const std::string& text) { return to_lower(text); }

}  // namespace

WatchBot::WatchBot(Game& game, Options options)
    : game_(game),
      options_(options),
      rng_(options.seed),
      planner_(game.world(),
               [&game](const std::string& terrain, const std::string& from) {
                   return game.assets().is_terrain_passable(terrain, game.player().get_all_traits(), from);
               }),
      stuck_(STUCK_MS) {
    if (Journal* journal = game_.journal()) {
        kills_seen_ = journal->total_kills();
        deaths_seen_ = journal->deaths();
        contracts_seen_ = journal->quests().completed();
    }
    gold_seen_ = game_.player().money;
}

WatchBot::~WatchBot() = default;

// ---------------------------------------------------------------------------------------------------
// The decision

void WatchBot::decide() {
    ++stats_.decisions;
    if (!plan_.empty()) ++stats_.decisions_by_plan[plan_.substr(0, plan_.find(':'))];
    refill();
    note_world();
    if (handle_modal()) return;
    check_stuck();
    CombatManager* combat = game_.combat_manager();
    if (combat && combat->in_combat) {
        fight_step();
        return;
    }
    quarry_ = quarry_ && is_alive(Entity(quarry_)) ? quarry_ : nullptr;
    if (recover_step() || loot_step() || gear_step() || quest_step() || town_step() || hunt_step() ||
        engage_step() || explore_step() || patrol_step() || move_on_step())
        return;
    wander_step();
}

void WatchBot::set_plan(const std::string& plan, const std::string& line) {
    if (plan == plan_) return;
    plan_ = plan;
    ++stats_.plans;
    stuck_.reset();
    game_.add_message("[BOT] " + line);
}

void WatchBot::refill() {
    if (options_.honest) return;
    CombatManager* combat = game_.combat_manager();
    if (combat && combat->in_combat) return;
    Player& p = game_.player();
    p.current_hp = p.max_hp;
    p.current_mp = p.max_mp;
}

// What changed in the world since the last decision: deaths, kills, contracts, gold, places.
void WatchBot::note_world() {
    Player& p = game_.player();
    if (p.level != level_seen_) {
        level_seen_ = p.level;
        band_record_.clear();
    }
    stats_.areas_visited.insert(p.area_id);
    if (game_.world().is_limbo_area(p.area_id) || !game_.world().is_game_world_area(p.area_id))
        stats_.dungeons_visited.insert(p.area_id);
    if (Journal* journal = game_.journal()) {
        int64_t kills = journal->total_kills();
        if (kills > kills_seen_) {
            // Every creature the bot fought and that has fallen counts in the band it read before.
            int64_t credited = 0;
            for (auto it = band_of_.begin(); it != band_of_.end();) {
                bool fallen = false;
                if (CombatManager* combat = game_.combat_manager()) {
                    bool engaged = false;
                    for (const RecordPtr& m : combat->combatants)
                        if (m.get() == it->first) engaged = true;
                    fallen = !engaged || !combat->in_combat;
                }
                if (fallen && credited < kills - kills_seen_) {
                    ++stats_.kills_by_band[it->second];
                    ++band_record_[it->second].first;
                    ++credited;
                    it = band_of_.erase(it);
                } else {
                    ++it;
                }
            }
            if (credited < kills - kills_seen_) stats_.kills_by_band["unjudged"] += kills - kills_seen_ - credited;
            kills_seen_ = kills;
        }
        if (journal->deaths() > deaths_seen_) {
            stats_.deaths += journal->deaths() - deaths_seen_;
            deaths_seen_ = journal->deaths();
            for (const auto& [mob, band] : band_of_) ++band_record_[band].second;
            band_of_.clear();
            quarry_ = nullptr;
            walk_goal_.reset();
            set_plan("recover", "Fallen -- back at the shrine, gathering my wits.");
        }
        int64_t done = journal->quests().completed();
        if (done > contracts_seen_) {
            stats_.contracts_done += done - contracts_seen_;
            contracts_seen_ = done;
        }
    }
    if (p.money > gold_seen_) stats_.gold_earned += p.money - gold_seen_;
    if (p.money < gold_seen_) stats_.gold_spent += gold_seen_ - p.money;
    gold_seen_ = p.money;
    CombatManager* combat = game_.combat_manager();
    if (!combat || !combat->in_combat) band_of_.clear();
}

// A portal's question is the bot's own doing: it answers yes. Anything else modal is closed.
bool WatchBot::handle_modal() {
    if (TransitionPrompt* prompt = game_.transition_prompt(); prompt && prompt->active) {
        prompt->answer(true);
        walk_goal_.reset();
        return true;
    }
    if (UI* ui = game_.ui(); ui && ui->trade_open()) ui->close_trade();
    if (TalkCommand* talk = game_.talk_command(); talk && talk->active) talk->deactivate();
    if (SkillTargeting* aim = game_.skill_targeting(); aim && aim->active) aim->deactivate();
    return false;
}

uint64_t WatchBot::progress_fingerprint() const {
    const Player& p = game_.player();
    uint64_t f = std::hash<std::string>{}(p.area_id);
    f = fingerprint_mix(f, static_cast<uint64_t>(p.x));
    f = fingerprint_mix(f, static_cast<uint64_t>(p.y));
    f = fingerprint_mix(f, static_cast<uint64_t>(p.experience));
    f = fingerprint_mix(f, static_cast<uint64_t>(p.money));
    f = fingerprint_mix(f, static_cast<uint64_t>(p.inventory.size()));
    if (const CombatManager* combat = game_.combat_manager(); combat && combat->in_combat && combat->target)
        f = fingerprint_mix(f, static_cast<uint64_t>(get_int(*combat->target, "hp", 0)));
    return f;
}

void WatchBot::check_stuck() {
    // Resting is progress of its own kind (pools refill).
    uint64_t f = progress_fingerprint();
    if (options_.honest) f = fingerprint_mix(f, static_cast<uint64_t>(game_.player().current_hp));
    int64_t now = game_.now_ms();
    bool stuck = stuck_.observe(f, now);
    // Going back and forth over a seam makes progress on paper only.
    const std::string& area_now = game_.player().area_id;
    if (area_now != last_area_) {
        last_area_ = area_now;
        crossings_.push_back(now);
    }
    while (!crossings_.empty() && now - crossings_.front() > DITHER_WINDOW_MS) crossings_.pop_front();
    if (crossings_.size() >= DITHER_CROSSINGS) {
        crossings_.clear();
        stuck = true;
    }
    stats_.longest_stuck_ms = std::max(stats_.longest_stuck_ms, stuck_.still_for_ms());
    if (!stuck) return;
    ++stats_.stuck_events;
    // Whatever it was doing failed: forget the goal, give up the quarry, and try elsewhere.
    const Player& p = game_.player();
    if (walk_goal_) unreachable_.insert({walk_area_, static_cast<int>(walk_goal_->first), static_cast<int>(walk_goal_->second)});
    if (quarry_) given_up_mobs_.insert(quarry_.get());
    quarry_ = nullptr;
    walk_goal_.reset();
    if (MovementManager* feet = game_.movement_manager()) feet->stop_walk();
    if (CombatManager* combat = game_.combat_manager(); combat && combat->in_combat) flee();
    exhausted_areas_.insert(p.area_id);
    destination_area_.reset();
    plan_ = "stuck";
    game_.add_message("[BOT] Stuck here -- trying something else.");
    stuck_.reset();
}

// ---------------------------------------------------------------------------------------------------
// Fighting

bool WatchBot::fight_step() {
    CombatManager& combat = *game_.combat_manager();
    Player& p = game_.player();
    RecordPtr foe = combat.target;
    if (!foe && !combat.combatants.empty()) foe = combat.combatants.front();
    if (!foe) return false;
    for (const RecordPtr& m : combat.combatants)
        if (m && !band_of_.count(m.get())) band_of_[m.get()] = std::string(consider(get_level(Entity(m)) - p.level).key);
    Entity me(&p), them(foe);
    set_plan("fight", "Fighting " + the_mob(them) + ".");
    bool winning = clearly_winning(me, them, combat.combat_ai ? combat.combat_ai->estimate() : nullptr);

    // Low: a potion first; losing and lower still: run.
    double hp = hp_fraction();
    if (hp < DRINK_HP && !combat.skill_used_this_round) {
        if (std::optional<std::string> potion = healing_potion(); potion && drink(*potion)) return true;
    }
    bool outnumbered = combat.combatants.size() >= PACK_SIZE;
    // Stepping away from a foe next to it earns parting blows: without a way out it fights on.
    bool can_leave = recall_item() || combat.calculate_range(me, them) > 1;
    if (can_leave &&
        ((hp < FLEE_HP && !winning) || (outnumbered && hp < PACK_FLEE_HP && !winning) || hp < FLEE_HP / 2)) {
        flee();
        return true;
    }

    // A fight is stood still in, unless the foe is out of reach.
    MovementManager* feet = game_.movement_manager();
    int64_t reach = combat.get_equipped_weapon_range(me);
    int64_t range = combat.calculate_range(me, them);
    if (range > reach) {
        std::string area = area_of(*foe);
        if (!area.empty()) walk_next_to(area, static_cast<int>(get_int(*foe, "grid_x", 0)), static_cast<int>(get_int(*foe, "grid_y", 0)));
    } else if (feet && feet->is_walking()) {
        feet->stop_walk();
        walk_goal_.reset();
    }

    // The round's skill, as the cast ladder chooses it; one the bot has never tried gets a turn now and then.
    if (combat.skill_used_this_round) return true;
    std::vector<SkillPtr> own;
    for (const SkillPtr& s : game_.skill_manager()->entity_skill_instances(me))
        if (s && s->target_type != TARGET_PASSIVE && s->effect != EFFECT_PICK_LOCK && s->effect != EFFECT_RECALL &&
            s->effect != EFFECT_IDENTIFY)
            own.push_back(s);
    bool pack = combat.combatants.size() > 1;
    SkillPtr pick = choose_cast(own, me, them, rng_, false, combat.combat_ai ? combat.combat_ai->estimate() : nullptr,
                                false, pack);
    if (!pick && rng_.uniform01() < 0.35) {
        std::vector<SkillPtr> untried;
        for (const SkillPtr& s : own)
            if (!stats_.skills_used.count(s->skill_id) && s->is_usable(me) && s->effect != EFFECT_STEALTH &&
                s->effect != EFFECT_MOVEMENT && s->effect != EFFECT_CURE)
                untried.push_back(s);
        if (!untried.empty()) pick = untried[static_cast<size_t>(rng_.below(untried.size()))];
    }
    // A hurt foe that is far may be closed on with a movement skill.
    if (!pick && range > reach) {
        for (const SkillPtr& s : own)
            if (s->effect == EFFECT_MOVEMENT && s->movement_direction == "toward" && s->is_usable(me) && range <= s->range) {
                pick = s;
                break;
            }
    }
    if (pick) {
        bool self = pick->target_type == TARGET_SELF || pick->target_type == TARGET_ALLY;
        if (!self && pick->range < range) return true;
        use_skill(pick, self ? nullptr : foe);
    }
    return true;
}

// Runs from a fight: the recall orb when carried, else away from the foes toward home.
void WatchBot::flee() {
    ++stats_.flights;
    set_plan("flee", "Losing this one -- getting out.");
    if (std::optional<std::string> orb = recall_item(); orb && drink(*orb)) return;
    CombatManager* combat = game_.combat_manager();
    Player& p = game_.player();
    // Away from the foe: the tile farthest from it within a few steps.
    int64_t fx = p.x, fy = p.y;
    if (combat && combat->target) {
        fx = get_int(*combat->target, "grid_x", p.x);
        fy = get_int(*combat->target, "grid_y", p.y);
    }
    int dx = p.x > fx ? 1 : (p.x < fx ? -1 : (rng_.below(2) ? 1 : -1));
    int dy = p.y > fy ? 1 : (p.y < fy ? -1 : (rng_.below(2) ? 1 : -1));
    Area* area = game_.world().current_area();
    if (!area) return;
    for (int reach = 8; reach >= 2; reach -= 2) {
        int tx = static_cast<int>(std::clamp<int64_t>(p.x + dx * reach, 0, area->grid_size - 1));
        int ty = static_cast<int>(std::clamp<int64_t>(p.y + dy * reach, 0, area->grid_size - 1));
        if (walk_to(area->id, tx, ty)) return;
    }
}

bool WatchBot::use_skill(const SkillPtr& skill, const RecordPtr& target) {
    SkillBar* bar = game_.services().skill_bar();
    if (!bar || !skill) return false;
    int64_t mp_before = game_.player().current_mp;
    if (!bar->use_entry(BarEntry::of_skill(skill))) return false;
    SkillTargeting* aim = game_.skill_targeting();
    if (aim && aim->active) {
        std::optional<std::pair<int, int>> tile;
        if (target) {
            std::string area = area_of(*target);
            tile = relative_tile(area, static_cast<int>(get_int(*target, "grid_x", 0)), static_cast<int>(get_int(*target, "grid_y", 0)));
        } else {
            tile = std::pair<int, int>{static_cast<int>(game_.player().x), static_cast<int>(game_.player().y)};
        }
        if (tile) aim->handle_tile(tile->first, tile->second);
        if (aim->active) aim->deactivate();
    }
    bool used = skill->ticks_remaining > 0 || game_.player().current_mp < mp_before ||
                (game_.combat_manager() && game_.combat_manager()->skill_used_this_round);
    if (used) stats_.skills_used.insert(skill->skill_id);
    return used;
}

bool WatchBot::drink(const std::string& item_id) {
    size_t before = game_.player().inventory.size();
    int64_t hp_before = game_.player().current_hp;
    std::string area_before = game_.player().area_id;
    bool ok = game_.perform_action("use_item:" + item_id);
    if (SkillTargeting* aim = game_.skill_targeting(); aim && aim->active) aim->deactivate();
    ok = ok || game_.player().inventory.size() != before || game_.player().current_hp != hp_before ||
         game_.player().area_id != area_before;
    if (ok) ++stats_.potions_drunk;
    else refused_items_.insert(item_id);
    return ok;
}

// ---------------------------------------------------------------------------------------------------
// Out of a fight

bool WatchBot::recover_step() {
    Player& p = game_.player();
    // Not honest: the refill already did this.
    bool hurt = hp_fraction() < RESTED_HP || (p.max_mp > 0 && mp_fraction() < RESTED_MP);
    if (!hurt) return false;
    if (!visible_foes(SIGHT_TILES).empty() && hp_fraction() >= FIGHT_READY_HP) return false;
    // A cheap heal skill first, then a potion when badly hurt, then rest where it stands.
    Entity me(&p);
    for (const SkillPtr& s : game_.skill_manager()->entity_skill_instances(me)) {
        if (!s || (s->effect != EFFECT_HEAL && s->effect != EFFECT_HOT) || !s->is_usable(me)) continue;
        if (hp_fraction() < 0.8 && use_skill(s, nullptr)) {
            set_plan("recover", "Patching myself up.");
            return true;
        }
    }
    if (hp_fraction() < 0.35) {
        if (std::optional<std::string> potion = healing_potion(); potion && drink(*potion)) {
            set_plan("recover", "Drinking to get back on my feet.");
            return true;
        }
    }
    if (MovementManager* feet = game_.movement_manager(); feet && feet->is_walking()) feet->stop_walk();
    walk_goal_.reset();
    set_plan("rest", "Resting until I am whole again.");
    return true;
}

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
        if (type == "CONTAINER" || type == "DOOR" || refused_items_.count(get_str(*item, "id"))) continue;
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
        size_t before = p.inventory.size();
        items->get_at(x, y, id);
        if (p.inventory.size() == before) refused_items_.insert(id);
        return true;
    }
    if (!walk_to(here->id, x, y)) refused_items_.insert(get_str(*best, "id"));
    return true;
}

double WatchBot::gear_score(const Json& item) const {
    double score = 0.0;
    std::string type = item_type_of(item);
    if (type == "WEAPON") score += (get_double(item, "min_damage", 0) + get_double(item, "max_damage", 0)) * 1.5;
    score += get_double(item, "armor_value", 0) * 2.0;
    if (const Json* bonus = find_key(item, "bonus"); bonus && bonus->is_object())
        for (const auto& [key, value] : bonus->items())
            if (value.is_number()) score += value.get<double>();
    if (item_has_trait(item, "cursed")) score -= 1000.0;
    return score;
}

bool WatchBot::gear_step() {
    Player& p = game_.player();
    ItemManager* items = game_.item_manager();
    if (!items) return false;
    for (const RecordPtr& entry : std::vector<RecordPtr>(p.inventory)) {
        if (!entry || !entry->is_object()) continue;
        std::string id = get_str(*entry, "id");
        std::string slot = get_str(*entry, "wear_location");
        if (slot.empty() || refused_items_.count(id)) continue;
        // The worn piece of that place (the weapon's hand, a ring's first finger...).
        double worn_score = -1.0;
        bool found_slot = false;
        for (const auto& [name, worn] : p.equipment) {
            if (name.rfind(slot, 0) != 0 && !(slot == "weapon" && name == "mainhand")) continue;
            found_slot = true;
            double s = worn && worn->is_object() && !is_two_handed_lock(worn) ? gear_score(*worn) : -1.0;
            if (worn_score < 0 || s < worn_score) worn_score = s;
        }
        if (found_slot && gear_score(*entry) <= worn_score + 0.5) continue;
        // Each piece is tried once: what it pushes off was worse, and neither is weighed again.
        std::set<std::string> before;
        for (const auto& [name, worn] : p.equipment)
            if (worn && !is_two_handed_lock(worn)) before.insert(get_item_id(worn));
        refused_items_.insert(id);
        if (items->equip_item(id)) {
            for (const auto& [name, worn] : p.equipment)
                if (worn && !is_two_handed_lock(worn)) before.erase(get_item_id(worn));
            refused_items_.insert(before.begin(), before.end());
            ++stats_.items_worn;
            set_plan("gear", "Putting on " + item_name(*entry, "something") + ".");
            return true;
        }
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
            if (area_out) *area_out = HUB_ID;
            return m;
        }
    }
    return nullptr;
}

bool WatchBot::talk_and_choose(const RecordPtr& mob, const std::string& label_prefix) {
    TalkCommand* talk = game_.talk_command();
    std::string area = area_of(*mob);
    if (!talk || area.empty()) return false;
    auto tile = relative_tile(area, static_cast<int>(get_int(*mob, "grid_x", 0)), static_cast<int>(get_int(*mob, "grid_y", 0)));
    if (!tile) return false;
    game_.close_all_world_panels();
    talk->activate();
    if (!talk->perform(tile->first, tile->second) || !talk->conversation_open()) {
        talk->deactivate();
        return false;
    }
    bool chosen = false;
    for (size_t i = 0; i < talk->entries.size(); ++i) {
        if (lower_prefix(talk->entries[i].label).rfind(to_lower(label_prefix), 0) == 0) {
            chosen = talk->choose(i);
            break;
        }
    }
    return chosen;
}

bool WatchBot::town_step() {
    Player& p = game_.player();
    ShopkeeperManager* shops = game_.shopkeeper_manager();
    if (!shops) return false;
    std::vector<RecordPtr> junk;
    for (const RecordPtr& item : p.inventory) {
        if (!item || !item->is_object()) continue;
        std::string type = item_type_of(*item);
        std::string id = get_str(*item, "id");
        if (id.rfind("kit_", 0) == 0) continue;
        bool keep = is_potion_of_healing(game_.assets(), *item) || has_skill_effect(game_.assets(), *item, EFFECT_RECALL);
        if (!keep) junk.push_back(item);
    }
    int64_t potions = potion_count();
    bool want_sell = junk.size() >= SELL_AT;
    bool want_potions = (potions < WANT_POTIONS || !recall_item()) && p.money >= 60;
    int64_t now = game_.now_ms();
    if (!(want_sell || want_potions) || now - last_shop_ms_ < SHOP_GAP_MS) return false;

    // The provisioner sells potions and buys anything; the hub's first shopkeeper will do otherwise.
    std::string shop_area;
    RecordPtr keeper;
    if (Area* hub = game_.world().get_live_area(HUB_ID)) {
        for (const RecordPtr& mob : hub->mobs)
            if (mob && mob->is_object() && get_str(*mob, "behavior") == "SHOPKEEPER") {
                if (!keeper || get_str(*mob, "id") == "hub-grocer") keeper = mob;
            }
        shop_area = HUB_ID;
    }
    if (!keeper) return false;
    int kx = static_cast<int>(get_int(*keeper, "grid_x", 0)), ky = static_cast<int>(get_int(*keeper, "grid_y", 0));
    if (area_of(*keeper) != p.area_id || distance_to(shop_area, kx, ky) > 1) {
        set_plan("shop", "Off to town to sell and stock up on potions.");
        if (!walk_next_to(shop_area, kx, ky)) {
            last_shop_ms_ = now;
            return false;
        }
        return true;
    }
    // At the counter: Talk, "Buy / Sell Items", then the trades.
    last_shop_ms_ = now;
    set_plan("trade", "Trading at " + the_mob(Entity(keeper)) + ".");
    if (!talk_and_choose(keeper, "Buy")) return true;
    std::string shop_id = get_str(*keeper, "id");
    for (const RecordPtr& item : junk) {
        std::string id = get_str(*item, "id");
        if (!shops->sell_refusal(shop_id, *item).empty()) continue;
        if (shops->sell_to_shopkeeper(shop_id, id)) ++stats_.items_sold;
    }
    for (int bought = 0; bought < POTION_BUY_BATCH && potion_count() < WANT_POTIONS + 1;) {
        RecordPtr pick;
        int64_t pick_price = 0;
        for (const RecordPtr& ware : shops->get_shopkeeper_inventory(shop_id)) {
            if (!ware || !ware->is_object() || !ShopkeeperManager::is_ware(*ware)) continue;
            if (!is_potion_of_healing(game_.assets(), *ware)) continue;
            int64_t price = shops->calc_buy_price(shop_id, *ware);
            if (price > p.money) continue;
            if (!pick || price < pick_price) {
                pick = ware;
                pick_price = price;
            }
        }
        if (!pick || !shops->buy_from_shopkeeper(shop_id, get_str(*pick, "id"))) break;
        ++stats_.potions_bought;
        ++bought;
    }
    // And one way home for a fight gone wrong, when none is carried.
    if (!recall_item()) {
        for (const RecordPtr& ware : shops->get_shopkeeper_inventory(shop_id)) {
            if (!ware || !ware->is_object() || !ShopkeeperManager::is_ware(*ware)) continue;
            if (!has_skill_effect(game_.assets(), *ware, EFFECT_RECALL)) continue;
            if (shops->calc_buy_price(shop_id, *ware) > p.money) continue;
            if (shops->buy_from_shopkeeper(shop_id, get_str(*ware, "id"))) break;
        }
    }
    if (UI* ui = game_.ui(); ui && ui->trade_open()) ui->close_trade();
    return true;
}

bool WatchBot::quest_step() {
    Journal* journal = game_.journal();
    QuestManager* quests = game_.quest_manager();
    if (!journal || !quests) return false;
    Player& p = game_.player();
    for (const char* role : {"MOBMASTER", "QUESTMASTER"}) {
        const Quest* q = quests->current(role);
        bool hand_in = q && quests->is_satisfied(role);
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
        if (!hand_in && !in_town && p.area_id != area) continue;
        if (p.area_id != area || distance_to(area, gx, gy) > 1) {
            set_plan(hand_in ? "turn_in" : "contract",
                     hand_in ? "Going back to claim my reward." : "Looking for work at " + the_mob(Entity(giver)) + ".");
            if (!walk_next_to(area, gx, gy)) continue;
            return true;
        }
        std::string prefix = hand_in ? (std::string(role) == "MOBMASTER" ? "Claim" : "Hand") : "Ask";
        talk_and_choose(giver, prefix);
        if (TalkCommand* talk = game_.talk_command(); talk && talk->active) talk->deactivate();
        if (!hand_in) {
            if (const Quest* now = quests->current(role))
                game_.add_message("[BOT] Took a contract: " + std::string(now->is_hunt() ? "hunt " : "fetch ") +
                                  now->target_name + ".");
        }
        return true;
    }
    return false;
}

bool WatchBot::hunt_step() {
    QuestManager* quests = game_.quest_manager();
    if (!quests) return false;
    Player& p = game_.player();
    // Errands: the wanted thing lies somewhere; go and pick it up.
    if (const Quest* q = quests->current("QUESTMASTER"); q && !q->is_hunt() && !quests->is_satisfied("QUESTMASTER")) {
        for (const auto& [id, area] : game_.world().areas()) {
            if (!area || !game_.world().is_game_world_area(id) || !area_fits_level(id)) continue;
            for (const RecordPtr& item : area->items) {
                if (!item || get_str(*item, "id") != q->target_key) continue;
                int x = static_cast<int>(get_int(*item, "grid_x", 0)), y = static_cast<int>(get_int(*item, "grid_y", 0));
                if (unreachable_.count({id, x, y})) continue;
                set_plan("errand", "Fetching " + q->target_name + ".");
                if (p.area_id == id && distance_to(id, x, y) <= 1) {
                    std::string container = get_str(*item, "container_id");
                    if (!container.empty()) {
                        if (ItemManager* items = game_.item_manager()) {
                            RecordPtr box = items->get_container(container);
                            if (box && !get_bool(*box, "is_open")) game_.open_command()->perform(
                                static_cast<int>(get_int(*box, "grid_x", x)), static_cast<int>(get_int(*box, "grid_y", y)));
                            if (!items->get_item_from_container(container, q->target_key)) unreachable_.insert({id, x, y});
                        }
                    } else if (ItemManager* items = game_.item_manager()) {
                        if (!items->get_at(x, y, q->target_key)) unreachable_.insert({id, x, y});
                    }
                    return true;
                }
                if (walk_next_to(id, x, y)) return true;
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
            if (!mob || !mob->is_object() || given_up_mobs_.count(mob.get()) || !is_alive(Entity(mob))) continue;
            std::optional<std::string> kind = creature_kind(*mob);
            if (!kind || *kind != hunt->target_key || !band_acceptable(*mob)) continue;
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
    if (best_d <= SIGHT_TILES) {
        quarry_ = best;
        return engage_step();
    }
    set_plan("hunt", "On the trail of " + hunt->target_name + ".");
    std::string area = area_of(*best);
    if (walk_next_to(area, static_cast<int>(get_int(*best, "grid_x", 0)), static_cast<int>(get_int(*best, "grid_y", 0))))
        return true;
    given_up_mobs_.insert(best.get());
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Picking fights

bool WatchBot::engage_step() {
    Player& p = game_.player();
    if (hp_fraction() < FIGHT_READY_HP) return false;
    RecordPtr target = quarry_;
    if (!target || !is_alive(Entity(target)) || !may_fight(*target)) {
        target = nullptr;
        int64_t best_d = std::numeric_limits<int64_t>::max();
        for (const RecordPtr& mob : visible_foes(SIGHT_TILES)) {
            if (!band_acceptable(*mob) || given_up_mobs_.count(mob.get())) continue;
            std::string area = area_of(*mob);
            int64_t d = distance_to(area, static_cast<int>(get_int(*mob, "grid_x", 0)), static_cast<int>(get_int(*mob, "grid_y", 0)));
            if (d < best_d) {
                best_d = d;
                target = mob;
            }
        }
    }
    if (!target) return false;
    if (target != quarry_) {
        quarry_ = target;
        last_progress_ms_ = game_.now_ms();
    }
    if (game_.now_ms() - last_progress_ms_ > CHASE_MS) {
        given_up_mobs_.insert(target.get());
        quarry_ = nullptr;
        return false;
    }
    Entity them(target);
    std::string band(consider(get_level(them) - p.level).key);
    set_plan("engage", "Going after " + a_mob(them) + " (" + band + ").");
    CombatManager& combat = *game_.combat_manager();
    Entity me(&p);
    int64_t range = combat.calculate_range(me, them);
    int64_t reach = combat.get_equipped_weapon_range(me);
    // Before the first blow: a buff that is not up yet, or an opening aimed skill from afar.
    std::vector<SkillPtr> own = game_.skill_manager()->entity_skill_instances(me);
    for (const SkillPtr& s : own) {
        if (!s || !s->is_usable(me)) continue;
        if (s->effect == EFFECT_BUFF && s->target_type == TARGET_SELF && !stats_.skills_used.count(s->skill_id) &&
            range <= 6) {
            if (use_skill(s, nullptr)) return true;
        }
        if (s->effect == EFFECT_STEALTH && range <= 8 && range > 2 && !p.has_trait(HIDDEN_TRAIT)) {
            if (use_skill(s, nullptr)) return true;
        }
    }
    if (range > reach) {
        // An aimed opener when in its range and in sight.
        for (const SkillPtr& s : own) {
            if (!s || !s->is_usable(me) || s->target_type != TARGET_ENEMY || s->range < range) continue;
            if (s->effect != EFFECT_DAMAGE && s->effect != EFFECT_DOT && s->effect != EFFECT_DEBUFF) continue;
            if (use_skill(s, target)) {
                band_of_[target.get()] = band;
                return true;
            }
        }
        std::string area = area_of(*target);
        if (!walk_next_to(area, static_cast<int>(get_int(*target, "grid_x", 0)), static_cast<int>(get_int(*target, "grid_y", 0)))) {
            given_up_mobs_.insert(target.get());
            quarry_ = nullptr;
        }
        return true;
    }
    if (MovementManager* feet = game_.movement_manager(); feet && feet->is_walking()) feet->stop_walk();
    walk_goal_.reset();
    if (attack(target)) band_of_[target.get()] = band;
    else given_up_mobs_.insert(target.get());
    return true;
}

bool WatchBot::attack(const RecordPtr& mob) {
    AttackCommand* command = game_.attack_command();
    std::string area = area_of(*mob);
    auto tile = relative_tile(area, static_cast<int>(get_int(*mob, "grid_x", 0)), static_cast<int>(get_int(*mob, "grid_y", 0)));
    if (!command || !tile) return false;
    game_.close_all_world_panels();
    command->activate();
    bool ok = command->perform(tile->first, tile->second);
    if (command->active) command->deactivate();
    return ok && game_.combat_manager()->in_combat;
}

// ---------------------------------------------------------------------------------------------------
// Exploring and moving on

bool WatchBot::explore_step() {
    Player& p = game_.player();
    // Keep walking to the goal while it is still unseen.
    if (walk_goal_ && plan_ == "explore") {
        MovementManager* feet = game_.movement_manager();
        Area* goal_area = game_.world().get_live_area(walk_area_);
        if (feet && feet->is_walking() && goal_area &&
            !goal_area->is_explored(static_cast<int>(walk_goal_->first - goal_area->world_x * goal_area->grid_size),
                                    static_cast<int>(walk_goal_->second - goal_area->world_y * goal_area->grid_size)))
            return true;
    }
    std::string here = p.area_id;
    ExplorePlanner::AllowArea allow = [this, &here](const Area& area) {
        return area.id == here || (area_fits_level(area.id) && !exhausted_areas_.count(area.id));
    };
    ExplorePlanner::SkipTile skip = [this](const std::string& area, int x, int y) {
        return unreachable_.count({area, x, y}) > 0;
    };
    ExploreResult result = planner_.plan(here, static_cast<int>(p.x), static_cast<int>(p.y), allow, skip);
    if (!result.goal) {
        exhausted_areas_.insert(here);
        return false;
    }
    // A low-level area the bot has outgrown is not worth exploring further.
    if (!area_fits_level(result.goal->area) && !area_is_town(result.goal->area) && result.goal->area != here) return false;
    if (!area_fits_level(here) && !area_is_town(here) && destination_area_ && *destination_area_ != here) return false;
    set_plan("explore", "Exploring " + (game_.world().get_live_area(result.goal->area)
                                             ? game_.world().get_live_area(result.goal->area)->name
                                             : result.goal->area) + ".");
    if (!walk_to(result.goal->area, result.goal->x, result.goal->y)) unreachable_.insert({result.goal->area, result.goal->x, result.goal->y});
    return true;
}

bool WatchBot::move_on_step() {
    Player& p = game_.player();
    World& world = game_.world();
    // The destination: an area of its level, unexplored first, nearest on the grid.
    if (destination_area_ && !area_fits_level(*destination_area_)) destination_area_.reset();
    // Arrived: the middle of the destination is near. Patrol it for a while before choosing again.
    if (destination_area_ && *destination_area_ == p.area_id) {
        Area* area = world.current_area();
        int centre = area ? area->grid_size / 2 : 20;
        MovementManager* feet = game_.movement_manager();
        if (!feet || !feet->is_walking() || std::max(std::abs(p.x - centre), std::abs(p.y - centre)) <= ARRIVED_TILES) {
            patrol_area_ = p.area_id;
            patrol_until_ms_ = game_.now_ms() + PATROL_MS;
            destination_area_.reset();
            return patrol_step();
        }
    }
    if (!destination_area_) {
        std::optional<Cell> me = world.grid_position_of(p.area_id);
        std::string best;
        double best_score = std::numeric_limits<double>::max();
        for (const std::string& id : world.all_area_ids()) {
            if (id == p.area_id || !area_fits_level(id)) continue;
            Area* area = world.get_live_area(id);
            bool main = world.is_game_world_area(id);
            std::optional<Cell> cell = world.grid_position_of(id);
            double d = 50;
            if (main && me && world.is_game_world_area(p.area_id))
                d = std::max(std::abs(cell->first - me->first), std::abs(cell->second - me->second));
            // Where the game is: an area with creatures of its level about is worth a longer walk.
            int64_t game_here = std::min<int64_t>(quarry_in(id), 12);
            double score = d * 3.0 - static_cast<double>(game_here) + (game_here == 0 ? 30.0 : 0.0) +
                           (exhausted_areas_.count(id) && game_here == 0 ? 20.0 : 0.0) +
                           (stats_.areas_visited.count(id) ? 2.0 : 0.0) + rng_.uniform01();
            if (!main) score += 3.0;
            (void)area;
            if (score < best_score) {
                best_score = score;
                best = id;
            }
        }
        if (best.empty()) return false;
        destination_area_ = best;
        if (exhausted_areas_.count(best) && exhausted_areas_.size() > 2) exhausted_areas_.erase(best);
    }
    const std::string dest = *destination_area_;
    Area* target = world.preload_area(dest);
    if (!target) {
        destination_area_.reset();
        return false;
    }
    set_plan("travel:" + dest, "Heading for " + target->name + ".");
    // Same grid: walk to the middle of it (the nearest open tile there).
    auto same_grid = [&](const std::string& a, const std::string& b) {
        return (world.is_game_world_area(a) && world.is_game_world_area(b)) ||
               (world.is_limbo_area(a) && world.is_limbo_area(b) && &world.grid_for_area(a) == &world.grid_for_area(b));
    };
    if (same_grid(p.area_id, dest)) {
        // Through areas of its level only: the first step of the shortest such chain of areas.
        std::string hop = dest;
        if (world.is_game_world_area(dest)) {
            std::optional<Cell> from = world.grid_position_of(p.area_id), to = world.grid_position_of(dest);
            if (from && to) {
                std::map<Cell, Cell> came;
                std::deque<Cell> open{*from};
                came[*from] = *from;
                while (!open.empty() && !came.count(*to)) {
                    Cell c = open.front();
                    open.pop_front();
                    for (Cell d : {Cell{1, 0}, Cell{-1, 0}, Cell{0, 1}, Cell{0, -1}}) {
                        Cell n{c.first + d.first, c.second + d.second};
                        auto it = world.world_grid().find(n);
                        if (it == world.world_grid().end() || came.count(n)) continue;
                        if (n != *to && !area_fits_level(it->second) && !area_is_town(it->second)) continue;
                        came[n] = c;
                        open.push_back(n);
                    }
                }
                if (came.count(*to)) {
                    Cell step = *to;
                    while (came[step] != *from) step = came[step];
                    hop = world.world_grid().at(step);
                }
            }
        }
        Area* hop_area = world.preload_area(hop);
        if (!hop_area) hop_area = target;
        std::optional<std::pair<int, int>> spot =
            world.find_open_tile_near(hop, hop_area->grid_size / 2, hop_area->grid_size / 2, p.get_all_traits(), 15);
        if (spot && walk_to(hop, spot->first, spot->second)) return true;
        exhausted_areas_.insert(dest);
        destination_area_.reset();
        return false;
    }
    // Another grid: the portal that leads there (or toward the main world), from what the flood can reach.
    ExploreResult reach = planner_.plan(p.area_id, static_cast<int>(p.x), static_cast<int>(p.y),
                                        [&](const Area&) { return true; }, {}, true, 20000);
    const WayOnward* way = nullptr;
    for (const WayOnward& w : reach.ways)
        if (w.kind == WayOnward::Kind::portal && (w.leads_to == dest || (!world.is_game_world_area(p.area_id) &&
                                                                          world.is_game_world_area(w.leads_to)))) {
            way = &w;
            break;
        }
    if (!way) {
        // A dungeon seen from the main world: the portal in whichever area holds it.
        for (const auto& [id, area] : world.areas()) {
            if (!area || !world.is_game_world_area(id) || !world.is_game_world_area(p.area_id)) continue;
            for (const Json& t : area->transitions) {
                std::optional<std::string> to = World::area_id_from_dest_file(get_str(t, "dest_file"));
                if (!to || *to != dest) continue;
                int x = static_cast<int>(get_int(t, "source_x", 0)), y = static_cast<int>(get_int(t, "source_y", 0));
                if (walk_to(id, x, y)) return true;
            }
        }
        exhausted_areas_.insert(dest);
        destination_area_.reset();
        return false;
    }
    if (walk_to(way->tile.area, way->tile.x, way->tile.y)) return true;
    exhausted_areas_.insert(dest);
    destination_area_.reset();
    return false;
}

// Walks about an area whose ground is all seen, looking for creatures that came back.
bool WatchBot::patrol_step() {
    Player& p = game_.player();
    if (patrol_area_ != p.area_id || game_.now_ms() >= patrol_until_ms_) return false;
    Area* area = game_.world().current_area();
    if (!area || quarry_in(area->id) == 0) return false;
    set_plan("patrol", "Patrolling " + area->name + " for game.");
    MovementManager* feet = game_.movement_manager();
    if (feet && feet->is_walking()) return true;
    for (int tries = 0; tries < 12; ++tries) {
        int x = static_cast<int>(rng_.randint(1, area->grid_size - 2));
        int y = static_cast<int>(rng_.randint(1, area->grid_size - 2));
        if (!area->is_explored(x, y) || std::max(std::abs(p.x - x), std::abs(p.y - y)) < PATROL_LEG_TILES) continue;
        if (feet && !feet->is_open_tile(*area, x, y, "")) continue;
        if (walk_to(area->id, x, y)) return true;
    }
    patrol_until_ms_ = 0;
    return false;
}

void WatchBot::wander_step() {
    Player& p = game_.player();
    Area* area = game_.world().current_area();
    if (!area) return;
    set_plan("wander", "Nothing left here -- wandering about.");
    MovementManager* feet = game_.movement_manager();
    if (feet && feet->is_walking()) return;
    for (int tries = 0; tries < 8; ++tries) {
        int x = static_cast<int>(std::clamp<int64_t>(p.x + rng_.randint(-10, 10), 0, area->grid_size - 1));
        int y = static_cast<int>(std::clamp<int64_t>(p.y + rng_.randint(-10, 10), 0, area->grid_size - 1));
        if (walk_to(area->id, x, y)) return;
    }
    // Somewhere else entirely.
    exhausted_areas_.insert(area->id);
}

// ---------------------------------------------------------------------------------------------------
// Walking

bool WatchBot::walk_to(const std::string& area, int x, int y) {
    MovementManager* feet = game_.movement_manager();
    std::optional<std::pair<int64_t, int64_t>> goal = global_tile(area, x, y);
    if (!feet || !goal) return false;
    if (walk_goal_ && *walk_goal_ == *goal && walk_area_ == area && feet->is_walking()) return true;
    const Player& p = game_.player();
    if (p.area_id == area && p.x == x && p.y == y) {
        walk_goal_.reset();
        return false;
    }
    if (unreachable_.count({area, x, y})) return false;
    if (!feet->start_walk(goal->first, goal->second)) {
        unreachable_.insert({area, x, y});
        return false;
    }
    walk_goal_ = goal;
    walk_area_ = area;
    return true;
}

bool WatchBot::walk_next_to(const std::string& area, int x, int y) {
    const Player& p = game_.player();
    if (p.area_id == area && std::max(std::abs(p.x - x), std::abs(p.y - y)) <= 1) return true;
    Area* a = game_.world().get_live_area(area);
    if (!a) return false;
    MovementManager* feet = game_.movement_manager();
    // Keep walking when the goal is already next to the spot.
    if (walk_goal_ && feet && feet->is_walking() && walk_area_ == area) {
        auto g = global_tile(area, x, y);
        if (g && std::max(std::abs(g->first - walk_goal_->first), std::abs(g->second - walk_goal_->second)) <= 1) return true;
    }
    // The open neighbour nearest to the walker.
    std::vector<std::pair<int64_t, std::pair<int, int>>> around;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            int nx = x + dx, ny = y + dy;
            if (!a->in_bounds(nx, ny) || !feet || !feet->is_open_tile(*a, nx, ny, "")) continue;
            around.push_back({distance_to(area, nx, ny), {nx, ny}});
        }
    std::sort(around.begin(), around.end());
    for (const auto& [d, tile] : around)
        if (walk_to(area, tile.first, tile.second)) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Reading the game

std::optional<std::pair<int64_t, int64_t>> WatchBot::global_tile(const std::string& area, int x, int y) const {
    World& world = game_.world();
    Area* a = world.get_live_area(area);
    if (!a) return std::nullopt;
    std::optional<Cell> cell = world.grid_position_of(area);
    Cell c = cell ? *cell : Cell{0, 0};
    if (!world.is_game_world_area(area) && !world.is_limbo_area(area)) c = Cell{0, 0};
    return std::pair<int64_t, int64_t>{c.first * a->grid_size + x, c.second * a->grid_size + y};
}

std::optional<std::pair<int, int>> WatchBot::relative_tile(const std::string& area, int x, int y) const {
    World& world = game_.world();
    const Player& p = game_.player();
    if (area == p.area_id) return std::pair<int, int>{x, y};
    auto there = global_tile(area, x, y);
    auto here = global_tile(p.area_id, 0, 0);
    if (!there || !here) return std::nullopt;
    bool same = (world.is_game_world_area(area) && world.is_game_world_area(p.area_id)) ||
                (world.is_limbo_area(area) && world.is_limbo_area(p.area_id));
    if (!same) return std::nullopt;
    return std::pair<int, int>{static_cast<int>(there->first - here->first), static_cast<int>(there->second - here->second)};
}

int64_t WatchBot::distance_to(const std::string& area, int x, int y) const {
    const Player& p = game_.player();
    auto rel = relative_tile(area, x, y);
    if (!rel) return std::numeric_limits<int32_t>::max();
    return std::max(std::abs(rel->first - p.x), std::abs(rel->second - p.y));
}

std::string WatchBot::area_of(const Json& mob) const {
    std::string id = get_str(mob, "area_id");
    if (!id.empty() && game_.world().get_live_area(id)) return id;
    for (const auto& [aid, area] : game_.world().areas())
        if (area)
            for (const RecordPtr& m : area->mobs)
                if (m.get() == &mob) return aid;
    return {};
}

// The creatures the bot may fight: not townsfolk under the watch's eye, not the watch, not a service.
bool WatchBot::may_fight(const Json& mob) const {
    std::string behavior = get_str(mob, "behavior");
    const Json* record = game_.assets().get_behavior(behavior);
    std::string category = record ? get_str(*record, "category") : "general";
    if (category != "hostile" && category != "general") return false;
    if (category == "general" && area_is_town(area_of(mob))) return false;
    return get_int(mob, "hp", 1) > 0;
}

bool WatchBot::band_acceptable(const Json& mob) const {
    const Player& p = game_.player();
    int64_t gap = get_int(mob, "level", 1) - p.level;
    std::string_view band = consider(gap).key;
    // What it learned at this level: a band it keeps losing in is left alone until it levels up.
    if (auto it = band_record_.find(std::string(band)); it != band_record_.end() && band != "easy" && band != "edge") {
        int64_t fights = it->second.first + it->second.second;
        if (fights >= BAND_TRIAL_FIGHTS && it->second.second * 100 > fights * BAND_MAX_LOSS_PCT) return false;
    }
    // Trivial fights pay nothing; a real fight wants full health and a potion; rough and worse are left alone.
    if (band == "trivial") return false;
    if (band == "easy" || band == "edge" || band == "fair") return true;
    if (band == "real") return hp_fraction() >= 0.95 && potion_count() > 0;
    return false;
}

bool WatchBot::area_is_town(const std::string& area_id) const {
    Area* area = game_.world().get_live_area(area_id);
    if (!area) return false;
    for (const RecordPtr& mob : area->mobs) {
        if (!mob || !mob->is_object()) continue;
        const Json* record = game_.assets().get_behavior(get_str(*mob, "behavior"));
        if (record && get_str(*record, "category") == "watch") return true;
    }
    return false;
}

bool WatchBot::area_fits_level(const std::string& area_id) const {
    Area* area = game_.world().preload_area(area_id);
    if (!area) return false;
    int64_t level = game_.player().level;
    int64_t lo = get_int(area->level_range, "min_level", 1), hi = get_int(area->level_range, "max_level", lo);
    if (area->level_range.is_null()) return area_id == HUB_ID;
    return lo <= level + 1 && hi >= level - 3;
}

// The creatures of an area it would fight, as a player who has been there knows where the game is.
int64_t WatchBot::quarry_in(const std::string& area_id) const {
    Area* area = game_.world().get_live_area(area_id);
    if (!area) return 0;
    int64_t n = 0;
    for (const RecordPtr& mob : area->mobs)
        if (mob && mob->is_object() && may_fight(*mob) && band_acceptable(*mob) && !given_up_mobs_.count(mob.get())) ++n;
    return n;
}

double WatchBot::hp_fraction() const {
    const Player& p = game_.player();
    return p.max_hp > 0 ? static_cast<double>(p.current_hp) / static_cast<double>(p.max_hp) : 1.0;
}

double WatchBot::mp_fraction() const {
    const Player& p = game_.player();
    return p.max_mp > 0 ? static_cast<double>(p.current_mp) / static_cast<double>(p.max_mp) : 1.0;
}

std::vector<RecordPtr> WatchBot::visible_foes(int64_t radius) const {
    std::vector<RecordPtr> out;
    const Player& p = game_.player();
    World& world = game_.world();
    Area* here = world.current_area();
    if (!here) return out;
    Renderer* r = game_.renderer();
    auto look = [&](Area& area) {
        for (const RecordPtr& mob : area.mobs) {
            if (!mob || !mob->is_object() || !may_fight(*mob)) continue;
            int x = static_cast<int>(get_int(*mob, "grid_x", -1000)), y = static_cast<int>(get_int(*mob, "grid_y", -1000));
            auto rel = relative_tile(area.id, x, y);
            if (!rel || std::max(std::abs(rel->first - p.x), std::abs(rel->second - p.y)) > radius) continue;
            if (r && !r->fov().is_seen(area, x, y)) continue;
            if (!mob_racially_visible(p, mob, game_.assets())) continue;
            out.push_back(mob);
        }
    };
    look(*here);
    if (world.is_game_world_area(here->id)) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0) continue;
                auto it = world.world_grid().find(Cell{here->world_x + dx, here->world_y + dy});
                if (it == world.world_grid().end()) continue;
                if (Area* a = world.get_live_area(it->second)) look(*a);
            }
    }
    return out;
}

std::optional<std::string> WatchBot::healing_potion() const {
    for (const RecordPtr& item : game_.player().inventory) {
        if (!item || !item->is_object() || refused_items_.count(get_str(*item, "id"))) continue;
        if (!is_potion_of_healing(game_.assets(), *item)) continue;
        std::string id = get_str(*item, "id");
        if (ItemSkillManager* skills = game_.item_skill_manager(); skills && skills->use_block_reason(id)) continue;
        return id;
    }
    return std::nullopt;
}

std::optional<std::string> WatchBot::recall_item() const {
    for (const RecordPtr& item : game_.player().inventory) {
        if (!item || !item->is_object() || refused_items_.count(get_str(*item, "id"))) continue;
        if (!has_skill_effect(game_.assets(), *item, EFFECT_RECALL)) continue;
        std::string id = get_str(*item, "id");
        if (ItemSkillManager* skills = game_.item_skill_manager(); skills && skills->use_block_reason(id)) continue;
        return id;
    }
    return std::nullopt;
}

int64_t WatchBot::potion_count() const {
    int64_t n = 0;
    for (const RecordPtr& item : game_.player().inventory)
        if (item && item->is_object() && is_potion_of_healing(game_.assets(), *item)) ++n;
    return n;
}

std::set<std::string> WatchBot::known_active_skills() const {
    std::set<std::string> out;
    Player& p = game_.player();
    for (const SkillPtr& s : game_.skill_manager()->entity_skill_instances(Entity(&p)))
        if (s && s->target_type != TARGET_PASSIVE && s->effect.rfind(PASSIVE_PREFIX, 0) != 0 &&
            s->skill_type.rfind(PASSIVE_PREFIX, 0) != 0)
            out.insert(s->skill_id);
    return out;
}

}  // namespace tw
