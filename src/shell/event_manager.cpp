#include "shell/event_manager.hpp"

#include "shell/game_services.hpp"
#include "ui/ui.hpp"

namespace tw {

void EventManager::handle_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event);
}

bool EventManager::handle_event(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        services_.set_running(false);
        return true;
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        services_.set_screen_size(event.window.data1, event.window.data2);
        return true;
    }
    // The interface's widgets come before the world's key bindings.
    if (UI* ui = services_.ui(); ui && ui->handle_event(event, SDL_GetTicks64())) return true;
    switch (event.type) {
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_SPACE && event.key.repeat == 0) {
                services_.toggle_pause();
                return true;
            }
            return false;
        default:
            break;
    }
    return false;
}

}  // namespace tw
