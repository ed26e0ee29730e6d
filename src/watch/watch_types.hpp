#pragma once
// The automated player's thresholds (fractions of a pool, tiles, game milliseconds) and the small readings of
// items its parts share. It holds no state and decides nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/json_types.hpp"

namespace tw {

class AssetManager;

namespace watch_tuning {

// Health below which the bot drinks in a fight, and below which it runs when it is not winning.
inline constexpr double DRINK_HP = 0.6;
inline constexpr double FLEE_HP = 0.3;
// Carrying a way home, it leaves a fight it is not winning below this.
inline constexpr double RECALL_FLEE_HP = 0.45;
// Against a pack of this many, the bot leaves sooner.
inline constexpr size_t PACK_SIZE = 3;
inline constexpr double PACK_FLEE_HP = 0.55;
// An honest bot rests out of a fight until it has this much back, and starts a fight with at least this.
inline constexpr double RESTED_HP = 0.9;
inline constexpr double FIGHT_READY_HP = 0.6;
inline constexpr double RESTED_MP = 0.6;
// How far the bot looks for creatures and loot, in tiles.
inline constexpr int64_t SIGHT_TILES = 11;
inline constexpr int64_t LOOT_TILES = 7;
// The pack holds this many things it would sell before it goes to town; it wants this many potions.
inline constexpr size_t SELL_AT = 10;
inline constexpr int64_t WANT_POTIONS = 3;
inline constexpr int64_t POTION_BUY_BATCH = 6;
// With this much gold it carries more.
inline constexpr int64_t RICH_GOLD = 600;
inline constexpr int64_t RICH_POTIONS = 6;
inline constexpr int64_t RICH_RECALLS = 3;
// Town visits at most this often (game ms), so a bot short of gold does not walk back and forth.
inline constexpr int64_t SHOP_GAP_MS = 6 * 60 * 1000;
// An area the bot failed to find a way to is not chosen again for this long (game ms).
inline constexpr int64_t TRAVEL_RETRY_MS = 3 * 60 * 1000;
// An area whose lowest level is this far above the character's is left at once (not a town).
inline constexpr int64_t DANGER_LEVELS = 4;
// A closed door this near (tiles) to where the bot cannot walk may be what shuts it out.
inline constexpr int DOOR_SEARCH_TILES = 4;
// Gold kept back for potions and a way home when buying gear, blessings or training.
inline constexpr int64_t GOLD_RESERVE = 150;
// A worn piece is bought only when it scores this much above what it replaces; a trip to town for it
// alone wants this much.
inline constexpr double UPGRADE_MIN_GAIN = 1.0;
inline constexpr double UPGRADE_TRIP_GAIN = 4.0;
// A gear shop or service is visited at most this often (game ms).
inline constexpr int64_t SERVICE_GAP_MS = 10 * 60 * 1000;
// A blessing lasts 150 rounds of 2 s; the bot buys the next when this one is spent.
inline constexpr int64_t BLESSING_MS = 150 * 2000;
// A blessing is bought only with at least this much gold beyond the reserve.
inline constexpr int64_t BLESSING_SPARE = 250;
// An emptied chest is looked at again after this long (game ms); a lock is tried this many times.
inline constexpr int64_t CHEST_REVISIT_MS = 30 * 60 * 1000;
inline constexpr int PICK_TRIES = 4;
// An honest bot hurt this near a shrine of its area walks there to rest (tiles).
inline constexpr int64_t SHRINE_WALK_TILES = 30;
// How far from a discovered shrine's recorded spot its tiles are looked for.
inline constexpr int SHRINE_SPOT_TILES = 5;
// After this many fights in a band at one level, a band it died in more than this share of is avoided (a
// death costs about as much experience as eight to ten kills of its level bring).
inline constexpr int64_t BAND_TRIAL_FIGHTS = 8;
inline constexpr int64_t BAND_MAX_LOSS_PCT = 12;
// Wandering this long (game ms) with nothing it dares to fight, it forgets which bands it lost in.
inline constexpr int64_t WANDER_RELENT_MS = 30 * 1000;
// Or this long (game ms) without a fight at all.
inline constexpr int64_t IDLE_RELENT_MS = 5 * 60 * 1000;
// A destination counts as reached this close to its middle; the bot then patrols it this long (game
// ms), in legs of at least this many tiles.
inline constexpr int ARRIVED_TILES = 6;
inline constexpr int64_t PATROL_MS = 4 * 60 * 1000;
inline constexpr int PATROL_LEG_TILES = 10;
// Crossing between areas this often within the window (game ms) is going round in circles.
inline constexpr size_t DITHER_CROSSINGS = 8;
inline constexpr int64_t DITHER_WINDOW_MS = 60 * 1000;
// No progress for this long (game ms) is being stuck.
inline constexpr int64_t STUCK_MS = 45 * 1000;
// A creature the bot approaches for this long without a fight is given up.
inline constexpr int64_t CHASE_MS = 40 * 1000;

inline const std::string HUB_ID = "test-hub";

// An item whose skill heals (a potion of healing), and an item with a skill of this effect or type.
bool is_potion_of_healing(const AssetManager& assets, const Json& item);
bool has_skill_effect(const AssetManager& assets, const Json& item, std::string_view effect);

}  // namespace watch_tuning

}  // namespace tw
