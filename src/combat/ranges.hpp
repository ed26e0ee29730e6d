#pragma once
// Combat geometry: the Chebyshev range between two combatants (also across an open area edge), a
// combatant's weapon reach, the enemies an area shape catches, and the tile-by-tile repositioning of
// a skill that moves its user (a charge, a leap away). Pure functions over grid positions and a small
// view of the world (`CombatGround`), so every caller gets the same answer and tests need no world.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/entity_resources.hpp"
#include "data/json_types.hpp"

namespace tw {

class AssetManager;

// The range of anything that cannot be measured (a null entity, an area that is not loaded).
inline constexpr int64_t UNREACHABLE_RANGE = 999;
inline constexpr int64_t DEFAULT_AREA_GRID_SIZE = 40;
// Skill-record defaults of the area shapes.
inline constexpr int64_t DEFAULT_AOE_SIZE = 1;
inline constexpr double DEFAULT_AOE_ANGLE = 45.0;  // degrees on each side of the aim
// Half the width of a line shape, in tiles.
inline constexpr double LINE_HALF_WIDTH = 0.5;

// Area shapes of skill records (`aoe_shape`).
inline constexpr std::string_view AOE_SINGLE = "single";
inline constexpr std::string_view AOE_BURST = "burst";
inline constexpr std::string_view AOE_WHIRLWIND = "whirlwind";
inline constexpr std::string_view AOE_LINE = "line";
inline constexpr std::string_view AOE_CONE = "cone";
inline constexpr std::string_view AOE_CHAIN = "chain";

// Skill movement directions; any direction other than "toward" moves away.
inline constexpr std::string_view MOVE_TOWARD = "toward";
inline constexpr std::string_view MOVE_AWAY = "away";

// Where a loaded area sits on the world grid.
struct AreaPlacement {
    int64_t world_x = 0;
    int64_t world_y = 0;
    int64_t grid_size = DEFAULT_AREA_GRID_SIZE;
};

// What the geometry needs to know of the world. Every callback is optional: a missing one answers
// "not loaded", "no creatures" or "nothing in the way".
struct CombatGround {
    // The player (may be null) and the area it stands in.
    Player* player = nullptr;
    std::string current_area;
    // Item lookups for weapon reach, creature race traits for passability (may be null).
    AssetManager* assets = nullptr;

    // A loaded area's place on the world grid, or nothing when it is not loaded.
    std::function<std::optional<AreaPlacement>(std::string_view area_id)> area;
    // The creature records of a loaded area, living or not.
    std::function<std::vector<RecordPtr>(std::string_view area_id)> creatures;
    // The terrain of a tile lets a mover with these (lower-cased) traits stand on it.
    std::function<bool(std::string_view area_id, int64_t x, int64_t y, const std::vector<std::string>& traits)>
        passable;
    // A closed door stands on the tile.
    std::function<bool(std::string_view area_id, int64_t x, int64_t y)> closed_door;
    // The tile is the source of an area transition.
    std::function<bool(std::string_view area_id, int64_t x, int64_t y)> transition_source;
};

// A combatant's tile in its own area.
struct GroundPosition {
    std::string area_id;
    int64_t x = 0;
    int64_t y = 0;
};

// Where a combatant stands: the player in the current area, a creature at (`grid_x`, `grid_y`) in its
// `area_id` (the current area when absent). Nothing for a null entity or one without a position.
std::optional<GroundPosition> ground_position(const CombatGround& ground, const Entity& entity);

// Ranges
// Chebyshev distance in tiles; UNREACHABLE_RANGE when it cannot be worked out.
int64_t calculate_range(const CombatGround& ground, const Entity& a, const Entity& b);
bool is_in_range(const CombatGround& ground, const Entity& attacker, const Entity& target, int64_t required_range);
// The largest `range` of the weapons in the main and off hand (or in `weapon_slot` alone); at least 1.
int64_t get_equipped_weapon_range(const CombatGround& ground, const Entity& entity,
                                  std::optional<std::string_view> weapon_slot = std::nullopt);

// Area shapes
// The combatants a skill's shape catches around `anchor` (may be null: the caster's own tile).
// The enemies of the player are the living creatures of the current area; a creature's is the player.
std::vector<Entity> gather_aoe_targets(const CombatGround& ground, const Entity& user, const Entity& anchor,
                                       const Json& skill);

// Skill movement
struct SkillMoveResult {
    int64_t tiles_moved = 0;
    int64_t x = 0;  // where the user ends, in its own area
    int64_t y = 0;
    // "{user} charges in!" or "{user} disengages!", for the caller to post.
    std::string message;
    // With `with_attack`, a move toward the foe that ends within 1 tile: the caller strikes at once
    // when a fight is on (the player auto-attacks the foe as primary target; a creature swings its
    // main hand at the player).
    bool strike = false;
};

// Moves `user` up to `distance` tiles toward or away from `foe`, one fixed step at a time, stopping at
// the first tile it may not enter, and places it on the last tile reached. Nothing for a user or foe
// without a position.
std::optional<SkillMoveResult> apply_skill_movement(const CombatGround& ground, const Entity& user, const Entity& foe,
                                                    std::string_view direction, int64_t distance,
                                                    bool with_attack = false);

}  // namespace tw
