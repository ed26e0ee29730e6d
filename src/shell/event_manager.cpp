#include "shell/event_manager.hpp"

#include <algorithm>
#include <exception>

#include "persistence/user_prefs.hpp"
#include "commands/base_command.hpp"
#include "commands/talk_command.hpp"
#include "shell/constants.hpp"
#include "persistence/save_coordinator.hpp"
#include "shell/game.hpp"
#include "services/game_services.hpp"
#include "shell/input_handler.hpp"
#include "skills/skill_targeting.hpp"
#include "ui/canvas.hpp"
#include "ui/dialogs/service_dialogs.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/overlays.hpp"
#include "ui/widgets/panel.hpp"
#include "ui/ui.hpp"
#include "world/auto_explore.hpp"
#include "world/travel.hpp"
#include "data/key_bindings.hpp"
#include "persistence/save_coordinator.hpp"
#include "world/movement_manager.hpp"

namespace tw {

namespace {

// The step of each movement key, or none.
std::optional<std::pair<int, int>> step_of(SDL_Keycode key) {
    switch (key) {
        case SDLK_UP: case SDLK_KP_8: return std::make_pair(0, -1);
        case SDLK_DOWN: case SDLK_KP_2: return std::make_pair(0, 1);
        case SDLK_LEFT: case SDLK_KP_4: return std::make_pair(-1, 0);
        case SDLK_RIGHT: case SDLK_KP_6: return std::make_pair(1, 0);
        case SDLK_KP_7: return std::make_pair(-1, -1);
        case SDLK_KP_9: return std::make_pair(1, -1);
        case SDLK_KP_1: return std::make_pair(-1, 1);
        case SDLK_KP_3: return std::make_pair(1, 1);
        default: return std::nullopt;
    }
}

}  // namespace

EventManager::EventManager(GameServices& services) : services_(services) {
    // Registration order: key down, mouse button down, mouse button up, window close, window resize.
    add_handler(SDL_KEYDOWN, [this](const SDL_Event& e) { return on_key_down(e); });
    add_handler(SDL_MOUSEBUTTONDOWN, [this](const SDL_Event& e) { return on_mouse_down(e); });
    add_handler(SDL_MOUSEBUTTONUP, [this](const SDL_Event& e) { return on_mouse_up(e); });
    add_handler(SDL_QUIT, [this](const SDL_Event&) {
        services_.set_running(false);
        return true;
    });
    add_handler(SDL_WINDOWEVENT, [this](const SDL_Event& e) { return on_window(e); });
    add_handler(SDL_MOUSEWHEEL, [this](const SDL_Event& e) { return on_wheel(e); });
}

// The wheel over the world view steps the zoom; the camera stays centred on the player by its nature.
bool EventManager::on_wheel(const SDL_Event& event) {
    UI* ui = services_.ui();
    const Panel* view = ui ? ui->get_panel("world_view") : nullptr;
    if (!view || event.wheel.y == 0) return false;
    SDL_Point at{event.wheel.mouseX, event.wheel.mouseY};
    if (!SDL_PointInRect(&at, &view->rect)) return false;
    int steps = event.wheel.y > 0 ? 1 : -1;
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
    step_zoom_preference(steps);
    return true;
}

void EventManager::step_zoom_preference(int steps) {
    UserPrefs* prefs = services_.prefs();
    if (!prefs) return;
    // Kept in memory as the preference; the settings panel persists it once it exists.
    prefs->set("zoom", step_zoom(prefs->get_double("zoom", 0.7), steps));
}

void EventManager::add_handler(uint32_t type, Handler handler) { handlers_[type].push_back(std::move(handler)); }

void EventManager::handle_window_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ++events_seen_;
        pump_event(event);
    }
}

bool EventManager::blocking_prompt_up() const {
    const TransitionPrompt* prompt = services_.transition_prompt();
    return prompt && prompt->active;
}

bool EventManager::pump_event(const SDL_Event& event) {
    // Typing into a prompt never reaches the overlays.
    if (blocking_prompt_up()) return handle_event(event);
    // The help, map, journal, shrine and settings overlays and the game menu take their turn here
    // once they exist.
    return handle_event(event);
}

bool EventManager::handle_event(const SDL_Event& event) {
    // Closing the window always works, whatever is open.
    if (event.type == SDL_QUIT) {
        services_.set_running(false);
        return true;
    }
    // A resize is never swallowed by a prompt: the layout must follow the window.
    if (event.type == SDL_WINDOWEVENT) return on_window(event);
    if (services_.game().handle_save_modals(event)) return true;
    if (TransitionPrompt* prompt = services_.transition_prompt(); prompt && prompt->active)
        return prompt->handle_event(event);
    // Any key stops auto-explore and does nothing else (X, its own key, toggles it on the action bar).
    if (AutoExplore* explore = services_.auto_explore();
        explore && explore->active() && event.type == SDL_KEYDOWN &&
        (services_.key_bindings() ? services_.key_bindings()->action_for(event.key.keysym.sym) : std::nullopt) != "explore") {
        explore->interrupt();
        return true;
    }
    // Travel likewise: any key stops it and does nothing else; a click stops it and goes on to do its own work.
    if (Travel* travel = services_.travel(); travel && travel->active()) {
        if (event.type == SDL_KEYDOWN) {
            travel->interrupt();
            return true;
        }
        if (event.type == SDL_MOUSEBUTTONDOWN) travel->stop();
    }
    // A service dialog or the shrine menu is modal over the world view.
    if (ServiceDialogs* dialogs = services_.service_dialogs(); dialogs && dialogs->any_active()) {
        UI* ui = services_.ui();
        Panel* view = ui ? ui->get_panel("world_view") : nullptr;
        if (dialogs->handle_event(event, view ? view->rect : SDL_Rect{}, services_.screen_width(), services_.screen_height()))
            return true;
    }
    // Then the overlays: help, settings, the game menu, the map and the journal.
    if (Overlays* overlays = services_.overlays(); overlays && overlays->handle_event(event)) return true;
    // An open conversation holds the number keys, the arrows, Enter and Escape before the skill bar and
    // the movement keys see them.
    if (event.type == SDL_KEYDOWN)
        if (TalkCommand* talk = services_.talk_command(); talk && talk->conversation_open() && talk->handle_key(event.key.keysym.sym, event.key.repeat != 0))
            return true;
    // The panel layout: action buttons (and their letters), the message log.
    if (UI* ui = services_.ui(); ui && ui->handle_event(event, static_cast<uint64_t>(services_.now_ms()))) return true;
    auto it = handlers_.find(event.type);
    if (it == handlers_.end()) return false;
    for (const Handler& h : it->second)
        if (h(event)) return true;
    return false;
}

bool EventManager::on_key_down(const SDL_Event& event) {
    SDL_Keycode key = event.key.keysym.sym;
    // The binding table names what the key does (keys.json may have moved it).
    const KeyBindings* keys = services_.key_bindings();
    std::optional<std::string> bound = keys ? keys->action_for(key) : KeyBindings().action_for(key);
    const std::string action = bound.value_or("");
    // While a panel over the world is open, only Escape and the panel keys get through.
    UI* ui = services_.ui();
    bool panel_open = ui && (ui->showing_use_panel || ui->skill_menu_visible() || ui->inventory_visible());
    if (panel_open && key != SDLK_ESCAPE && action != "pause" && action != "quick_save" && action != "quick_load" &&
        action != "inventory" && action != "skills" && action != "journal" && !(action == "use" && ui->showing_use_panel))
        return true;
    if (auto step = step_of(key)) {
        if (InputHandler* input = services_.input_handler()) input->try_move(step->first, step->second);
        return true;
    }
    if (key == SDLK_ESCAPE) return on_escape();
    if (key == SDLK_BACKQUOTE) {
        if (!event.key.repeat) services_.toggle_admin_mode();
        return true;
    }
    if (action.empty()) return false;
    bool repeat = event.key.repeat != 0;
    SaveCoordinator* saves = services_.save_coordinator();
    if (action == "pause") {
        if (!repeat) services_.toggle_pause();
    } else if (action == "zoom_in" || action == "zoom_out") {
        step_zoom_preference(action == "zoom_in" ? 1 : -1);
    } else if (action == "skills") {
        if (!repeat && ui) ui->toggle_skill_menu();
    } else if (action == "inventory") {
        if (!repeat && ui) ui->toggle_inventory();
    } else if (action == "quick_save") {
        if (!repeat && saves) saves->quicksave();
    } else if (action == "quick_load") {
        if (!repeat && saves) saves->quickload();
    } else if (action == "help") {
        if (!repeat) services_.perform_action("help");
    } else if (!repeat || action == "look" || action == "talk") {
        // The action bar's actions (its buttons take the letter keys first), and the record.
        services_.perform_action(action);
    }
    return true;
}

bool EventManager::on_escape() {
    // Panels and armed commands close before a walk stops; the game menu opens last. Those that exist:
    if (UI* ui = services_.ui(); ui && ui->showing_use_panel) {
        ui->toggle_use_panel();
        return true;
    }
    MovementManager* movement = services_.movement_manager();
    if (movement && movement->is_walking()) {
        movement->stop_walk();
        services_.add_message(MSG_MOVEMENT_CANCELLED);
        return true;
    }
    // The armed map command, then an item's aim waiting for its click.
    if (BaseCommand* command = services_.armed_command()) {
        command->deactivate();
        return true;
    }
    if (InputHandler* input = services_.input_handler(); input && input->pending_click) {
        input->pending_click.reset();
        return true;
    }
    if (SkillTargeting* targeting = services_.skill_targeting(); targeting && targeting->handle_escape()) return true;
    // With nothing else to close, the game menu.
    if (Overlays* overlays = services_.overlays()) {
        overlays->open_menu();
        return true;
    }
    return false;
}

bool EventManager::on_mouse_down(const SDL_Event& event) {
    // An armed map command takes a left click wherever it lands: outside the world view it disarms.
    if (event.button.button == SDL_BUTTON_LEFT)
        if (BaseCommand* command = services_.armed_command()) return command->handle_click(event.button.x, event.button.y);
    UI* ui = services_.ui();
    Panel* view = ui ? ui->get_panel("world_view") : nullptr;
    if (!view || !contains(view->rect, event.button.x, event.button.y)) return false;
    SkillTargeting* targeting = services_.skill_targeting();
    InputHandler* input = services_.input_handler();
    bool armed = input && input->pending_click;
    // A right click on the map while aiming puts the aim down, as Escape does.
    if (event.button.button == SDL_BUTTON_RIGHT && targeting && targeting->active && !armed)
        return targeting->handle_escape();
    if (event.button.button != SDL_BUTTON_LEFT) return false;
    // Then skill targeting, else the click walks.
    if (!armed && targeting && targeting->handle_click(event.button.x, event.button.y)) return true;
    if (input) input->handle_world_click(event.button.x, event.button.y);
    return true;  // a left click in the world view is always taken
}

bool EventManager::on_mouse_up(const SDL_Event&) {
    // Dropping a dragged item joins here with the inventory.
    return false;
}

bool EventManager::on_window(const SDL_Event& event) {
    switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            services_.set_running(false);
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            handle_resize(event.window.data1, event.window.data2, true);
            return true;
        default:
            return false;
    }
}

void EventManager::handle_resize(int width, int height, bool repaint) {
    int w = std::max(width, MIN_WINDOW_WIDTH), h = std::max(height, MIN_WINDOW_HEIGHT);
    if (w == services_.screen_width() && h == services_.screen_height() && w == width && h == height) return;
    services_.set_screen_size(w, h);
    if (!repaint) return;
    try {
        services_.render();
    } catch (const std::exception&) {
        // A failed repaint while dragging the edge is harmless: the next frame draws again.
    }
}

}  // namespace tw
