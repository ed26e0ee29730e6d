#pragma once
// The front end's own small palette and the two text helpers its screens share.
#include <string>

#include "ui/draw.hpp"
#include "ui/ui_style.hpp"
#include "ui/text_cache.hpp"

namespace tw::front {

inline constexpr Color BG = rgb(18, 18, 24);
inline constexpr Color TEXT = rgb(230, 230, 235);
inline constexpr Color DIM = rgb(140, 140, 150);
inline constexpr Color HIGHLIGHT = colors::overlay_title;
inline constexpr Color PANEL = rgb(34, 34, 44);
inline constexpr Color GREEN = rgb(150, 220, 160);
inline constexpr Color RED = rgb(235, 110, 100);
inline constexpr Color ORANGE = rgb(235, 170, 120);
inline constexpr Color BLUE = rgb(130, 170, 235);
inline constexpr Color FALLEN_FILL = rgb(60, 24, 26);

inline SDL_Rect grown(SDL_Rect r, int dw, int dh) { return SDL_Rect{r.x - dw / 2, r.y - dh / 2, r.w + dw, r.h + dh}; }

// Text drawn centred on x; the rectangle it covers.
inline SDL_Rect centred(TextCache& t, const std::string& s, int cx, int y, Color c, int size, bool bold = false) {
    SDL_Point p = t.measure(s, size, bold);
    t.draw(s, cx - p.x / 2, y, c, size, bold);
    return SDL_Rect{cx - p.x / 2, y, p.x, p.y};
}

}  // namespace tw::front
