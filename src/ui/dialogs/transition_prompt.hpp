#pragma once
// The yes/no question asked before an authored transition (a portal or stair with a `prompt`). Modal:
// while it is up it takes every event and the world clock is paused. Y or Return (or the Yes button)
// runs the crossing; N or Escape (or the No button) leaves the player standing where they are.
#include <functional>
#include <string>
#include <vector>

#include "ui/canvas.hpp"

namespace tw {

class TextCache;

// Where the prompt's parts go: pure geometry, tested headless.
struct TransitionPromptLayout {
    SDL_Rect box{};
    SDL_Rect yes{};
    SDL_Rect no{};
};

class TransitionPrompt {
public:
    static constexpr int BOX_WIDTH = 580;
    static constexpr int BOX_HEIGHT = 160;
    static constexpr int BUTTON_WIDTH = 240;
    static constexpr int BUTTON_HEIGHT = 40;
    static constexpr int QUESTION_SIZE = 28;
    static constexpr int MAX_QUESTION_LINES = 2;

    // The box centred over the world view (over the window without one), buttons 54 px above its bottom.
    static TransitionPromptLayout layout(const SDL_Rect& world_view, int screen_width, int screen_height);

    // What the question is about: a transition, or the confirmation before a fight with a creature
    // that is not hostile (each holds the clock under a pause reason of its own).
    enum class Purpose { transition, attack };

    // Opens with the question ("Do you want to take this transition?" when blank); `on_yes` runs on yes.
    void show(const std::string& text, std::function<void()> on_yes, Purpose why = Purpose::transition);
    // Closes; a yes runs the stored action after the prompt has closed.
    void answer(bool yes);
    // While active, takes every event.
    bool handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas, const SDL_Rect& world_view, int screen_width, int screen_height);

    // The question as drawn: wrapped to the box, at most two lines.
    std::vector<std::string> question_lines(TextCache& text) const;

    bool active = false;
    std::string question;
    Purpose purpose = Purpose::transition;

private:
    std::function<void()> on_yes_;
    TransitionPromptLayout layout_{};
};

}  // namespace tw
