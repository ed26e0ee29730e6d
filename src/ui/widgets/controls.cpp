/*
 * Implements three controls that keep their own state and tell the caller through a bool whether
 * an event was theirs. The close box and check box act on the press, not the release. The scroll
 * bar computes its thumb afresh from the content height, view height and offset whenever it is
 * needed, so drawing, hit testing and dragging agree on where it is. A drag lasts from a press on
 * the thumb to the next button release, wherever the pointer goes.
 */
#include "ui/widgets/controls.hpp"

#include <algorithm>

#include "ui/draw.hpp"
#include "ui/text_cache.hpp"

namespace tw {

// For a window at x 100 that is 400 wide, the defaults put the box at x 470 (100 + 400 - 22 - 8).
SDL_Rect CloseBox::corner_of(const SDL_Rect& window, int size, int margin) {
    return SDL_Rect{window.x + window.w - size - margin, window.y + margin, size, size};
}

bool CloseBox::handle_event(const SDL_Event& event) {
    // Motion updates the hover state but returns false, because only a click closes.
    if (event.type == SDL_MOUSEMOTION) hovered = contains(rect, event.motion.x, event.motion.y);
    return event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT &&
           contains(rect, event.button.x, event.button.y);
}

void CloseBox::draw(const Canvas& canvas) const {
    if (!canvas.renderer) return;
    draw::fill_rect(canvas.renderer, rect, hovered ? colors::button_hover : colors::button_normal);
    draw::frame_rect(canvas.renderer, rect, colors::light_gray, 1);
    float in = rect.w * 0.28f;
    float x0 = rect.x + in, y0 = rect.y + in, x1 = rect.x + rect.w - in, y1 = rect.y + rect.h - in;
    draw::thick_line(canvas.renderer, x0, y0, x1, y1, 2, colors::white);
    draw::thick_line(canvas.renderer, x0, y1, x1, y0, 2, colors::white);
}

SDL_Rect CheckBox::hit_rect(int label_width) const {
    // The 8 is the gap that draw() leaves before the label; the two must change together or clicks
    // will miss the text.
    return SDL_Rect{box.x, box.y, box.w + (label_width > 0 ? 8 + label_width : 0), box.h};
}

bool CheckBox::handle_event(const SDL_Event& event, int label_width) {
    if (event.type != SDL_MOUSEBUTTONDOWN || event.button.button != SDL_BUTTON_LEFT) return false;
    if (!contains(hit_rect(label_width), event.button.x, event.button.y)) return false;
    checked = !checked;
    return true;
}

void CheckBox::draw(const Canvas& canvas) const {
    if (!canvas.renderer) return;
    draw_checkbox(canvas.renderer, box, checked);
    if (canvas.text && !label.empty()) {
        int h = canvas.text->line_height(font_size);
        canvas.text->draw(label, box.x + box.w + 8, box.y + (box.h - h) / 2, colors::text_normal, font_size);
    }
}

// Zero when the content fits, which pins the offset to the top.
int ScrollBar::max_offset() const { return std::max(0, content_height - view_height); }

void ScrollBar::set_offset(int pixels) { offset = std::clamp(pixels, 0, max_offset()); }

// With a 200 px track, a view of 100 and content of 400, the thumb is 50 high and can travel 150;
// at offset 150 of 300 it sits 75 below the track's top.
SDL_Rect ScrollBar::thumb() const {
    if (!needed() || track.h <= 0) return SDL_Rect{track.x, track.y, track.w, track.h};
    // Multiplying before dividing keeps the integer ratio from collapsing to zero.
    int h = std::max(20, track.h * view_height / std::max(1, content_height));
    // The 20 px minimum could exceed a very short track, so the track height has the last word.
    h = std::min(h, track.h);
    int travel = track.h - h;
    int y = track.y + (max_offset() > 0 ? travel * offset / max_offset() : 0);
    return SDL_Rect{track.x, y, track.w, h};
}

bool ScrollBar::handle_event(const SDL_Event& event, const SDL_Rect& view_rect, int wheel_x, int wheel_y, int step) {
    switch (event.type) {
        case SDL_MOUSEWHEEL:
            if (!contains(view_rect, wheel_x, wheel_y) && !contains(track, wheel_x, wheel_y)) return false;
            // SDL's wheel.y is positive when scrolling away from the user, which has to reduce the
            // offset. The event counts as consumed even at either end.
            set_offset(offset - event.wheel.y * step);
            return true;
        case SDL_MOUSEBUTTONDOWN: {
            if (event.button.button != SDL_BUTTON_LEFT || !needed() || !contains(track, event.button.x, event.button.y))
                return false;
            SDL_Rect t = thumb();
            if (contains(t, event.button.x, event.button.y)) {
                dragging_ = true;
                drag_start_y_ = event.button.y;
                drag_start_offset_ = offset;
            } else {
                set_offset(offset + (event.button.y < t.y ? -view_height : view_height));
            }
            return true;
        }
        case SDL_MOUSEMOTION: {
            if (!dragging_) return false;
            SDL_Rect t = thumb();
            int travel = std::max(1, track.h - t.h);
            // Works from where the drag began, not from the last motion, so rounding does not
            // build up. With the thumb() example above, 15 px of pointer movement scrolls 15 * 300
            // / 150 = 30 px.
            set_offset(drag_start_offset_ + (event.motion.y - drag_start_y_) * max_offset() / travel);
            return true;
        }
        case SDL_MOUSEBUTTONUP:
            if (!dragging_) return false;
            dragging_ = false;
            return true;
        default:
            return false;
    }
}

void ScrollBar::draw(const Canvas& canvas) const {
    if (!canvas.renderer || !needed()) return;
    draw::fill_rect(canvas.renderer, track, colors::slot_bg);
    draw::frame_rect(canvas.renderer, track, colors::border, 1);
    SDL_Rect t = thumb();
    draw::fill_rect(canvas.renderer, SDL_Rect{t.x + 2, t.y + 2, t.w - 4, t.h - 4},
                    dragging_ ? colors::button_active : colors::button_hover);
}

}  // namespace tw
