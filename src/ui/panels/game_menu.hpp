#pragma once
// The game menu, opened with Escape when nothing else takes it: eight buttons over the paused game.
// It only reports which button was pressed; whoever owns it carries the action out (see Overlays).
#include <optional>
#include <string>
#include <vector>

#include "ui/canvas.hpp"
#include "ui/widgets/button.hpp"

namespace tw {

// The buttons top to bottom: label and action name.
struct GameMenuEntry {
    const char* label;
    const char* action;
};
inline constexpr GameMenuEntry GAME_MENU_ENTRIES[] = {
    {"Continue", "continue"},
    {"Help", "help"},
    {"Settings", "settings"},
    {"Save Game", "save"},
    {"Write Character Record", "record"},
    {"Save & Quit to Menu", "save_quit_menu"},
    {"Save & Quit to Desktop", "save_quit_desktop"},
    {"Exit Game", "exit"},
};

struct GameMenuLayout {
    SDL_Rect panel{};
    std::vector<SDL_Rect> buttons;
};
GameMenuLayout game_menu_layout(int screen_width, int screen_height);

class GameMenu {
public:
    // The black wash over the game (its alpha); off when the owner paints it into a kept backdrop.
    static constexpr Uint8 WASH_ALPHA = 180;
    bool draw_wash = true;

    void show(int screen_width, int screen_height);
    void hide() { visible = false; }
    void update(int mouse_x, int mouse_y);
    // While visible: a left press on a button gives its action name; Escape gives "continue"; a press
    // elsewhere in the panel "panel_click", outside it "outside_click"; any other event it takes gives
    // "consumed". None when closed or for an event it leaves alone.
    std::optional<std::string> handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas);

    bool visible = false;
    const std::vector<Button>& buttons() const { return buttons_; }
    const GameMenuLayout& layout() const { return layout_; }

private:
    GameMenuLayout layout_{};
    std::vector<Button> buttons_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace tw
