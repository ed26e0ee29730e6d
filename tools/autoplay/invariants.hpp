#pragma once
// What must hold in the world at any moment between decisions: no authored item in two places, the
// player's pools within 0 .. max and gold not below 0, no creature on an impassable tile or on a tile
// another creature or the player holds, and the item-state registry agreeing with where the player's
// and the ground's authored items are. Each break is one readable line.
#include <string>
#include <vector>

namespace tw {
class Game;
}

namespace autoplay {

std::vector<std::string> check_invariants(tw::Game& game);

}  // namespace autoplay
