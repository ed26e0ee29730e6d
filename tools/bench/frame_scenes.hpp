#pragma once
// The scenes whose frames we keep budgets for, staged on a running game: the ordinary view, a fight with
// the hover card over the foe, and the skill menu open. The frame figures and the picture checks draw
// the same scenes.
#include <string>
#include <vector>

namespace tw {
class Game;
}

namespace bench {

enum class Scene { ordinary, fight, menu };

const std::vector<Scene>& all_scenes();
std::string scene_name(Scene scene);

// Sets the game up for the scene (and takes the others down): the pointer, the fight, the skill menu.
// A fight needs a creature in sight; without one the scene is the ordinary view with the pointer resting
// on the tile beside the player. The creature is marked as fought only (no swing, no round runs).
void stage(tw::Game& game, Scene scene);
// Takes a staged fight or menu down again, so later figures run on the ordinary game.
void unstage(tw::Game& game);

}  // namespace bench
