/*
 * Answers distance, reach, area-shape and forced-movement questions by first bringing the
 * positions into the grid of one area, the frame. Distances and shapes are then plain arithmetic
 * on tiles, even when the two combatants stand in different loaded areas. The world is reached
 * through the callbacks and pointers of `CombatGround`, and each callback is tested before use.
 * Only the skill movement writes anything: it stores the user's final tile and leaves the message
 * and the strike to its caller.
 */
#include "combat/ranges.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"

namespace tw {

namespace {

// Slack for comparisons of square roots and cosines against tile-exact boundaries.
constexpr double GEOMETRY_EPSILON = 1e-9;

// Coordinates in the grid of some frame area; they may be negative or past its size when the
// position lies in another area.
struct Tile {
    int64_t x = 0;
    int64_t y = 0;
};

// A diagonal step costs the same as a straight one: from (0, 0) to (3, 2) is 3.
int64_t chebyshev(Tile a, Tile b) { return std::max(std::llabs(a.x - b.x), std::llabs(a.y - b.y)); }

int64_t sign(int64_t v) { return (v > 0) - (v < 0); }

std::optional<AreaPlacement> placement(const CombatGround& ground, std::string_view area_id) {
    if (!ground.area) return std::nullopt;
    std::optional<AreaPlacement> p = ground.area(area_id);
    if (p && p->grid_size <= 0) p->grid_size = DEFAULT_AREA_GRID_SIZE;
    return p;
}

// A position as a tile of `frame_area`'s grid (outside 0..size-1 when it lies in another area).
// Nothing when the two areas differ and either is not loaded.
std::optional<Tile> tile_in_frame(const CombatGround& ground, const GroundPosition& pos, std::string_view frame_area) {
    // Positions in the frame area itself need no placement, so this works even when the area is
    // not loaded.
    if (pos.area_id == frame_area) return Tile{pos.x, pos.y};
    std::optional<AreaPlacement> own = placement(ground, pos.area_id);
    std::optional<AreaPlacement> frame = placement(ground, frame_area);
    if (!own || !frame) return std::nullopt;
    // Goes through world tiles and back. With grids of 40, x 0 in the area at world_x 1 becomes 1
    // * 40 + 0 - 0 = 40 in the frame of the area at world_x 0, one past its last tile, 39.
    return Tile{own->world_x * own->grid_size + pos.x - frame->world_x * frame->grid_size,
                own->world_y * own->grid_size + pos.y - frame->world_y * frame->grid_size};
}

std::optional<Tile> entity_tile(const CombatGround& ground, const Entity& entity, std::string_view frame_area) {
    std::optional<GroundPosition> pos = ground_position(ground, entity);
    if (!pos) return std::nullopt;
    return tile_in_frame(ground, *pos, frame_area);
}

// The item record of a worn entry; without an asset manager only inline records answer.
RecordPtr worn_item(const CombatGround& ground, const Json& entry) {
    if (ground.assets) return equipped_item_data(*ground.assets, entry);
    if (entry.is_object() && entry.contains("item_type")) return std::make_shared<Json>(entry);
    return nullptr;
}

std::vector<Entity> enemies_of(const CombatGround& ground, const Entity& user) {
    std::vector<Entity> out;
    if (is_player(user)) {
        if (!ground.creatures) return out;
        for (const RecordPtr& mob : ground.creatures(ground.current_area)) {
            Entity e(mob);
            if (is_mob(e) && is_alive(e)) out.push_back(e);
        }
    } else if (ground.player) {
        Entity hero(ground.player);
        if (is_alive(hero)) out.push_back(hero);
    }
    // The creature list's order is kept; it settles ties in a chain and decides who is dropped by
    // `max_targets`.
    return out;
}

std::vector<std::string> mover_traits(const CombatGround& ground, const Entity& mover) {
    std::vector<std::string> traits;
    if (is_mob(mover) && ground.assets) {
        traits = full_mob_traits(*ground.assets, *mover.record());
    } else {
        // Lower-cased because the terrain callback expects its traits that way.
        for (const std::string& t : get_traits(mover)) traits.push_back(to_lower(t));
    }
    return traits;
}

// Whether a mover may step onto a tile of its own area.
bool may_enter(const CombatGround& ground, const Entity& mover, const GroundPosition& at, int64_t grid_size,
               const std::vector<std::string>& traits) {
    // The area's edge stops a move, so a mover never crosses into the neighbouring area.
    if (at.x < 0 || at.y < 0 || at.x >= grid_size || at.y >= grid_size) return false;
    if (ground.passable && !ground.passable(at.area_id, at.x, at.y, traits)) return false;
    if (ground.creatures) {
        for (const RecordPtr& mob : ground.creatures(at.area_id)) {
            Entity other(mob);
            // The mover is told apart by its record pointer, so it does not block itself; the dead
            // block nobody.
            if (!is_mob(other) || other.record_ptr() == mover.record_ptr() || !is_alive(other)) continue;
            std::optional<GroundPosition> p = ground_position(ground, other);
            if (p && p->area_id == at.area_id && p->x == at.x && p->y == at.y) return false;
        }
    }
    if (is_mob(mover) && ground.player) {
        // The player's tile is converted to the mover's area first, since the two may stand in
        // different areas.
        std::optional<Tile> hero = entity_tile(ground, Entity(ground.player), at.area_id);
        if (hero && hero->x == at.x && hero->y == at.y) return false;
    }
    if (ground.closed_door && ground.closed_door(at.area_id, at.x, at.y)) return false;
    if (ground.transition_source && ground.transition_source(at.area_id, at.x, at.y)) return false;
    return true;
}

}  // namespace

std::optional<GroundPosition> ground_position(const CombatGround& ground, const Entity& entity) {
    if (entity.is_null()) return std::nullopt;
    std::optional<std::pair<int64_t, int64_t>> xy = get_xy(entity);
    if (!xy) return std::nullopt;
    std::string area = ground.current_area;
    if (is_mob(entity)) {
        Json id = get_field(entity, "area_id");
        // An empty or non-string id counts as absent and leaves the current area in place.
        if (id.is_string() && !id.get_ref<const std::string&>().empty()) area = id.get<std::string>();
    }
    return GroundPosition{area, xy->first, xy->second};
}

// ---------------------------------------------------------------------------------------------------
// Ranges

int64_t calculate_range(const CombatGround& ground, const Entity& a, const Entity& b) {
    std::optional<GroundPosition> pa = ground_position(ground, a);
    std::optional<GroundPosition> pb = ground_position(ground, b);
    if (!pa || !pb) return UNREACHABLE_RANGE;
    std::optional<Tile> tb = tile_in_frame(ground, *pb, pa->area_id);
    if (!tb) return UNREACHABLE_RANGE;
    // With grids of 40, `a` at (39, 5) and `b` at (1, 7) in the next area to the right: `b`
    // becomes (41, 7) and the range is 2.
    return chebyshev(Tile{pa->x, pa->y}, *tb);
}

bool is_in_range(const CombatGround& ground, const Entity& attacker, const Entity& target, int64_t required_range) {
    return calculate_range(ground, attacker, target) <= required_range;
}

int64_t get_equipped_weapon_range(const CombatGround& ground, const Entity& entity,
                                  std::optional<std::string_view> weapon_slot) {
    std::vector<std::string_view> slots;
    if (weapon_slot) slots.push_back(*weapon_slot);
    else slots = {"mainhand", "offhand"};
    // Starting at 1 gives bare hands a reach of one tile and keeps a weapon record with a smaller
    // range from lowering it.
    int64_t reach = 1;
    for (std::string_view slot : slots) {
        const Json* entry = worn_entry(entity, slot);
        if (!entry) continue;
        RecordPtr item = worn_item(ground, *entry);
        if (item && to_upper(get_str(*item, "item_type")) == "WEAPON") reach = std::max(reach, get_int(*item, "range", 1));
    }
    return reach;
}

// ---------------------------------------------------------------------------------------------------
// Area shapes

std::vector<Entity> gather_aoe_targets(const CombatGround& ground, const Entity& user, const Entity& anchor,
                                       const Json& skill) {
    auto anchor_alone = [&anchor]() {
        return anchor.is_null() ? std::vector<Entity>{} : std::vector<Entity>{anchor};
    };
    std::vector<Entity> enemies = enemies_of(ground, user);
    std::optional<GroundPosition> caster = ground_position(ground, user);
    if (enemies.empty() || !caster) return anchor_alone();

    const std::string& frame = caster->area_id;
    Tile c{caster->x, caster->y};
    Tile a = c;
    // A missing or unplaceable anchor leaves the aim on the caster's own tile.
    if (std::optional<Tile> at = entity_tile(ground, anchor, frame)) a = *at;

    // Each enemy with its tile; those that cannot be placed are out of every shape.
    std::vector<std::pair<Entity, Tile>> placed;
    for (const Entity& e : enemies)
        if (std::optional<Tile> t = entity_tile(ground, e, frame)) placed.emplace_back(e, *t);

    std::string shape = get_str(skill, "aoe_shape", AOE_SINGLE);
    int64_t size = get_int(skill, "aoe_size", DEFAULT_AOE_SIZE);
    if (size <= 0) size = DEFAULT_AOE_SIZE;
    double angle = get_double(skill, "aoe_angle", DEFAULT_AOE_ANGLE);

    std::vector<Entity> caught;
    if (shape == AOE_WHIRLWIND || shape == AOE_BURST) {
        // The reach is a square around the centre: a size of 1 covers the centre tile and the
        // eight around it.
        Tile centre = shape == AOE_WHIRLWIND ? c : a;
        for (const auto& [e, t] : placed)
            if (chebyshev(t, centre) <= size) caught.push_back(e);
    } else if (shape == AOE_LINE || shape == AOE_CONE) {
        double ax = static_cast<double>(a.x - c.x), ay = static_cast<double>(a.y - c.y);
        double length = std::hypot(ax, ay);
        // An aim on the caster's own tile has no direction. Dividing by 1 keeps the unit vector at
        // zero, so each projection below is 0 and the shape itself catches nobody.
        if (length == 0.0) length = 1.0;
        double ux = ax / length, uy = ay / length;
        // The angle is measured from the aim to one side, so 45 degrees opens a cone 90 wide and
        // needs a cosine of about 0.707.
        double min_cos = std::cos(angle * std::numbers::pi / 180.0);
        for (const auto& [e, t] : placed) {
            double vx = static_cast<double>(t.x - c.x), vy = static_cast<double>(t.y - c.y);
            // The distance along the aim. Aiming along x at an enemy offset by (3, 1) gives 3,
            // with 1 tile sideways: too far off for a line, but its cosine of 3 / 3.16 = 0.95 lies
            // inside a 45 degree cone.
            double p = vx * ux + vy * uy;
            // Drops whoever stands behind the caster, exactly beside it or on its tile, which also
            // keeps `dist` above zero in the division for the cone.
            if (p <= GEOMETRY_EPSILON) continue;
            if (shape == AOE_LINE) {
                // The cross product with the unit vector is the sideways distance from the aim,
                // and the size limits only the distance along it.
                if (p <= size + GEOMETRY_EPSILON && std::fabs(vx * uy - vy * ux) <= LINE_HALF_WIDTH + GEOMETRY_EPSILON)
                    caught.push_back(e);
            } else {
                double dist = std::hypot(vx, vy);
                // A cone is cut off by straight-line distance, not by tile steps: an offset of (2,
                // 2) is 2.83 away and outside a size of 2.
                if (dist <= size + GEOMETRY_EPSILON && p / dist >= min_cos - GEOMETRY_EPSILON) caught.push_back(e);
            }
        }
    } else if (shape == AOE_CHAIN && !placed.empty()) {
        // The size is the length of one jump, not of the whole chain.
        int64_t jump = std::max<int64_t>(1, size);
        // The first link: the anchor when it is an enemy, else the enemy nearest the aimed tile within one
        // jump of it (first in list order on a tie). With none that near the chain catches nobody: a
        // chain aimed at empty ground never leaps to some creature far off.
        std::optional<size_t> first;
        for (size_t i = 0; i < placed.size() && !first; ++i)
            if (placed[i].first == anchor) first = i;
        if (!first) {
            int64_t nearest = 0;
            for (size_t i = 0; i < placed.size(); ++i) {
                int64_t d = chebyshev(placed[i].second, a);
                if (d <= jump && (!first || d < nearest)) {
                    first = i;
                    nearest = d;
                }
            }
        }
        // Marking each link ends the loop and strikes nobody twice. With a jump of 2 and enemies
        // at x 0, 2 and 5 in one row, a chain from 0 reaches 2 and ends there, as 5 is 3 away.
        std::vector<bool> taken(placed.size(), false);
        for (std::optional<size_t> next = first; next;) {
            size_t current = *next;
            taken[current] = true;
            caught.push_back(placed[current].first);
            next.reset();
            int64_t best = 0;
            for (size_t i = 0; i < placed.size(); ++i) {
                if (taken[i]) continue;
                int64_t d = chebyshev(placed[i].second, placed[current].second);
                // The strict comparison keeps the earlier enemy in the list when two are equally
                // near.
                if (d <= jump && (!next || d < best)) {
                    next = i;
                    best = d;
                }
            }
        }
    } else if (shape != AOE_CHAIN) {
        // A single target or an unknown shape takes only the anchor.
        return anchor_alone();
    }

    // The aimed-at enemy is always struck first, except by a whirlwind, which ignores the aim.
    if (shape != AOE_WHIRLWIND && !anchor.is_null()) {
        bool anchor_is_enemy = std::find(enemies.begin(), enemies.end(), anchor) != enemies.end();
        if (anchor_is_enemy && std::find(caught.begin(), caught.end(), anchor) == caught.end())
            caught.insert(caught.begin(), anchor);
    }
    int64_t max_targets = get_int(skill, "max_targets", 0);
    // Zero or less means no limit. The cut comes after the insertion above, so an anchor put in
    // front there survives it.
    if (max_targets > 0 && static_cast<int64_t>(caught.size()) > max_targets) caught.resize(static_cast<size_t>(max_targets));
    if (caught.empty()) return anchor_alone();
    return caught;
}

// ---------------------------------------------------------------------------------------------------
// Skill movement

std::optional<SkillMoveResult> apply_skill_movement(const CombatGround& ground, const Entity& user, const Entity& foe,
                                                    std::string_view direction, int64_t distance, bool with_attack) {
    std::optional<GroundPosition> start = ground_position(ground, user);
    if (!start) return std::nullopt;
    std::optional<Tile> target = entity_tile(ground, foe, start->area_id);
    if (!target) return std::nullopt;

    bool toward = direction == MOVE_TOWARD;
    // The direction is taken once, from the starting tile: from (2, 2) toward (6, 4) each step is
    // (1, 1), and the move passes (3, 3) and (4, 4) and stops at (5, 5), next to the foe.
    Tile step{sign(target->x - start->x), sign(target->y - start->y)};
    if (!toward) step = {-step.x, -step.y};
    // On the foe's own tile there is no direction, so a retreat goes along positive x. A charge
    // from there ends before its first step.
    if (step.x == 0 && step.y == 0) step = {toward ? -1 : 1, 0};

    std::optional<AreaPlacement> area = placement(ground, start->area_id);
    int64_t grid_size = area ? area->grid_size : DEFAULT_AREA_GRID_SIZE;
    std::vector<std::string> traits = mover_traits(ground, user);

    SkillMoveResult result;
    Tile here{start->x, start->y};
    for (int64_t i = 0; i < distance; ++i) {
        // Tested before each step, so a charge stops beside the foe and a user already adjacent
        // stays put.
        if (toward && chebyshev(here, *target) <= 1) break;
        GroundPosition next{start->area_id, here.x + step.x, here.y + step.y};
        // A blocked tile ends the move; no way around it is tried.
        if (!may_enter(ground, user, next, grid_size, traits)) break;
        here = {next.x, next.y};
        ++result.tiles_moved;
    }
    set_xy(user, here.x, here.y);
    result.x = here.x;
    result.y = here.y;
    result.message = colored_entity_ref(user) + (toward ? " charges in!" : " disengages!");
    // Judged from the final tile, so a charge cut short by an obstacle does not strike, while one
    // that began next to the foe does without moving.
    result.strike = with_attack && toward && chebyshev(here, *target) <= 1;
    return result;
}

}  // namespace tw
