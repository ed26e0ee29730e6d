// The heartbeat pass: chase and flight of the creatures engaged in the player's area, with speed
// budgets, losing sight, kiting at range and the parting swings of the player.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "actors/mob_manager.hpp"
#include "actors/mob_manager_internal.hpp"
#include "actors/mob_types.hpp"
#include "actors/player.hpp"
#include "combat/combat_ai.hpp"
#include "combat/ranges.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "services/game_services.hpp"
#include "shell/tick_manager.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "world/world.hpp"

namespace tw {

using namespace mobs;

namespace {

// Turns an offset into a one-tile direction: -7 gives -1, 0 stays 0.
int sign(int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Whether the creature still stands in the area, alive and engaged.
bool still_chasing(const Area& area, const RecordPtr& mob) {
    return in_list(area, mob) && alive(*mob) && get_bool(*mob, "in_combat");
}

}  // namespace

void MobManager::on_heartbeat(int64_t) {
    if (passes_blocked()) return;
    Area& here = *world()->current_area();
    // Steps, blows and lost chases can change the area's list during the pass, so it walks a copy
    // and checks each creature again when its turn comes.
    const std::vector<RecordPtr> snapshot = here.mobs;
    for (const RecordPtr& mob : snapshot) {
        if (!mob || !mob->is_object() || !in_list(here, mob) || !get_bool(*mob, "in_combat") || !alive(*mob)) continue;
        if (world()->current_area() != &here) return;  // the player was carried elsewhere
        std::string movement = get_str(*mob, "movement");
        if (movement == MOVE_CHASE) chase_heartbeat(here, mob);
        else if (movement == MOVE_FLEE) flee_heartbeat(here, mob);
    }
}

// The result multiplies the speed in accrue_budget: a terrain speed of 0.5, if not under the
// minimum, halves the steps earned. Unknown terrain, or a speed below MIN_TERRAIN_TOLL, counts as
// 1.0.
double MobManager::terrain_toll(const Area& area, const Json& mob) const {
    const AssetManager* a = assets();
    auto [x, y] = tile_of(mob);
    const std::string* terrain = area.terrain_at(x, y);
    if (!a || !terrain || terrain->empty()) return 1.0;
    double speed = a->effective_terrain_speed(*terrain, full_mob_traits(*a, mob));
    return speed < MIN_TERRAIN_TOLL ? 1.0 : speed;
}

double MobManager::accrue_budget(const Area& area, const RecordPtr& mob, std::string_view key) {
    double seconds = 0.25;
    if (TickManager* clock = services_.tick_manager()) seconds = static_cast<double>(clock->heartbeat_ms()) / 1000.0;
    double speed = fight.chase_speed(*mob);
    // A speed that is negative or not finite would spoil the saved budget for later beats, so it
    // earns nothing.
    if (!std::isfinite(speed) || speed < 0) speed = 0;
    double budget = get_double(*mob, key, 0.0) + speed * seconds * terrain_toll(area, *mob);
    return std::isfinite(budget) ? budget : 0.0;
}

void MobManager::drop_to_rest(const RecordPtr& mob) const {
    std::string rest = get_str(*mob, "original_movement", MOVE_STATIC);
    (*mob)["movement"] = rest.empty() ? std::string(MOVE_STATIC) : rest;
    (*mob)["in_combat"] = false;
}

void MobManager::chase_heartbeat(Area& area, const RecordPtr& mob) {
    Player* p = player();
    // With no player there is nobody to chase, so the creature goes back to its resting movement
    // and leaves combat.
    if (!p) return drop_to_rest(mob);
    int64_t engagement = std::clamp<int64_t>(fight.engagement_distance(*mob), 0, 1000);
    auto [mx, my] = tile_of(*mob);
    bool sight = chebyshev(mx, my, p->x, p->y) <= engagement && sees_player(area, *mob, engagement) &&
                 perceives_player(*mob);
    if (sight) {
        (*mob)["_chase_last_seen"] = Json::array({p->x, p->y});
        (*mob)["_chase_lost_ticks"] = 0;
    } else {
        // Counts beats without sight in a row, since any sighting resets it to zero. The chase
        // ends on the beat that reaches the limit, before any step is taken.
        int64_t lost = get_int(*mob, "_chase_lost_ticks", 0) + 1;
        (*mob)["_chase_lost_ticks"] = lost;
        int64_t limit = get_bool(*mob, "_summoned") ? SUMMONED_GIVE_UP_HEARTBEATS : CHASE_GIVE_UP_HEARTBEATS;
        if (lost >= limit) {
            fight.end_by_lost_sight(mob);
            return;
        }
    }
    double budget = accrue_budget(area, mob, "_chase_budget");
    // Whole steps are spent and the fraction is saved: 2.5 allows two steps and keeps 0.5. What is
    // saved is capped at 1.0, so a chase that breaks off with 4.5 left cannot burst forward later.
    for (int steps = 0; budget >= 1.0 && steps < MAX_STEPS_PER_HEARTBEAT; ++steps) {
        budget -= 1.0;
        // Sight is judged once per beat and holds for all its steps, even if the first one turns a
        // corner.
        chase_step(area, mob, sight);
        if (!still_chasing(area, mob) || get_str(*mob, "movement") != MOVE_CHASE) break;
    }
    (*mob)["_chase_budget"] = std::min(budget, 1.0);
}

void MobManager::flee_heartbeat(Area& area, const RecordPtr& mob) {
    Player* p = player();
    if (!p) return drop_to_rest(mob);
    auto [mx, my] = tile_of(*mob);
    int64_t d = chebyshev(mx, my, p->x, p->y);
    // Beyond engagement distance the flight has succeeded, and the creature gets away before any
    // step is worked out.
    if (d > std::clamp<int64_t>(fight.engagement_distance(*mob), 0, 1000)) {
        fight.flees(mob);
        return;
    }
    // Flight saves its budget under its own key, apart from the one used for chasing.
    double budget = accrue_budget(area, mob, "_flee_budget");
    bool attempted = false, moved = false;
    for (int steps = 0; budget >= 1.0 && steps < MAX_STEPS_PER_HEARTBEAT; ++steps) {
        budget -= 1.0;
        attempted = true;
        auto [x, y] = tile_of(*mob);
        // Measured before the step, because the parting blow is owed for leaving a tile next to
        // the player, wherever the step ends.
        bool adjacent = chebyshev(x, y, p->x, p->y) <= 1;
        bool stepped = step_away(area, mob);
        moved = moved || stepped;
        if (stepped && adjacent) {
            fight.opportunity_attack(mob);
            // A creature cut down as it turns to run goes no further.
            if (!still_chasing(area, mob)) {
                budget = 0.0;
                break;
            }
        }
    }
    // The parting blow may have taken the creature out of the area, and then nothing more is
    // written to its record.
    if (!in_list(area, mob)) return;
    (*mob)["_flee_budget"] = std::min(budget, 1.0);
    // Cornered means it began the beat next to the player, tried to step and never moved. A beat
    // with too little budget for a step leaves the earlier answer standing.
    if (attempted) (*mob)["_flee_cornered"] = d <= 1 && !moved;
}

// Tries only the tile straight away from the player: from (5,5) with the player at (4,7) that is
// (6,4). It returns false if that tile is not valid or both share a tile. Callers must have made
// sure there is a player.
bool MobManager::step_away(Area& area, const RecordPtr& mob) {
    Player* p = player();
    auto [x, y] = tile_of(*mob);
    int dx = sign(x - p->x), dy = sign(y - p->y);
    if (dx == 0 && dy == 0) return false;
    if (!is_valid_mob_position(area, *mob, x + dx, y + dy)) return false;
    return step_to(area, mob, x + dx, y + dy);
}

bool MobManager::search_step(Area& area, const RecordPtr& mob) {
    std::vector<std::pair<int, int>> dirs(WANDER_HEADINGS.begin(), WANDER_HEADINGS.end());
    // Shuffled so that a searching creature favours no heading; the first valid tile is taken.
    services_.rng().shuffle(dirs);
    auto [x, y] = tile_of(*mob);
    for (auto [dx, dy] : dirs)
        if (is_valid_mob_position(area, *mob, x + dx, y + dy)) return step_to(area, mob, x + dx, y + dy);
    return false;
}

bool MobManager::chase_step(Area& area, const RecordPtr& mob, bool has_sight) {
    Player* p = player();
    if (!p || !get_bool(*mob, "in_combat")) {
        drop_to_rest(mob);
        return false;
    }
    auto [x, y] = tile_of(*mob);
    int64_t tx = p->x, ty = p->y;
    if (has_sight) {
        int64_t d = chebyshev(x, y, tx, ty);
        // With a kite range of 6, a creature that sees the player weighs backing off at distance
        // 1, stands from 2 to 6 and closes in from 7. A range of 0 means melee: it closes until
        // adjacent.
        int64_t kite = kite_range(mob);
        if (kite > 0) {
            if (d <= 1) {
                std::optional<bool> back = should_back_off(mob);
                // The fixed chance decides only when should_back_off has no answer.
                bool backs_off = back ? *back : services_.rng().uniform01() < KITE_BACKOFF_CHANCE;
                // The step comes first, so a creature with no room behind it stays put and
                // provokes no parting blow.
                if (backs_off && step_away(area, mob)) fight.opportunity_attack(mob);
                return false;
            }
            if (d <= kite) return false;
        } else if (d <= 1) {
            return false;
        }
    } else {
        // Out of sight, it heads for the tile where the player was last seen, and searches at
        // random once it stands there or if no such tile is recorded.
        const Json* seen = find_key(*mob, "_chase_last_seen");
        if (!seen || !seen->is_array() || seen->size() != 2) return search_step(area, mob);
        tx = as_int((*seen)[0]);
        ty = as_int((*seen)[1]);
        if (tx == x && ty == y) return search_step(area, mob);
    }
    // Closing: the direct step first, then whatever leaves the least distance.
    int sx = sign(tx - x), sy = sign(ty - y);
    int64_t before = chebyshev(x, y, tx, ty);
    struct Option {
        int dx, dy;
        bool direct;
        int64_t cheb, sq;
    };
    std::vector<Option> options;
    for (auto [dx, dy] : WANDER_HEADINGS) {
        int64_t nx = x + dx, ny = y + dy;
        int64_t cheb = chebyshev(nx, ny, tx, ty);
        // Only tiles strictly nearer the target qualify, so a blocked creature waits rather than
        // stepping sideways or back.
        if (cheb >= before) continue;
        options.push_back({dx, dy, dx == sx && dy == sy, cheb, (tx - nx) * (tx - nx) + (ty - ny) * (ty - ny)});
    }
    // From (2,2) towards (6,3) the direct step to (3,3) comes first, then (3,2) before (3,1): all
    // are 3 away, but the squared distances are 10 and 13. The stable sort keeps full ties in
    // heading order, so the choice is repeatable.
    std::stable_sort(options.begin(), options.end(), [](const Option& a, const Option& b) {
        if (a.direct != b.direct) return a.direct;
        if (a.cheb != b.cheb) return a.cheb < b.cheb;
        return a.sq < b.sq;
    });
    for (const Option& o : options)
        if (is_valid_mob_position(area, *mob, x + o.dx, y + o.dy)) return step_to(area, mob, x + o.dx, y + o.dy);
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Keeping distance

int64_t MobManager::ranged_ability_reach(const RecordPtr& mob, bool ready_only) const {
    SkillManager* skills = services_.skill_manager();
    if (!skills) return 0;
    int64_t reach = 0;
    for (const SkillPtr& s : creature_abilities(*skills, mob)) {
        if (s->effect != EFFECT_DAMAGE && s->effect != EFFECT_DOT) continue;
        // With `ready_only`, abilities still recharging or too short for kiting are left out;
        // without it, any damaging ability counts, ready or not.
        if (ready_only && (s->ticks_remaining > 0 || s->range < KITE_MIN_REACH)) continue;
        reach = std::max(reach, s->range);
    }
    return reach;
}

int64_t MobManager::kite_range(const RecordPtr& mob) const {
    const AssetManager* a = assets();
    const Json* cls = a ? a->get_class(get_str(*mob, "class_type")) : nullptr;
    // A creature whose class is not found is treated as melee and never kites.
    std::string style = cls ? get_str(*cls, "combat_style", "melee") : "melee";
    if (style == "melee") return 0;
    int64_t weapon = get_equipped_weapon_range(services_.combat_ground(), Entity(mob));
    // The longer of weapon and ability decides, even if that ability is not ready, so a pure
    // ranged creature keeps its distance while it recharges.
    int64_t reach = std::max(weapon, ranged_ability_reach(mob, false));
    if (reach < KITE_MIN_REACH) return 0;
    // A hybrid with nothing ready at range closes and fights in melee until something is.
    if (style == "hybrid" && ranged_ability_reach(mob, true) < KITE_MIN_REACH) return 0;
    return reach;
}

std::optional<bool> MobManager::should_back_off(const RecordPtr& mob) const {
    Player* p = player();
    AssetManager* a = assets();
    SkillManager* skills = services_.skill_manager();
    if (!p || !a) return std::nullopt;
    // A private estimate: weighing a parting blow must not count as the player practising one.
    DamageEstimate estimate(*a, skills);
    Entity self(mob), foe(p);
    int64_t hp = get_hp(self);
    int64_t parting = estimate.per_round(foe, self);
    // A parting blow that could kill outright settles it: the creature stays and fights.
    if (parting >= hp) return false;
    double toll = static_cast<double>(parting) / static_cast<double>(std::max<int64_t>(1, hp));
    double melee = static_cast<double>(estimate.per_round(self, foe));
    double best = 0.0;
    if (skills) {
        for (const SkillPtr& s : creature_abilities(*skills, mob)) {
            if ((s->effect != EFFECT_DAMAGE && s->effect != EFFECT_DOT) || s->range < KITE_MIN_REACH ||
                s->ticks_remaining > 0)
                continue;
            double avg = (s->min_value + s->max_value) / 2.0;
            if (avg <= 0) continue;
            double v = static_cast<double>(estimate.mitigated(avg, foe, s->damage_type));
            // Damage over time is valued over its whole duration, so 5 a tick for 4 ticks counts
            // as 20.
            if (s->effect == EFFECT_DOT) v *= std::max<double>(1.0, static_cast<double>(s->duration_ticks));
            best = std::max(best, v);
        }
    }
    // Stepping back gains nothing unless some ready ranged ability beats a round of melee.
    if (best <= melee) return false;
    // Compares the share of damage gained with the share of health risked. With best 20 and melee
    // 12 the gain is 0.4; a parting blow of 10 against 40 hit points costs 0.25, so it backs off,
    // while a blow of 20 costs 0.5 and it stays.
    bool decision = (best - melee) / best > toll;
    // Now and then the answer is flipped. The early returns above draw no random number, so a
    // certain death is never chosen by mistake.
    if (services_.rng().uniform01() < KITE_MISTAKE_CHANCE) decision = !decision;
    return decision;
}

}  // namespace tw
