#include "art/stone_painters.hpp"

#include <algorithm>
#include <cmath>

#include "art/tile_brush.hpp"
#include "art/tile_noise.hpp"

namespace tw::art {

namespace {

void noisy_fill(PaintContext& ctx, size_t first, size_t last, int cells, double low, double high, double spread) {
    const TileFractal noise(hash_ints(ctx.seed, 101), ctx.size, cells, 3);
    const std::vector<Rgba> ramp = ctx.ramp(first, last);
    for (int y = 0; y < ctx.size; ++y) {
        for (int x = 0; x < ctx.size; ++x) {
            const double n = std::clamp((noise.value(x, y) - 0.5) * 1.8 + 0.5, 0.0, 1.0);
            ctx.canvas.set(x, y, ramp_pick(ramp, low + (high - low) * n, x, y, spread));
        }
    }
}

// A crack: a short jagged walk in `dark`, with a lit pixel under each step so it reads as cut in.
void crack(PaintContext& ctx, int x, int y, int length, Rgba dark, Rgba lit) {
    const int dx = ctx.pick(0, 1) ? 1 : -1;
    for (int i = 0; i < length; ++i) {
        ctx.canvas.set_wrapped(x, y, dark);
        ctx.canvas.set_wrapped(x, y + 1, lit);
        if (ctx.pick(0, 2)) x += dx;
        y += ctx.pick(0, 1);
    }
}

// Rounded stones from periodic cells: each stone lit on its upper left and shaded below, with
// dark gaps where two cells meet. `gap` is the width of the joints in pixels of a 32-pixel tile.
void cell_stones(PaintContext& ctx, int grid, double jitter, double gap, double roughness, size_t first, size_t last,
                 double tone_spread) {
    const TileCells cells(hash_ints(ctx.seed, 111), ctx.size, grid, jitter);
    const TileNoise rough(hash_ints(ctx.seed, 112), ctx.size, std::max(4, ctx.size / 4));
    const std::vector<Rgba> ramp = ctx.ramp(first, last);
    const double u = ctx.unit();
    const double radius = static_cast<double>(ctx.size) / grid * 0.55;
    for (int y = 0; y < ctx.size; ++y) {
        for (int x = 0; x < ctx.size; ++x) {
            const TileCells::Nearest n = cells.nearest(x + 0.5, y + 0.5);
            const double edge = n.d2 - n.d1 + (rough.value(x, y) - 0.5) * roughness * u;
            if (edge < gap * u) {
                ctx.canvas.set(x, y, ctx.color(0));
                continue;
            }
            const TileCells::Site& s = cells.sites()[static_cast<size_t>(n.index)];
            double dx = std::remainder(x + 0.5 - s.x, ctx.size);
            double dy = std::remainder(y + 0.5 - s.y, ctx.size);
            const double tone = (hash_unit(ctx.seed, n.index, 7) - 0.5) * tone_spread;
            double lum = 0.55 - 0.4 * (dx + dy) / radius + tone + (rough.value(x * 2.0, y * 2.0) - 0.5) * 0.25;
            // The rim next to a joint falls away into shadow; the lit rim catches the light.
            if (edge < (gap + 1.0) * u) lum += (dx + dy < 0) ? 0.2 : -0.3;
            ctx.canvas.set(x, y, ramp_pick(ramp, lum, x, y, 0.5));
        }
    }
}

// A rectangular dressed stone or board: flat tone with bevelled edges and a joint on its
// right and bottom sides. Rectangles may cross the tile edge; they wrap.
struct Slab {
    int x, y, w, h;
};
void dressed_slab(PaintContext& ctx, const Slab& s, double tone, int seed_index, size_t first, size_t last,
                  bool bevel) {
    const TileNoise grain(hash_ints(ctx.seed, 121), ctx.size, std::max(4, ctx.size / 4));
    const std::vector<Rgba> ramp = ctx.ramp(first, last);
    for (int j = 0; j < s.h; ++j) {
        for (int i = 0; i < s.w; ++i) {
            const int x = s.x + i, y = s.y + j;
            Rgba c;
            if (i == s.w - 1 || j == s.h - 1) {
                c = ctx.color(0);
            } else if (bevel && (j == 0 || i == 0)) {
                c = ctx.color(last);
            } else if (bevel && (j == s.h - 2 || i == s.w - 2)) {
                c = ctx.color(first);
            } else {
                const double n = (grain.value(x, y) - 0.5) * 0.35 + (hash_unit(ctx.seed, seed_index, i / 3, j / 3) - 0.5) * 0.1;
                c = ramp_pick(ramp, tone + n, x, y, 0.5);
            }
            ctx.canvas.set_wrapped(x, y, c);
        }
    }
}

}  // namespace

// Roles: shadow, rock dark, rock mid, rock light, snow.
void paint_mountain(PaintContext& ctx) {
    noisy_fill(ctx, 0, 2, 4, 0.0, 0.7, 0.5);
    const double u = ctx.unit();
    // One great peak per tile and a lesser one behind it, half a tile over, so a block of
    // mountain tiles reads as a range rather than a grid of pyramids.
    struct Peak {
        double x, base, w, h;
    };
    const double big_x = ctx.real(13, 19) * u;
    const Peak peaks[2] = {
        {big_x + 16 * u, ctx.real(13, 16) * u, ctx.real(16, 19) * u, ctx.real(11, 13) * u},
        {big_x, ctx.real(29, 31) * u, ctx.real(26, 29) * u, ctx.real(21, 24) * u},
    };
    for (const Peak& p : peaks) {
        const double ax = p.x + ctx.real(-1.5, 1.5) * u, ay = p.base - p.h;
        const double lx = p.x - p.w / 2, rx = p.x + p.w / 2;
        const double mx = p.x + ctx.real(0, 3) * u;  // where the ridge meets the foot
        fill_triangle_wrapped(ctx.canvas, ax, ay - 1, lx - 1, p.base + 1, rx + 1, p.base + 1, ctx.color(0));
        fill_triangle_wrapped(ctx.canvas, ax, ay, lx, p.base, mx, p.base, ctx.color(3));
        fill_triangle_wrapped(ctx.canvas, ax, ay, mx, p.base, rx, p.base, ctx.color(1));
        // A band of mid tone low on the sunny face gives it some depth.
        const double b = 0.72;
        fill_triangle_wrapped(ctx.canvas, ax + (lx - ax) * b, ay + p.h * b, lx, p.base, ax + (mx - ax) * b + 2 * u,
                              ay + p.h * b, ctx.color(2));
        // Snow on the upper third: bright on the sunny face, greyer in shade, with a ragged hem.
        const double t = 0.34;
        const double sy = ay + p.h * t;
        fill_triangle_wrapped(ctx.canvas, ax, ay, ax + (lx - ax) * t, sy, ax + (mx - ax) * t, sy, ctx.color(4));
        fill_triangle_wrapped(ctx.canvas, ax, ay, ax + (mx - ax) * t, sy, ax + (rx - ax) * t, sy,
                              mix(ctx.color(4), ctx.color(2), 0.45));
        for (int i = static_cast<int>(ax + (lx - ax) * t); i < static_cast<int>(ax + (rx - ax) * t); i += 2) {
            const bool sunny = i < ax + (mx - ax) * t;
            ctx.canvas.set_wrapped(i, static_cast<int>(sy), sunny ? ctx.color(4) : mix(ctx.color(4), ctx.color(2), 0.45));
        }
        // Gullies running down the shaded face.
        for (int k = 0; k < 2; ++k) {
            const double f = 0.45 + 0.22 * k;
            const int gx = static_cast<int>(ax + (mx - ax) * f + (rx - mx) * 0.3 * f);
            const int gy = static_cast<int>(ay + p.h * f);
            draw_line_wrapped(ctx.canvas, gx, gy, gx + ctx.px(2), gy + ctx.px(4), ctx.color(0));
        }
    }
}

// Roles: floor dark, mid, light, pebble.
void paint_cave_floor(PaintContext& ctx) {
    noisy_fill(ctx, 0, 2, 4, 0.15, 0.8, 0.5);
    for (int i = 0; i < 3; ++i) crack(ctx, ctx.pick(0, ctx.size - 1), ctx.pick(0, ctx.size - 1), ctx.px(6), shade(ctx.color(0), -0.3), ctx.color(2));
    for (int i = 0; i < 7; ++i) {
        const int x = ctx.pick(0, ctx.size - 1), y = ctx.pick(0, ctx.size - 1);
        ctx.canvas.set_wrapped(x, y, ctx.color(3));
        ctx.canvas.set_wrapped(x + 1, y, ctx.color(2));
        ctx.canvas.set_wrapped(x, y + 1, ctx.color(0));
        ctx.canvas.set_wrapped(x + 1, y + 1, shade(ctx.color(0), -0.3));
    }
}

// Roles: gap, rock dark, mid, light, highlight.
void paint_boulders(PaintContext& ctx) { cell_stones(ctx, 3, 0.9, 1.3, 3.0, 1, 4, 0.25); }

// Roles: ground dark, ground mid, stone dark, stone mid, stone light.
void paint_rubble(PaintContext& ctx) {
    noisy_fill(ctx, 0, 1, 4, 0.0, 1.0, 0.6);
    const double u = ctx.unit();
    for (int i = 0; i < 13; ++i) {
        const double cx = ctx.real(0, ctx.size), cy = ctx.real(0, ctx.size);
        const double r = ctx.real(1.8, 4.2) * u;
        const double a = ctx.real(0, 6.283);
        // An angular chunk: a lit top facet and a shaded front, on its own shadow.
        double px[4], py[4];
        for (int k = 0; k < 4; ++k) {
            const double ang = a + k * 1.5708 + ctx.real(-0.35, 0.35);
            px[k] = cx + std::cos(ang) * r;
            py[k] = cy + std::sin(ang) * r * 0.8;
        }
        for (int k = 0; k < 4; ++k) {
            fill_triangle_wrapped(ctx.canvas, cx + u, cy + 1.5 * u, px[k] + u, py[k] + 1.5 * u, px[(k + 1) % 4] + u,
                                  py[(k + 1) % 4] + 1.5 * u, shade(ctx.color(0), -0.3));
        }
        for (int k = 0; k < 4; ++k) {
            const double mx = (px[k] + px[(k + 1) % 4]) / 2 - cx, my = (py[k] + py[(k + 1) % 4]) / 2 - cy;
            const Rgba face = (mx + my < 0) ? ctx.color(4) : (mx - my < 0 ? ctx.color(3) : ctx.color(2));
            fill_triangle_wrapped(ctx.canvas, cx, cy, px[k], py[k], px[(k + 1) % 4], py[(k + 1) % 4], face);
        }
    }
}

// Roles: gap, stone dark, mid, light, highlight.
void paint_cobbles(PaintContext& ctx) { cell_stones(ctx, 4, 0.55, 1.1, 1.2, 1, 4, 0.3); }

// Roles: gap, stone dark, mid, light, highlight.
void paint_flagstones(PaintContext& ctx) {
    // Courses of slightly different heights, each cut into slabs of uneven width that run on
    // across the tile's side edges; the course heights add up to the tile, so rows line up.
    std::vector<int> heights;
    for (int left = ctx.size; left > 0;) {
        int h = ctx.px(ctx.real(9, 12));
        if (left - h < ctx.px(8)) h = left;
        heights.push_back(h);
        left -= h;
    }
    int y = 0, index = 0;
    for (const int h : heights) {
        std::vector<int> widths;
        for (int left = ctx.size; left > 0;) {
            int w = ctx.px(ctx.real(8, 14));
            if (left - w < ctx.px(7)) w = left;
            widths.push_back(w);
            left -= w;
        }
        int x = ctx.pick(0, ctx.size - 1);
        for (const int w : widths) {
            dressed_slab(ctx, {x, y, w, h}, ctx.real(0.3, 0.7), index++, 1, 4, true);
            x += w;
        }
        y += h;
    }
    for (int i = 0; i < 2; ++i) {
        crack(ctx, ctx.pick(0, ctx.size - 1), ctx.pick(0, ctx.size - 1), ctx.px(5), ctx.color(0), ctx.color(3));
    }
}

// Roles: gap, marble dark, mid, light, highlight, gold dark, gold light.
void paint_shrine(PaintContext& ctx) {
    // A small altar on a veined marble floor, a gilded fire bowl on top: it reads as a place of
    // worship at every zoom, and the floor around it still joins its neighbours without a seam.
    noisy_fill(ctx, 2, 4, 4, 0.2, 0.8, 0.4);
    const double u = ctx.unit();
    auto box = [&](double x0, double y0, double x1, double y1, Rgba c) {
        for (int y = static_cast<int>(y0 * u); y < static_cast<int>(y1 * u); ++y)
            for (int x = static_cast<int>(x0 * u); x < static_cast<int>(x1 * u); ++x) ctx.canvas.set(x, y, c);
    };
    box(8, 26, 25, 28, shade(ctx.color(0), 0.3));     // its shadow on the floor
    box(9, 15, 23, 27, ctx.color(2));                 // the block
    box(20, 15, 23, 27, ctx.color(1));                // its side in shade
    box(9, 19, 23, 20.5, ctx.color(5));               // a gilded band
    box(7, 12, 25, 15, ctx.color(4));                 // the table slab
    box(7, 14, 25, 15, ctx.color(3));
    box(12, 9, 20, 12, ctx.color(5));                 // the fire bowl
    box(13, 9, 19, 10, ctx.color(6));
    fill_triangle_wrapped(ctx.canvas, 16 * u, 2 * u, 12.5 * u, 9 * u, 19.5 * u, 9 * u, ctx.color(6));
    fill_triangle_wrapped(ctx.canvas, 16 * u, 5 * u, 14 * u, 9 * u, 18 * u, 9 * u, ctx.color(4));
}

// Roles: mortar, brick dark, mid, light, highlight.
void paint_bricks(PaintContext& ctx) {
    const int h = std::max(2, ctx.size / 4);
    const int w = std::max(4, ctx.size / 2);
    int index = 0;
    for (int row = 0; row < ctx.size / h; ++row) {
        const int offset = (row % 2) ? w / 2 : 0;
        for (int col = 0; col < ctx.size / w; ++col) {
            dressed_slab(ctx, {col * w + offset, row * h, w, h}, ctx.real(0.3, 0.7), index++, 1, 4, true);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const int x = ctx.pick(0, ctx.size - 1), y = ctx.pick(0, ctx.size - 1);
        ctx.canvas.set_wrapped(x, y, ctx.color(1));
        ctx.canvas.set_wrapped(x + 1, y, ctx.color(0));
    }
}

// Roles: joint, block dark, mid, light, highlight, moss.
void paint_blocks(PaintContext& ctx) {
    const int h = std::max(2, ctx.size / 2);
    const int w = std::max(4, ctx.size / 2);
    int index = 0;
    for (int row = 0; row < ctx.size / h; ++row) {
        const int offset = (row % 2) ? w / 2 : 0;
        for (int col = 0; col < ctx.size / w; ++col) {
            dressed_slab(ctx, {col * w + offset, row * h, w, h}, ctx.real(0.3, 0.6), index++, 1, 4, true);
        }
    }
    // Heavy blocks: a second, inner bevel and damp moss creeping out of the joints.
    for (int row = 0; row < ctx.size / h; ++row) {
        const int offset = (row % 2) ? w / 2 : 0;
        for (int col = 0; col < ctx.size / w; ++col) {
            const int x = col * w + offset, y = row * h;
            for (int i = 1; i < w - 2; ++i) ctx.canvas.set_wrapped(x + i, y + 1, mix(ctx.color(3), ctx.color(4), 0.3));
            for (int j = 2; j < h - 2; ++j) ctx.canvas.set_wrapped(x + 1, y + j, ctx.color(3));
        }
    }
    crack(ctx, ctx.pick(0, ctx.size - 1), ctx.pick(0, ctx.size - 1), ctx.px(6), ctx.color(0), ctx.color(2));
    for (int i = 0; i < 6; ++i) {
        const int x = ctx.pick(0, ctx.size - 1);
        const int y = (ctx.pick(0, 1) * h + h - 1);
        ctx.canvas.set_wrapped(x, y, ctx.color(5));
        ctx.canvas.set_wrapped(x + 1, y, ctx.color(5));
        ctx.canvas.set_wrapped(x, y - 1, shade(ctx.color(5), 0.25));
    }
}

// Roles: gap, wood dark, mid, light, nail.
void paint_planks(PaintContext& ctx) {
    const int h = std::max(2, ctx.size / 4);
    const TileNoise grain(hash_ints(ctx.seed, 131), ctx.size, 2, 16);
    const std::vector<Rgba> wood = ctx.ramp(1, 3);
    for (int row = 0; row < ctx.size / h; ++row) {
        // Boards a whole tile long, butt joints staggered from row to row.
        const int joint = ((row % 2) ? ctx.size / 2 : 0) + ctx.pick(-ctx.size / 6, ctx.size / 6);
        const double tone = ctx.real(0.35, 0.65);
        for (int j = 0; j < h; ++j) {
            const int y = row * h + j;
            for (int x = 0; x < ctx.size; ++x) {
                const int along = ((x - joint) % ctx.size + ctx.size) % ctx.size;
                Rgba c;
                if (j == h - 1 || along == 0) {
                    c = ctx.color(0);
                } else if (j == 0) {
                    c = ctx.color(3);
                } else {
                    // The far end of the board is a shade apart, as two boards never quite match.
                    const double end = along > ctx.size * 3 / 4 ? -0.08 : 0.0;
                    c = ramp_pick(wood, tone + end + (grain.value(x, y) - 0.5) * 0.9, x, y, 0.3);
                }
                ctx.canvas.set(x, y, c);
            }
        }
        ctx.canvas.set_wrapped(joint + 1, row * h + 2, ctx.color(4));
        ctx.canvas.set_wrapped(joint + 1, row * h + h - 3, ctx.color(4));
        ctx.canvas.set_wrapped(joint - 1, row * h + 2, ctx.color(4));
        ctx.canvas.set_wrapped(joint - 1, row * h + h - 3, ctx.color(4));
    }
}

// Roles: gap, wood dark, mid, light, nail.
void paint_bridge(PaintContext& ctx) {
    const TileNoise grain(hash_ints(ctx.seed, 141), ctx.size, 2, 16);
    const std::vector<Rgba> wood = ctx.ramp(1, 3);
    // Whole boards laid across, a dark gap of open water between each, nailed to two stringers.
    const int boards = 5;
    for (int b = 0; b < boards; ++b) {
        const int top = b * ctx.size / boards;
        const int pitch = (b + 1) * ctx.size / boards - top;
        const double tone = ctx.real(0.3, 0.7);
        const int wobble = ctx.pick(0, 1);
        for (int j = 0; j < pitch; ++j) {
            const int y = top + j;
            for (int x = 0; x < ctx.size; ++x) {
                Rgba c;
                if (j >= pitch - 1 - wobble * ((x / 8) % 2)) {
                    c = ctx.color(0);
                } else if (j == 0) {
                    c = ctx.color(3);
                } else {
                    c = ramp_pick(wood, tone + (grain.value(x, y) - 0.5) * 0.9, x, y, 0.3);
                }
                ctx.canvas.set(x, y, c);
            }
        }
        for (const int sx : {ctx.size / 4, ctx.size * 3 / 4}) {
            ctx.canvas.set_wrapped(sx, top + 1, ctx.color(4));
            ctx.canvas.set_wrapped(sx, top + 2, ctx.color(1));
        }
    }
}

}  // namespace tw::art
