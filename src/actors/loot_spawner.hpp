#pragma once
// Random loot that creatures carry and treasure chests hold from the moment they spawn: one roll per
// spawn (a respawned creature rolls afresh, a restored one never again), coins to money, gear worn where
// the body and the class allow and never over authored gear, the rest carried; chests filled with the
// best of several candidates. Also where generated items get their ids and enter the item cache, and
// where they are put back into it after a load or released from it when they leave play. The items
// themselves come from the ItemGenerator; dropping loot on death is the combat code's.
#include <cstdint>
#include <string>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

class AssetManager;
class ItemGenerator;
class Player;
class RandomSource;
struct Area;

// The most items one chest rolls when it names a count.
inline constexpr int64_t MAX_CONTAINER_LOOT = 20;

// "rnd_" and 12 lower-case hex digits drawn from `ids`, the item cache's own id generator (never the
// random source of play, so ids do not shift the sequence of play; seeded from the run's root seed,
// so a replayed run names its items the same).
std::string fresh_random_item_id(RandomSource& ids);
// Gives a generated item an id no cached item has, marks it `random`, and registers a copy in the item
// cache. Returns the id.
std::string register_random_item(Json& item, AssetManager& assets);

// Whether a creature wears rolled gear: both its race and its class allow it (`uses_gear`, default true).
bool mob_uses_gear(const AssetManager& assets, const Json& mob);
// The slot a creature would wear a rolled piece in, or empty: the body's slot for it (empty slots
// first) must be empty now; a two-handed weapon needs both hands free, and nothing goes into the hand
// a worn two-handed weapon holds.
std::string creature_wear_slot(AssetManager& assets, const Json& mob, const Json& item);

// One creature's loot, once per spawn: nothing for a record that is not a creature or that has
// `random_rolled`. Coins become money; gear is worn when the creature uses gear, it is not metal armour
// on a "no_metal" class and a slot is free; everything else goes into its inventory.
void roll_mob_loot(Json& mob, const ItemGenerator& generator, AssetManager& assets, RandomSource& rng);
// A chest's loot: each planned item is the dearest of several candidates, placed in the chest, added to
// the area's items and the cache; the chest is marked `random_rolled`. Returns the new items.
std::vector<RecordPtr> roll_container_loot(Json& container, Area& area, const ItemGenerator& generator,
                                           AssetManager& assets, RandomSource& rng);
// First treasure at an area's first load: every random-treasure chest not yet rolled is filled, unless
// something already lies in it (authored contents count as its first fill).
void roll_area_containers(Area& area, const ItemGenerator& generator, AssetManager& assets, RandomSource& rng);

// After a load: every random item a restored creature wears or carries goes back into the cache.
void reregister_mob_items(const Json& mob, AssetManager& assets);
// After a load or at creation: every item the player holds that the cache lacks is added to it
// (never replacing an entry the cache already knows).
void reregister_player_items(const Player& player, AssetManager& assets);
// A creature left play without dropping its loot: the cache lets go of its random items. Returns how
// many entries were released.
int release_mob_items(const Json& mob, AssetManager& assets);

}  // namespace tw
