#pragma once
// Get: picks up what lies on the clicked tile next to the player (also across a seam). One item is
// taken at once; several are offered in the pick-up chooser, which takes them from `choices`.
// It does not move items itself (the item manager does).
#include <functional>
#include <vector>

#include "commands/base_command.hpp"

namespace tw {

class GetCommand : public BaseCommand {
public:
    explicit GetCommand(GameServices& services);

    bool perform(int tile_x, int tile_y) override;
    // The items found on the last tile that held several, for the pick-up chooser.
    std::vector<RecordPtr> choices;
    // Opens the chooser on them (set by the game when it has an interface).
    std::function<void(const std::vector<RecordPtr>& items)> on_several;
};

}  // namespace tw
