#pragma once
// Small controls shared by every overlay: the close box, the check box, and a vertical scroll bar
// (wheel, thumb and track) for lists taller than their view.
#include <string>

#include "ui/canvas.hpp"
#include "ui/ui_style.hpp"

namespace tw {

// The "x" in a window's corner; a left click inside closes.
class CloseBox {
public:
    explicit CloseBox(SDL_Rect rect = {}) : rect(rect) {}
    // A box of `size` pixels in the top-right corner of `window`, `margin` pixels in.
    static SDL_Rect corner_of(const SDL_Rect& window, int size = 22, int margin = 8);
    void update(int mouse_x, int mouse_y) { hovered = contains(rect, mouse_x, mouse_y); }
    // True when the event closes.
    bool handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas) const;

    SDL_Rect rect;
    bool hovered = false;
};

// A box with a label; a click on either toggles it.
class CheckBox {
public:
    CheckBox(SDL_Rect box, std::string label, bool checked = false)
        : box(box), label(std::move(label)), checked(checked) {}
    // The clickable area: the box and its label.
    SDL_Rect hit_rect(int label_width) const;
    // True when the event toggled the box.
    bool handle_event(const SDL_Event& event, int label_width);
    void draw(const Canvas& canvas) const;

    SDL_Rect box;
    std::string label;
    bool checked;
    int font_size = font_sizes::small;
};

// A vertical scroll bar for content taller than its view; `offset` is in pixels from the top.
class ScrollBar {
public:
    ScrollBar(SDL_Rect track = {}, int content_height = 0, int view_height = 0)
        : track(track), content_height(content_height), view_height(view_height) {}

    int max_offset() const;
    void set_offset(int pixels);
    // The thumb: height in proportion to the view (at least 20 px), placed by the offset.
    SDL_Rect thumb() const;
    // Wheel over `view_rect` scrolls by `step` per notch; dragging the thumb follows the pointer; a click
    // on the track moves a page. True when consumed.
    bool handle_event(const SDL_Event& event, const SDL_Rect& view_rect, int wheel_x, int wheel_y, int step = 30);
    void draw(const Canvas& canvas) const;
    bool needed() const { return content_height > view_height; }

    SDL_Rect track;
    int content_height;
    int view_height;
    int offset = 0;

private:
    bool dragging_ = false;
    int drag_start_y_ = 0;
    int drag_start_offset_ = 0;
};

}  // namespace tw
