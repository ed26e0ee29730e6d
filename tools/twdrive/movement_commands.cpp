// Driver commands for the player's feet: keys (pressed or held on the virtual keyboard), clicks on the
// world view, walks timed on the virtual clock, the transition prompt's answer, and the position.
#include <SDL.h>

#include <cctype>
#include <optional>

#include "actors/player.hpp"
#include "driver.hpp"
#include "persistence/user_prefs.hpp"
#include "shell/constants.hpp"
#include "shell/event_manager.hpp"
#include "shell/input_handler.hpp"
#include "skills/skill_targeting.hpp"
#include "ui/camera.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/ui.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"

namespace twdrive {

namespace {

// Turns key names and tile coordinates into SDL events and pumps them through the game's event
// manager, so a script takes the same input path as a player. `hold` and `walk` also move the
// driver's clock, while `key`, `click` and `answer` send their events without advancing it. The
// input commands note the message serial before they act and read the position afterwards, so the
// answer covers just what the input caused. `place` sends no input and sets the position through
// the movement manager.
constexpr int64_t FRAME_MS = 16;           // one frame at 60 frames a second
constexpr int64_t WALK_LIMIT_MS = 600000;  // a walk that has not ended after ten minutes is reported

// Events carry both codes, and the virtual keyboard is set by scancode, so the two must name the
// same physical key.
struct Key {
    SDL_Keycode sym;
    SDL_Scancode scancode;
};

// "up", "kp7", "escape", "space", "return", "y", "`", ...
std::optional<Key> key_named(std::string name) {
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, Key> named[] = {
        {"up", {SDLK_UP, SDL_SCANCODE_UP}},           {"down", {SDLK_DOWN, SDL_SCANCODE_DOWN}},
        {"left", {SDLK_LEFT, SDL_SCANCODE_LEFT}},     {"right", {SDLK_RIGHT, SDL_SCANCODE_RIGHT}},
        {"kp1", {SDLK_KP_1, SDL_SCANCODE_KP_1}},      {"kp2", {SDLK_KP_2, SDL_SCANCODE_KP_2}},
        {"kp3", {SDLK_KP_3, SDL_SCANCODE_KP_3}},      {"kp4", {SDLK_KP_4, SDL_SCANCODE_KP_4}},
        {"kp6", {SDLK_KP_6, SDL_SCANCODE_KP_6}},      {"kp7", {SDLK_KP_7, SDL_SCANCODE_KP_7}},
        {"kp8", {SDLK_KP_8, SDL_SCANCODE_KP_8}},      {"kp9", {SDLK_KP_9, SDL_SCANCODE_KP_9}},
        {"escape", {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE}}, {"space", {SDLK_SPACE, SDL_SCANCODE_SPACE}},
        {"return", {SDLK_RETURN, SDL_SCANCODE_RETURN}}, {"enter", {SDLK_RETURN, SDL_SCANCODE_RETURN}},
        {"backquote", {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE}}, {"`", {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE}},
        {"f5", {SDLK_F5, SDL_SCANCODE_F5}},           {"f9", {SDLK_F9, SDL_SCANCODE_F9}},
        {"plus", {SDLK_EQUALS, SDL_SCANCODE_EQUALS}}, {"minus", {SDLK_MINUS, SDL_SCANCODE_MINUS}},
    };
    for (const auto& [n, k] : named)
        if (name == n) return k;
    // SDL's letter keycodes are the lower-case ASCII codes and its letter scancodes run from A to
    // Z without a gap, so "c" gives SDL_SCANCODE_A + 2, which is SDL_SCANCODE_C.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return Key{static_cast<SDL_Keycode>(name[0]), static_cast<SDL_Scancode>(SDL_SCANCODE_A + (name[0] - 'a'))};
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '9')
        return Key{static_cast<SDL_Keycode>(name[0]), static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (name[0] - '1'))};
    // Zero needs its own case: SDL puts its scancode after 9, not before 1, so the sum used for
    // the other digits would land on the wrong key.
    if (name == "0") return Key{SDLK_0, SDL_SCANCODE_0};
    return std::nullopt;
}

// Sends one half of a keystroke. The event starts zeroed, so it carries no modifiers and does not
// count as a repeat; callers must send the release themselves.
void send_key(tw::Game& g, const Key& key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key.sym;
    e.key.keysym.scancode = key.scancode;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    g.event_manager().pump_event(e);
}

// The common ending of the movement commands. "global" is left out when there is no movement
// manager, and "prompt" is null unless a prompt is active, in which case it holds the question.
Answer position_of(Driver& d) {
    tw::Game& g = d.game();
    tw::Player& p = g.player();
    Answer a;
    a["ok"] = true;
    a["area"] = p.area_id;
    a["x"] = p.x;
    a["y"] = p.y;
    a["walking"] = p.is_moving_globally;
    if (tw::MovementManager* m = g.movement_manager()) {
        auto [gx, gy] = m->player_global();
        a["global"] = Answer::array({gx, gy});
    }
    const tw::TransitionPrompt* prompt = g.transition_prompt();
    a["prompt"] = prompt && prompt->active ? Answer(prompt->question) : Answer(nullptr);
    return a;
}

// Throws on a missing or unknown name, so callers resolve the key before they send anything and a
// bad name leaves no key pressed.
Key key_arg(const Args& args, size_t index) {
    if (index >= args.size()) throw std::invalid_argument("missing argument <name>");
    auto key = key_named(args[index]);
    if (!key) throw std::invalid_argument("unknown key '" + args[index] + "'");
    return *key;
}

// A left click at a tile relative to the current area, through the world view's camera.
std::optional<SDL_Point> screen_point_of(tw::Game& g, int tx, int ty) {
    tw::UI* ui = g.ui();
    tw::Panel* view = ui ? ui->get_panel("world_view") : nullptr;
    if (!view) return std::nullopt;
    double zoom = g.prefs().get_double("zoom", 0.7);
    // Written as a negated comparison so that NaN, which fails every ordering test, also falls
    // back to 0.7.
    if (!(zoom > 0.05) || zoom > 8) zoom = 0.7;
    // This camera is built from the player's tile, the view's rectangle and the zoom setting. It
    // has to agree with the one that turns clicks back into tiles, or a click lands on a
    // neighbour.
    tw::Camera cam = tw::Camera::centred_on(static_cast<int>(g.player().x), static_cast<int>(g.player().y), view->rect,
                                            tw::TILE_SIZE, zoom);
    SDL_Point origin = cam.tile_origin(tx, ty);
    // Aims at the middle of the tile, so a rounding difference of a pixel does not reach the next
    // one: a 40 pixel tile starting at 200 is clicked at 220.
    return SDL_Point{origin.x + cam.tile / 2, origin.y + cam.tile / 2};
}

// A tile off the screen cannot be clicked by a player; the driver hands it to the same click handler.
std::optional<Answer> click(Driver& d, int tx, int ty) {
    // An empty result means the click was delivered; a value is the error the command should
    // answer with.
    auto point = screen_point_of(d.game(), tx, ty);
    if (!point) return error("no world view to click on");
    tw::Panel* view = d.game().ui()->get_panel("world_view");
    if (!tw::contains(view->rect, point->x, point->y)) {
        // While aiming, the off-screen tile is the aim's target.
        tw::SkillTargeting* targeting = d.game().skill_targeting();
        bool armed = d.game().input_handler()->pending_click.has_value();
        // An armed pending click goes before aiming: the tile reaches the aim only while targeting
        // is active and no click is pending.
        if (targeting && targeting->active && !armed) targeting->handle_tile(tx, ty);
        else d.game().input_handler()->click_tile(tx, ty);
        return std::nullopt;
    }
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = point->x;
    e.button.y = point->y;
    d.game().event_manager().pump_event(e);
    // The same event is reused for the release, so button and position match the press.
    e.type = SDL_MOUSEBUTTONUP;
    d.game().event_manager().pump_event(e);
    return std::nullopt;
}

}  // namespace

void add_movement_commands(Driver& driver) {
    driver.add("position", "position", [](Driver& d, const Args&) { return position_of(d); });

    driver.add("key", "key <name>", [](Driver& d, const Args& args) {
        Key key = key_arg(args, 0);
        uint64_t serial = d.game().message_serial();
        send_key(d.game(), key, true);
        send_key(d.game(), key, false);
        Answer a = position_of(d);
        a["messages"] = messages_since(d.game(), serial);
        return a;
    });

    driver.add("hold", "hold <name> <ms>", [](Driver& d, const Args& args) {
        Key key = key_arg(args, 0);
        int64_t ms = int_arg(args, 1, "ms");
        if (ms < 0 || ms > 3600000) return error("<ms> must be 0..3600000");
        tw::Game& g = d.game();
        uint64_t serial = g.message_serial();
        send_key(g, key, true);
        // The press event is sent once, so the virtual key state is what keeps the key down while
        // the clock runs. It must be cleared again before the command ends, or the key would stay
        // held for later commands.
        g.input_handler()->set_virtual_key(key.scancode, true);
        d.advance(ms);
        g.input_handler()->set_virtual_key(key.scancode, false);
        send_key(g, key, false);
        Answer a = position_of(d);
        a["messages"] = messages_since(g, serial);
        return a;
    });

    driver.add("click", "click <x> <y>", [](Driver& d, const Args& args) {
        int tx = static_cast<int>(int_arg(args, 0, "x")), ty = static_cast<int>(int_arg(args, 1, "y"));
        uint64_t serial = d.game().message_serial();
        if (auto failed = click(d, tx, ty)) return *failed;
        Answer a = position_of(d);
        // No time has been advanced, so this is the goal the click set and not a place already
        // reached.
        a["target"] = d.game().player().global_movement_target;
        a["messages"] = messages_since(d.game(), serial);
        return a;
    });

    driver.add("walk", "walk <x> <y>", [](Driver& d, const Args& args) {
        int tx = static_cast<int>(int_arg(args, 0, "x")), ty = static_cast<int>(int_arg(args, 1, "y"));
        tw::Game& g = d.game();
        uint64_t serial = g.message_serial();
        if (auto failed = click(d, tx, ty)) return *failed;
        // Read before the clock moves, so a short walk that ends within the loop still counts as
        // started. If the click started none and the player stood still, the loop is skipped and
        // the time is 0.
        bool started = g.player().is_moving_globally;
        int64_t start = d.clock();
        // Frame by frame, as the windowed game runs, so the time taken is the player's.
        while (g.player().is_moving_globally && d.clock() - start < WALK_LIMIT_MS) d.advance(FRAME_MS);
        // A walk cut off by the limit still has "walking" true here, which tells it apart from one
        // that ended.
        Answer a = position_of(d);
        a["started"] = started;
        a["time_ms"] = d.clock() - start;
        a["messages"] = messages_since(g, serial);
        return a;
    });

    driver.add("answer", "answer yes|no", [](Driver& d, const Args& args) {
        if (args.empty() || (args[0] != "yes" && args[0] != "no")) throw std::invalid_argument("answer yes or no");
        // Without this check the y or n would go to the game as an ordinary key.
        tw::TransitionPrompt* prompt = d.game().transition_prompt();
        if (!prompt || !prompt->active) return error("no prompt is open");
        uint64_t serial = d.game().message_serial();
        Key key = args[0] == "yes" ? Key{SDLK_y, SDL_SCANCODE_Y} : Key{SDLK_n, SDL_SCANCODE_N};
        send_key(d.game(), key, true);
        send_key(d.game(), key, false);
        Answer a = position_of(d);
        a["messages"] = messages_since(d.game(), serial);
        return a;
    });

    driver.add("place", "place <area> <x> <y>", [](Driver& d, const Args& args) {
        if (args.empty()) throw std::invalid_argument("missing argument <area>");
        int x = static_cast<int>(int_arg(args, 1, "x")), y = static_cast<int>(int_arg(args, 2, "y"));
        // A false result is always worded as an unknown area.
        if (!d.game().movement_manager()->place_player(args[0], x, y)) return error("no area '" + args[0] + "'");
        return position_of(d);
    });
}

}  // namespace twdrive
