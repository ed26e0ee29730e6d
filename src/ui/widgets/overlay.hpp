#pragma once
// The base of every modal window over the world view (help, settings, dialogs, prompts): a framed box
// centred in the world view, a title, a close box, and the rule that while it is open it takes every
// event, so nothing underneath reacts. Escape closes it.
#include <string>

#include "ui/canvas.hpp"
#include "ui/widgets/controls.hpp"

namespace tw {

// A box of the requested size centred in `world_view` and shrunk to leave 20 px on each side; without a
// world view (w == 0), centred on the screen.
SDL_Rect centered_box(const SDL_Rect& world_view, int screen_width, int screen_height, int width, int height);

class Overlay {
public:
    explicit Overlay(std::string title) : title(std::move(title)) {}
    virtual ~Overlay() = default;

    virtual void open(const SDL_Rect& box);
    virtual void close() { active = false; }
    // While open, every event is taken; Escape and the close box close. Subclasses handle the rest
    // in `handle_inner` first.
    bool handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas, int screen_width, int screen_height);

    bool active = false;
    SDL_Rect rect{};
    std::string title;
    bool dim_background = true;

protected:
    virtual bool handle_inner(const SDL_Event&) { return false; }
    virtual void draw_inner(const Canvas&) {}
    // The area below the title bar.
    SDL_Rect content_rect() const;

    CloseBox close_box_;
};

}  // namespace tw
