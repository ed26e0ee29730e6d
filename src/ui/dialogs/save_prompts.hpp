#pragma once
// The three modal screens of the save policy: the save-label prompt ("Name this save"), the hardcore
// death prompt ("Continue in Normal" / "Accept the loss") and a normal character's death screen. Each
// takes every event while open. Their state and geometry are plain (tested headless); drawing only
// paints them. What a choice does is the caller's (the game wires them to the save coordinator).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/json_types.hpp"
#include "ui/canvas.hpp"

union SDL_Event;

namespace tw {

// Removes the last whole character of UTF-8 text (never half of one).
void pop_utf8_char(std::string& text);
// How many characters (code points) UTF-8 text holds.
size_t utf8_length(const std::string& text);

class SaveNamePrompt {
public:
    static constexpr size_t MAX_CHARS = 40;
    static constexpr int BOX_W = 560, BOX_H = 190, BUTTON_W = 200, BUTTON_H = 44;
    struct Layout {
        SDL_Rect box{}, field{}, save{}, cancel{};
    };
    static Layout layout(int screen_w, int screen_h);

    // Opens with empty text; `on_confirm` gets the label (blanks trimmed) when the player saves.
    void show(std::function<void(const std::string&)> on_confirm);
    void close();
    // Typed text arrives as SDL text input, so accents and other scripts work.
    bool handle_event(const SDL_Event& event, int screen_w, int screen_h);
    void draw(const Canvas& canvas, int screen_w, int screen_h, uint64_t now_ms);

    bool active = false;
    std::string text;

private:
    void confirm();
    std::function<void(const std::string&)> on_confirm_;
};

class HardcoreDeathPrompt {
public:
    static constexpr int BOX_W = 540, BOX_H = 240, BUTTON_W = 230, BUTTON_H = 46;
    struct Layout {
        SDL_Rect box{}, carry_on{}, accept{};
    };
    static Layout layout(int screen_w, int screen_h);

    // Opens with the summary of the moment of death ({name, level, ...}); `on_choice(true)` carries on
    // in normal mode, `on_choice(false)` accepts the loss.
    void show(const Json& summary, std::function<void(bool)> on_choice);
    // Only a left click on a button does anything; every other event is swallowed.
    bool handle_event(const SDL_Event& event, int screen_w, int screen_h);
    void choose(bool carry_on);
    void draw(const Canvas& canvas, int screen_w, int screen_h);
    // "{name} has fallen at level {level}."
    std::string fallen_line() const;

    bool active = false;

private:
    std::string name_;
    std::string level_;
    std::function<void(bool)> on_choice_;
};

class DeathScreen {
public:
    static constexpr int BUTTON_W = 240, BUTTON_H = 50;
    // Opens with the death record {name, level, xp_lost, killer, cause, grave_area, grave_xp}.
    void show(const Json& death);
    // Any key or mouse press closes it; every event is swallowed while open.
    bool handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas, int screen_w, int screen_h, SDL_Point mouse);
    // The lines under the heading, in order, as drawn.
    const std::vector<std::string>& lines() const { return lines_; }

    bool active = false;

private:
    std::vector<std::string> lines_;
};

}  // namespace tw
