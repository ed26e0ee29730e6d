#pragma once
// The fight: opens combat between the player and one or more creatures, keeps the engaged foes, the
// primary target and the player's allies, and plays every round in a fixed order (the player's swings,
// each foe's turn, the allies' strikes), with critical-miss penalties, ripostes, blocks, parting swings
// and the one-skill-per-round rule. Its second half settles how fights end: a creature's or the player's
// defeat (experience, drops, the grave, waking at the shrine), escape by distance or across an edge, the
// leash, lost sight and flight, and the walk home of every creature that leaves a fight alive.
// It does not roll dice itself (the resolver does), decide what a skill does (the skill system) or move
// creatures between heartbeats (the creature manager).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "combat/ranges.hpp"
#include "data/entity_resources.hpp"
#include "data/json_types.hpp"
#include "shell/tick_manager.hpp"
#include "skills/skill_types.hpp"

namespace tw {

class CombatAI;
class CombatResolver;
class GameServices;
class Player;
class Skill;

class CombatManager : public TickListener {
public:
    explicit CombatManager(GameServices& services);
    ~CombatManager() override;

    // What a creature does after its swings.
    std::unique_ptr<CombatAI> combat_ai;

    // Combat state
    bool in_combat = false;
    Player* attacker = nullptr;              // the player while a fight runs
    std::vector<RecordPtr> combatants;       // engaged foes, in order of engagement
    RecordPtr target;                        // the primary auto-attack target; one of `combatants`
    std::vector<RecordPtr> allies;           // creatures fighting on the player's side
    bool skill_used_this_round = false;
    int64_t last_turn_tick = 0;
    std::string first_striker = "player";    // "player" or "mob", fixed for the whole fight
    std::optional<std::pair<int64_t, int64_t>> last_player_position;

    // The game's resolver (the one `GameServices::resolver()` hands out).
    CombatResolver& resolver();
    // Reading the target: the primary target. Setting null drops the pointer; a creature is engaged as
    // the primary target.
    const RecordPtr& defender() const { return target; }
    void set_defender(const RecordPtr& mob);

    // Opening and joining
    bool initiate_combat(const Entity& attacker, const RecordPtr& defender, bool skip_initial_attack = false,
                         std::optional<int64_t> skill_range = std::nullopt, bool mob_aggro = false);
    void engage(const RecordPtr& mob, bool make_target = false, bool mob_aggro = false);
    void disengage(const RecordPtr& mob);
    void add_ally(const RecordPtr& mob);
    bool set_attack_target(const RecordPtr& mob);
    // Clears all combat state at once (every ally stood down), without sending foes home.
    void end_combat();

    // The clock: the round listener, and the per-frame movement check.
    void on_tick(int64_t tick_number) override;
    std::string listener_name() const override { return "CombatManager"; }
    void update(int64_t current_time);

    // Swings
    bool process_auto_attack(std::string_view weapon_slot = "mainhand", double damage_mult = 1.0,
                             const RecordPtr& target = nullptr, double hit_bonus = 0.0, bool ignore_range = false,
                             bool off_turn = false);
    bool process_mob_attack(const RecordPtr& mob, std::string_view weapon_slot = "mainhand", double damage_mult = 1.0,
                            double hit_bonus = 0.0, bool ignore_range = false);
    bool process_player_opportunity_attack(const RecordPtr& mob);
    // The player's skill in a fight (at most one per round); the same path serves spells.
    bool player_use_skill_immediate(Skill& skill, const Entity& target);
    bool player_use_spell_immediate(Skill& skill, const Entity& target) { return player_use_skill_immediate(skill, target); }

    // Behaviour attributes the creature manager reads
    double get_mob_chase_speed(const Json& mob) const;
    int64_t get_mob_engagement_distance(const Json& mob) const;

    // Geometry over the live world
    CombatGround combat_ground() const;
    int64_t calculate_range(const Entity& a, const Entity& b) const;
    bool is_in_range(const Entity& attacker, const Entity& target, int64_t required_range) const;
    int64_t get_equipped_weapon_range(const Entity& entity, std::optional<std::string_view> weapon_slot = std::nullopt) const;
    std::vector<Entity> gather_aoe_targets(const Entity& user, const Entity& anchor, const Json& skill) const;
    std::optional<SkillMoveResult> apply_skill_movement(const Entity& user, const Entity& foe,
                                                        std::string_view direction, int64_t distance,
                                                        bool with_attack = false);

    // Defeat, experience and escape
    // The end-of-action check: the player first, then every engaged creature that is not alive; true when
    // the fight is over.
    bool check_combat_end();
    void handle_mob_defeat(const RecordPtr& mob = nullptr);
    void handle_mob_death_offcombat(const RecordPtr& mob);
    void handle_player_defeat();
    void award_xp_for_mob(int64_t mob_level, const Entity& attacker = Entity(), const RecordPtr& mob = nullptr);
    // Experience a kill of `mob_level` is worth to `player` (before any journal or message), with the
    // environment's multiplier given.
    int64_t kill_xp(int64_t mob_level, const Player& player, double xp_mult) const;
    void end_combat_by_lost_sight(const RecordPtr& mob);
    void mob_flees_combat(const RecordPtr& mob);
    // What a death costs: the experience lost (never below the level's floor `floor_xp`, a fraction
    // `penalty` of the span to `next_xp`) and what the grave keeps of it (a fraction `recovery`).
    struct DeathCost {
        int64_t lost = 0;
        int64_t grave_xp = 0;
    };
    static DeathCost death_cost(int64_t experience, int64_t floor_xp, int64_t next_xp, double penalty, double recovery);
    // Gold and belongings of a defeated creature onto the ground of its own area.
    void handle_mob_drops(const RecordPtr& mob);
    // Whether a timid creature should run this turn.
    bool should_flee(const Json& mob) const;
    // The leash roll at the start of a foe's turn; true when it broke off.
    bool roll_leash(const RecordPtr& mob);
    // Sends a creature that leaves a fight alive back to its post (its movement and the message).
    void apply_return_rule(const RecordPtr& mob);
    // The player's escape checks after its tile changed in a fight.
    void check_escape();

    // The multiplier on weapon swings from the environment (1 when unset or unusable).
    double gear_multiplier() const { return gear_mult_; }
    // Applies the swing multiplier: player swings multiply, creature swings divide; a harmless 0 stays 0.
    static int64_t apply_gear(int64_t damage, double gear, bool player_swing);
    // The experience multiplier from the environment, read at each award (1 when unset or unusable).
    double xp_multiplier();
    // The record of the player's last death (name, level, xp_lost, killer, cause, grave_area, grave_xp),
    // for the death screen; null before the first.
    Json last_death = nullptr;
    // The last round played (for the driver and the interface); -1 before the first.
    int64_t last_round_played() const { return last_round_played_; }

private:
    // Which side a swing comes from, for the shared rolls.
    enum class SwingOutcome { ended, normal, critical, overpower };

    Entity player_entity() const;
    double cfg(std::string_view section, std::string_view key, double def) const;
    void say(const std::string& text);
    std::string ref(const Entity& e) const;

    // Rounds (combat_manager.cpp)
    void player_phase();
    void mob_phase();
    void ally_phase();
    void mob_turn(const RecordPtr& mob);
    // The creature's ability of the round, as the combat AI chooses it, cast in addition to its swings.
    void mob_ability_turn(const RecordPtr& mob);
    void process_mob_ability(const RecordPtr& mob, std::string_view skill_id, int64_t tick);
    bool still_engaged(const RecordPtr& mob) const;
    RecordPtr nearest_foe_to(const Entity& from, int64_t max_range) const;
    // The player's tile in world tiles and its area, when known.
    std::optional<std::pair<int64_t, int64_t>> player_global() const;
    std::optional<std::pair<int64_t, int64_t>> mob_global(const Json& mob) const;
    std::string mob_area(const Json& mob) const;
    void handle_player_moved(std::pair<int64_t, int64_t> old_tile, std::pair<int64_t, int64_t> new_tile);

    // Swings (combat_swings.cpp)
    SwingOutcome pre_damage_rolls(const Entity& attacker, const Entity& defender, double hit_bonus,
                                  const std::string& dodge_message);
    void critical_miss_penalty(const Entity& attacker);
    void try_riposte(const Entity& defender, const Entity& attacker);
    void parting_swings(std::pair<int64_t, int64_t> old_tile, std::pair<int64_t, int64_t> new_tile);
    void ally_strike(const RecordPtr& ally, const RecordPtr& foe);
    std::optional<std::string> blocking_control(const Entity& e) const;
    int extra_attacks(const Entity& e);
    double offhand_fraction(const Entity& e);

    // Defeat (combat_defeat.cpp)
    bool mark_defeated(const RecordPtr& mob);
    void remove_from_world(const RecordPtr& mob);
    void maybe_fortune_drop(const RecordPtr& mob);
    void respawn_handover(const RecordPtr& mob);

    // Escape (combat_escape.cpp)
    void break_off(const RecordPtr& mob, const std::string& message);
    void stand_down_all();
    void pursue_across_edge(const std::string& new_area);

    GameServices& services_;
    double gear_mult_ = 1.0;
    bool xp_mult_warned_ = false;
    std::string last_xp_mult_text_;
    int64_t last_round_played_ = -1;
    std::optional<std::string> last_player_area_;
    // Creatures already defeated, so no path defeats one twice.
    std::vector<std::weak_ptr<Json>> defeated_;
};

}  // namespace tw
