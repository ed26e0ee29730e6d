/*
 * Tells a walk when to stop by comparing what holds now with what held at the last look. `arm`
 * must run as the walk sets off, since it records the hit points and fills the two seen sets;
 * `check` then compares and updates them in the same pass, so one event is reported once. Standing
 * still is judged apart, by `stuck`, which the walker calls itself with the time.
 */
#include "world/walk_guard.hpp"

#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "items/item_records.hpp"
#include "services/game_services.hpp"
#include "world/los.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

bool is_hostile(const AssetManager& assets, const Json& mob) {
    // The creature's present conduct comes before its kind: one that is chasing or fighting counts
    // as hostile whatever its behavior's category says.
    if (is_truthy(mob, "chase_target") || (is_truthy(mob, "in_combat"))) return true;
    const Json* behavior = assets.get_behavior(get_str(mob, "behavior"));
    return behavior && get_str(*behavior, "category") == "hostile";
}

}  // namespace

void WalkGuard::arm() {
    if (Player* p = services_.player()) last_hp_ = p->current_hp;
    stuck_.reset();
    // The answer is dropped on purpose: this look only fills the seen sets.
    look_around();
}

std::string WalkGuard::check() {
    Player* p = services_.player();
    if (!p) return {};
    if (services_.in_combat()) return "you are in a fight";
    if (p->current_hp < last_hp_) {
        // Lowered at once, so one wound stops a walk one time. Healing raises the mark below: from
        // 20 to 24 and then 22 counts as hurt.
        last_hp_ = p->current_hp;
        return "you are hurt";
    }
    last_hp_ = p->current_hp;
    return look_around();
}

bool WalkGuard::stuck(int64_t now_ms) {
    Player* p = services_.player();
    if (!p) return false;
    // The area id is mixed in, so the same tile number in the next area counts as progress. Within
    // an area, tile (3, 7) gives 3 * 4096 + 7 = 12295.
    uint64_t where = fingerprint_mix(std::hash<std::string>{}(p->area_id), static_cast<uint64_t>(p->x * 4096 + p->y));
    return stuck_.observe(where, now_ms);
}

std::string WalkGuard::look_around() {
    Player* p = services_.player();
    World* world = services_.world();
    AssetManager* assets = services_.assets();
    Area* area = world ? world->current_area() : nullptr;
    if (!p || !area || !assets) return {};
    auto in_sight = [&](const Area& a, int x, int y) { return sees ? sees(a, x, y) : true; };
    std::set<const Json*> mobs, items;
    std::string news;
    // The current area and, on the main grid, the areas around it: the view reaches across seams.
    std::vector<Area*> around{area};
    if (world->is_game_world_area(area->id))
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                auto it = world->world_grid().find(Cell{area->world_x + dx, area->world_y + dy});
                // A neighbour of another size is passed over, because the offsets below assume one
                // size.
                if ((dx || dy) && it != world->world_grid().end())
                    if (Area* a = world->get_live_area(it->second); a && a->grid_size == area->grid_size) around.push_back(a);
            }
    for (Area* a : around) {
        // Shifts a neighbour's tiles into the current area's frame. With 40 tiles to an area, tile
        // 2 of the eastern neighbour is at 42, 7 steps from a player at 35.
        int64_t ox = (a->world_x - area->world_x) * area->grid_size, oy = (a->world_y - area->world_y) * area->grid_size;
        auto near = [&](int64_t x, int64_t y) {
            return std::max(std::abs(x + ox - p->x), std::abs(y + oy - p->y)) <= WATCH_TILES;
        };
        for (const RecordPtr& mob : a->mobs) {
            if (!mob || !mob->is_object()) continue;
            int x = static_cast<int>(get_int(*mob, "grid_x", -1000)), y = static_cast<int>(get_int(*mob, "grid_y", -1000));
            if (!near(x, y) || !in_sight(*a, x, y) || !mob_racially_visible(*p, mob, *assets)) continue;
            if (!is_hostile(*assets, *mob)) continue;
            mobs.insert(mob.get());
            // The first newcomer is named, yet the others join the set too and will not be
            // announced at the next look.
            if (news.empty() && !seen_mobs_.count(mob.get())) news = a_mob(Entity(mob)) + " comes into view";
        }
        for (const RecordPtr& item : a->items) {
            if (!item || !item->is_object()) continue;
            std::string type = item_type_of(*item);
            if (type == "DOOR" || type == "CONTAINER" || !get_str(*item, "container_id").empty()) continue;
            int x = static_cast<int>(get_int(*item, "grid_x", -1000)), y = static_cast<int>(get_int(*item, "grid_y", -1000));
            if (!near(x, y) || !in_sight(*a, x, y) || !perceives_item(*p, *item)) continue;
            items.insert(item.get());
            if (news.empty() && !seen_items_.count(item.get()))
                news = with_indefinite_article(item_name(*item, "something")) + " comes into view";
        }
    }
    // Replaced, not merged: a creature that leaves the view and returns is news again.
    seen_mobs_ = std::move(mobs);
    seen_items_ = std::move(items);
    return news;
}

}  // namespace tw
