#pragma once
// Attack: starts a fight with the creature on the clicked tile (or turns the running fight onto it),
// within the reach of the player's weapon, also across a seam; with no creature there, batters a
// closed door. While armed, creatures hold still (the game is awaiting a choice).
// It does not run the fight (the combat manager does) or decide how a door breaks (the item manager).
#include <cstdint>
#include <functional>
#include <optional>

#include "commands/base_command.hpp"

namespace tw {

class AttackCommand : public BaseCommand {
public:
    // The engagement range of a fight begun against a creature across a seam: unlimited.
    static constexpr int64_t ACROSS_SEAM_ENGAGEMENT = 999;

    explicit AttackCommand(GameServices& services);

    bool perform(int tile_x, int tile_y) override;

    // How the command reaches the fight. By default the combat manager: a running fight switches its
    // target, otherwise a fight starts (with `engagement` as its range when given). Tests watch here.
    struct Hooks {
        std::function<bool(const RecordPtr& mob)> switch_target;
        std::function<bool(const RecordPtr& mob, std::optional<int64_t> engagement)> start_fight;
    };
    Hooks hooks;

private:
    bool batter_door(const RecordPtr& door);
};

}  // namespace tw
