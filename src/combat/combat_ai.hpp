#pragma once
// What a creature chooses to do on its turn, and which skills suit a caster. The cast ladder
// (`choose_cast`) picks one skill for this round by priority: a panic heal, a silence on a caster, a
// burst buff when not clearly winning, a lock on the foe in a pack fight, then the best offense. The
// combat AI wraps it with a creature's pacing (how often it may use an ability, what it does when the
// player is out of reach, when it saves its mana). The loadout variant (`recommend_hotbar`) stars a set
// of skills in the player's skill menu and fills a new character's skill bar. Nothing here moves a
// creature, spends mana or applies an effect: the answer is acted on by the fight. Whether an entity may act at all is the control gate's.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "combat/resolver.hpp"
#include "data/entity_resources.hpp"
#include "data/json_types.hpp"
#include "data/random_source.hpp"
#include "skills/skill_types.hpp"

namespace tw {

class AssetManager;
class GameServices;
class Player;
class SkillManager;

// Ladder tuning.
inline constexpr double CASUAL_CAST_CHANCE = 0.7;
inline constexpr double CASUAL_BEST_CHANCE = 0.6;
inline constexpr double DOT_FRONTLOAD_MIN_HP = 0.3;   // target health fraction
inline constexpr double PANIC_HEAL_HP = 0.4;          // own health fraction
inline constexpr double WINNING_TTK_RATIO = 0.85;
// Below this health fraction a creature out of reach stops closing and falls through to the ladder.
inline constexpr double OUT_OF_REACH_CLOSE_HP = 0.2;
inline constexpr double DEFAULT_MANA_EMERGENCY = 0.1;
inline constexpr int64_t DEFAULT_ABILITY_GAP = 2;     // rounds between a creature's abilities

// Decisions of `make_decision`.
inline constexpr std::string_view DECISION_ATTACK = "attack";
inline constexpr std::string_view DECISION_MOVE_CLOSER = "move_closer";
inline constexpr std::string_view DECISION_ABILITY_PREFIX = "ability:";

// Blow-for-blow estimates for decisions: a swing's damage after the defender's mitigation. It rolls on
// a private generator and never practises passive skills, so thinking about a blow changes nothing in
// the game (neither the saved random stream nor the player's proficiency).
class DamageEstimate {
public:
    DamageEstimate(AssetManager& assets, PassiveSkillHook* passives);
    // One round's damage from `from` to `to`: the mitigated base damage, at least 1.
    int64_t per_round(const Entity& from, const Entity& to);
    // A magnitude after the defender's mitigation for a damage type, at least 1.
    int64_t mitigated(double raw, const Entity& to, std::string_view damage_type) const;
    // The attacker's raw main-hand base damage.
    double raw_base(const Entity& from);

private:
    // Reads passive totals through the real hook but never practises.
    class QuietPassives : public PassiveSkillHook {
    public:
        explicit QuietPassives(PassiveSkillHook* inner) : inner_(inner) {}
        double passive_modifier_total(const Entity& entity, std::string_view kind) override {
            return inner_ ? inner_->passive_modifier_total(entity, kind) : 0.0;
        }
        void practice_modifier(const Entity&, std::string_view) override {}

    private:
        PassiveSkillHook* inner_;
    };

    RandomSource rng_;
    QuietPassives passives_;
    CombatResolver resolver_;
};

// The actor is clearly winning: the target falls in under 0.85 of the rounds the actor needs to fall.
// False without an estimate.
bool clearly_winning(const Entity& actor, const Entity& target, DamageEstimate* estimate);

// A creature's abilities for the fight: its kit instances except movement skills and passives, then its
// extra `abilities`, with every dispel removed.
std::vector<SkillPtr> creature_abilities(SkillManager& skills, const RecordPtr& mob);
// Its gap closers: kit instances that move it toward the foe.
std::vector<SkillPtr> creature_gap_closers(SkillManager& skills, const RecordPtr& mob);

// The cast ladder: the skill to use this round, or null (just swing). `estimate` may be null.
SkillPtr choose_cast(const std::vector<SkillPtr>& skills, const Entity& actor, const Entity& target, RandomSource& rng,
                     bool optimal = false, DamageEstimate* estimate = nullptr, bool throttle = false, bool pack = false);

// The loadout the skill menu stars: skill ids, from the user's own skills. Changes nothing.
std::set<std::string> recommend_hotbar(const std::vector<SkillPtr>& skills, const Entity& user, GameServices& game,
                                       int max_nukes = 2);

class CombatAI {
public:
    explicit CombatAI(GameServices& services);

    // A creature's turn after its swings: "ability:{skill_id}", "move_closer" or "attack". Reads the
    // fight (its engaged foes) through the combat manager's public state; records `last_ability_tick`
    // when it picks an ability.
    std::string make_decision(const RecordPtr& mob, Player& player, std::optional<int64_t> current_tick = std::nullopt);

    // The rounds a creature of this behaviour waits between abilities.
    int64_t ability_gap(std::string_view behavior) const;
    double mana_emergency_threshold() const;
    DamageEstimate* estimate();

private:
    GameServices& services_;
    std::optional<DamageEstimate> estimate_;
};

}  // namespace tw
