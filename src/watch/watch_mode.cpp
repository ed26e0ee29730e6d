/*
 * Refuses an unplayable race or class before anything is created, then makes the character, fills
 * its skill bar, moves it to open ground and posts the start line; a returned string is the reason
 * for failure, nullopt is success.
 */
#include "watch/watch_mode.hpp"

#include "actors/character_creation.hpp"
#include "actors/player.hpp"
#include "shell/game.hpp"
#include "watch/watch_bot.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"

namespace tw {

std::optional<std::string> start_watch_character(Game& game, const std::string& class_id, const std::string& race_id) {
    if (std::optional<std::string> refusal = creation_refusal(game.assets(), race_id, class_id)) return refusal;
    if (!create_character(game.services(), race_id, class_id, WATCH_CHARACTER_NAME))
        return std::string("The character could not be made.");
    game.services().refill_skill_bar();
    Player& p = game.player();
    if (Area* area = game.world().get_live_area(p.area_id)) {
        int centre = area->grid_size / 2;
        std::optional<std::pair<int, int>> spot =
            game.world().find_open_tile_near(area->id, centre, centre, p.get_all_traits(), area->grid_size);
        // Without a live area, an open tile or a movement manager, the character stays where
        // creation put it.
        if (spot && game.movement_manager()) game.movement_manager()->place_player(area->id, spot->first, spot->second);
    }
    game.add_message(WatchBot::START_LINE);
    return std::nullopt;
}

}  // namespace tw
