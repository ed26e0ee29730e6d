/*
 * Plays the game on its own, one decision at a time. Each decision first brings the statistics and
 * the win and loss records up to date, then clears open dialogs and checks for lack of progress,
 * and only then acts. A running fight takes the whole decision; otherwise a fixed list of steps is
 * tried in order of priority. The records are kept as differences against the totals last seen, so
 * the bookkeeping has to run before anything acts on it.
 */
#include "watch/watch_bot.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include <SDL.h>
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
#include "shell/input_handler.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_targeting.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "ui/dialogs/save_prompts.hpp"
#include "ui/dialogs/service_dialogs.hpp"
#include "ui/dialogs/transition_prompt.hpp"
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

WatchBot::WatchBot(Game& game, Options options)
    : game_(game),
      options_(options),
      rng_(options.seed),
      planner_(game.world(),
               [&game](const std::string& terrain, const std::string& from) {
                   // The traits are read at every query, so one the player gains later changes
                   // what the planner may cross.
                   return game.assets().is_terrain_passable(terrain, game.player().get_all_traits(), from);
               }),
      stuck_(STUCK_MS) {
    // Totals already in the journal become the starting point, so only what happens from here on
    // is credited to the bot.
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
    // Counts under the plan left by earlier decisions, up to its first colon: "hunt:x" counts as
    // "hunt", and a plan without a colon counts whole.
    if (!plan_.empty()) ++stats_.decisions_by_plan[plan_.substr(0, plan_.find(':'))];
    refill();
    note_world();
    // Only a portal prompt ends the decision here; after closing other dialogs the bot goes on to
    // act.
    if (handle_modal()) return;
    // Runs before the fight test because it may flee, and the test below should see the result.
    check_stuck();
    CombatManager* combat = game_.combat_manager();
    if (combat && combat->in_combat) {
        last_fight_ms_ = game_.now_ms();
        fight_step();
        return;
    }
    // Long without a fight while avoiding bands it lost in: the caution now costs more than it saves.
    if (!band_record_.empty() && game_.now_ms() - last_fight_ms_ > IDLE_RELENT_MS) relent();
    quarry_ = quarry_ && is_alive(Entity(quarry_)) ? quarry_ : nullptr;
    // The order is the priority: evaluation stops at the first step that returns true, so danger
    // and recovery come before loot, quests and exploring. Wandering is left for when every step
    // declines.
    if (danger_step() || recover_step() || loot_step() || container_step() || gear_step() || quest_step() || services_step() ||
        town_step() || hunt_step() ||
        engage_step() || explore_step() || seek_step() || patrol_step() || move_on_step())
        return;
    wander_step();
}

void WatchBot::set_plan(const std::string& plan, const std::string& line) {
    // An unchanged plan returns early, so its message appears once and repeating it does not
    // restart the stuck timer. Only the plan text is compared; a new line for the same plan is not
    // shown.
    if (plan == plan_) return;
    plan_ = plan;
    ++stats_.plans;
    stuck_.reset();
    game_.add_message("[BOT] " + line);
}

void WatchBot::refill() {
    // An honest bot has to recover by itself; otherwise both pools are filled before each decision
    // made outside a fight.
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
    // The record of wins and losses per band was earned at the old level, so a level change starts
    // it afresh.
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
                    // A creature counts as fallen once it is no longer among the combatants, or
                    // once the fight is over. The map key is only compared as an address, never
                    // followed.
                    fallen = !engaged || !combat->in_combat;
                }
                // The rise in the kill total caps the credit. If kills go from 10 to 13 and two
                // tracked creatures have fallen, two are credited to their bands and the third
                // goes to "unjudged" below.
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
            // Kills were credited and erased above, so only creatures still tracked count as
            // losses, one for each: two of the same band add two.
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
    if (shrine_walk_) {
        InputHandler* input = game_.input_handler();
        // The walk is over once no shrine is pending, but it counts as a rest only if health is
        // full by then.
        if (!input || !input->pending_shrine) {
            shrine_walk_ = false;
            if (hp_fraction() >= 1.0) ++stats_.shrine_rests;
        }
    }
    // Only the net change between two decisions is seen: earning 50 and spending 20 in between is
    // recorded as 30 earned.
    if (p.money > gold_seen_) stats_.gold_earned += p.money - gold_seen_;
    if (p.money < gold_seen_) stats_.gold_spent += gold_seen_ - p.money;
    gold_seen_ = p.money;
    CombatManager* combat = game_.combat_manager();
    // Must come after the kill count above, which still needs these bands to credit the last
    // creatures of a finished fight.
    if (!combat || !combat->in_combat) band_of_.clear();
}

// A portal's question is the bot's own doing: it answers yes. Anything else modal is closed.
bool WatchBot::handle_modal() {
    if (TransitionPrompt* prompt = game_.transition_prompt(); prompt && prompt->active) {
        prompt->answer(true);
        // Answering yes may move the bot elsewhere, so the old walk goal is dropped and the next
        // decision starts fresh.
        walk_goal_.reset();
        return true;
    }
    // The death screen waits for any key: the bot presses one, as a watcher would expect it to go on.
    if (DeathScreen* death = game_.death_screen(); death && death->active) {
        // The key press is handed straight to the death screen instead of the SDL queue, so no
        // other handler receives it.
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_SPACE;
        key.key.keysym.scancode = SDL_SCANCODE_SPACE;
        death->handle_event(key);
    }
    if (UI* ui = game_.ui(); ui && ui->trade_open()) ui->close_trade();
    if (TalkCommand* talk = game_.talk_command(); talk && talk->active) talk->deactivate();
    if (ServiceDialogs* dialogs = game_.service_dialogs(); dialogs && dialogs->any_active()) dialogs->close_all();
    if (SkillTargeting* aim = game_.skill_targeting(); aim && aim->active) aim->deactivate();
    return false;
}

// Condenses what counts as progress into one number; an unchanged value between decisions means
// nothing was achieved. In a fight the target's health is mixed in, so standing still while
// wounding it still counts.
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
    // Without the free refill, health climbing back is the only sign of progress while the bot
    // rests in place.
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
    // Only crossings inside the time window are left here. Clearing them makes one bout of going
    // back and forth count once instead of at every following decision.
    if (crossings_.size() >= DITHER_CROSSINGS) {
        crossings_.clear();
        stuck = true;
    }
    // Taken before the timer is reset at the end, so the full length of the standstill is
    // recorded.
    stats_.longest_stuck_ms = std::max(stats_.longest_stuck_ms, stuck_.still_for_ms());
    if (!stuck) return;
    ++stats_.stuck_events;
    // Whatever it was doing failed: forget the goal, give up the quarry, and try elsewhere.
    const Player& p = game_.player();
    forget_walk_goal();
    // Remembered by address before quarry_ is cleared on the next line.
    if (quarry_) given_up_mobs_.insert(quarry_.get());
    quarry_ = nullptr;
    if (MovementManager* feet = game_.movement_manager()) feet->stop_walk();
    if (CombatManager* combat = game_.combat_manager(); combat && combat->in_combat) flee();
    exhausted_areas_.insert(p.area_id);
    destination_area_.reset();
    // Set directly, not through set_plan, so it does not count as a new plan. The next set_plan
    // then differs from "stuck" and is announced, even if it repeats the plan that just failed.
    plan_ = "stuck";
    game_.add_message("[BOT] Stuck here -- trying something else.");
    // Gives the next attempt the full waiting time before it can be judged stuck.
    stuck_.reset();
}

}  // namespace tw
