#pragma once
// What a widget needs to paint itself: the renderer and the shared cache of rendered strings, and
// where it notes what the main loop must know about the frame.
#include <SDL.h>

namespace tw {

class TextCache;

// What a frame noted while it was drawn.
struct FrameNotes {
    // Something on it changes with time alone (an animation, a countdown, a tooltip still waiting to
    // show): the main loop draws the next frame too, even when nothing else changed.
    bool animated = false;
};

struct Canvas {
    SDL_Renderer* renderer = nullptr;
    TextCache* text = nullptr;
    FrameNotes* notes = nullptr;

    // Called while drawing something that moves or appears with time alone.
    void note_animation() const {
        if (notes) notes->animated = true;
    }
};

inline bool contains(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

}  // namespace tw
