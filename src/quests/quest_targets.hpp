#pragma once
// Which creatures a Mobmaster can send the player after at a rung: a walk over the pristine authored
// rosters of every reachable area (both grids), read without bringing any area to life. Towns (areas
// with a service character) are never hunting grounds; roaming explorers and service characters are
// never targets; a creature qualifies only at exactly its own level. It chooses nothing beyond a
// uniform pick among the offers, posts no messages and changes nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"

namespace tw {

class AssetManager;
class RandomSource;
class World;

// The behaviour category of service characters.
inline constexpr const char* SERVICE_CATEGORY = "service";

// A creature a hunt can name. The area is known here but never told to the player.
struct HuntTarget {
    std::string kind;  // creature kind, the hunt's target key
    std::string name;
    int64_t level = 0;
    std::string area_id;
};

// Behaviour ids whose category is "service"; none without an asset manager.
std::set<std::string> service_behaviors(const AssetManager* assets);
// An elite creature with a proper name.
bool is_champion(const Json& mob);
// A roster (creature id -> record, or a list of records) with any service character in it: a town.
bool is_settlement(const Json& roster, const std::set<std::string>& services);
// A creature that may be named at `level`: not an explorer, not a service character, exactly that
// level, and a champion when `champion` is asked for.
bool is_eligible_quarry(const Json& mob, int64_t level, bool champion, const std::set<std::string>& services);

// The hunt offers at a level, each kind once (its first placement, areas in sorted order).
std::vector<HuntTarget> huntable(World& world, const AssetManager* assets, int64_t level, bool champion = false);
// One of them, chosen uniformly; none when there is none.
std::optional<HuntTarget> pick_hunt_target(World& world, const AssetManager* assets, int64_t level,
                                           RandomSource& rng, bool champion = false);

// Walks the hunting grounds: every reachable area in sorted order that is not a town, handing each
// eligible creature (in authored order) to `visit` with its area id. Shared by the hunt and errand queries.
using QuarryVisitor = std::function<void(const Json& mob, const std::string& area_id)>;
void for_each_quarry(World& world, const AssetManager* assets, int64_t level, bool champion,
                     const QuarryVisitor& visit);

}  // namespace tw
