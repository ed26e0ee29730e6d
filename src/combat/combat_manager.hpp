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

class CombatResolver;
class GameServices;
class Player;
class Skill;

class CombatManager : public TickListener {
public:
    explicit CombatManager(GameServices& services);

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
    void end_combat_by_lost_sight(const RecordPtr& mob);
    void mob_flees_combat(const RecordPtr& mob);

private:
    GameServices& services_;
};

}  // namespace tw
