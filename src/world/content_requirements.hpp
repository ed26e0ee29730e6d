#pragma once
// What the program relies on in its content, checked as one list of problems for the content check.
// The data files: the kit classes, the default race and class, the shrine and water terrains, the
// lock-picking and stealth skills, the vocabulary every skill record speaks, the two hands, the behaviours and movement types the creature
// rules act on, the seven stats and the normal roll tier. The authored world: the hub and its two
// tiles, the starting kit in limbo.area, and every area record agreeing with the data files and with
// the pictures the art build makes.
#include <set>
#include <string>
#include <vector>

namespace tw {

class AssetManager;
class World;

// One line per missing or unfit entry of the data files; empty when everything is there.
std::vector<std::string> missing_required_content(const AssetManager& assets);

// One line per skill record that names something the game does not know: a skill type or effect kind,
// a target type, an area shape, a stat, a damage type, a buff or debuff kind, a damage-over-time
// condition, a passive modifier kind, a control kind or a movement direction.
std::vector<std::string> skill_vocabulary_problems(const AssetManager& assets);

// One line per problem of the authored world, in a stable order; empty when there is none. Loads
// every area of both grids (and every area a transition leads to) into `world`, and reads limbo.area.
// `images` holds the pictures the art build makes, relative to the images folder ("terrain/grass.png",
// "mobs/rat.png", "items/sword.png"); every `graphic_file` of a terrain, creature or item must be one.
// Every placed creature needs a non-blank `description`, the line Look opens with.
std::vector<std::string> world_content_problems(const AssetManager& assets, World& world,
                                                const std::set<std::string>& images);

}  // namespace tw
