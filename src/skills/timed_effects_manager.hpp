#pragma once
// Timed effects: the one per-entity system for effects that last. Each round it counts down buffs and
// debuffs, deals damage and healing over time, counts down control conditions, and then sees to anyone the
// round's ticks killed. It also owns three immediate operations combat and skills call: soaking damage with
// a ward, breaking invisibility, and shaking a struck combatant out of control. It works the same on the
// player and on creature records. Skills write the records (through `write_timed_record`); this only ticks
// and removes them. It does not decide what a buff does to a roll (the resolver reads the records) nor
// what a control blocks (the control gate).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/entity_resources.hpp"
#include "data/json_types.hpp"
#include "shell/tick_manager.hpp"

namespace tw {

class GameServices;

// The three effect lists a combatant carries, and the kinds of `active_effects`.
inline constexpr std::string_view BUFFS_KEY = "buffs";
inline constexpr std::string_view DEBUFFS_KEY = "debuffs";
inline constexpr std::string_view ACTIVE_EFFECTS_KEY = "active_effects";
inline constexpr std::string_view ACTIVE_DOT = "dot";
inline constexpr std::string_view ACTIVE_HOT = "heal_over_time";
inline constexpr std::string_view ACTIVE_CONTROL = "control";
// The round a record was written in. A record written during a round, before that round's pass, is not
// counted down by that pass: a one-round stun cast in the fight's phase must still hold the next round.
inline constexpr std::string_view APPLIED_TICK_KEY = "_applied_tick";

// Writes an effect record into one of the entity's lists (created when absent), replacing a record of
// the same name in place (a refresh); records of other names stack. Stamps the round it was written in.
void write_timed_record(const Entity& entity, std::string_view list, Json record, int64_t current_tick);

// One effect as the interface and the driver show it.
struct EffectView {
    std::string list;  // "buffs", "debuffs" or "active_effects"
    std::string kind;  // "buff", "debuff", "dot", "heal_over_time" or "control"
    std::string name;
    int64_t remaining_ticks = 0;
    std::string summary;  // what it does: "armor +5", "brawn -2.0", "4 fire a round", "stunned"
};
// Every effect the entity carries, buffs first, then debuffs, then active effects, in list order.
std::vector<EffectView> describe_effects(const Entity& entity);
// The same from the three lists themselves (anything that is not a list counts as empty).
std::vector<EffectView> describe_effects(const Json& buffs, const Json& debuffs, const Json& active_effects);
// The marker the world view puts on a creature: "control" for one held by a control, "dot" for one under
// damage over time (control wins), nothing otherwise.
std::optional<std::string> effect_marker(const Json& creature);

class TimedEffectsManager : public TickListener {
public:
    // Chance in percent that a direct hit shakes its target out of a wakeable control.
    static constexpr int64_t DEFAULT_BREAK_CONTROL_CHANCE = 75;

    explicit TimedEffectsManager(GameServices& services);

    // The round: the player, then every creature of the current area, then the death check.
    void on_tick(int64_t tick_number) override;
    std::string listener_name() const override { return "TimedEffectsManager"; }

    // Lets the entity's wards soak `incoming`; returns what is left for hit points.
    int64_t absorb_damage(const Entity& entity, int64_t incoming);
    // Removes every buff that grants invisibility; true when one was removed.
    bool break_invisibility(const Entity& entity);
    // A direct hit may jolt the entity out of stun, hold, sleep or fear; true when it did.
    bool break_control(const Entity& entity, int64_t chance = DEFAULT_BREAK_CONTROL_CHANCE);

private:
    // One entity's pass: buffs, debuffs, then active effects.
    void tick_entity(const Entity& entity, int64_t tick_number);
    void count_down(const Entity& entity, std::string_view list, int64_t tick_number);
    void tick_active_effects(const Entity& entity, int64_t tick_number);
    // Deals one damage-over-time tick; returns the hit points it took.
    int64_t dot_tick(const Entity& entity, const Json& effect);
    void hot_tick(const Entity& entity, const Json& effect);
    // After every entity's pass: the player's defeat out of a fight, and creatures dead outside it.
    void death_check(const std::vector<RecordPtr>& ticked);

    GameServices& services_;
};

}  // namespace tw
