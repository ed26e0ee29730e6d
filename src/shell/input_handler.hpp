#pragma once
// The player's hands on the world: held movement keys (polled every frame), left clicks on the world
// view (walk there, or walk next to a clicked creature), and the walks towards a shrine or a grave that
// finish with an action on arrival. Time always comes from the game's clock, so a headless driver with
// a virtual clock sees exactly what a player would.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "data/json_types.hpp"

namespace tw {

class GameServices;

// A shrine the player is walking to: its area and one of its tiles.
struct PendingShrine {
    std::string area_id;
    int x = 0;
    int y = 0;
};

// The player's grave being walked to.
struct PendingGrave {
    std::string area_id;
    int x = 0;
    int y = 0;
};

class InputHandler {
public:
    static constexpr int64_t MOVEMENT_DELAY_MS = 150;  // between polls of the held keys
    static constexpr const char* SHRINE_TERRAIN = "001";

    explicit InputHandler(GameServices& services);

    // Once per frame with the game's clock: arrivals at a pending shrine or grave, then held keys.
    void update(int64_t now);
    // The two halves of update: a headless game without a keyboard still arrives at shrines and graves.
    void check_pending_arrivals();
    void poll_held_keys(int64_t now);
    // One key step with the speed rules, at the game's clock.
    bool try_move(int dx, int dy);
    // The tile under a screen point, relative to the current area (may lie across a seam); none
    // without a world view.
    std::optional<SDL_Point> screen_tile(int screen_x, int screen_y) const;
    // A left click on the world view at a screen point (when no command waits for a target).
    void handle_world_click(int screen_x, int screen_y);
    // The same for a tile given relative to the current area (may lie across a seam).
    void click_tile(int tile_x, int tile_y);

    // Keyboard: SDL's keyboard state in a window; a driver may hold keys on a virtual keyboard instead.
    void set_virtual_key(SDL_Scancode key, bool down);
    bool uses_virtual_keyboard() const { return virtual_keyboard_; }
    bool is_key_held(SDL_Scancode key) const;

    std::optional<PendingShrine> pending_shrine;
    std::optional<PendingGrave> pending_grave;
    // An item waiting for its target ("use_item:{id}"): the next click on the world view fires it. A
    // stand-in until skill targeting exists; Escape clears it.
    std::optional<std::string> pending_click;
    // The creature last clicked: the combat manager takes it as its attack target once combat exists.
    RecordPtr attack_target;

    // Stand-ins until shrines and graves exist: what happens when the player reaches one.
    std::function<void(const PendingShrine&)> on_shrine_reached;
    std::function<void(const PendingGrave&)> on_grave_reached;

private:
    void click_shrine(const std::string& area_id, int x, int y);
    void click_grave(const std::string& area_id, int x, int y);
    // Walks next to a creature; false (with the message) when it cannot be reached.
    void approach_creature(const RecordPtr& mob, const std::string& area_id, int x, int y);
    // Whether a plain click on this creature asks "Attack the {name}? (Y/N)" first: a creature that is
    // not hostile, with no fight running.
    bool click_needs_confirmation(const Json& mob) const;

    GameServices& services_;
    bool virtual_keyboard_ = false;
    std::set<SDL_Scancode> held_;
};

}  // namespace tw
