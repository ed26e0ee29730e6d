// How a fight ends without a death: the player out of reach or across an area edge, a pursuer leashed
// home or losing the trail, a timid creature's flight, and the walk home of every creature that leaves
// a fight alive.
#include <algorithm>
#include <cstdlib>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "world/world.hpp"

namespace tw {

// ---- Escape by distance ----

void CombatManager::check_escape() {
    // The opening player stays the reference for the whole fight, and the services' player stands
    // in only while no attacker is recorded.
    Player* p = attacker ? attacker : services_.player();
    if (!in_combat || !p || !target) return;
    // Once the target and the player stand in different areas, tile distance no longer decides
    // anything and the edge rules take over.
    if (mob_area(*target) != p->area_id) {
        pursue_across_edge(p->area_id);
        return;
    }
    Entity hero(p);
    // Reach starts at the weapon's range and grows to the longest damage skill, so a player who
    // can still hit a foe has not escaped it. With an engagement distance of 5 and a skill range
    // of 8, a foe 7 tiles away still holds the fight and one 9 tiles away does not.
    int64_t reach = get_equipped_weapon_range(hero);
    if (SkillManager* skills = services_.skill_manager())
        for (const SkillPtr& s : skills->entity_skill_instances(hero))
            if (s && s->skill_type == "damage") reach = std::max(reach, s->range);
    bool held = false;
    const std::vector<RecordPtr> snapshot = combatants;
    for (const RecordPtr& mob : snapshot) {
        // Dead foes and foes in another area cannot hold the player.
        if (!mob || !mob->is_object() || !is_alive(Entity(mob)) || mob_area(*mob) != p->area_id) continue;
        int64_t escape_distance = std::max(get_mob_engagement_distance(*mob), reach);
        int64_t range = calculate_range(hero, Entity(mob));
        if (range > escape_distance) continue;
        held = true;
        std::string movement = get_str(*mob, "movement");
        // A foe at range 1 needs no chase, and a fleeing one must not be turned back into a
        // pursuer. Switching only from other movements also keeps the message from repeating on
        // later steps.
        if (range > 1 && movement != "CHASE" && movement != "FLEE") {
            (*mob)["movement"] = "CHASE";
            say(The_mob(Entity(mob)) + " begins pursuing you!");
        }
    }
    if (held) return;
    say("You escaped from " + the_mob(Entity(target)) + "!");
    stand_down_all();
}

// The player stepped into another area mid-fight: each engaged foe follows through the same edge,
// unless that would take it too far from home (it breaks off) or it cannot find the way (it loses the
// trail). The fight ends only when none follows.
void CombatManager::pursue_across_edge(const std::string& new_area) {
    if (!target) return;
    World* world = services_.world();
    // Without a live destination or a creature manager nobody can be carried over the edge, so the
    // crossing ends the fight outright.
    if (!world || !world->get_live_area(new_area) || !services_.mob_manager()) {
        say("You escaped from " + the_mob(Entity(target)) + " by leaving the area!");
        stand_down_all();
        return;
    }
    int64_t max_areas = static_cast<int64_t>(cfg("leash", "max_areas_from_home", 1));
    std::optional<Cell> there = world->grid_position_of(new_area);
    std::vector<std::string> followers;
    const std::vector<RecordPtr> snapshot = combatants;
    // The loop walks a copy because break_off removes entries from combatants, and losing the last
    // one clears the list.
    for (const RecordPtr& mob : snapshot) {
        if (!mob || !mob->is_object() || !still_engaged(mob) || !is_alive(Entity(mob))) continue;
        std::string from = mob_area(*mob);
        if (from == new_area) continue;
        std::string home = get_str(*mob, "original_area");
        // Distances count on one grid only: a home on the other grid never blocks.
        std::optional<Cell> home_cell = home.empty() || &world->grid_for_area(home) != &world->grid_for_area(new_area)
                                            ? std::nullopt
                                            : world->grid_position_of(home);
        // Distance is the larger of the two cell offsets, so a diagonal step counts as one. With
        // the default limit of 1, a home at (2,2) allows a chase to (3,3) but not to (4,2), where
        // the offset is 2.
        if (home_cell && there &&
            std::max(std::abs(home_cell->first - there->first), std::abs(home_cell->second - there->second)) > max_areas) {
            break_off(mob, The_mob(Entity(mob)) + " won't be lured any further from its territory and turns back.");
            continue;
        }
        if (!services_.pull_pursuer_across(mob, from, new_area)) {
            end_combat_by_lost_sight(mob);
            continue;
        }
        followers.push_back(the_mob(Entity(mob)));
    }
    if (!followers.empty())
        say(cap_first(join_with_and(followers)) + (followers.size() == 1 ? " pursues" : " pursue") +
            " you across the boundary!");
}

// ---- Leash ----

bool CombatManager::roll_leash(const RecordPtr& mob) {
    // Returns true only when the creature has left the fight, which tells mob_turn to skip the
    // rest of its turn.
    if (!mob || !mob->is_object() || !still_engaged(mob)) return false;
    World* world = services_.world();
    if (!world) return false;
    std::string home = get_str(*mob, "original_area");
    const Json* ox = find_key(*mob, "original_x");
    const Json* oy = find_key(*mob, "original_y");
    if (home.empty() || !ox || !oy || !ox->is_number() || !oy->is_number()) return false;
    std::optional<Cell> cell = world->grid_position_of(home);
    std::optional<std::pair<int64_t, int64_t>> here = mob_global(*mob);
    if (!cell || !here) return false;
    // The home area may not be live, so the default size stands in to place the home tile.
    Area* home_area = world->get_live_area(home);
    int64_t size = home_area ? home_area->grid_size : DEFAULT_AREA_GRID_SIZE;
    // Both points are put in world tiles before they are compared. With a size of 50, home cell 1
    // and local x 10 give 60.
    int64_t hx = int64_t{cell->first} * size + as_int(*ox);
    int64_t hy = int64_t{cell->second} * size + as_int(*oy);
    int64_t distance = std::max(std::llabs(hx - here->first), std::llabs(hy - here->second));
    double free_radius = cfg("leash", "free_radius", 40);
    // Within the free radius the creature stays and no random number is drawn.
    if (static_cast<double>(distance) <= free_radius) return false;
    // The chance climbs with each tile past the free radius up to a cap. By the defaults, 60 tiles
    // gives 0.05 + 20 * 0.015 = 0.35, and from 94 tiles on it stays at 0.85.
    double chance = std::min(cfg("leash", "max_chance", 0.85),
                             cfg("leash", "base_chance", 0.05) +
                                 (static_cast<double>(distance) - free_radius) * cfg("leash", "per_tile_chance", 0.015));
    double draw = services_.rng().uniform01();
    if (draw >= chance) return false;
    break_off(mob, The_mob(Entity(mob)) + " loses interest and turns back toward its own territory.");
    return true;
}

// ---- Leaving a fight alive ----

void CombatManager::break_off(const RecordPtr& mob, const std::string& message) {
    // Every single departure goes through here, and a creature that has already left is ignored,
    // so it is not announced twice.
    if (!mob || !mob->is_object() || !still_engaged(mob)) return;
    say(message);
    (*mob)["in_combat"] = false;
    mob->erase("chase_target");
    // The return rule runs before disengage, because removing the last combatant ends the whole
    // fight.
    apply_return_rule(mob);
    disengage(mob);
}

void CombatManager::end_combat_by_lost_sight(const RecordPtr& mob) {
    if (!in_combat || !still_engaged(mob)) return;
    break_off(mob, The_mob(Entity(mob)) + " loses your trail and gives up the chase.");
}

// A wimpy creature flees strictly below the threshold: at the default 0.3, 29 of 100 hit points
// flees and 30 does not. The cornered mark stops it from trying.
bool CombatManager::should_flee(const Json& mob) const {
    if (!mob.is_object() || get_str(mob, "behavior") != "WIMPY" || is_truthy(mob, "_flee_cornered")) return false;
    int64_t max_hp = get_int(mob, "max_hp", 0);
    double threshold = cfg("mob_ai", "wimpy_flee_threshold", 0.3);
    // This avoids dividing by zero, and a threshold of 0 or less turns fleeing off.
    if (max_hp <= 0 || threshold <= 0.0) return false;
    return static_cast<double>(get_int(mob, "hp", 0)) / static_cast<double>(max_hp) < threshold;
}

void CombatManager::mob_flees_combat(const RecordPtr& mob) {
    if (!in_combat || !still_engaged(mob)) return;
    mob->erase("_flee_budget");
    mob->erase("_flee_cornered");
    break_off(mob, The_mob(Entity(mob)) + " flees the battle!");
}

void CombatManager::apply_return_rule(const RecordPtr& mob) {
    if (!mob || !mob->is_object()) return;
    Json& m = *mob;
    Entity e(mob);
    std::string home = get_str(m, "original_area");
    // A creature without an area id counts as being at home.
    std::string present = get_str(m, "area_id", home);
    bool out_of_home = !home.empty() && present != home;
    auto number = [&](const char* key) -> std::optional<int64_t> {
        const Json* v = find_key(m, key);
        if (!v || !v->is_number()) return std::nullopt;
        return as_int(*v);
    };
    std::optional<int64_t> ox = number("original_x"), oy = number("original_y");
    std::optional<int64_t> gx = number("grid_x"), gy = number("grid_y");
    // With any of the four coordinates missing, the creature is treated as not displaced.
    bool displaced = ox && oy && gx && gy && (*ox != *gx || *oy != *gy);
    std::string resting = get_str(m, "original_movement", "STATIC");
    if (resting.empty()) resting = "STATIC";
    // Being off its tile matters only to a STATIC creature; others in their home area simply
    // resume moving from where they are.
    if (out_of_home || (displaced && resting == "STATIC")) {
        // original_movement is kept on this path, so a creature pulled into a new fight on its way
        // home does not record RETURNING as its normal behavior.
        m["movement"] = "RETURNING";
        m["return_target_x"] = ox ? Json(*ox) : Json(nullptr);
        m["return_target_y"] = oy ? Json(*oy) : Json(nullptr);
        m["_return_stall"] = 0;
        say(out_of_home ? The_mob(e) + " breaks off and heads back to its own territory."
                        : The_mob(e) + " begins returning to its original position.");
        return;
    }
    // The saved movement is restored and then erased, so the next fight records it afresh.
    m["movement"] = resting;
    m.erase("original_movement");
    say(resting == "STATIC" ? The_mob(e) + " returns to standing guard." : The_mob(e) + " resumes its normal behavior.");
}

// Releases every foe at once. Going through break_off instead would choose a new target after each
// departure and announce each one separately.
void CombatManager::stand_down_all() {
    const std::vector<RecordPtr> snapshot = combatants;
    for (const RecordPtr& mob : snapshot) {
        if (!mob || !mob->is_object()) continue;
        (*mob)["in_combat"] = false;
        mob->erase("chase_target");
        apply_return_rule(mob);
    }
    // This comes last because it empties combatants without touching the foes' own records.
    end_combat();
}

}  // namespace tw
