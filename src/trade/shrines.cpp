/*
 * Finds shrine tiles by a flood fill over an area's terrain and turns them into the player's
 * discoveries, rests and journeys. Discovery picks a standing tile beside the block and records it
 * under the area id. The menu writes an entry's place in the player's list into its action text,
 * and perform_shrine_action parses that text back into a rest or a journey. Both of these change
 * the player first and call the save afterwards, so what is saved already includes the result.
 */
#include "trade/shrines.hpp"

#include <algorithm>
#include <set>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "services/game_services.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// A tile without terrain (a null pointer) counts as no shrine, so callers may probe neighbours
// without checking them first.
bool is_shrine(const Area& area, int x, int y) {
    const std::string* t = area.terrain_at(x, y);
    return t && *t == SHRINE_TERRAIN_ID;
}

// Falls back to the raw area id when there is no world, the area is not live or its name is empty,
// so messages have something to show.
std::string area_display_name(GameServices& game, const std::string& area_id) {
    World* world = game.world();
    Area* area = world ? world->get_live_area(area_id) : nullptr;
    if (area && !area->name.empty()) return area->name;
    return area_id;
}

std::string saved_tail(bool saved) { return saved ? "  (Game saved.)" : ""; }

}  // namespace

// Flood fill with an explicit stack. A tile enters `seen` when it is pushed, not when it is
// popped, so one reachable from two neighbours is still listed once.
std::vector<Tile> shrine_block(const Area& area, int x, int y) {
    std::vector<Tile> block;
    if (!is_shrine(area, x, y)) return block;
    std::set<Tile> seen{{x, y}};
    std::vector<Tile> todo{{x, y}};
    while (!todo.empty()) {
        Tile t = todo.back();
        todo.pop_back();
        block.push_back(t);
        for (auto [dx, dy] : {Tile{1, 0}, Tile{-1, 0}, Tile{0, 1}, Tile{0, -1}}) {
            Tile n{t.first + dx, t.second + dy};
            if (!seen.count(n) && is_shrine(area, n.first, n.second)) {
                seen.insert(n);
                todo.push_back(n);
            }
        }
    }
    // Tiles are (x, y) pairs, so y is compared first to get row-major order: (5, 2) comes before
    // (3, 3). The result is then the same whichever tile of the block was clicked.
    std::sort(block.begin(), block.end(), [](Tile a, Tile b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
    return block;
}

// Gathers the side neighbours of the block that can be walked on, then sorts them by distance from
// its centre. An empty block returns early, which also keeps the centre's division away from zero.
std::vector<Tile> shrine_approach_tiles(const Area& area, const std::vector<Tile>& block, const AssetManager& assets,
                                        const std::vector<std::string>& traits) {
    std::vector<Tile> out;
    if (block.empty()) return out;
    std::set<Tile> in_block(block.begin(), block.end());
    // The centre is the mean of the tile coordinates and may fall between tiles. For a block of
    // (4, 4) and (5, 4) it is (4.5, 4), so (4, 3) at squared distance 1.25 sorts ahead of the end
    // tile (3, 4) at 2.25.
    double cx = 0, cy = 0;
    for (Tile t : block) {
        cx += t.first;
        cy += t.second;
    }
    cx /= static_cast<double>(block.size());
    cy /= static_cast<double>(block.size());
    std::set<Tile> seen;
    for (Tile t : block)
        for (auto [dx, dy] : {Tile{0, -1}, Tile{-1, 0}, Tile{1, 0}, Tile{0, 1}}) {
            Tile n{t.first + dx, t.second + dy};
            if (in_block.count(n) || seen.count(n) || !area.in_bounds(n.first, n.second)) continue;
            const std::string* terrain = area.terrain_at(n.first, n.second);
            if (!terrain || terrain->empty() || !assets.is_terrain_passable(*terrain, traits)) continue;
            seen.insert(n);
            out.push_back(n);
        }
    auto squared = [&](Tile t) {
        double dx = t.first - cx, dy = t.second - cy;
        return dx * dx + dy * dy;
    };
    std::sort(out.begin(), out.end(), [&](Tile a, Tile b) {
        double da = squared(a), db = squared(b);
        if (da != db) return da < db;
        return std::tie(a.second, a.first) < std::tie(b.second, b.first);
    });
    return out;
}

bool player_beside_shrine(GameServices& game) {
    Player* p = game.player();
    World* world = game.world();
    Area* area = (p && world) ? world->get_live_area(p->area_id) : nullptr;
    if (!area) return false;
    // Covers the player's own tile too (dx and dy both 0), so standing on a shrine counts as
    // beside it.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (is_shrine(*area, static_cast<int>(p->x) + dx, static_cast<int>(p->y) + dy)) return true;
    return false;
}

std::optional<Tile> discover_shrine(GameServices& game, const std::string& area_id, int x, int y) {
    Player* p = game.player();
    World* world = game.world();
    AssetManager* assets = game.assets();
    Area* area = world ? world->get_live_area(area_id) : nullptr;
    if (!p || !area || !assets) return std::nullopt;
    std::vector<Tile> block = shrine_block(*area, x, y);
    if (block.empty()) return std::nullopt;
    std::vector<Tile> approaches = shrine_approach_tiles(*area, block, *assets, p->get_all_traits());
    // With no passable tile around the block, the clicked shrine tile itself is recorded.
    Tile spot = approaches.empty() ? Tile{x, y} : approaches.front();
    // Looked up before record_shrine, so the message depends on the list as it stood before this
    // discovery. Matching is by area id alone: a second shrine block in a known area is recorded
    // without a message.
    bool known = std::any_of(p->discovered_shrines.begin(), p->discovered_shrines.end(),
                             [&](const DiscoveredShrine& s) { return s.area == area_id; });
    const std::string name = area_display_name(game, area_id);
    p->record_shrine(area_id, name, spot.first, spot.second);
    if (!known) game.add_message("You have discovered the " + std::string(SHRINE_NAME) + " in " + name + ".");
    return spot;
}

std::vector<ShrineMenuEntry> shrine_menu_entries(GameServices& game, const std::string& area_id) {
    std::vector<ShrineMenuEntry> entries{{"Rest & Save here", "action", "rest"}, {"Travel:", "header", ""}};
    Player* p = game.player();
    bool any = false;
    if (p)
        for (size_t i = 0; i < p->discovered_shrines.size(); ++i) {
            const DiscoveredShrine& s = p->discovered_shrines[i];
            if (s.area == area_id || s.area.empty()) continue;
            // The index is the position in the full list, not among the rows shown. If entry 0 is
            // the current area and is skipped, the next rows carry "travel:1" and "travel:2".
            entries.push_back({s.name.empty() ? s.area : s.name, "action", "travel:" + std::to_string(i)});
            any = true;
        }
    if (!any) entries.push_back({"No Other Shrines Found", "info", ""});
    return entries;
}

bool rest_at_shrine(GameServices& game, const std::string& area_id, int x, int y, const ShrineSave& save) {
    Player* p = game.player();
    if (!p) return false;
    // Read before attune_shrine, so the attunement sentence is judged against the earlier binding.
    const bool was_bound_here = p->bound_shrine.area == area_id;
    const std::string name = area_display_name(game, area_id);
    // Rested first, so the save holds the rested character.
    p->current_hp = p->max_hp;
    if (p->max_mp > 0) p->current_mp = p->max_mp;
    p->attune_shrine(area_id, name, x, y);
    // An empty ShrineSave is tested first because calling an empty std::function throws; without a
    // save the rest still succeeds, only without the saved note.
    const bool saved = save && save();
    std::string text = "You rest at the " + std::string(SHRINE_NAME) + " in " + name + " and awaken fully restored.";
    if (!was_bound_here) text += " You are attuned -- you will return here when you Recall.";
    game.add_message(text + saved_tail(saved));
    return true;
}

// Returns false before moving the player when the index or area is unusable. Otherwise it moves,
// binds and saves in that order, and a failed save does not undo the journey.
bool travel_to_shrine(GameServices& game, size_t index, const ShrineSave& save) {
    Player* p = game.player();
    World* world = game.world();
    if (!p || !world) return false;
    if (index >= p->discovered_shrines.size() || p->discovered_shrines[index].area.empty()) {
        game.add_message("That shrine's location is unknown.");
        return false;
    }
    // A copy, so the steps below do not depend on the player's list staying unchanged while the
    // area is loaded and the player is moved.
    const DiscoveredShrine shrine = p->discovered_shrines[index];
    if (!world->preload_area(shrine.area)) {
        game.add_message("That shrine's location is unknown.");
        return false;
    }
    // The recorded tile is only the starting point of the search; its exact coordinates are used
    // when no open tile is found.
    auto spot = world->find_open_tile_near(shrine.area, static_cast<int>(shrine.x), static_cast<int>(shrine.y),
                                           p->get_all_traits());
    int tx = spot ? spot->first : static_cast<int>(shrine.x);
    int ty = spot ? spot->second : static_cast<int>(shrine.y);
    bool placed = false;
    if (MovementManager* movement = game.movement_manager()) placed = movement->place_player(shrine.area, tx, ty);
    // Reached when there is no movement manager or it declined the placement: the area is loaded
    // and the player put there directly.
    if (!placed) {
        if (!world->load_area(shrine.area)) return false;
        p->teleport(shrine.area, tx, ty);
    }
    p->bound_shrine = {shrine.area, tx, ty};
    const bool saved = save && save();
    const std::string name = shrine.name.empty() ? area_display_name(game, shrine.area) : shrine.name;
    game.add_message("You step through the " + std::string(SHRINE_NAME) + " to " + name + "." + saved_tail(saved));
    return true;
}

bool perform_shrine_action(GameServices& game, const std::string& area_id, const std::string& action,
                           const ShrineSave& save) {
    Player* p = game.player();
    if (!p) return false;
    if (action == "rest") {
        // The shrine's recorded spot in this area, else where the player stands.
        int64_t x = p->x, y = p->y;
        // The loop has no break, so if several entries share the area the last one gives the spot.
        for (const DiscoveredShrine& s : p->discovered_shrines)
            if (s.area == area_id) {
                x = s.x;
                y = s.y;
            }
        return rest_at_shrine(game, area_id, static_cast<int>(x), static_cast<int>(y), save);
    }
    if (action.rfind("travel:", 0) == 0) {
        try {
            // Skips the seven characters of "travel:", so "travel:2" gives index 2. stoull throws
            // on text without a leading number or one too large, which ends in the same message as
            // an unknown shrine.
            return travel_to_shrine(game, static_cast<size_t>(std::stoull(action.substr(7))), save);
        } catch (const std::exception&) {
            game.add_message("That shrine's location is unknown.");
            return false;
        }
    }
    return false;
}

}  // namespace tw
