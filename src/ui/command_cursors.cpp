/*
 * Paints a picture beside the mouse point out of flat shapes, with no image or text involved.
 * `draw_command_cursor` turns the mouse point into a top-left corner, switches the renderer to
 * blending, hands that corner to one painter and then puts the old blend mode back. The painters
 * keep no state and work in offsets from the corner, laying later shapes over earlier ones, so the
 * order of their calls is part of the picture.
 */
#include "ui/command_cursors.hpp"

#include <cmath>
#include <vector>

#include "ui/draw.hpp"

namespace tw {

namespace {

constexpr int CURSOR_OFFSET = 16;  // pixels up and left of the mouse point
constexpr double PI = 3.14159265358979323846;

const SDL_Color EYE_WHITE{255, 255, 255, 170};
const SDL_Color EYE_RIM{40, 40, 60, 200};
const SDL_Color IRIS{40, 110, 220, 255};
const SDL_Color PUPIL{0, 0, 0, 255};
const SDL_Color LIP{200, 40, 60, 255};
const SDL_Color LIP_DARK{120, 20, 35, 255};
const SDL_Color SKIN{235, 195, 160, 255};
const SDL_Color SKIN_EDGE{150, 105, 75, 255};
const SDL_Color BRASS{225, 185, 60, 255};
const SDL_Color BRASS_DARK{140, 105, 30, 255};
const SDL_Color STEEL{215, 220, 230, 255};
const SDL_Color STEEL_EDGE{110, 115, 130, 255};
const SDL_Color GRIP{110, 70, 35, 255};

// Returns the centre followed by `steps + 1` rim points, the shape `fill_polygon` needs because it
// fans its triangles out from the first point. The loop runs to `i == steps` so that the last rim
// point lands on the first again; stopping one earlier would leave a wedge open. The default 24
// steps give 26 points.
std::vector<SDL_FPoint> ellipse(float cx, float cy, float rx, float ry, int steps = 24) {
    std::vector<SDL_FPoint> pts;
    pts.push_back({cx, cy});
    for (int i = 0; i <= steps; ++i) {
        double a = 2 * PI * i / steps;
        pts.push_back({cx + rx * static_cast<float>(std::cos(a)), cy + ry * static_cast<float>(std::sin(a))});
    }
    return pts;
}

// Works from back to front: the rim ellipse has radii 15 and 11, the white 14 and 10, so one pixel
// of rim stays visible around it. Both colours are translucent, which is why the caller must have
// blending on.
void draw_eye(SDL_Renderer* r, float x, float y) {
    draw::fill_polygon(r, ellipse(x + 15, y + 12, 15, 11), EYE_RIM);
    draw::fill_polygon(r, ellipse(x + 15, y + 12, 14, 10), EYE_WHITE);
    draw::fill_circle(r, x + 15, y + 12, 7, IRIS);
    draw::fill_circle(r, x + 15, y + 12, 3.5f, PUPIL);
}

// Both polygons start at the middle of the mouth line, (15, 12). The upper lip is concave at its
// dip, and from that point the triangle fan still reaches each corner without spilling outside the
// outline.
void draw_lips(SDL_Renderer* r, float x, float y) {
    // Upper lip with its dip in the middle, lower lip a fuller curve, a dark line where they meet.
    draw::fill_polygon(r, {{x + 15, y + 12}, {x + 1, y + 12}, {x + 7, y + 5}, {x + 12, y + 4}, {x + 15, y + 7},
                           {x + 18, y + 4}, {x + 23, y + 5}, {x + 29, y + 12}},
                       LIP);
    std::vector<SDL_FPoint> lower{{x + 15, y + 12}};
    for (int i = 0; i <= 12; ++i) {
        // Half a turn, from 0 to PI. Screen y grows downwards, so the positive sine hangs the
        // curve below the mouth line, down to y + 21 at its lowest.
        double a = PI * i / 12;
        lower.push_back({x + 15 + 14 * static_cast<float>(std::cos(a)), y + 12 + 9 * static_cast<float>(std::sin(a))});
    }
    draw::fill_polygon(r, lower, LIP);
    draw::thick_line(r, x + 2, y + 12, x + 28, y + 12, 2, LIP_DARK);
}

void draw_hand(SDL_Renderer* r, float x, float y) {
    // An open palm with four fingers up and the thumb out to the left.
    draw::fill_rect(r, SDL_Rect{static_cast<int>(x + 8), static_cast<int>(y + 11), 15, 12}, SKIN_EDGE);
    // One pixel smaller on each side than the edge rectangle beneath, which leaves an outline.
    draw::fill_rect(r, SDL_Rect{static_cast<int>(x + 9), static_cast<int>(y + 12), 13, 10}, SKIN);
    // Heights of the finger tips below the top edge: a smaller number is a longer finger, so the
    // second one reaches highest.
    const float tips[4] = {3, 1, 2, 5};
    for (int i = 0; i < 4; ++i) {
        float fx = x + 10 + i * 3.5f;
        draw::thick_line(r, fx, y + 13, fx, y + tips[i], 3.2f, SKIN_EDGE);
        // Starts at the same base as the edge stroke but stops a pixel short of its tip and is 1.2
        // narrower, so the darker colour shows at the end and along both sides.
        draw::thick_line(r, fx, y + 13, fx, y + tips[i] + 1, 2.0f, SKIN);
    }
    draw::thick_line(r, x + 10, y + 17, x + 3, y + 10, 3.5f, SKIN_EDGE);
    draw::thick_line(r, x + 10, y + 17, x + 4, y + 11, 2.2f, SKIN);
}

void draw_key(SDL_Renderer* r, float x, float y) {
    // A ring bow on the left, the shaft to the right, two teeth hanging down.
    draw::circle(r, x + 7, y + 12, 6, 3, BRASS_DARK);
    // The dark ring covers radii 3 to 6 and this one 3 to 5, leaving a one-pixel dark rim on the
    // outside.
    draw::circle(r, x + 7, y + 12, 5, 2, BRASS);
    draw::fill_rect(r, SDL_Rect{static_cast<int>(x + 12), static_cast<int>(y + 10), 17, 4}, BRASS);
    draw::fill_rect(r, SDL_Rect{static_cast<int>(x + 22), static_cast<int>(y + 14), 3, 6}, BRASS);
    draw::fill_rect(r, SDL_Rect{static_cast<int>(x + 26), static_cast<int>(y + 14), 3, 4}, BRASS);
    draw::frame_rect(r, SDL_Rect{static_cast<int>(x + 12), static_cast<int>(y + 10), 17, 4}, BRASS_DARK);
}

void draw_sword(SDL_Renderer* r, float x, float y) {
    // A blade from the lower left up to the upper right, with a guard across and a grip below it.
    draw::fill_polygon(r, {{x + 30, y + 2}, {x + 26, y + 3}, {x + 10, y + 19}, {x + 13, y + 22}, {x + 29, y + 6}},
                       STEEL_EDGE);
    draw::thick_line(r, x + 28, y + 4, x + 12, y + 20, 2, STEEL);
    draw::thick_line(r, x + 7, y + 17, x + 15, y + 25, 3, BRASS);
    draw::thick_line(r, x + 10, y + 22, x + 4, y + 28, 3, GRIP);
    // Covers the lower end of the grip and reaches down to y + 31, which is what needs the sword's
    // taller 32-pixel size.
    draw::fill_circle(r, x + 3.5f, y + 28.5f, 2.5f, BRASS_DARK);
}

}  // namespace

SDL_Point cursor_size(CursorKind kind) { return kind == CursorKind::attack ? SDL_Point{32, 32} : SDL_Point{30, 24}; }

// A mouse at (100, 100) gives (84, 84), so a 30 by 24 cursor covers the mouse point instead of
// hanging from it.
SDL_Point cursor_origin(int mouse_x, int mouse_y) { return {mouse_x - CURSOR_OFFSET, mouse_y - CURSOR_OFFSET}; }

void draw_command_cursor(SDL_Renderer* renderer, CursorKind kind, int mouse_x, int mouse_y) {
    if (!renderer) return;
    // The renderer is shared, so its blend mode is read here and restored at the end; whatever is
    // drawn next finds it unchanged.
    SDL_BlendMode old = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &old);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_Point o = cursor_origin(mouse_x, mouse_y);
    float x = static_cast<float>(o.x), y = static_cast<float>(o.y);
    switch (kind) {
        case CursorKind::look: draw_eye(renderer, x, y); break;
        case CursorKind::talk: draw_lips(renderer, x, y); break;
        case CursorKind::get: draw_hand(renderer, x, y); break;
        case CursorKind::open: draw_key(renderer, x, y); break;
        case CursorKind::attack: draw_sword(renderer, x, y); break;
    }
    SDL_SetRenderDrawBlendMode(renderer, old);
}

}  // namespace tw
