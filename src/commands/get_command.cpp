/*
 * Picks up from a tile within one step of the player: a lone item is taken at once, while several
 * are stored in choices and passed to on_several so that one can be selected.
 */
#include "commands/get_command.hpp"

#include "actors/player.hpp"
#include "items/item_manager.hpp"
#include "services/game_services.hpp"
#include "world/world.hpp"

namespace tw {

GetCommand::GetCommand(GameServices& services) : BaseCommand(services, CursorKind::get) {}

bool GetCommand::perform(int tile_x, int tile_y) {
    // Cleared before any check, so a click that fails leaves no list from an earlier tile behind.
    choices.clear();
    World* world = services_.world();
    Player* player = services_.player();
    ItemManager* items = services_.item_manager();
    Area* here = world ? world->current_area() : nullptr;
    if (!here || !player || !items) {
        services_.add_message("No area loaded.");
        return false;
    }
    // A distance of 1 covers the player's own tile and the eight around it.
    if (tile_distance(*player, tile_x, tile_y) > 1) {
        services_.add_message("That's too far away to reach.");
        return false;
    }
    std::optional<World::LocalTile> tile = world->resolve_local_tile(here, tile_x, tile_y);
    std::vector<RecordPtr> found;
    if (tile && tile->area) found = items->pickable_items_at(*tile->area, tile->x, tile->y);
    if (found.empty()) {
        services_.add_message("There's nothing there to pick up.");
        return false;
    }
    if (found.size() == 1) return items->pick_up_item(found.front());
    choices = found;
    services_.add_message("Multiple items found. Select one to pick up.");
    if (on_several) on_several(choices);
    return true;
}

}  // namespace tw
