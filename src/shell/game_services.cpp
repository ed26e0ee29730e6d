#include "shell/game_services.hpp"

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "shell/game.hpp"
#include "ui/renderer.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/ui.hpp"

namespace tw {

void GameServices::add_message(std::string_view text) { game_.add_message(text); }

RecordPtr GameServices::get_item_data(std::string_view item_id) { return game_.assets().get_item_data(item_id); }

int64_t GameServices::credit_gold(int64_t amount) {
    Player& player = game_.player();
    if (amount <= 0) return player.money;
    player.money += amount;
    // The journal's gold-earned tally joins here once the journal exists.
    return player.money;
}

int64_t GameServices::award_xp(int64_t amount, const Entity& target_in) {
    Entity target = target_in.is_null() ? Entity(game_.player()) : target_in;
    if (amount <= 0 || target.is_null()) return 0;
    if (Player* p = target.player()) {
        p->experience += amount;
    } else {
        set_field(target, "experience", as_int(get_field(target, "experience", 0), 0) + amount);
    }
    after_experience_awarded(target);
    return amount;
}

void GameServices::after_experience_awarded(const Entity&) {}

int64_t GameServices::get_current_tick() const { return game_.tick_manager().get_current_tick(); }

bool GameServices::holds_pause(PauseReason reason) const {
    switch (reason) {
        case PauseReason::manual_pause: return game_.manual_paused;
        case PauseReason::transition_prompt: {
            const TransitionPrompt* prompt = transition_prompt();
            return prompt && prompt->active;
        }
        case PauseReason::use_panel: return game_.ui() && game_.ui()->showing_use_panel;
        default: return false;  // screens not built yet count as closed
    }
}

int64_t GameServices::now_ms() const { return game_.now_ms(); }

void GameServices::request_autosave(std::string_view) {
    // The save coordinator's autosave (with its reason) is called from here once saving exists.
}

void GameServices::track_item(std::string_view, const Json&) {}

bool GameServices::update_item_status(std::string_view, std::string_view) { return false; }

void GameServices::note_container_opened(std::string_view, std::string_view) {}

void GameServices::witness_crime(std::string_view) {}

void GameServices::remove_item_from_skill_bar(std::string_view) {}

bool GameServices::player_in_combat() const { return false; }

bool GameServices::player_acted_this_round() const { return false; }

void GameServices::set_player_acted_this_round() {}

void GameServices::refresh_view() {
    if (Renderer* renderer = game_.renderer()) renderer->invalidate_fov();
}

Player* GameServices::player() { return &game_.player(); }
RandomSource& GameServices::rng() { return game_.rng(); }
ItemManager* GameServices::item_manager() { return game_.item_manager(); }
ItemSkillManager* GameServices::item_skill_manager() { return game_.item_skill_manager(); }
World* GameServices::world() { return &game_.world(); }
UserPrefs* GameServices::prefs() { return game_.prefs_ptr(); }
MovementManager* GameServices::movement_manager() { return game_.movement_manager(); }
InputHandler* GameServices::input_handler() { return game_.input_handler(); }
ActionManager* GameServices::action_manager() { return game_.action_manager(); }
SimplePathfinder* GameServices::flexible_pathfinder() { return game_.flexible_pathfinder(); }
TransitionPrompt* GameServices::transition_prompt() { return game_.transition_prompt(); }
const TransitionPrompt* GameServices::transition_prompt() const { return game_.transition_prompt(); }
void GameServices::render() { game_.render(); }
AssetManager* GameServices::assets() { return &game_.assets(); }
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
