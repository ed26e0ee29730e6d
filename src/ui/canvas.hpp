#pragma once
// What a widget needs to paint itself: the renderer and the shared cache of rendered strings.
#include <SDL.h>

namespace tw {

class TextCache;

struct Canvas {
    SDL_Renderer* renderer = nullptr;
    TextCache* text = nullptr;
};

inline bool contains(const SDL_Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

}  // namespace tw
