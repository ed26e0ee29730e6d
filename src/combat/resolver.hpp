#pragma once
// The combat resolver: did a blow land, and for how much. It answers the to-hit, dodge, critical,
// block and riposte rolls, the landing of active abilities, base damage from weapons and natural
// attacks, and mitigation by armour, resistances and damage-reduction effects, for any pair of
// combatants (the player or creature records, through the entity accessor layer). It holds no combat
// state and posts no messages: turn order, targeting and messages belong to the fight loop and the
// skill effects. Tuning comes from the asset manager's `combat_config` sections and the stat
// definitions; every key has a built-in default, so a missing or broken configuration still works.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "data/entity_resources.hpp"
#include "data/json_types.hpp"

namespace tw {

class AssetManager;
class RandomSource;

// Results of the rolls
enum class AttackResult { CRITICAL_MISS = 1, MISS = 2, HIT = 3 };
enum class DodgeResult { DODGED = 1, NOT_DODGED = 2 };
// An overpowering hit is a critical hit by a creature that outlevels its target.
enum class CritResult { CRITICAL_HIT = 1, NORMAL_HIT = 2, OVERPOWERING_HIT = 3 };

// The result of an active ability's landing roll. `mult` scales the ability's rolled magnitude;
// `self_damage_frac` of that magnitude rebounds on the user (a miscast); `off_balance` is set by a fumble.
struct AbilityOutcome {
    std::string name;
    double mult = 1.0;
    double self_damage_frac = 0.0;
    bool off_balance = false;
};

// A swing's damage before mitigation, with what dealt it.
struct BaseDamage {
    double raw = 0.0;
    RecordPtr weapon;  // the weapon's item record, or null (natural attack, unarmed, unknown item)
    std::string damage_type;
    std::string verb;
};

// Damage types armour and shield blocks apply to.
inline constexpr std::array<std::string_view, 6> PHYSICAL_TYPES = {"chop", "stab", "blunt", "slash", "pierce", "physical"};
// The divine and dark schools (which stat casts and resists them is data in the stat definitions).
inline constexpr std::array<std::string_view, 3> DIVINE_DARK_TYPES = {"holy", "shadow", "necrotic"};
bool is_physical_type(std::string_view damage_type);

// Ability categories of the outcome tables.
inline constexpr std::string_view ABILITY_SKILL = "skill";
inline constexpr std::string_view ABILITY_SPELL = "spell";

// The built-in outcome tables ("spell" and "skill" rows plus the two top-level numbers), used when the
// configuration has no `skill_tables` section.
const Json& default_skill_tables();

// The stat a weapon's damage scales with: "brawn" or "agility" (null weapon: brawn).
std::string weapon_scaling_stat(const Json* weapon_data);

// The item record a worn entry stands for: an inline record that carries an `item_type` (or has no id
// to look up) is itself; otherwise the id is looked up in the item data. Null for empty slots, the
// two-handed lock marker and unknown ids.
RecordPtr equipped_item_data(AssetManager& assets, const Json& entry);

// The passive-skill totals and practice the rolls consult (the skill manager provides them).
class PassiveSkillHook {
public:
    virtual ~PassiveSkillHook() = default;
    // The proficiency-scaled total of the entity's passive modifiers of one kind ("dodge", "parry",
    // "gap_evasion", "shield_block", "riposte", "enhanced_melee", "enhanced_ranged").
    virtual double passive_modifier_total(const Entity& entity, std::string_view kind) = 0;
    // One use of the entity's passives of that kind, towards their proficiency.
    virtual void practice_modifier(const Entity& entity, std::string_view kind) = 0;
};

class CombatResolver {
public:
    // The game builds one, holding its asset manager and its one random source of play.
    CombatResolver(AssetManager& assets, RandomSource& rng);

    AssetManager& assets;
    RandomSource& rng;
    // Optional: without it passive totals are 0 and nothing is practised.
    PassiveSkillHook* skill_manager = nullptr;

    // Tuning
    const Json& get_combat_config() const;
    // One number of a configuration section; absent or not a number gives `def`.
    double config_value(std::string_view section, std::string_view key, double def) const;

    // Reading combatants
    int64_t get_entity_level(const Entity& entity, int64_t def = 1) const;
    // Percentage modifier of a stat (or the pseudo-stat "damage_dealt") from buffs and debuffs; >= 0.1.
    double get_stat_modifier(std::string_view stat_name, const Entity& entity) const;
    // The skill manager's total for a passive kind; 0 without a hook or when the query fails.
    double passive_modifier(const Entity& entity, std::string_view kind) const;
    void practice(const Entity& entity, std::string_view kind) const;
    // Effective stat, powered, times the modifier, truncated: the value of the to-hit, dodge,
    // critical and damage rolls.
    int64_t combat_value(const Entity& entity, std::string_view stat_name) const;
    // Effective stat, powered only.
    double powered_stat(const Entity& entity, std::string_view stat_name) const;
    // Effective stat times the modifier, not powered: saves, resistances, regeneration, Fortune drops.
    double combat_stat(const Entity& entity, std::string_view stat_name, int64_t def = 10) const;
    // The to-hit and landing adjustment for the level gap between the two.
    double level_gap_adjustment(const Entity& attacker, const Entity& defender) const;

    // Rolls
    // To-hit. Consumes (clears) the defender's `off_balance` flag, hit or not.
    AttackResult roll_attack(const Entity& attacker, const Entity& defender, double hit_bonus = 0.0);
    // Landing of an active ability, by category ("skill" or "spell").
    AbilityOutcome resolve_ability(const Entity& attacker, const Entity& defender,
                                   std::string_view category = ABILITY_SKILL, double proficiency = 100.0,
                                   double hit_bonus = 0.0, std::optional<double> min_land_floor = std::nullopt);
    // The chances the rolls below use, in percent (the character sheet shows them).
    double dodge_chance(const Entity& attacker, const Entity& defender) const;
    double critical_chance(const Entity& attacker, const Entity& defender = Entity()) const;
    // Dodge; practises the defender's "dodge" and "parry" passives whatever the result.
    DodgeResult roll_dodge(const Entity& attacker, const Entity& defender);
    // Critical hit; `defender` may be null (no level-gap bonus then).
    CritResult roll_critical(const Entity& attacker, const Entity& defender = Entity());

    // Shields, blocks and ripostes
    bool has_shield(const Entity& defender) const;
    bool roll_block(const Entity& defender);
    double block_reduction() const;
    bool roll_riposte(const Entity& defender);

    // Damage
    // One natural attack of a creature (its own override list, else its race's), chosen by weight.
    std::optional<Json> choose_natural_attack(const Entity& attacker);
    // Raw damage of a swing with the weapon in `weapon_slot`, or a natural attack, or bare hands.
    // An explicit `damage_type` overrides the resolved one.
    BaseDamage calculate_base_damage(const Entity& attacker, std::optional<std::string> damage_type = std::nullopt,
                                     std::string_view weapon_slot = "mainhand");
    double elite_damage_mult(const Entity& attacker) const;
    double apply_critical_damage(double damage, const Entity& attacker) const;

    // Mitigation
    // The single entry point for resolved damage: armour (physical types only, with the pierce),
    // resistance, damage-reduction effects; whole-number result, at least 1 for any positive damage.
    int64_t apply_mitigation(double damage, const Entity& defender, std::string_view damage_type,
                             double armor_pierce = 0.0) const;
    // Total armour worn and carried (before pierce), never below 0.
    int64_t total_armor(const Entity& defender) const;
    int64_t apply_armor(double damage, const Entity& defender, double armor_pierce = 0.0) const;
    // Total resistance to a type in percent, clamped; negative is vulnerability.
    double total_resistance(const Entity& defender, std::string_view damage_type) const;
    double apply_resistance(double damage, const Entity& defender, std::string_view damage_type) const;

private:
    // The critical chance and the level-gap part of it (a creature's gap makes a critical overpowering).
    std::pair<double, double> critical_chance_and_gap(const Entity& attacker, const Entity& defender) const;
    const Json& skill_tables() const;
    AbilityOutcome good_outcome(const Entity& attacker, const Json& rows);
    AbilityOutcome bad_outcome(const Entity& attacker, const Entity& defender, const Json& tables, const Json& rows,
                               std::string_view category);
    double buff_total(const Entity& entity, std::string_view effect_type, bool include_debuffs) const;
};

}  // namespace tw
