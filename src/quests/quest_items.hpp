#pragma once
// Which objects a Questmaster can send the player after at a rung: the authored gear and treasure that
// eligible creatures of the hunting grounds hold (worn or carried), looked up in their own area's
// authored item list, read without bringing any area to life. Random loot is never a target (it is not
// in the area file), nor shop stock, containers, doors, keys or consumables. Chooses nothing beyond a
// uniform pick among the offers, posts no messages and changes nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"

namespace tw {

class AssetManager;
class RandomSource;
class World;

// The item types an errand may name.
inline constexpr const char* ERRAND_ITEM_TYPES[] = {"ARMOR", "WEAPON", "JEWELRY", "TREASURE"};
// Never errand objects, whatever else they are.
inline constexpr const char* FURNITURE_TYPES[] = {"CONTAINER", "DOOR"};
// The `source_type` of shop stock.
inline constexpr const char* SHOP_SOURCE = "shopkeeper";

// An object an errand can name. The area is known here but never told to the player.
struct ErrandTarget {
    std::string key;   // item id, the errand's target key
    std::string name;  // trimmed
    int64_t level = 0;  // the holder's level
    std::string area_id;
};

// A record with an id and a non-empty name, of an errand type, and not shop stock.
bool is_errandable(const Json& item);
// The item ids a creature holds: each equipment value that is an id (or each id of a list value), then
// each id of its inventory.
std::vector<std::string> held_item_ids(const Json& mob);

// The errand offers at a level, each object name (trimmed, case ignored) once, by its first holder.
std::vector<ErrandTarget> errandable(World& world, const AssetManager* assets, int64_t level, bool champion = false);
// One of them, chosen uniformly; none when there is none.
std::optional<ErrandTarget> pick_errand_target(World& world, const AssetManager* assets, int64_t level,
                                               RandomSource& rng, bool champion = false);

}  // namespace tw
