#pragma once
// The entries of the data files the program relies on by id: the kit classes, the default race and
// class, the shrine and water terrains, the lock-picking and stealth skills, the two hands, the
// behaviours and movement types the creature rules act on, the seven stats and the normal roll tier.
#include <string>
#include <vector>

namespace tw {

class AssetManager;

// One line per missing or unfit entry; empty when everything is there.
std::vector<std::string> missing_required_content(const AssetManager& assets);

}  // namespace tw
