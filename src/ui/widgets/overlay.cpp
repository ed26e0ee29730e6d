/*
 * Runs the common life of a modal window: open() places it, handle_event() feeds it and draw()
 * paints the frame before the subclass's content. Events go to handle_inner first, so a subclass
 * can keep Escape or a click for itself; what it leaves is checked for closing and then swallowed.
 */
#include "ui/widgets/overlay.hpp"

#include <algorithm>

#include "ui/draw.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {
constexpr int MARGIN = 20;
constexpr int TITLE_HEIGHT = 40;
}  // namespace

SDL_Rect centered_box(const SDL_Rect& view, int screen_width, int screen_height, int width, int height) {
    if (view.w <= 0 || view.h <= 0)
        return SDL_Rect{(screen_width - width) / 2, (screen_height - height) / 2, width, height};
    // A 600 px request in a view 500 wide becomes 460, leaving the margin on both sides.
    int w = std::min(width, view.w - 2 * MARGIN);
    int h = std::min(height, view.h - 2 * MARGIN);
    return SDL_Rect{view.x + (view.w - w) / 2, view.y + (view.h - h) / 2, w, h};
}

void Overlay::open(const SDL_Rect& box) {
    // The close box is placed only here, so changing `rect` later without calling open() leaves it
    // at the old corner.
    rect = box;
    close_box_ = CloseBox(CloseBox::corner_of(rect));
    active = true;
}

SDL_Rect Overlay::content_rect() const {
    // For a 400 x 300 window this is 376 x 248: 12 px off the left, right and bottom, and the
    // title strip off the top.
    return SDL_Rect{rect.x + 12, rect.y + TITLE_HEIGHT, rect.w - 24, rect.h - TITLE_HEIGHT - 12};
}

bool Overlay::handle_event(const SDL_Event& event) {
    if (!active) return false;
    if (handle_inner(event)) return true;
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
        close();
        return true;
    }
    if (close_box_.handle_event(event)) {
        close();
        return true;
    }
    return true;  // modal: nothing underneath reacts
}

void Overlay::draw(const Canvas& canvas, int screen_width, int screen_height) {
    if (!active || !canvas.renderer) return;
    if (dim_background) draw::fill_rect(canvas.renderer, SDL_Rect{0, 0, screen_width, screen_height}, rgb(0, 0, 0, 120));
    draw::fill_rect(canvas.renderer, rect, colors::panel_bg);
    draw::frame_rect(canvas.renderer, rect, colors::panel_border, 2);
    if (canvas.text)
        canvas.text->draw(title, rect.x + 14, rect.y + 10, colors::text_heading, font_sizes::large, true);
    draw::line(canvas.renderer, rect.x + 10, rect.y + TITLE_HEIGHT - 4, rect.x + rect.w - 10, rect.y + TITLE_HEIGHT - 4,
               colors::border);
    close_box_.draw(canvas);
    // Drawn last, so the subclass's content lies over the frame and background.
    draw_inner(canvas);
}

}  // namespace tw
