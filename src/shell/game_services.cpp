#include "shell/game_services.hpp"

#include "shell/game.hpp"

namespace tw {

void GameServices::add_message(std::string_view text) { game_.add_message(text); }

RecordPtr GameServices::get_item_data(std::string_view) { return nullptr; }

int64_t GameServices::credit_gold(int64_t) { return 0; }

int64_t GameServices::award_xp(int64_t) { return 0; }

int64_t GameServices::get_current_tick() const { return game_.tick_manager().get_current_tick(); }

bool GameServices::holds_pause(PauseReason reason) const {
    switch (reason) {
        case PauseReason::manual_pause: return game_.manual_paused;
        default: return false;  // screens not built yet count as closed
    }
}

TickManager* GameServices::tick_manager() { return &game_.tick_manager(); }
Display* GameServices::display() { return game_.display(); }
int GameServices::screen_width() const { return game_.screen_width; }
int GameServices::screen_height() const { return game_.screen_height; }
bool GameServices::running() const { return game_.running; }
void GameServices::set_running(bool running) { game_.running = running; }
bool GameServices::manual_paused() const { return game_.manual_paused; }
int64_t GameServices::playtime_seconds() const { return game_.playtime_seconds; }
void GameServices::set_playtime_seconds(int64_t seconds) { game_.playtime_seconds = seconds; }
void GameServices::set_screen_size(int width, int height) { game_.set_screen_size(width, height); }
void GameServices::toggle_pause() { game_.toggle_pause(); }
void GameServices::toggle_admin_mode() { game_.toggle_admin_mode(); }
bool GameServices::is_awaiting_choice() const { return game_.is_awaiting_choice(); }
void GameServices::close_all_world_panels() { game_.close_all_world_panels(); }
bool GameServices::perform_action(const std::string& action) { return game_.perform_action(action); }
UI* GameServices::ui() { return game_.ui(); }

}  // namespace tw
