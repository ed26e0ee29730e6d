#pragma once
// The creature manager: makes the world's creatures live between and during fights. Each round it
// moves idle creatures of every loaded area by their movement type, lets those near the player notice
// a skulker, attack on sight, join a fight, speak their lines and call the watch when hurt, then applies
// the crossings it queued and runs the border band of the neighbouring areas; each heartbeat it drives
// the chase and flight of the creatures engaged in the player's area. It also owns the one move of a
// creature between areas. It does not run the fight (who strikes whom, how fights end) or choose what
// a creature casts (the combat AI); it calls the fight at fixed points through `FightCalls`.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actors/mob_hot.hpp"
#include "data/json_types.hpp"
#include "shell/tick_manager.hpp"

namespace tw {

class AssetManager;
class GameServices;
class Player;
class World;
struct Area;

// What the creature manager asks of the fight. Each call defaults to the game's combat manager (doing
// nothing when it is missing); tests may replace any of them.
struct FightCalls {
    // A creature-initiated fight against the player (the creature strikes first); joins a running one.
    std::function<bool(const RecordPtr& mob)> initiate;
    // One more foe in the running fight, not made the player's target.
    std::function<void(const RecordPtr& mob)> engage;
    std::function<void(const RecordPtr& mob)> add_ally;
    std::function<void(const RecordPtr& mob)> end_by_lost_sight;
    std::function<void(const RecordPtr& mob)> flees;
    // The player's parting swing at a creature stepping away.
    std::function<bool(const RecordPtr& mob)> opportunity_attack;
    std::function<double(const Json& mob)> chase_speed;            // tiles per second
    std::function<int64_t(const Json& mob)> engagement_distance;   // tiles
    // Whether a fight runs, and its engaged foes.
    std::function<bool()> in_combat;
    std::function<std::vector<RecordPtr>()> combatants;
};

// A crossing queued during the round pass, applied after it.
struct PendingTransfer {
    RecordPtr mob;
    std::string from_area;
    std::string to_area;
    int x = 0;
    int y = 0;
};

class MobManager : public TickListener {
public:
    explicit MobManager(GameServices& services);

    // The clock
    void on_tick(int64_t tick_number) override;
    void on_heartbeat(int64_t heartbeat) override;
    std::string listener_name() const override { return "MobManager"; }

    // While set, neither pass runs.
    bool pause_movement = false;

    // The watch reacts to a crime the player just committed.
    void witness_crime(std::string_view cry = "closes in -- \"Stop, criminal!\"");

    // Moving between areas
    // The single cross-area move: off the old list, position and `area_id` set, onto the new list.
    void transfer_mob_to_area(const RecordPtr& mob, const std::string& from_area, const std::string& to_area,
                              int entry_x, int entry_y);
    // A pursuer follows the player through the shared edge at once; the landing tile, or nothing.
    std::optional<std::pair<int, int>> pull_pursuer_across(const RecordPtr& mob, const std::string& from_area,
                                                           const std::string& to_area);
    const std::vector<PendingTransfer>& pending_transfers() const { return pending_; }
    void queue_transfer(PendingTransfer transfer) { pending_.push_back(std::move(transfer)); }
    // A loaded game drops crossings that were under way when it was replaced.
    void clear_pending_transfers() { pending_.clear(); }

    // Rules, exposed for tests and tools
    // May the creature stand on (x, y) of `area`? `allow_transition` lets explorers onto portals.
    // `landing` (an arrival from elsewhere) tests passability as entering from nowhere.
    bool is_valid_mob_position(const Area& area, const Json& mob, int x, int y, bool allow_transition = false,
                               bool landing = false) const;
    // Whether the creature sees through the player's concealment.
    bool perceives_player(const Json& mob) const;
    // Chebyshev line of sight from the creature to the player within `budget` tiles (player's area).
    bool sees_player(const Area& area, const Json& mob, int64_t budget) const;
    // The state `twdrive mobs` shows: idle, chasing, fleeing, returning or in a fight.
    static std::string state_label(const Json& mob);
    // The creature's reach when it keeps its distance (0: it closes to melee).
    int64_t kite_range(const RecordPtr& mob) const;
    // Whether a kiting creature adjacent to the player would rather step back (nothing: no answer).
    std::optional<bool> should_back_off(const RecordPtr& mob) const;
    // The longest reach of a creature's ready damage abilities (0 when none).
    int64_t ranged_ability_reach(const RecordPtr& mob, bool ready_only) const;

    // One creature's share of each pass (the passes call these; tests call them directly).
    void idle_move(Area& area, const RecordPtr& mob);
    bool try_aggro(Area& area, const RecordPtr& mob);
    void try_assist(Area& area, const RecordPtr& mob);
    void wounded_call(Area& area, const RecordPtr& mob);
    void ambient_action(const Area& area, const RecordPtr& mob);
    void stealth_check(Area& area);
    void border_pass();
    void apply_pending_transfers();
    void chase_heartbeat(Area& area, const RecordPtr& mob);
    void flee_heartbeat(Area& area, const RecordPtr& mob);
    void return_walk(Area& area, const RecordPtr& mob);

    FightCalls fight;

private:
    // "{The mob} notices you!", said once until the creature has walked home.
    void announce_notice(const RecordPtr& mob);
    Player* player() const;
    World* world() const;
    AssetManager* assets() const;
    bool passes_blocked() const;
    FightCalls default_fight_calls();
    // Percent per round that an idle creature of this movement type acts (0 when unknown).
    int movement_chance(std::string_view movement) const;

    // The round pass over an area the player is not in: only idle movement runs there, and only this
    // manager's own steps change its creatures meanwhile, so each creature's hot fields are read
    // once up front and the tiles they take are kept in `occupancy_` as they step.
    void idle_pass(Area& area);
    void idle_move_hot(Area& area, const RecordPtr& mob, const MobHot& hot);
    // Whether the creature being moved by the idle pass is this record (its view then holds).
    const MobHot* hot_view(const Json& mob) const { return hot_mob_ == &mob ? hot_ : nullptr; }

    // Perception and messages
    void move_on_player(const RecordPtr& mob, std::string_view cry);
    bool notices_player(const Area& area, const Json& mob, int64_t sight) const;
    static bool is_fellow(const Json& a, const Json& b);
    bool fight_has_fellow(const Json& mob) const;
    int64_t action_range(std::string_view type, const Json& action) const;

    // Steps
    bool step_to(Area& area, const RecordPtr& mob, int x, int y);
    bool random_step(Area& area, const RecordPtr& mob, bool allow_transition);
    void wander_step(Area& area, const RecordPtr& mob);
    void explorer_turn(const RecordPtr& mob) const;
    void choose_heading(const Area& area, const RecordPtr& mob);
    bool queue_explorer_crossing(Area& area, const RecordPtr& mob, int nx, int ny);
    void follow_portal(Area& area, const RecordPtr& mob);
    bool obstacle_tolerant_step(Area& area, const RecordPtr& mob, int tx, int ty);
    void place_home(const RecordPtr& mob);
    void finish_return(const RecordPtr& mob) const;
    std::optional<std::pair<int, int>> edge_entry(const RecordPtr& mob, const Area& from, const Area& to);
    std::optional<std::pair<int, int>> nearest_valid(const Area& area, const Json& mob, int x, int y);

    // Chase
    bool chase_step(Area& area, const RecordPtr& mob, bool has_sight);
    bool step_away(Area& area, const RecordPtr& mob);
    bool search_step(Area& area, const RecordPtr& mob);
    double terrain_toll(const Area& area, const Json& mob) const;
    double accrue_budget(const Area& area, const RecordPtr& mob, std::string_view key);
    void drop_to_rest(const RecordPtr& mob) const;

    GameServices& services_;
    std::vector<PendingTransfer> pending_;
    // The idle pass's state, for the area it is in (occupancy_area_ null outside it).
    const Area* occupancy_area_ = nullptr;
    Occupancy occupancy_;
    const Json* hot_mob_ = nullptr;
    const MobHot* hot_ = nullptr;
    // What the idle pass learnt of terrains (open to all without a hazard) and of the area's closed
    // doors; nothing the pass does changes either.
    struct TerrainNote {
        std::string id;
        bool plain = false;  // passable without traits and without a hazard
    };
    mutable std::vector<TerrainNote> terrain_notes_;
    mutable bool doors_known_ = false;
    mutable std::vector<std::pair<int, int>> closed_doors_;
    // Whether the terrain is passable to anyone and hazard-free, through the idle pass's notes.
    bool plain_terrain(const std::string& terrain) const;
    bool idle_pass_door_at(const Area& area, int x, int y) const;
    std::vector<RecordPtr> pass_list_;
    std::vector<MobHot> pass_views_;
    std::map<std::string, int, std::less<>> movement_chances_;  // read once at construction
};

}  // namespace tw
