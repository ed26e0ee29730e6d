/*
 * Looks at the same world from several sides and reports where they disagree. One pass over the
 * pack, the worn gear and the ground records where each authored item is; a second pass puts the
 * creatures of each area on their tiles; the last part holds the item registry against what the
 * first pass found, so it has to run after it. Breaks are collected rather than thrown, and an
 * empty result means that everything checked holds.
 */
#include "invariants.hpp"

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "shell/game.hpp"
#include "world/respawn_manager.hpp"
#include "world/world.hpp"

namespace autoplay {

namespace {

using tw::Json;
using tw::RecordPtr;

// An authored item: one that exists once. Generated loot and shop copies are many.
bool authored(const std::string& id) { return !id.empty() && id.rfind("rnd_", 0) != 0 && id.rfind("kit_", 0) != 0; }

std::string tile_text(const std::string& area, int64_t x, int64_t y) {
    return area + " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

}  // namespace

// Nothing is remembered between calls, so a break that lasts is reported again each time.
std::vector<std::string> check_invariants(tw::Game& game) {
    std::vector<std::string> out;
    tw::Player& p = game.player();
    tw::World& world = game.world();

    // Pools and gold.
    if (p.current_hp < 0 || p.current_hp > p.max_hp)
        out.push_back("player hit points " + std::to_string(p.current_hp) + " outside 0.." + std::to_string(p.max_hp));
    if (p.current_mp < 0 || p.current_mp > p.max_mp)
        out.push_back("player mana " + std::to_string(p.current_mp) + " outside 0.." + std::to_string(p.max_mp));
    if (p.money < 0) out.push_back("player gold " + std::to_string(p.money) + " below 0");

    // Where every authored item is.
    std::map<std::string, std::vector<std::string>> places;
    // Every id the player carries or wears, while `places` has authored items only and also covers
    // the ground. The registry check needs both: one says whether the player has an item, the
    // other where it lies.
    std::set<std::string> held;
    for (const RecordPtr& item : p.inventory) {
        // A pack entry may be a full record or just the id as a string; both forms have to count,
        // or an item stored as a bare id would seem to be missing.
        std::string id = item && item->is_object() ? tw::get_str(*item, "id") : (item && item->is_string() ? item->get<std::string>() : "");
        if (authored(id)) places[id].push_back("the pack");
        held.insert(id);
    }
    for (const auto& [slot, item] : p.equipment) {
        // A two-handed lock is not counted as an item, so that a weapon filling both hands does
        // not show up as being in two places.
        if (!item || tw::is_two_handed_lock(item)) continue;
        std::string id = tw::get_item_id(item);
        if (authored(id)) places[id].push_back("worn (" + slot + ")");
        held.insert(id);
    }
    for (const auto& [area_id, area] : world.areas()) {
        // Items in limbo are waiting, not lying anywhere, so that area adds no place.
        if (!area || area_id == "limbo") continue;
        for (const RecordPtr& item : area->items) {
            if (!item || !item->is_object()) continue;
            std::string id = tw::get_str(*item, "id");
            if (authored(id)) places[id].push_back(tile_text(area_id, tw::get_int(*item, "grid_x", -1), tw::get_int(*item, "grid_y", -1)));
        }
    }
    for (const auto& [id, where] : places) {
        // Two copies in one container count as well: an id found twice in the pack gives "in 2
        // places: the pack; the pack;".
        if (where.size() < 2) continue;
        std::string line = "item " + id + " in " + std::to_string(where.size()) + " places:";
        for (const std::string& w : where) line += " " + w + ";";
        out.push_back(line);
    }

    // Creatures on their tiles.
    for (const auto& [area_id, area] : world.areas()) {
        if (!area) continue;
        // Made anew for each area, because coordinates are local to it. The player is entered
        // first, so a creature on the same tile is reported as sharing it with the player.
        std::map<std::pair<int64_t, int64_t>, std::string> taken;
        if (p.area_id == area_id) taken[{p.x, p.y}] = "the player";
        for (const RecordPtr& mob : area->mobs) {
            if (!mob || !mob->is_object()) continue;
            // Missing coordinates become -1, which is off the map and is reported as such.
            int64_t x = tw::get_int(*mob, "grid_x", -1), y = tw::get_int(*mob, "grid_y", -1);
            std::string name = tw::get_str(*mob, "name", "creature") + " [" + tw::get_str(*mob, "id") + "]";
            const std::string* terrain = area->in_bounds(x, y) ? area->terrain_at(static_cast<int>(x), static_cast<int>(y)) : nullptr;
            if (!terrain) {
                out.push_back(name + " off the map at " + tile_text(area_id, x, y));
                // Without a terrain there is no tile to test, so the remaining checks are skipped
                // for this creature.
                continue;
            }
            // Judged with the creature's own traits, since terrain closed to one may be open to
            // another.
            if (!game.assets().is_terrain_passable(*terrain, tw::full_mob_traits(game.assets(), *mob)))
                out.push_back(name + " on impassable " + *terrain + " at " + tile_text(area_id, x, y));
            // emplace keeps the first holder of a tile. With three creatures on one tile, the
            // second and the third are each reported against the first.
            auto [it, fresh] = taken.emplace(std::pair{x, y}, name);
            if (!fresh) out.push_back(name + " shares " + tile_text(area_id, x, y) + " with " + it->second);
            // A missing `max_hp` falls back to `hp`, so an incomplete record does not count as a
            // break.
            int64_t hp = tw::get_int(*mob, "hp", 1), max_hp = tw::get_int(*mob, "max_hp", hp);
            if (hp > max_hp) out.push_back(name + " hit points " + std::to_string(hp) + " above " + std::to_string(max_hp));
        }
    }

    // The registry against the places.
    if (tw::RespawnManager* registry = game.respawn_manager()) {
        for (const auto& [id, rec] : registry->items()) {
            if (rec.ephemeral() || !authored(id)) continue;
            bool in_hand = held.count(id) > 0;
            if (rec.state == tw::ItemState::player && !in_hand)
                out.push_back("registry says the player holds " + id + ", but the player does not");
            if (rec.state != tw::ItemState::player && in_hand)
                out.push_back("the player holds " + id + ", but the registry says " + std::string(tw::item_state_word(rec.state)));
            // An item in the player's hands is left out here, because the test above has already
            // reported it.
            if (rec.state == tw::ItemState::limbo && places.count(id) && !in_hand)
                out.push_back("registry says " + id + " waits in limbo, but it lies at " + places.at(id).front());
        }
    }
    return out;
}

}  // namespace autoplay
