#pragma once
// Every key press, mouse button and window event reaches the game here, and goes to the topmost thing
// that wants it: a blocking prompt first, then the overlays, then the panel layout, and last the
// world-level bindings (movement keys, pause, admin mode, Escape). Closing the window ends the run; a
// resize keeps the window and only rebuilds layouts.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "shell/constants.hpp"

namespace tw {

class GameServices;

class EventManager {
public:
    static constexpr int MIN_WINDOW_WIDTH = MIN_WIDTH;
    static constexpr int MIN_WINDOW_HEIGHT = MIN_HEIGHT;

    explicit EventManager(GameServices& services);

    // Drains the SDL event queue once per frame.
    void handle_window_events();
    void handle_events() { handle_window_events(); }
    // How many events the queue has delivered so far (any kind: input, window, expose).
    uint64_t events_seen() const { return events_seen_; }
    // The pump for one event: a blocking prompt gets it straight away, then the overlays, then the
    // dispatch chain. True when something took it.
    bool pump_event(const SDL_Event& event);
    // The dispatch chain: prompts, the panel layout, then the registered handlers of the event's type.
    bool handle_event(const SDL_Event& event);
    // A new window size, clamped to the minimum; `repaint` draws a frame at once (the front end passes
    // false so the game view does not paint over the title screen).
    void handle_resize(int width, int height, bool repaint);

private:
    using Handler = std::function<bool(const SDL_Event&)>;
    void add_handler(uint32_t type, Handler handler);
    bool blocking_prompt_up() const;

    bool on_key_down(const SDL_Event& event);
    bool on_wheel(const SDL_Event& event);
    // Steps the zoom preference through the values the settings offer (positive zooms in).
    void step_zoom_preference(int steps);
    bool on_mouse_down(const SDL_Event& event);
    bool on_mouse_up(const SDL_Event& event);
    bool on_window(const SDL_Event& event);
    // Escape, reached when no prompt or panel took it.
    bool on_escape();

    GameServices& services_;
    std::map<uint32_t, std::vector<Handler>> handlers_;
    uint64_t events_seen_ = 0;
};

}  // namespace tw
