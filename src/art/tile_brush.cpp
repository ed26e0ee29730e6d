/*
 * Draws hard-edged shapes and picks dithered shades for terrain tiles. The shapes walk unwrapped
 * integer pixels and hand each one to blend_wrapped, so callers may pass coordinates beyond the
 * tile's edge. Ellipses and triangles scan a bounding box and test pixel centres, while lines step
 * from pixel to pixel. Shade picking is separate: it compares a position between two ramp colours
 * with a fixed 4x4 threshold pattern.
 */
#include "art/tile_brush.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tw::art {

// The added 0.5 keeps thresholds strictly between 0 and 1, from 0.03125 to 0.96875, so a fraction
// of 0 never passes and a fraction of 1 does everywhere. The double modulo handles negative
// coordinates: -1 becomes 3.
double bayer4(int x, int y) {
    static const int table[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (table[((y % 4) + 4) % 4][((x % 4) + 4) % 4] + 0.5) / 16.0;
}

// With five colours, value 0.4 and spread 0.4, pos is 1.6, so low is 1 and frac is (0.6 - 0.5) /
// 0.4 + 0.5 = 0.75. Twelve of the sixteen thresholds lie below that, so twelve pixels in each 4x4
// block take colour 2 and four take colour 1.
Rgba ramp_pick(const std::vector<Rgba>& ramp, double value, int x, int y, double spread) {
    if (ramp.empty()) return {255, 0, 255, 255};
    const double pos = std::clamp(value, 0.0, 1.0) * static_cast<double>(ramp.size() - 1);
    const int low = static_cast<int>(std::floor(pos));
    // A spread of 0 would divide by zero; the tiny floor turns it into a hard switch halfway
    // between shades.
    const double frac = std::clamp((pos - low - 0.5) / std::max(spread, 1e-6) + 0.5, 0.0, 1.0);
    // At value 1, low is already the last index, and the min stops a spread above 1 from stepping
    // past the end.
    const int idx = std::min<int>(static_cast<int>(ramp.size()) - 1, frac > bayer4(x, y) ? low + 1 : low);
    return ramp[static_cast<size_t>(idx)];
}

void fill_rect_wrapped(PixelCanvas& c, int x, int y, int w, int h, Rgba color) {
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) c.blend_wrapped(x + i, y + j, color);
    }
}

void fill_disc_wrapped(PixelCanvas& c, double cx, double cy, double r, Rgba color) {
    fill_ellipse_wrapped(c, cx, cy, r, r, color);
}

// A pixel counts when its centre is inside. For a disc of radius 2 at (8, 8), pixel (6, 7) gives
// 0.5625 + 0.0625 and is painted, while (6, 6) gives 1.125 and is not, which leaves a 4x4 block
// without its corners.
void fill_ellipse_wrapped(PixelCanvas& c, double cx, double cy, double rx, double ry, Rgba color) {
    if (rx <= 0 || ry <= 0) return;
    const int x0 = static_cast<int>(std::floor(cx - rx));
    const int x1 = static_cast<int>(std::ceil(cx + rx));
    const int y0 = static_cast<int>(std::floor(cy - ry));
    const int y1 = static_cast<int>(std::ceil(cy + ry));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double dx = (x + 0.5 - cx) / rx;
            const double dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) c.blend_wrapped(x, y, color);
        }
    }
}

// Bresenham's algorithm, integers only. From (0, 0) to (3, 1) it paints (0, 0), (1, 0), (2, 1),
// (3, 1). To cross a tile edge, pass the unwrapped end: on a 16-pixel tile, 14 to 18 crosses it,
// whereas 14 to 2 runs back through the middle.
void draw_line_wrapped(PixelCanvas& c, int x0, int y0, int x1, int y1, Rgba color) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        c.blend_wrapped(x0, y0, color);
        if (x0 == x1 && y0 == y1) break;
        // Taken once, before either branch changes err, so both tests judge the same state and a
        // single pass can step diagonally.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void fill_triangle_wrapped(PixelCanvas& c, double ax, double ay, double bx, double by, double cx, double cy,
                           Rgba color) {
    const int x0 = static_cast<int>(std::floor(std::min({ax, bx, cx})));
    const int x1 = static_cast<int>(std::ceil(std::max({ax, bx, cx})));
    const int y0 = static_cast<int>(std::floor(std::min({ay, by, cy})));
    const int y1 = static_cast<int>(std::ceil(std::max({ay, by, cy})));
    auto edge = [](double px, double py, double qx, double qy, double x, double y) {
        return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double e0 = edge(ax, ay, bx, by, px, py);
            const double e1 = edge(bx, by, cx, cy, px, py);
            const double e2 = edge(cx, cy, ax, ay, px, py);
            // The sign of the edge values depends on the winding, so accepting both signs lets
            // corners come in either order. Centres exactly on an edge count as inside, so two
            // triangles sharing that edge both paint them.
            const bool inside = (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
            if (inside) c.blend_wrapped(x, y, color);
        }
    }
}

}  // namespace tw::art
