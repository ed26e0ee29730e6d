#pragma once
// The small vocabulary of skills, shared cheaply by every module that reads skill records: effect kinds,
// target types, area shapes, passive kinds, display groups, and the tuning the skill manager reads once
// from the combat configuration (with the built-in value when a key is absent or unusable).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "data/json_types.hpp"

namespace tw {

class Skill;
// Skills are shared: the manager owns the player's instances and each creature's copies, and callers
// that keep one across a round (a fight's snapshot) keep it alive.
using SkillPtr = std::shared_ptr<Skill>;

// Effect kinds that have a handler (the table of the skill effects module).
inline constexpr std::string_view EFFECT_DAMAGE = "damage";
inline constexpr std::string_view EFFECT_HEAL = "heal";
inline constexpr std::string_view EFFECT_BUFF = "buff";
inline constexpr std::string_view EFFECT_DEBUFF = "debuff";
inline constexpr std::string_view EFFECT_DOT = "dot";
inline constexpr std::string_view EFFECT_HOT = "heal_over_time";
inline constexpr std::string_view EFFECT_CURE = "cure";
inline constexpr std::string_view EFFECT_DISPEL = "dispel";
inline constexpr std::string_view EFFECT_CONTROL = "control";
inline constexpr std::string_view EFFECT_MOVEMENT = "movement";
inline constexpr std::string_view EFFECT_RECALL = "recall";
inline constexpr std::string_view EFFECT_IDENTIFY = "identify";
inline constexpr std::string_view EFFECT_STEALTH = "stealth";
inline constexpr std::string_view EFFECT_BATCH_BUFF = "batch_buff";
inline constexpr std::array<std::string_view, 14> HANDLED_EFFECTS = {
    EFFECT_DAMAGE, EFFECT_HEAL, EFFECT_BUFF, EFFECT_DEBUFF, EFFECT_DOT, EFFECT_HOT, EFFECT_CURE,
    EFFECT_DISPEL, EFFECT_CONTROL, EFFECT_MOVEMENT, EFFECT_RECALL, EFFECT_IDENTIFY, EFFECT_STEALTH, EFFECT_BATCH_BUFF};
// Kinds without a handler: lock picking is run by the item actions; "basic" does nothing.
inline constexpr std::string_view EFFECT_PICK_LOCK = "pick_lock";
inline constexpr std::string_view EFFECT_BASIC = "basic";
// The authored type "healing" is read as the effect "heal".
inline constexpr std::string_view SKILL_TYPE_HEALING = "healing";

// Passive kinds: every effect that begins with "passive".
inline constexpr std::string_view PASSIVE_PREFIX = "passive";
inline constexpr std::string_view EFFECT_PASSIVE = "passive";
inline constexpr std::string_view EFFECT_EXTRA_ATTACK = "passive_extra_attack";
inline constexpr std::string_view EFFECT_PASSIVE_MODIFIER = "passive_modifier";
inline constexpr std::string_view EFFECT_DUAL_WIELD = "passive_dual_wield";

// Every authored skill type (active, then passive).
inline constexpr std::array<std::string_view, 19> SKILL_TYPES = {
    "damage", "healing", "dot", "heal_over_time", "buff", "debuff", "batch_buff", "cure", "dispel", "control",
    "movement", "stealth", "recall", "identify", "pick_lock",
    "passive", "passive_extra_attack", "passive_modifier", "passive_dual_wield"};

// Passive modifier kinds (`modifier` of a "passive_modifier" skill).
inline constexpr std::array<std::string_view, 10> PASSIVE_MODIFIER_KINDS = {
    "dodge", "parry", "riposte", "shield_block", "enhanced_melee", "enhanced_ranged",
    "fast_healing", "meditation", "gap_evasion", "lifesteal"};
inline constexpr std::string_view MODIFIER_LIFESTEAL = "lifesteal";

// Conditions a damage-over-time skill may carry (its `effect_type`).
inline constexpr std::array<std::string_view, 6> DOT_CONDITIONS = {"poison", "bleed", "burn", "nature", "wither", "chill"};
// What a buff or debuff may change besides a stat or a "{type}_resist".
inline constexpr std::array<std::string_view, 6> BUFF_EFFECT_KINDS = {"armor", "absorb", "damage_reduction",
                                                                      "damage_dealt", "dodge", "dodge_burst"};
inline constexpr std::string_view RESIST_SUFFIX = "_resist";

// Area shapes, control kinds and movement directions a skill may name.
inline constexpr std::array<std::string_view, 6> AOE_SHAPES = {"single", "burst", "whirlwind", "line", "cone", "chain"};
inline constexpr std::array<std::string_view, 5> CONTROL_KINDS = {"stun", "hold", "sleep", "silence", "fear"};
inline constexpr std::array<std::string_view, 2> MOVEMENT_DIRECTIONS = {"toward", "away"};

// Target types.
inline constexpr std::string_view TARGET_SELF = "self";
inline constexpr std::string_view TARGET_ENEMY = "enemy";
inline constexpr std::string_view TARGET_ALLY = "ally";
inline constexpr std::string_view TARGET_PASSIVE = "passive";
inline constexpr std::array<std::string_view, 4> TARGET_TYPES = {"self", "enemy", "ally", "passive"};

// Categories: pick the outcome table of an ability's landing roll.
inline constexpr std::string_view CATEGORY_SKILL = "skill";
inline constexpr std::string_view CATEGORY_SPELL = "spell";

// The trait a stealth opener needs.
inline constexpr std::string_view HIDDEN_TRAIT = "hidden";

// A critical skill roll multiplies the magnitude by this (weapon swings use the configured multiplier).
inline constexpr double SKILL_CRIT_MULT = 1.5;

// Sane bounds for numbers read from skill records.
inline constexpr int64_t MAX_SKILL_RANGE = 100;          // tiles
inline constexpr int64_t MAX_SKILL_TICKS = 100000;       // rounds of cooldown or duration
inline constexpr int64_t MAX_SKILL_COST = 1000000;       // mana
inline constexpr double MAX_SKILL_MAGNITUDE = 1.0e6;     // damage, healing, effect value
inline constexpr int64_t MAX_AOE_SIZE = 40;              // tiles
inline constexpr int64_t MAX_AOE_TARGETS = 1000;
inline constexpr double MAX_STRIKE_MULTIPLIER = 100.0;
inline constexpr int64_t MAX_LEARN_LEVEL = 1000;

// What the skill manager reads from the combat configuration. Each value replaces the built-in one
// for the whole run; an absent, non-numeric or out-of-range value keeps the built-in one.
struct SkillTuning {
    // `skill_scaling`
    double scale_window = 5;     // levels of full per-level growth after the learn level
    double scale_trickle = 0.4;  // share of the per-level growth after the window
    double spell_damage_gear_pct = 0.16;
    double spell_damage_gear_floor = 10;
    // `critical_hits`
    double base_crit_chance = 5;
    double max_crit_chance = 50;
    // `proficiency`
    double prof_start_pct = 60;
    double prof_start_passive = 30;
    double prof_cap_active = 95;
    double prof_cap_passive = 90;
    double fizzle_mana_fraction = 0.5;
    double inherit_frac = 0.9;
    double uses_to_cap = 50;
    double difficulty_default = 1.0;
    double passive_uses_mult = 1.0;
    double conditional_passive_uses_mult = 1.0;  // defaults to passive_uses_mult
    std::set<std::string, std::less<>> conditional_passive_modifiers;
    double learn_stat_per_point = 0.0;
    double learn_stat_min = 0.5;
    double learn_stat_max = 2.0;
    double adept_xp_per_skill_level = 6;
    // `dual_wield`
    double offhand_damage_pct = 1.0;
    // `skill_subtypes` -> {subtype} -> `shared_lockout_ticks`
    std::map<std::string, int64_t, std::less<>> subtype_lockouts;

    // Reads the sections of a combat configuration; problems are printed with the section and key.
    static SkillTuning from_config(const Json& combat_config);
};

}  // namespace tw
