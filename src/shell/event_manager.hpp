#pragma once
// Turns SDL events into game actions. Modal prompts see events first, then overlays, then the
// world's key bindings; closing the window ends the run and a resize only rebuilds layouts.
#include <SDL.h>

namespace tw {

class GameServices;

class EventManager {
public:
    explicit EventManager(GameServices& services) : services_(services) {}

    // Handles every pending event.
    void handle_events();
    // Handles one event; returns true when something consumed it.
    bool handle_event(const SDL_Event& event);

private:
    GameServices& services_;
};

}  // namespace tw
