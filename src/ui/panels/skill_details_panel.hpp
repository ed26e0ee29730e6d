#pragma once
// The skill details window: the full read-out of one skill in a modal box centred on the world view.
// Any key closes it, as does a press on its close box or outside it; while open it takes every mouse
// press. Its size is a pure function of the lines and the window; drawing only paints it.
#include <SDL.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "skills/skill_types.hpp"
#include "ui/canvas.hpp"

namespace tw {

class GameServices;

inline constexpr int DETAILS_TITLE_SIZE = 22;
inline constexpr int DETAILS_LINE_SIZE = 18;

// The window for these lines: width min(max(260, widest + 40), 520), height 20 + the lines + 25 (at
// most the window height - 100), centred on the world view.
SDL_Rect skill_details_rect(const std::vector<std::string>& lines, const SDL_Rect& world_view, int window_height,
                            const std::function<int(std::string_view text, int size)>& text_width,
                            const std::function<int(int size)>& line_height);

class SkillDetailsPanel {
public:
    explicit SkillDetailsPanel(GameServices& services) : services_(services) {}

    bool active = false;
    SDL_Rect rect{};
    std::vector<std::string> lines;
    SkillPtr skill;

    void show(const SkillPtr& skill);
    void hide();
    SDL_Rect close_box() const;
    // True while open (every key and mouse press is taken).
    bool handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas, const SDL_Rect& world_view, int window_height);

private:
    GameServices& services_;
};

}  // namespace tw
