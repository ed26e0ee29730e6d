#pragma once
// One skill, read from a `skills.json` record, and the single path by which every active ability in the
// game is used: a spell, a creature's breath, a warrior's charge or a potion's effect. It answers
// whether a combatant may use it now, and runs a use in its fixed order: the usability gate, the
// concentration fizzle, the mana, the cooldown and subtype lockout, the targets, the magnitude with its
// level and stat scaling, the critical roll, the effect handler, breaking invisibility, and practice.
// It also explains its numbers for the skill displays. It does not decide what an effect does (the
// effect handlers), which skills a combatant knows, or proficiency (the skill manager).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/entity_resources.hpp"
#include "data/json_types.hpp"
#include "skills/skill_types.hpp"

namespace tw {

class GameServices;
class Player;
class SkillManager;

// The authored magnitude range and what it becomes for a user (level bonus and stat step).
struct SkillValueRange {
    int64_t base_low = 0;
    int64_t base_high = 0;
    int64_t low = 0;
    int64_t high = 0;
};

// How a user's stats scale a skill: the factor, and the label shown with it ("Smarts 16"; empty
// when no stat is involved).
struct StatScaling {
    double factor = 1.0;
    std::string label;
};

class Skill {
public:
    // Reads every key with its default; numbers are clamped to sane ranges. Never throws.
    explicit Skill(const Json& record);

    // Identity and display
    std::string skill_id = "unknown";
    std::string name = "Unknown Skill";
    std::string description;
    std::string target_type{TARGET_ENEMY};
    std::string category{CATEGORY_SKILL};
    std::string skill_type{EFFECT_BASIC};
    // The effect kind that picks the handler: `effect`, else the skill type ("healing" reads as "heal").
    std::string effect{EFFECT_BASIC};

    // Cost and reach
    std::optional<std::string> resource_type;
    int64_t resource_cost = 0;
    int64_t range = 1;
    int64_t cooldown_ticks = 3;
    std::optional<std::string> subtype;
    bool requires_hidden = false;

    // Magnitude
    double weapon_strike_multiplier = 0.0;
    double hp_pct_damage = 0.0;
    double min_value = 0.0;
    double max_value = 0.0;
    double value_per_level = 0.0;
    // A "damage" skill's own `max_damage` (0 for other types): ranks stealth openers.
    double max_damage = 0.0;
    double effect_value = 0.0;
    std::string damage_type = "physical";
    std::optional<std::string> scaling_stat;

    // Effects
    std::optional<std::string> effect_type;
    int64_t duration_ticks = 0;
    double duration_per_level = 0.0;
    double armor_per_level = 0.0;
    double absorb_per_level = 0.0;
    double damage_reduction_per_level = 0.0;
    bool breaks_dodge_cap = false;
    bool maintained = false;
    bool blinds = false;
    Json secondary_debuff;  // {effect_type, value, duration_ticks} or null
    std::vector<std::string> grants_traits;
    std::vector<std::string> cures;
    std::optional<std::string> control;
    std::optional<std::string> modifier;

    // Learning and passives
    std::optional<double> difficulty;
    double ramp_span = 0.0;  // 0 counts as 1

    // Movement
    std::string movement_direction = "toward";
    bool movement_with_attack = false;
    int64_t distance = 1;
    double distance_per_level = 0.0;

    // Area of effect
    std::string aoe_shape = "single";
    int64_t aoe_size = 0;  // 0 counts as 1
    double aoe_angle = 45.0;
    int64_t max_targets = 0;  // 0: no cap
    double chain_falloff = 1.0;

    // The record as authored (area shapes read it).
    Json record;

    // Runtime
    int64_t ticks_remaining = 0;  // cooldown rounds left; 0 is ready
    // The learn level in the kit the skill was last listed for (an item's spell tier for item casts).
    int64_t required_level = 1;
    // Whether the current target's roll was critical (read by the effect handlers).
    bool critical = false;
    // Set on the temporary skill an item fires: the level it is cast at.
    std::optional<int64_t> delivery_level;
    // Whether the last use fizzled for lack of concentration.
    bool last_use_fizzled = false;
    // How often the skill was used (fizzles included): tells a caller that went through another path
    // (the aim-and-click) whether the use happened.
    uint64_t use_count = 0;

    // Kind
    bool is_passive() const;
    bool costs_mana() const;
    // "damage", "debuff", "dot", "control" aimed at another: breaks the user's invisibility.
    bool is_offensive() const;
    bool targets_self_or_ally() const;

    // Usability
    // Why the user cannot use the skill now, or nothing when it can: cooling down, blocked by control,
    // short of mana, or not hidden for a stealth opener (in that order).
    std::optional<std::string> refusal(const Entity& user, bool item_delivered = false) const;
    bool is_usable(const Entity& user, std::optional<int64_t> current_tick = std::nullopt,
                   bool item_delivered = false) const;

    // Use: true when the skill was used (a fizzle counts), false when it was not usable (nothing spent).
    bool use(const Entity& user, const Entity& target, GameServices& game,
             std::optional<int64_t> current_tick = std::nullopt);

    // Numbers
    // The item's delivery level for an item cast, else the user's level.
    int64_t caster_level(const Entity& user) const;
    // Growth over the learn level: full for the window, then the trickle.
    double level_bonus(int64_t caster_level, int64_t learn_level, const SkillTuning& tuning) const;
    // Rounds an effect lasts for this caster; never 0.
    int64_t effect_duration(int64_t caster_level) const;
    // A whole number drawn from the authored range plus the level bonus.
    int64_t rolled_value(const Entity& user, GameServices& game) const;
    StatScaling stat_scaling(const Entity& user, GameServices& game) const;
    int64_t apply_stat_modifiers(int64_t value, const Entity& user, GameServices& game) const;
    // Damage, damage over time, heals and heals over time; nothing for other kinds and weapon strikes.
    std::optional<SkillValueRange> effective_value_range(const Entity& user, GameServices& game) const;
    // Where the effective range comes from, as lines for the skill displays; empty when nothing scales.
    std::vector<std::string> scaling_breakdown(const Entity& user, GameServices& game, bool compact = false) const;
    double get_cooldown_percent() const;

    // Standing buffs: the rolled, stat-scaled magnitude applied silently by the buff handler, the entity
    // being caster and target. No mana, no cooldown, no critical.
    void apply_as_maintenance(const Entity& entity, GameServices& game);

    // The stat that powers the skill's damage type (its `scaling_stat` when set).
    std::string damage_stat(GameServices& game) const;
    // The stat a critical roll reads.
    std::string crit_stat(GameServices& game) const;
    // Whether this roll is critical (one 1..100 draw).
    bool roll_critical(const Entity& user, GameServices& game) const;

private:
    int64_t learn_level_for(const Entity& user, GameServices& game) const;
    double level_bonus_for(const Entity& user, GameServices& game) const;
    std::vector<Entity> gather_targets(const Entity& user, const Entity& target, GameServices& game) const;
};

// The display group of an authored skill type: "damage", "healing", "debuff", "buff", or nothing for a
// passive (not shown as usable). Any type the groups do not know shows under "buff".
std::optional<std::string> skill_display_bucket(std::string_view skill_type);
// A skill may be flagged to re-cast itself: a native buff on oneself that lasts.
bool is_auto_usable(const Skill& skill);
bool is_auto_flagged(const Player& player, const Skill& skill);
// Whether an effect kind (or a skill type) is a passive one.
bool is_passive_effect(std::string_view effect);

}  // namespace tw
