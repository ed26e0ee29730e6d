/*
 * Applies terrain damage in two stages: hazard_bites decides from the terrain record and a list of
 * traits whether a tile hurts and with what damage type, and on_tick turns that into health lost
 * for the player and then for the creatures of the current area. The manager keeps only a
 * reference to the services, so each tick looks up the world, assets and resolver afresh and does
 * nothing if one is missing. The player goes first, because a player's death ends the tick before
 * any creature is touched.
 */
#include "combat/terrain_hazard.hpp"

#include <algorithm>
#include <cmath>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "quests/quest_types.hpp"
#include "services/game_services.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// A hazard's damage per round is read into this range.
constexpr int64_t MAX_HAZARD_DAMAGE = 100000;

// Gives the lower-case name used in messages, so a record named " Lava " reads as "lava"; an
// unknown terrain or a blank name reads as "hazard".
std::string terrain_label(const AssetManager& assets, std::string_view terrain_id) {
    const Json* terrain = assets.get_terrain(terrain_id);
    std::string name = terrain ? to_lower(trim(get_str(*terrain, "name"))) : "";
    return name.empty() ? "hazard" : name;
}

}  // namespace

std::optional<std::pair<int64_t, std::string>> hazard_bites(const AssetManager& assets, std::string_view terrain_id,
                                                            const std::vector<std::string>& traits) {
    const Json* terrain = assets.get_terrain(terrain_id);
    if (!terrain) return std::nullopt;
    // A negative value becomes 0 and counts as harmless, and 250000 becomes 100000.
    int64_t damage = std::clamp<int64_t>(get_int(*terrain, "hazard_damage", 0), 0, MAX_HAZARD_DAMAGE);
    if (damage <= 0) return std::nullopt;
    bool reaches_fliers = get_bool(*terrain, "no_flight", false);
    std::string pass = to_lower(trim(get_str(*terrain, "hazard_pass")));
    for (const std::string& t : traits) {
        std::string lowered = to_lower(t);
        if (!reaches_fliers && (lowered == "flight" || lowered == "levitate")) return std::nullopt;
        // The empty check matters: without it an empty trait string would match a terrain that
        // names no pass trait.
        if (!pass.empty() && lowered == pass) return std::nullopt;
    }
    std::string type = get_str(*terrain, "hazard_type");
    return std::pair<int64_t, std::string>{damage, type.empty() ? "fire" : type};
}

TerrainHazardManager::TerrainHazardManager(GameServices& services) : services_(services) {}

void TerrainHazardManager::on_tick(int64_t) {
    World* world = services_.world();
    AssetManager* assets = services_.assets();
    CombatResolver* resolver = services_.resolver();
    Area* area = world ? world->current_area() : nullptr;
    if (!area || !assets || !resolver || area->terrain_data.empty()) return;

    // Works out what one combatant takes on one tile: the final damage, then the damage type and
    // the terrain's label. Resistance comes before truncation, so a resisted value of 0.9 becomes
    // 0 and gives no result, hence no message.
    auto bite_at = [&](const Entity& who, int64_t x, int64_t y, const std::vector<std::string>& traits)
        -> std::optional<std::pair<int64_t, std::pair<std::string, std::string>>> {
        if (!area->in_bounds(static_cast<int>(x), static_cast<int>(y))) return std::nullopt;
        const std::string* terrain = area->terrain_at(static_cast<int>(x), static_cast<int>(y));
        if (!terrain || terrain->empty()) return std::nullopt;
        auto bite = hazard_bites(*assets, *terrain, traits);
        if (!bite) return std::nullopt;
        double resisted = resolver->apply_resistance(static_cast<double>(bite->first), who, bite->second);
        int64_t damage = std::max<int64_t>(0, truncate_to_int(resisted));
        if (damage <= 0) return std::nullopt;
        return std::pair{damage, std::pair{bite->second, terrain_label(*assets, *terrain)}};
    };

    CombatManager* combat = services_.combat();
    if (Player* p = services_.player(); p && p->current_hp > 0 && p->area_id == area->id) {
        Entity hero(p);
        if (auto hit = bite_at(hero, p->x, p->y, p->get_all_traits())) {
            const auto& [damage, what] = *hit;
            p->current_hp = saturating_add(p->current_hp, -damage);
            services_.add_message("You take " + std::to_string(damage) + " " + what.first + " damage from the " +
                                  what.second + "!");
            if (p->current_hp <= 0) {
                services_.add_message("The hazard overwhelms you!");
                // Recorded before the defeat is handled, so the cause of death is already on the
                // player when handle_player_defeat runs.
                p->_last_hit = Json{{"by", nullptr}, {"type", what.first}, {"kind", "terrain"}, {"label", what.second}};
                if (combat) combat->handle_player_defeat();
                return;  // the player woke elsewhere; this area's creatures wait for the next round
            }
        }
    }

    // The loop walks a copy, so that a change to the area's own list while a death is handled
    // cannot upset the iteration. The search below then skips a creature that has left the area
    // since the copy was made.
    const std::vector<RecordPtr> mobs = area->mobs;
    for (const RecordPtr& mob : mobs) {
        if (!mob || !mob->is_object() || get_int(*mob, "hp", 0) <= 0) continue;
        if (std::find(area->mobs.begin(), area->mobs.end(), mob) == area->mobs.end()) continue;
        const Json* gx = find_key(*mob, "grid_x");
        const Json* gy = find_key(*mob, "grid_y");
        if (!gx || !gy || !gx->is_number() || !gy->is_number()) continue;
        Entity m(mob);
        auto hit = bite_at(m, as_int(*gx), as_int(*gy), full_mob_traits(*assets, *mob));
        if (!hit) continue;
        const auto& [damage, what] = *hit;
        set_hp(m, saturating_add(get_hp(m), -damage));
        services_.add_message(The_mob(m) + " takes " + std::to_string(damage) + " " + what.first + " damage from the " +
                              what.second + "!");
        if (get_hp(m) > 0) continue;
        bool fighting_it = combat && combat->in_combat &&
                           std::find(combat->combatants.begin(), combat->combatants.end(), mob) != combat->combatants.end();
        if (fighting_it) continue;  // the fight's next check defeats it, with the credit of the fight
        services_.add_message(The_mob(m) + " is consumed by the " + what.second + "!");
        if (combat) combat->handle_mob_death_offcombat(mob);
    }
}

}  // namespace tw
