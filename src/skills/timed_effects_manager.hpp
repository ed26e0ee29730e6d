#pragma once
// Timed effects: the one per-entity system for effects that last. Each round it counts down buffs and
// debuffs, deals damage and healing over time, counts down control conditions, and then sees to anyone the
// round's ticks killed. It also owns three immediate operations combat and skills call: soaking damage with
// a ward, breaking invisibility, and shaking a struck combatant out of control. It works the same on the
// player and on creature records. Skills write the records; this only ticks and removes them.
#include <cstdint>
#include <string>

#include "data/entity_resources.hpp"
#include "shell/tick_manager.hpp"

namespace tw {

class GameServices;

class TimedEffectsManager : public TickListener {
public:
    // Chance in percent that a direct hit shakes its target out of a wakeable control.
    static constexpr int64_t DEFAULT_BREAK_CONTROL_CHANCE = 75;

    explicit TimedEffectsManager(GameServices& services);

    void on_tick(int64_t tick_number) override;
    std::string listener_name() const override { return "TimedEffectsManager"; }

    // Lets the entity's wards soak `incoming`; returns what is left for hit points.
    int64_t absorb_damage(const Entity& entity, int64_t incoming);
    // Removes every buff that grants invisibility; true when one was removed.
    bool break_invisibility(const Entity& entity);
    // A direct hit may jolt the entity out of stun, hold, sleep or fear; true when it did.
    bool break_control(const Entity& entity, int64_t chance = DEFAULT_BREAK_CONTROL_CHANCE);

private:
    GameServices& services_;
};

}  // namespace tw
