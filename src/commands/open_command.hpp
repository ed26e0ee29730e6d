#pragma once
// Open: opens or closes the door or container on the clicked tile next to the player, unlocking it
// first with a key from the pack or a lock pick. Only within the current area: a tile across a seam is
// refused. The item manager does the work and says what happened.
#include "commands/base_command.hpp"

namespace tw {

class OpenCommand : public BaseCommand {
public:
    explicit OpenCommand(GameServices& services);

    bool perform(int tile_x, int tile_y) override;
};

}  // namespace tw
