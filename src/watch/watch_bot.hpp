#pragma once
// The automated player: one decision at a time over a live game, acting only through what a player can
// do (walking by click or key, the five map commands, the skill bar and its aiming, using and wearing
// items, Talk with its shop and quest entries, portals), never by editing state. The one exception is the
// out-of-combat refill of watch mode, which an honest run switches off.
//
// Each decision it looks at the game as a player would and keeps or changes its plan: fight what is in
// front of it when the consider band and its health allow, use its class's skills through the same cast
// ladder the creatures use (aimed skills aimed), drink when low, run when losing, rest, loot and wear
// what is better, sell and buy potions in town, take hunts and errands and hand them in, explore the
// nearest unseen ground (the shared explore planner), and move on to areas of its level. A new plan is
// announced with one "[BOT]" line. It notices when it stops making progress and changes plan.
// It keeps figures for the headless run's report. It does not draw and owns no game state.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/json_types.hpp"
#include "data/random_source.hpp"
#include "world/explore_planner.hpp"
#include "world/stuck_detector.hpp"

namespace tw {

class Game;
class Skill;

// What the bot has done, for the report.
struct WatchStats {
    int64_t decisions = 0;
    std::map<std::string, int64_t> kills_by_band;  // consider band at the fight's start
    int64_t deaths = 0;
    int64_t contracts_done = 0;
    int64_t gold_earned = 0;
    int64_t gold_spent = 0;
    std::set<std::string> areas_visited;
    std::set<std::string> dungeons_visited;  // portal-only areas
    std::set<std::string> skills_used;       // skill ids the bot used successfully
    int64_t stuck_events = 0;
    int64_t longest_stuck_ms = 0;
    int64_t potions_drunk = 0;
    int64_t flights = 0;
    int64_t items_worn = 0;
    int64_t items_sold = 0;
    int64_t potions_bought = 0;
    int64_t gear_bought = 0;          // worn pieces bought at the smiths for an upgrade
    int64_t blessings = 0;            // blessings bought from a healer
    int64_t heals_bought = 0;         // hit points or mana restored by a healer
    int64_t skills_trained = 0;       // skills learned from a trainer
    int64_t shrine_rests = 0;
    int64_t containers_opened = 0;    // chests opened and emptied
    int64_t locks_picked = 0;
    int64_t plans = 0;
    std::map<std::string, int64_t> decisions_by_plan;  // "travel", "fight", ... (what the time went on)
};

class WatchBot {
public:
    struct Options {
        bool honest = false;   // no free refills
        uint32_t seed = 1;     // the bot's own choices (which skill of equals, which area of equals)
    };

    WatchBot(Game& game, Options options);
    ~WatchBot();

    // The refill (unless honest), then one step of decision-making.
    void decide();

    const WatchStats& stats() const { return stats_; }
    // The current plan's name ("explore", "fight", ...).
    const std::string& plan() const { return plan_; }
    // The active skills the character knows now (the share of skills used counts against these).
    std::set<std::string> known_active_skills() const;

    // The line said when watch mode starts.
    static constexpr const char* START_LINE = "[BOT] watch mode -- playing through the world.";

private:
    struct Target;
    // Plans
    void set_plan(const std::string& plan, const std::string& line);
    bool handle_modal();
    void refill();
    void note_world();
    bool fight_step();
    bool recover_step();
    bool loot_step();
    bool gear_step();
    bool container_step();
    bool services_step();
    bool town_step();
    bool quest_step();
    bool hunt_step();
    bool engage_step();
    bool danger_step();
    bool explore_step();
    bool seek_step();
    bool patrol_step();
    bool move_on_step();
    void wander_step();
    // Forgets which bands it kept losing in at this level (when avoiding them leaves it nothing to do).
    void relent();
    // Marks the walk's goal as out of reach and drops it.
    void forget_walk_goal();
    void check_stuck();

    // Actions (each one thing a player does)
    bool walk_to(const std::string& area, int x, int y);
    bool walk_next_to(const std::string& area, int x, int y);
    // A closed door near (x, y) that shuts it in: walks to it and opens it (the Open command). False when
    // there is none it can open.
    bool through_door(const std::string& area, int x, int y);
    bool attack(const RecordPtr& mob);
    bool use_skill(const std::shared_ptr<Skill>& skill, const RecordPtr& target);
    bool drink(const std::string& item_id);
    bool talk_and_choose(const RecordPtr& mob, const std::string& label_prefix);
    // Walks next to a creature; true while on the way, false once beside it (or when it cannot get there,
    // with *failed set).
    bool approach(const RecordPtr& mob, bool* failed);
    bool shrine_rest_step();
    void flee();

    // Reading the game
    std::optional<std::pair<int, int>> relative_tile(const std::string& area, int x, int y) const;
    std::optional<std::pair<int64_t, int64_t>> global_tile(const std::string& area, int x, int y) const;
    int64_t distance_to(const std::string& area, int x, int y) const;
    std::string area_of(const Json& mob) const;
    bool may_fight(const Json& mob) const;
    bool band_acceptable(const Json& mob) const;
    bool area_is_town(const std::string& area_id) const;
    bool area_fits_level(const std::string& area_id) const;
    // In an area (not a town) whose creatures start far above the character's level.
    bool in_danger() const;
    int64_t quarry_in(const std::string& area_id) const;
    double hp_fraction() const;
    double mp_fraction() const;
    std::vector<RecordPtr> visible_foes(int64_t radius) const;
    std::optional<std::string> healing_potion() const;
    std::optional<std::string> recall_item() const;
    int64_t potion_count() const;
    int64_t recall_count() const;
    double gear_score(const Json& item) const;
    // The score of what is worn where the item would go (the weaker of two fingers, say); none when the
    // item has no place on this body.
    std::optional<double> worn_score_for(const Json& item) const;
    // The shop's ware that improves most on what is worn, within `budget` gold, for a place not in
    // `skip_places` (already bought for); null when none is worth it.
    RecordPtr best_upgrade(const std::string& shop_id, int64_t budget, double* gain,
                           const std::set<std::string>* skip_places = nullptr);
    int64_t gold_to_spare() const;
    RecordPtr find_service(const std::string& behavior, std::string* area) const;
    uint64_t progress_fingerprint() const;

    Game& game_;
    Options options_;
    RandomSource rng_;
    ExplorePlanner planner_;
    StuckDetector stuck_;
    WatchStats stats_;
    std::string plan_;
    // The walk the bot last asked for, so it does not plan the same walk every decision.
    std::optional<std::pair<int64_t, int64_t>> walk_goal_;
    std::string walk_area_;
    // The creature it means to fight, with the band it read before the fight.
    RecordPtr quarry_;
    std::map<const Json*, std::string> band_of_;
    // Fights won and lost (death or flight) by band at the current level.
    std::map<std::string, std::pair<int64_t, int64_t>> band_record_;
    int64_t level_seen_ = 0;
    int64_t kills_seen_ = 0;
    int64_t deaths_seen_ = 0;
    int64_t contracts_seen_ = 0;
    int64_t gold_seen_ = 0;
    // Tiles the bot failed to reach, items it failed to pick up or wear, areas it gave up on.
    std::set<std::tuple<std::string, int, int>> unreachable_;
    std::set<std::string> refused_items_;
    std::set<const Json*> given_up_mobs_;
    std::set<std::string> exhausted_areas_;
    std::optional<std::string> destination_area_;
    std::map<std::string, int64_t> travel_failed_;  // area -> when the bot last failed to find a way there
    std::string patrol_area_;
    int64_t patrol_until_ms_ = 0;
    std::string last_area_;
    std::deque<int64_t> crossings_;  // when the bot entered another area, within the dithering window
    int64_t last_shop_ms_ = -1000000000;
    std::map<std::string, int64_t> shop_visits_;   // gear shops and services, by creature id: last visit
    std::set<std::string> unwearable_wares_;        // names of wares bought that would not go on
    std::set<std::string> bought_ids_;              // pack items it bought to wear
    int64_t blessed_until_ms_ = 0;
    std::map<std::string, int64_t> emptied_containers_;  // container id -> when the bot last emptied it
    std::map<std::string, int> pick_attempts_;
    int64_t rest_until_ms_ = 0;
    int64_t wander_since_ms_ = 0;
    int64_t last_fight_ms_ = 0;
    bool shrine_walk_ = false;  // on the way to a shrine to rest
    int64_t last_progress_ms_ = 0;
    int64_t stuck_since_ms_ = -1;
    int recent_stucks_ = 0;
};

}  // namespace tw
