#pragma once
// Hard-edged pixel-art drawing on a terrain tile. Every shape wraps around the tile's edges, so
// a tree or a stone that crosses the right edge continues on the left and the tile stays seamless.
#include <vector>

#include "art/pixel_canvas.hpp"

namespace tw::art {

// 4x4 ordered-dither threshold in (0, 1); its period divides every tile size we use.
double bayer4(int x, int y);
// Picks a colour from a dark-to-light ramp for `value` in 0..1. Only the middle `spread` (0..1) of
// the step between two neighbours is dithered, so areas stay flat with a stippled border between
// shades, as hand-made pixel art is.
Rgba ramp_pick(const std::vector<Rgba>& ramp, double value, int x, int y, double spread = 0.4);

void fill_rect_wrapped(PixelCanvas& c, int x, int y, int w, int h, Rgba color);
void fill_disc_wrapped(PixelCanvas& c, double cx, double cy, double r, Rgba color);
void fill_ellipse_wrapped(PixelCanvas& c, double cx, double cy, double rx, double ry, Rgba color);
// One-pixel line from (x0, y0) to (x1, y1), both ends drawn.
void draw_line_wrapped(PixelCanvas& c, int x0, int y0, int x1, int y1, Rgba color);
// Triangle with corners in pixel units; pixels whose centres lie inside are painted.
void fill_triangle_wrapped(PixelCanvas& c, double ax, double ay, double bx, double by, double cx, double cy,
                           Rgba color);

}  // namespace tw::art
