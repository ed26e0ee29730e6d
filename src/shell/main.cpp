// Entry point: folders, the run log, SDL, then games until the player quits.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "actors/character_creation.hpp"
#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "persistence/save_coordinator.hpp"
#include "shell/character_switch.hpp"
#include "actors/player.hpp"
#include "shell/display.hpp"
#include "shell/game.hpp"
#include "shell/game_log.hpp"
#include "shell/paths.hpp"
#include "shell/seed_args.hpp"
#include "shell/version.hpp"
#include "shell/watch_args.hpp"
#include "updates/update_service.hpp"
#include "ui/front/front_end.hpp"
#include "ui/overlays.hpp"
#include "ui/panels/help_panel.hpp"
#include "watch/watch_bot.hpp"
#include "watch/watch_mode.hpp"

namespace {

// Watch mode: a windowed game whose character an automated player plays until the window closes.
int run_watch_mode(const tw::WatchArgs& watch, uint32_t root) {
    using namespace tw;
    std::unique_ptr<Display> display = Display::open(false, 1024, 768);
    if (!display) return 1;
    std::cout << "Root seed " << root << " (the same run again: --seed " << root << ")" << std::endl;
    Game game(false, display.get(), RootSeed{root});
    if (std::optional<std::string> refusal = start_watch_character(game, watch.class_id, watch.race_id)) {
        std::cerr << *refusal << std::endl;
        return 2;
    }
    WatchBot bot(game, WatchBot::Options{false, root});
    game.run_watch([&bot] { bot.decide(); }, 300, std::nullopt, true, watch.speed);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tw;
    paths::init(argc > 0 ? argv[0] : nullptr);
    std::error_code ec;
    std::filesystem::current_path(paths::get_base_dir(), ec);
    game_log::init_logging();

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        std::cerr << "Could not start SDL: " << SDL_GetError() << std::endl;
        game_log::shutdown_logging();
        return 1;
    }
    if (TTF_Init() != 0) std::cerr << "Could not start SDL_ttf: " << TTF_GetError() << std::endl;

    // `--seed N` comes out first, so its number is never taken for a class or race id.
    SeedSwitch seed = take_seed_switch(std::vector<std::string>(argv + 1, argv + argc));
    const std::vector<std::string>& args = seed.rest;
    WatchArgs watch = parse_watch_args(args);
    if (watch.watch) {
        int status = seed.error ? 2 : run_watch_mode(watch, seed.seed ? *seed.seed : RandomSource::entropy_seed());
        if (seed.error) std::cerr << *seed.error << std::endl;
        TTF_Quit();
        SDL_Quit();
        game_log::shutdown_logging();
        return status;
    }

    // The title screen, unless `--character=NAME,RACE,CLASS` names a new character to start with at once.
    CharacterSwitchResult character = parse_character_switch(args);
    bool shortcut = std::any_of(args.begin(), args.end(), [](const std::string& a) { return a.rfind(CHARACTER_SWITCH, 0) == 0; });
    int status = 0;
    if (character.error || seed.error) {
        std::cerr << (seed.error ? *seed.error : *character.error) << std::endl;
        status = 2;
    } else {
        std::unique_ptr<Display> display = Display::open(false, 1024, 768);
        if (!display) {
            status = 1;
        } else {
            // Every game of the run (a return to the title builds a new one) starts from the same root.
            uint32_t root = seed.seed ? *seed.seed : RandomSource::entropy_seed();
            std::cout << "Root seed " << root << " (the same run again: --seed " << root << ")" << std::endl;
            for (;;) {
                Game game(false, display.get(), RootSeed{root});
                if (!shortcut) {
                    if (!run_front_end(game.services())) break;
                    game.run();
                    if (!game.exit_to_menu) break;
                    continue;
                }
                if (std::optional<std::string> refusal =
                        creation_refusal(game.assets(), character.choice.race_id, character.choice.class_id)) {
                    std::cerr << *refusal << std::endl;
                    status = 2;
                    break;
                }
                if (create_character(game.services(), character.choice.race_id, character.choice.class_id,
                                     character.choice.name))
                    game.services().refill_skill_bar();
                // Every new character has a restore point from its first moment.
                if (SaveCoordinator* saves = game.save_coordinator()) saves->start_new_character(game.player().name, false);
                // A new player is greeted with the keys (unless they turned that off).
                if (Overlays* overlays = game.overlays()) overlays->help().show_on_startup();
                game.run();
                if (!game.exit_to_menu) break;
            }
        }
    }
    // No update transfer may outlive the program.
    updates::shutdown_updates();
    TTF_Quit();
    SDL_Quit();
    std::cout << "Goodbye." << std::endl;
    game_log::shutdown_logging();
    return status;
}
