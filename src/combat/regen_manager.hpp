#pragma once
// Regeneration: once a round, restores hit points and mana, slowly in a fight and faster out of it, to
// the player, the fight's target, and every idle hurt creature of every loaded area (so a creature the
// player fled from heals while the player is away). Fractions of a point carry over on each combatant
// (`_regen_hp_carry`, `_regen_mp_carry`), so a small rate of a small pool still restores a point every
// few rounds. It does not heal through effects (the timed effects do) and posts no messages.
#include <cstdint>
#include <string>

#include "data/entity_resources.hpp"
#include "shell/tick_manager.hpp"

namespace tw {

class GameServices;

// Per-round fractions of the maximum pool, as read from the combat configuration's `regen` section.
struct RegenRates {
    double combat_hp = 0.0;
    double combat_mp = 0.0;
    double ooc_hp = 0.0;
    double ooc_mp = 0.0;
    double trait_combat_hp = 0.005;  // the "regeneration" trait's rate in a fight
    double trait_ooc_mult = 2.0;     // and its multiplier on the resting rate
};

class RegenManager : public TickListener {
public:
    explicit RegenManager(GameServices& services);

    void on_tick(int64_t tick_number) override;
    std::string listener_name() const override { return "RegenManager"; }

    RegenRates rates() const;
    // One regeneration step for a combatant at hit-point and mana rates (h, m).
    void regenerate(const Entity& entity, double hp_rate, double mp_rate, bool in_fight);

private:
    GameServices& services_;
};

}  // namespace tw
