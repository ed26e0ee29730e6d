/*
 * Passes the clicked tile to the item manager and returns its answer; without a manager it posts a
 * message and returns false.
 */
#include "commands/open_command.hpp"

#include "items/item_manager.hpp"
#include "services/game_services.hpp"

namespace tw {

OpenCommand::OpenCommand(GameServices& services) : BaseCommand(services, CursorKind::open) {}

bool OpenCommand::perform(int tile_x, int tile_y) {
    ItemManager* items = services_.item_manager();
    if (!items) {
        services_.add_message("No area loaded.");
        return false;
    }
    return items->open_at(tile_x, tile_y);
}

}  // namespace tw
