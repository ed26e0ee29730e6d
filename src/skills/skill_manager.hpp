#pragma once
// The skill manager: holds every skill record as a `Skill`, works out which skills a combatant knows
// from its class and race kits (the player also knows what trainers taught it), keeps cooldowns for the
// player (shared instances) and for each creature (private copies in a side table keyed by the live
// creature record, never inside the record), stamps standing buffs, grants free buffs, re-casts flagged
// buffs out of a fight, and owns proficiency and the passive skills: seeding and clamping, practice,
// the concentration fizzle, and the passive totals the combat resolver reads on every swing. It is a
// round listener. It does not run the fight, decide what an effect does (the effect handlers), or
// choose what a creature casts.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "combat/resolver.hpp"
#include "data/entity_resources.hpp"
#include "data/json_types.hpp"
#include "data/random_source.hpp"
#include "shell/tick_manager.hpp"
#include "skills/skill.hpp"
#include "skills/skill_types.hpp"

namespace tw {

class GameServices;
class Player;

// What one kit knows, listed once and cached: the skills in learn-level order (then name), each one's
// learn level, and the passive skills by kind so that the per-swing passive totals are a short walk.
struct SkillKit {
    std::vector<SkillPtr> skills;
    std::map<std::string, int64_t, std::less<>> learn_levels;
    // Skills the player knows only because a trainer taught them (not from the kits at this level).
    std::set<std::string, std::less<>> taught;
    std::map<std::string, std::vector<SkillPtr>, std::less<>> modifiers_by_kind;
    std::vector<SkillPtr> passive_modifiers;
    std::vector<SkillPtr> extra_attacks;
    std::vector<SkillPtr> dual_wield;
};

class SkillManager : public TickListener, public PassiveSkillHook {
public:
    // Builds a `Skill` for every record the asset manager loaded and reads the tuning once.
    explicit SkillManager(GameServices& services);
    // Seeds the cosmetic choices (the game passes a seed derived from the run's root seed).
    void seed_cosmetic(uint32_t seed) { cosmetic_rng_.seed(seed); }
    // The cosmetic generator itself (a save keeps its state, so a loaded game says the same lines).
    RandomSource& cosmetic_rng() { return cosmetic_rng_; }

    // Records
    SkillPtr get_skill(std::string_view skill_id) const;
    // Every skill by id: the player's shared instances.
    const std::map<std::string, SkillPtr, std::less<>>& all_skills() const { return skills_; }
    const SkillTuning& tuning() const { return tuning_; }

    // Kits
    // The class and race kits merged (the lower level wins), listed up to `level` in (learn level,
    // name) order; sets each listed skill's `required_level`. Cached per class, race and level.
    std::vector<SkillPtr> get_skills_for_character(std::string_view class_id, std::string_view race_id,
                                                   int64_t level);
    // What an entity knows: the player's kit plus what trainers taught it; a creature's kit.
    const SkillKit& kit_of(const Entity& entity);
    bool knows_skill(const Entity& entity, std::string_view skill_id);
    // The learn level that scales the entity's casts of this skill (its own kit's), else the skill's
    // `required_level`.
    int64_t learn_level(const Entity& entity, const Skill& skill);

    // Instances and cooldowns
    // The skills the entity uses and cools: the player's shared instances, a creature's own copies.
    std::vector<SkillPtr> entity_skill_instances(const Entity& entity);
    // One of them; for a creature also a copy of a skill outside its kit (its `abilities`). Null when
    // the id is not a skill (or, for the player, not a skill it knows).
    SkillPtr entity_skill_instance(const Entity& entity, std::string_view skill_id);
    void reduce_entity_cooldowns(const Entity& entity, int64_t ticks = 1);
    // Adds rounds to every skill the entity knows, cooling or not (the critical-miss penalty).
    void add_cooldown_to_all_skills(const Entity& entity, int64_t ticks);
    // Locks every other skill of the subtype the user knows for the subtype's shared lockout.
    void apply_subtype_lockout(const Entity& user, std::string_view subtype, const Skill* exclude = nullptr);
    // Drops a creature's copies: called when it is defeated or respawns, so a respawned creature starts
    // with ready skills.
    void forget_entity(const RecordPtr& creature);
    // How many creatures hold copies now (stale entries included until the next round sweeps them).
    size_t creature_copy_count() const { return creature_skills_.size(); }

    // Buffs
    // The standing buffs a creature arrives wearing (also the batch-buff effect): the best maintained
    // buff per effect type from its kit (and the kit of the class it `maintains_like`), skipping types
    // already worn. Returns the skills it stamped, in the order their effect types first appear.
    std::vector<SkillPtr> apply_maintenance_buffs(const Entity& entity, GameServices& game);
    // A free buff from a service character, scaled by the beneficiary's own stats; null for an unknown
    // id or a skill that is not a buff.
    SkillPtr grant_buff(std::string_view skill_id, const Entity& target, GameServices& game, bool announce = true);

    // The round: shared cooldowns, then auto-use of flagged buffs while no fight runs.
    void on_tick(int64_t tick_number) override;
    std::string listener_name() const override { return "SkillManager"; }
    // Re-casts the player's flagged buffs that have worn off; nothing while a fight runs.
    void auto_use_flagged(GameServices& game, bool fight_running);

    // The item record while an item fires its skill (set and cleared by the item skills), else null.
    RecordPtr _delivery_item;

    // Proficiency (skill_proficiency.cpp)
    // The store's value, else the kind's start; 100 for a user without a store (creatures).
    double get_proficiency(const Entity& user, std::string_view skill_id);
    bool roll_concentration_fizzle(const Entity& user, const Skill& skill);
    double fizzle_mana_fraction() const { return tuning_.fizzle_mana_fraction; }
    void announce_fizzle(const Entity& user, const Skill& skill, GameServices& game);
    // Seeds and clamps the player's store against the skills it knows now.
    void sync_proficiency(Player& player);
    // One step of learning (players only), with the practice and adept messages.
    void practice(const Entity& user, std::string_view skill_id, GameServices& game);
    void practice_modifier(const Entity& entity, std::string_view kind) override;
    // Raises a proficiency by fixed points (lock picking), never past the skill's one ceiling.
    double raise_proficiency(Player& player, std::string_view skill_id, double points);
    double cap_for(const Skill* skill) const;
    double start_for(const Skill* skill) const;
    double cap_for(std::string_view skill_id) const { return cap_for(get_skill(skill_id).get()); }
    double start_for(std::string_view skill_id) const { return start_for(get_skill(skill_id).get()); }
    bool is_passive(const Skill& skill) const { return skill.is_passive(); }
    // A passive modifier whose kind the configuration lists as roll-gated.
    bool is_conditional_passive(const Skill& skill) const;
    std::optional<std::string> learning_stat(const Skill& skill, const Entity& user);
    // The stat a class's kit leans on most (cached per class); nothing when none can be found.
    std::optional<std::string> class_primary_stat(std::string_view class_id);
    // The practice speed factor of the learning stat (1 when the effect is off or no stat is found).
    double learning_factor(const Skill& skill, const Entity& user);

    // Passive skills
    // How reliably a passive works: the player's proficiency over the passive cap; 1 for a creature.
    double passive_reliability(const Entity& entity, const Skill& skill);
    std::vector<SkillPtr> get_passive_extra_attacks(const Entity& entity);
    // The chance per round (0..1) that an extra-attack passive adds a swing.
    double passive_proc(const Entity& entity, const Skill& skill);
    std::vector<SkillPtr> get_dual_wield(const Entity& entity);
    double get_dual_wield_damage_pct(const Entity& entity);
    std::vector<SkillPtr> get_passive_modifiers(const Entity& entity);
    // The proficiency-scaled total of the entity's passive modifiers of one kind.
    double passive_modifier_total(const Entity& entity, std::string_view kind) override;
    // Heals the attacker by its lifesteal share of the hit points it removed; returns what it healed.
    int64_t apply_lifesteal(const Entity& attacker, int64_t damage_dealt);

private:
    // A creature's private copies, tied to the live record they were made for.
    struct CreatureSkills {
        std::weak_ptr<Json> owner;
        bool kit_built = false;
        std::vector<SkillPtr> kit;
        std::map<std::string, SkillPtr, std::less<>> by_id;
    };

    const SkillKit& cached_kit(std::string_view class_id, std::string_view race_id, int64_t level);
    SkillKit build_kit(const std::map<std::string, int64_t, std::less<>>& levels,
                       const std::set<std::string, std::less<>>& taught) const;
    std::map<std::string, int64_t, std::less<>> kit_levels(std::string_view class_id, std::string_view race_id,
                                                           int64_t level) const;
    // The level a trainer-taught skill counts as learned at: the lowest level any kit grants it, else 1.
    int64_t taught_learn_level(std::string_view skill_id) const;
    CreatureSkills* creature_entry(const Entity& creature);
    SkillPtr creature_copy(CreatureSkills& entry, const Entity& creature, std::string_view skill_id);
    void sweep_creature_copies();
    // The player's proficiency store, created when missing.
    Json& proficiency_store(Player& player);

    GameServices& services_;
    SkillTuning tuning_;
    std::map<std::string, SkillPtr, std::less<>> skills_;
    std::map<std::string, SkillKit, std::less<>> kit_cache_;
    std::map<std::string, std::optional<std::string>, std::less<>> primary_stat_cache_;
    std::unordered_map<const Json*, CreatureSkills> creature_skills_;
    // Cosmetic choices (which fizzle line to show) never touch the saved random source.
    RandomSource cosmetic_rng_;
};

}  // namespace tw
