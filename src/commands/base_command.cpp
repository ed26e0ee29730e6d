/*
 * Carries a command from arming to its one click and answers which records sit on a tile.
 * handle_click maps the screen point to a tile, hands it to the derived class's perform and then
 * disarms through the virtual deactivate. The two record searches share on_tile, so they agree on
 * what being on a tile means.
 */
#include "commands/base_command.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "services/game_services.hpp"
#include "ui/canvas.hpp"
#include "ui/ui.hpp"
#include "world/world.hpp"

namespace tw {

BaseCommand::BaseCommand(GameServices& services, CursorKind cursor) : services_(services), cursor_(cursor) {}

void BaseCommand::activate() {
    active = true;
    // The command's own cursor replaces the pointer while it waits for its click.
    if (services_.display()) SDL_ShowCursor(SDL_DISABLE);
}

void BaseCommand::deactivate() {
    active = false;
    if (services_.display()) SDL_ShowCursor(SDL_ENABLE);
}

bool BaseCommand::handle_click(int screen_x, int screen_y) {
    UI* ui = services_.ui();
    Panel* view = ui ? ui->get_panel("world_view") : nullptr;
    std::optional<std::pair<int, int>> tile;
    if (view && contains(view->rect, screen_x, screen_y)) tile = services_.screen_tile(screen_x, screen_y);
    if (!tile) {
        deactivate();
        return true;
    }
    // The result of perform is ignored: a refused action, such as a tile out of range, also
    // disarms the command and uses up the click.
    perform(tile->first, tile->second);
    deactivate();
    return true;
}

void BaseCommand::draw(const Canvas& canvas, int mouse_x, int mouse_y) const {
    if (!active || !canvas.renderer) return;
    draw_command_cursor(canvas.renderer, cursor_, mouse_x, mouse_y);
}

int64_t tile_distance(const Player& player, int64_t tile_x, int64_t tile_y) {
    // Diagonal steps cost the same as straight ones: offsets of 3 and -2 give 3.
    return std::max(std::llabs(tile_x - player.x), std::llabs(tile_y - player.y));
}

bool on_tile(const Json& record, int x, int y) {
    // A missing coordinate reads as INT64_MIN, which no int tile can equal, so a record without a
    // position matches nothing.
    return get_int(record, "grid_x", INT64_MIN) == x && get_int(record, "grid_y", INT64_MIN) == y;
}

std::vector<RecordPtr> creatures_on(const Area& area, int x, int y) {
    std::vector<RecordPtr> out;
    for (const RecordPtr& mob : area.mobs)
        if (mob && mob->is_object() && on_tile(*mob, x, y)) out.push_back(mob);
    return out;
}

std::vector<RecordPtr> items_on(const Area& area, int x, int y) {
    std::vector<RecordPtr> out;
    for (const RecordPtr& item : area.items)
        if (item && item->is_object() && on_tile(*item, x, y)) out.push_back(item);
    return out;
}

}  // namespace tw
