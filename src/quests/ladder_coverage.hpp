#pragma once
// How much of the contract ladder the authored world can serve: for each rung, how many hunt and errand
// targets the givers' queries find there, and whether a milestone rung has a champion to name for each.
// Used by the content check (a rung without targets fails it: the shipped world serves the whole
// ladder) and by tests of the shipped content. Reads the world without bringing areas to life; changes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "quests/quest_types.hpp"

namespace tw {

class AssetManager;
class World;

struct RungCoverage {
    int64_t level = 0;
    size_t hunts = 0;
    size_t errands = 0;
    bool milestone = false;
    size_t champion_hunts = 0;    // counted on milestone rungs only
    size_t champion_errands = 0;  // counted on milestone rungs only
};

// Every rung from `from` to `to`, in order.
std::vector<RungCoverage> ladder_coverage(World& world, const AssetManager* assets, int64_t from = TRACK_START_LEVEL,
                                          int64_t to = MAX_TRACK_LEVEL);
// The highest level of any creature a giver could name (0 when there is none).
int64_t highest_quarry_level(World& world, const AssetManager* assets);
// One line per kind of gap, with the rungs it covers written as ranges ("no hunt target at levels
// 13-65", "no champion to hunt at milestone levels 15-65"); empty when every rung is served.
std::vector<std::string> ladder_gaps(const std::vector<RungCoverage>& coverage);
// The gaps of the whole ladder (the first rung to the last) as content problems, each starting
// "contract ladder: "; empty when the world serves every rung.
std::vector<std::string> ladder_problems(World& world, const AssetManager* assets);

}  // namespace tw
