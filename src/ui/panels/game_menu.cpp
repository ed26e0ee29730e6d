/*
 * Lays out a centred column of buttons, turns input events into action names and paints the menu.
 * `show` must come first, because it stores the window size and builds the buttons that
 * `handle_event` and `draw` then use. The panel's height and the buttons both follow
 * `GAME_MENU_ENTRIES`, so an entry added there gets its place without changes here.
 */
#include "ui/panels/game_menu.hpp"

#include <iterator>

#include "ui/draw.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {

constexpr int WIDTH = 300;
constexpr int TOP = 60;
constexpr int STEP = 50;
constexpr int BUTTON_W = 260;
constexpr int BUTTON_H = 40;
constexpr Color PAUSED = rgb(255, 255, 0);
constexpr Color CONTINUE_FILL = rgb(50, 150, 50);
constexpr Color CONTINUE_HOVER = rgb(80, 220, 80);
constexpr Color EXIT_FILL = rgb(180, 50, 50);
constexpr Color EXIT_HOVER = rgb(255, 100, 100);

}  // namespace

// The 80 px besides the steps are 60 above the first button and 20 below the last step. Eight
// entries give a height of 480, so in a 1280 x 720 window the panel sits at (490, 120), with the
// first button at (510, 180) and the last ending at 570.
GameMenuLayout game_menu_layout(int screen_width, int screen_height) {
    GameMenuLayout l;
    int count = static_cast<int>(std::size(GAME_MENU_ENTRIES));
    int height = 80 + count * STEP;
    l.panel = SDL_Rect{(screen_width - WIDTH) / 2, (screen_height - height) / 2, WIDTH, height};
    for (int i = 0; i < count; ++i)
        l.buttons.push_back(SDL_Rect{l.panel.x + (WIDTH - BUTTON_W) / 2, l.panel.y + TOP + i * STEP, BUTTON_W, BUTTON_H});
    return l;
}

void GameMenu::show(int screen_width, int screen_height) {
    // Set before the early return below, so a menu that was hidden reopens even when its layout is
    // kept.
    visible = true;
    // Laid out again only for a new window size, so the hover survives.
    if (!buttons_.empty() && screen_width == width_ && screen_height == height_) return;
    width_ = screen_width;
    height_ = screen_height;
    layout_ = game_menu_layout(screen_width, screen_height);
    buttons_.clear();
    for (size_t i = 0; i < std::size(GAME_MENU_ENTRIES); ++i) {
        Button b(layout_.buttons[i], GAME_MENU_ENTRIES[i].label, GAME_MENU_ENTRIES[i].action);
        std::string action = b.action;
        // Only these two actions get their own colours; the rest keep the button's defaults. The
        // match is on the action name, so renaming one in the table loses its colour.
        if (action == "continue") b.color = CONTINUE_FILL, b.hover_color = CONTINUE_HOVER;
        if (action == "exit") b.color = EXIT_FILL, b.hover_color = EXIT_HOVER;
        buttons_.push_back(std::move(b));
    }
    visible = true;
}

void GameMenu::update(int mouse_x, int mouse_y) {
    for (Button& b : buttons_) b.update(mouse_x, mouse_y);
}

std::optional<std::string> GameMenu::handle_event(const SDL_Event& event) {
    if (!visible) return std::nullopt;
    switch (event.type) {
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE) return std::string("continue");
            // Other keys are reported as taken, so the owner can keep them from the game
            // underneath.
            return std::string("consumed");
        case SDL_MOUSEMOTION:
            update(event.motion.x, event.motion.y);
            return std::string("consumed");
        case SDL_MOUSEBUTTONDOWN: {
            int x = event.button.x, y = event.button.y;
            // Only the left button picks an entry; a right press on a button falls through and
            // counts as "panel_click".
            if (event.button.button == SDL_BUTTON_LEFT)
                for (const Button& b : buttons_)
                    if (contains(b.rect, x, y)) return b.action;
            return std::string(contains(layout_.panel, x, y) ? "panel_click" : "outside_click");
        }
        case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL: case SDL_KEYUP: case SDL_TEXTINPUT:
            return std::string("consumed");
        default:
            // Events such as a window change or a quit request stay with the owner.
            return std::nullopt;
    }
}

void GameMenu::draw(const Canvas& canvas) {
    if (!visible || !canvas.renderer) return;
    SDL_Renderer* r = canvas.renderer;
    // Painted first so that it darkens the game but not the panel. It covers the size last given
    // to `show`.
    if (draw_wash) draw::fill_rect(r, SDL_Rect{0, 0, width_, height_}, rgb(0, 0, 0, WASH_ALPHA));
    draw::fill_rect(r, layout_.panel, colors::panel_bg);
    draw::frame_rect(r, layout_.panel, colors::panel_border, 2);
    if (canvas.text) {
        // This title stands at the top of the window, while the next one belongs to the panel.
        canvas.text->draw_centered("GAME PAUSED", width_ / 2, 12, PAUSED, font_sizes::header);
        canvas.text->draw_centered("Game Menu", layout_.panel.x + layout_.panel.w / 2, layout_.panel.y + 20,
                                   colors::text_heading, font_sizes::title);
    }
    for (const Button& b : buttons_) b.draw(canvas);
}

}  // namespace tw
