#include "art/nature_painters.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "art/tile_brush.hpp"
#include "art/tile_noise.hpp"

namespace tw::art {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

// Fills the whole tile with fractal noise quantised to colours first..last. `low` and `high`
// squeeze the noise into part of the ramp (most ground sits in its middle shades).
void noisy_ground(PaintContext& ctx, size_t first, size_t last, int cells, int octaves, double low = 0.0,
                  double high = 1.0, double spread = 0.4) {
    const TileFractal noise(hash_ints(ctx.seed, 11), ctx.size, cells, octaves);
    const std::vector<Rgba> ramp = ctx.ramp(first, last);
    for (int y = 0; y < ctx.size; ++y) {
        for (int x = 0; x < ctx.size; ++x) {
            // Fractal sums bunch around 0.5; stretch them so the whole ramp gets used.
            const double n = std::clamp((noise.value(x, y) - 0.5) * 1.8 + 0.5, 0.0, 1.0);
            ctx.canvas.set(x, y, ramp_pick(ramp, low + (high - low) * n, x, y, spread));
        }
    }
}

// Jittered grid positions: one point per cell, in shuffled order so overlaps do not all fall one way.
struct Spot {
    double x, y;
};
std::vector<Spot> scatter(PaintContext& ctx, int cols, int rows, double jitter, bool stagger = false) {
    std::vector<Spot> out;
    const double cw = static_cast<double>(ctx.size) / cols;
    const double ch = static_cast<double>(ctx.size) / rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const double shift = (stagger && (r % 2)) ? cw / 2 : 0.0;
            const double jx = ctx.real(-0.5, 0.5) * jitter;
            const double jy = ctx.real(-0.5, 0.5) * jitter;
            out.push_back({(c + 0.5 + jx) * cw + shift, (r + 0.5 + jy) * ch});
        }
    }
    return out;
}

// A round leafy crown lit from the upper left: colours first..last of the context as its ramp.
void leafy_crown(PaintContext& ctx, double cx, double cy, double r, size_t first, size_t last, double leafiness) {
    const TileNoise leaves(hash_ints(ctx.seed, 31), ctx.size, std::max(4, ctx.size / 4));
    const std::vector<Rgba> ramp = ctx.ramp(first, last);
    const double lx = -0.55, ly = -0.65, lz = 0.52;
    const int x0 = static_cast<int>(std::floor(cx - r)), x1 = static_cast<int>(std::ceil(cx + r));
    const int y0 = static_cast<int>(std::floor(cy - r)), y1 = static_cast<int>(std::ceil(cy + r));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double nx = (x + 0.5 - cx) / r;
            const double ny = (y + 0.5 - cy) / r;
            const double d2 = nx * nx + ny * ny;
            // A ragged rim: leaf clumps poke out of the circle or bite into it.
            const double rim = 1.0 + (leaves.value(x, y) - 0.5) * 0.5 * leafiness;
            if (d2 > rim * rim) continue;
            const double nz = std::sqrt(std::max(0.0, 1.0 - std::min(d2, 1.0)));
            double lum = nx * lx + ny * ly + nz * lz;
            lum = 0.5 + 0.5 * lum + (leaves.value(x * 1.0, y * 1.0) - 0.5) * 0.6 * leafiness;
            ctx.canvas.set_wrapped(x, y, ramp_pick(ramp, lum, x, y, 0.5));
        }
    }
}

// A short tuft of grass blades rooted at (x, y).
void grass_tuft(PaintContext& ctx, int x, int y, Rgba blade, Rgba shadow) {
    switch (ctx.pick(0, 2)) {
        case 0:  // a single upright blade
            ctx.canvas.set_wrapped(x, y - 1, blade);
            ctx.canvas.set_wrapped(x, y, blade);
            ctx.canvas.set_wrapped(x, y + 1, shadow);
            break;
        case 1:  // a V of two blades
            ctx.canvas.set_wrapped(x - 1, y - 1, blade);
            ctx.canvas.set_wrapped(x + 1, y - 1, blade);
            ctx.canvas.set_wrapped(x, y, blade);
            ctx.canvas.set_wrapped(x, y + 1, shadow);
            break;
        default:  // three blades, the middle one tall
            ctx.canvas.set_wrapped(x, y - 2, blade);
            ctx.canvas.set_wrapped(x, y - 1, blade);
            ctx.canvas.set_wrapped(x - 1, y, blade);
            ctx.canvas.set_wrapped(x + 1, y, blade);
            ctx.canvas.set_wrapped(x, y, shadow);
            ctx.canvas.set_wrapped(x, y + 1, shadow);
            break;
    }
}

void grass_base(PaintContext& ctx, int tufts) {
    noisy_ground(ctx, 0, 2, 4, 3, 0.3, 0.9);
    for (const Spot& s : scatter(ctx, 4, 4, 0.9)) {
        if (tufts-- <= 0) break;
        grass_tuft(ctx, static_cast<int>(s.x), static_cast<int>(s.y), ctx.color(3), ctx.color(0));
    }
}

// A small wave crest: a bright cap with darker shoulders.
void wave_crest(PaintContext& ctx, int x, int y, int len, Rgba crest, Rgba shoulder) {
    for (int i = 0; i < len; ++i) ctx.canvas.set_wrapped(x + i, y, crest);
    ctx.canvas.set_wrapped(x - 1, y + 1, shoulder);
    ctx.canvas.set_wrapped(x + len, y + 1, shoulder);
}

// A one-pixel ring (bubble) with a bright glint at its upper left.
void bubble(PaintContext& ctx, int x, int y, Rgba ring, Rgba glint) {
    ctx.canvas.set_wrapped(x, y - 1, ring);
    ctx.canvas.set_wrapped(x - 1, y, ring);
    ctx.canvas.set_wrapped(x + 1, y, ring);
    ctx.canvas.set_wrapped(x, y + 1, ring);
    ctx.canvas.set_wrapped(x - 1, y - 1, glint);
}

}  // namespace

// Roles: dark, mid, light grass, blade highlight.
void paint_grass(PaintContext& ctx) { grass_base(ctx, 14); }

// Roles: dark, mid, light grass, blade highlight, then three flower colours.
void paint_meadow(PaintContext& ctx) {
    grass_base(ctx, 9);
    const Rgba petals[3] = {ctx.color(4), ctx.color(5), ctx.color(6)};
    int n = 0;
    for (const Spot& s : scatter(ctx, 3, 3, 0.8, true)) {
        const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
        const Rgba p = petals[(n++) % 3];
        ctx.canvas.set_wrapped(x, y - 1, p);
        ctx.canvas.set_wrapped(x - 1, y, p);
        ctx.canvas.set_wrapped(x + 1, y, p);
        ctx.canvas.set_wrapped(x, y + 1, ctx.color(0));
        ctx.canvas.set_wrapped(x, y, shade(p, 0.6));
    }
}

// Roles: forest floor dark, floor mid, leaf dark, leaf mid, leaf light, leaf highlight.
void paint_forest(PaintContext& ctx) {
    noisy_ground(ctx, 0, 1, 4, 2, 0.0, 1.0);
    std::vector<Spot> trees = scatter(ctx, 2, 2, 0.7, true);
    std::sort(trees.begin(), trees.end(), [](const Spot& a, const Spot& b) { return a.y < b.y; });
    std::vector<double> radii;
    for (size_t i = 0; i < trees.size(); ++i) radii.push_back(ctx.real(7.0, 9.0) * ctx.unit());
    // Shadows first, cast down and to the right, so every crown sits on its own dark pool.
    for (size_t i = 0; i < trees.size(); ++i) {
        fill_disc_wrapped(ctx.canvas, trees[i].x + 1.5 * ctx.unit(), trees[i].y + 2.5 * ctx.unit(), radii[i],
                          with_alpha(shade(ctx.color(0), -0.45), 200));
    }
    for (size_t i = 0; i < trees.size(); ++i) leafy_crown(ctx, trees[i].x, trees[i].y, radii[i], 2, 5, 1.0);
}

// Roles: floor dark, floor mid, needle dark, needle mid, needle light, trunk.
void paint_pine_forest(PaintContext& ctx) {
    noisy_ground(ctx, 0, 1, 4, 2);
    std::vector<Spot> trees = scatter(ctx, 3, 2, 0.6, true);
    std::sort(trees.begin(), trees.end(), [](const Spot& a, const Spot& b) { return a.y < b.y; });
    const double u = ctx.unit();
    for (const Spot& t : trees) {
        const double h = ctx.real(13.0, 16.0) * u;
        const double w = h * 0.7;
        const double top = t.y - h * 0.55;
        const double base = t.y + h * 0.45;
        fill_ellipse_wrapped(ctx.canvas, t.x + 2 * u, base, w * 0.55, 2.0 * u, with_alpha(shade(ctx.color(0), -0.5), 210));
        fill_rect_wrapped(ctx.canvas, static_cast<int>(t.x), static_cast<int>(base - 1 * u), ctx.px(1), ctx.px(2),
                          ctx.color(5));
        // Three tiers, each a dark outline triangle with a lit left half and a shaded right half.
        for (int tier = 0; tier < 3; ++tier) {
            const double ty = top + tier * h * 0.26;
            const double tw = w * (0.55 + 0.22 * tier);
            const double tb = ty + h * 0.46;
            fill_triangle_wrapped(ctx.canvas, t.x, ty - 1, t.x - tw / 2 - 1, tb + 1, t.x + tw / 2 + 1, tb + 1, ctx.color(2));
            fill_triangle_wrapped(ctx.canvas, t.x, ty, t.x - tw / 2, tb, t.x, tb, ctx.color(4));
            fill_triangle_wrapped(ctx.canvas, t.x, ty, t.x, tb, t.x + tw / 2, tb, ctx.color(3));
        }
    }
}

// Roles: ground dark, leaf dark, leaf mid, leaf light, leaf highlight, twig, berry.
void paint_thicket(PaintContext& ctx) {
    noisy_ground(ctx, 0, 1, 4, 2);
    std::vector<Spot> bushes = scatter(ctx, 4, 4, 0.9, true);
    for (const Spot& b : bushes) {
        fill_disc_wrapped(ctx.canvas, b.x + 1, b.y + 1.5, 4.8 * ctx.unit(), shade(ctx.color(0), -0.35));
    }
    for (const Spot& b : bushes) leafy_crown(ctx, b.x, b.y, ctx.real(3.8, 5.2) * ctx.unit(), 1, 4, 1.4);
    // Bare thorny twigs poking out between the bushes, and a few berries.
    for (int i = 0; i < 5; ++i) {
        const int x = ctx.pick(0, ctx.size - 1), y = ctx.pick(0, ctx.size - 1);
        const int dx = ctx.pick(0, 1) ? 1 : -1;
        draw_line_wrapped(ctx.canvas, x, y, x + dx * ctx.px(3), y - ctx.px(2), ctx.color(5));
    }
    for (int i = 0; i < 3; ++i) {
        ctx.canvas.set_wrapped(ctx.pick(0, ctx.size - 1), ctx.pick(0, ctx.size - 1), ctx.color(6));
    }
}

// Roles: grass dark, grass mid, grass light, hill shadow, hill light.
void paint_hills(PaintContext& ctx) {
    noisy_ground(ctx, 0, 2, 4, 2, 0.3, 0.8);
    std::vector<Spot> mounds = scatter(ctx, 2, 2, 0.5, true);
    std::sort(mounds.begin(), mounds.end(), [](const Spot& a, const Spot& b) { return a.y < b.y; });
    const std::vector<Rgba> ramp = {ctx.color(3), ctx.color(0), ctx.color(1), ctx.color(2), ctx.color(4)};
    const double u = ctx.unit();
    for (const Spot& m : mounds) {
        const double rx = ctx.real(7.5, 9.5) * u, ry = ctx.real(5.5, 7.0) * u;
        // A dome: the upper half of an ellipse, with its foot in shadow.
        const int x0 = static_cast<int>(std::floor(m.x - rx)), x1 = static_cast<int>(std::ceil(m.x + rx));
        const int y0 = static_cast<int>(std::floor(m.y - ry));
        for (int y = y0; y <= static_cast<int>(m.y) + 1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double nx = (x + 0.5 - m.x) / rx, ny = (y + 0.5 - m.y) / ry;
                if (nx * nx + ny * ny > 1.0) continue;
                if (y > static_cast<int>(m.y)) {
                    ctx.canvas.set_wrapped(x, y, ctx.color(3));
                    continue;
                }
                const double lum = 0.55 - 0.55 * nx - 0.25 * ny - (ny > -0.25 ? 0.15 : 0.0);
                ctx.canvas.set_wrapped(x, y, ramp_pick(ramp, lum, x, y, 0.5));
            }
        }
        // A dark rim down the shaded flank reads as the hill's edge.
        for (int x = x0; x <= x1; ++x) {
            const double nx = (x + 0.5 - m.x) / rx;
            if (std::fabs(nx) > 1.0 || nx < 0.15) continue;
            const int y = static_cast<int>(std::floor(m.y - ry * std::sqrt(1.0 - nx * nx)));
            ctx.canvas.set_wrapped(x, y, ctx.color(3));
        }
    }
    for (const Spot& s : scatter(ctx, 3, 3, 0.9)) {
        if (ctx.pick(0, 2) == 0) grass_tuft(ctx, static_cast<int>(s.x), static_cast<int>(s.y), ctx.color(2), ctx.color(0));
    }
}

// Roles: sand dark, mid, light, highlight.
void paint_sand(PaintContext& ctx) {
    noisy_ground(ctx, 1, 2, 3, 2, 0.15, 0.85, 0.5);
    const TileNoise gaps(hash_ints(ctx.seed, 5), ctx.size, 3);
    // Wind ripples: long gentle crests, lit on the windward side, a shadow in the lee.
    const int ripples = 3;
    for (int k = 0; k < ripples; ++k) {
        const double y0 = (k + 0.5) * ctx.size / ripples + ctx.real(-1.5, 1.5);
        const double phase = ctx.real(0, TAU);
        for (int x = 0; x < ctx.size; ++x) {
            if (gaps.value(x, y0 * 4) < 0.32) continue;
            const int y = static_cast<int>(std::lround(y0 + 1.2 * ctx.unit() * std::sin(TAU * x / ctx.size + phase)));
            ctx.canvas.set_wrapped(x, y, ctx.color(3));
            ctx.canvas.set_wrapped(x, y + 1, ctx.color(0));
        }
    }
    for (int i = 0; i < 8; ++i) ctx.canvas.set_wrapped(ctx.pick(0, ctx.size - 1), ctx.pick(0, ctx.size - 1), ctx.color(0));
}

// Roles: shadow, mid, light, white.
void paint_snow(PaintContext& ctx) {
    noisy_ground(ctx, 1, 3, 3, 3, 0.35, 1.0, 0.6);
    const double u = ctx.unit();
    // Soft drifts: a bright crest over a blue shadow.
    for (const Spot& s : scatter(ctx, 2, 2, 0.8, true)) {
        const int len = ctx.px(ctx.real(5, 9));
        const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
        for (int i = 0; i < len; ++i) {
            const int bump = (i == 0 || i == len - 1) ? 1 : 0;
            ctx.canvas.set_wrapped(x + i, y + bump, ctx.color(0));
            ctx.canvas.set_wrapped(x + i, y - 1 + bump, ctx.color(3));
        }
        ctx.canvas.set_wrapped(x + len / 2, y + static_cast<int>(1 * u), ctx.color(1));
    }
    for (int i = 0; i < 5; ++i) {
        const int x = ctx.pick(0, ctx.size - 1), y = ctx.pick(0, ctx.size - 1);
        ctx.canvas.set_wrapped(x, y, ctx.color(3));
        ctx.canvas.set_wrapped(x + 1, y + 1, ctx.color(1));
    }
}

// Roles: ash dark, mid, light, ember, ember glow.
void paint_ash(PaintContext& ctx) {
    noisy_ground(ctx, 0, 2, 4, 3, 0.15, 0.95, 0.6);
    for (int i = 0; i < 14; ++i) {
        const int x = ctx.pick(0, ctx.size - 1), y = ctx.pick(0, ctx.size - 1);
        ctx.canvas.set_wrapped(x, y, ctx.pick(0, 1) ? ctx.color(0) : ctx.color(2));
    }
    // Charred cracks and a few embers still glowing in them.
    for (int i = 0; i < 2; ++i) {
        int x = ctx.pick(0, ctx.size - 1), y = ctx.pick(0, ctx.size - 1);
        for (int step = 0; step < ctx.px(7); ++step) {
            ctx.canvas.set_wrapped(x, y, shade(ctx.color(0), -0.3));
            x += ctx.pick(0, 1) ? 1 : 0;
            y += ctx.pick(-1, 1);
            if (step == 3) {
                ctx.canvas.set_wrapped(x, y, ctx.color(3));
                ctx.canvas.set_wrapped(x + 1, y, ctx.color(4));
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int x = ctx.pick(0, ctx.size - 1), y = ctx.pick(0, ctx.size - 1);
        ctx.canvas.set_wrapped(x, y, ctx.color(4));
        ctx.canvas.set_wrapped(x + 1, y, ctx.color(3));
        ctx.canvas.set_wrapped(x, y + 1, ctx.color(3));
    }
}

// Roles: dirt dark, mid, light, pebble.
void paint_dirt(PaintContext& ctx) {
    noisy_ground(ctx, 0, 2, 4, 3, 0.2, 0.85, 0.5);
    for (const Spot& s : scatter(ctx, 3, 3, 1.0)) {
        const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
        ctx.canvas.set_wrapped(x, y, ctx.color(3));
        if (ctx.pick(0, 1)) ctx.canvas.set_wrapped(x + 1, y, ctx.color(3));
        ctx.canvas.set_wrapped(x, y + 1, ctx.color(0));
        ctx.canvas.set_wrapped(x + 1, y + 1, ctx.color(0));
    }
    for (int i = 0; i < 10; ++i) {
        ctx.canvas.set_wrapped(ctx.pick(0, ctx.size - 1), ctx.pick(0, ctx.size - 1), ctx.pick(0, 1) ? ctx.color(0) : ctx.color(2));
    }
}

// Roles: soil dark, soil mid, soil light, crop dark, crop light.
void paint_farmland(PaintContext& ctx) {
    const TileNoise noise(hash_ints(ctx.seed, 3), ctx.size, 8);
    const std::vector<Rgba> soil = ctx.ramp(0, 2);
    const int period = std::max(2, ctx.px(4));
    for (int y = 0; y < ctx.size; ++y) {
        // Each furrow: a sunlit ridge, its flank, then the trough.
        const int r = y % period;
        const double base = r == 0 ? 0.9 : (r == period - 1 ? 0.05 : 0.5);
        for (int x = 0; x < ctx.size; ++x) {
            ctx.canvas.set(x, y, ramp_pick(soil, base + (noise.value(x, y) - 0.5) * 0.5, x, y, 0.6));
        }
    }
    // Rows of young crops on every other ridge.
    for (int row = 0; row < ctx.size / period; row += 2) {
        const int y = row * period;
        const int offset = ctx.pick(0, 3);
        for (int x = offset; x < ctx.size; x += ctx.px(4)) {
            if (ctx.pick(0, 5) == 0) continue;
            ctx.canvas.set_wrapped(x, y, ctx.color(4));
            ctx.canvas.set_wrapped(x, y - 1, ctx.color(4));
            ctx.canvas.set_wrapped(x + 1, y, ctx.color(3));
            if (ctx.pick(0, 1)) ctx.canvas.set_wrapped(x - 1, y - 1, ctx.color(3));
        }
    }
}

// Roles: water deep, mid, light, crest.
void paint_water(PaintContext& ctx) {
    noisy_ground(ctx, 0, 2, 2, 3, 0.2, 0.85, 0.7);
    const TileNoise swell(hash_ints(ctx.seed, 9), ctx.size, 2, 4);
    // Long gentle bands of lighter water.
    for (int y = 0; y < ctx.size; ++y) {
        for (int x = 0; x < ctx.size; ++x) {
            if (swell.value(x, y) > 0.72 && bayer4(x, y) < 0.5) ctx.canvas.set(x, y, ctx.color(2));
        }
    }
    for (const Spot& s : scatter(ctx, 3, 3, 0.8, true)) {
        if (ctx.pick(0, 3) == 0) continue;
        wave_crest(ctx, static_cast<int>(s.x), static_cast<int>(s.y), ctx.px(ctx.real(2, 4)), ctx.color(3), ctx.color(2));
    }
}

// Roles: water dark, water mid, muck dark, muck mid, muck light, reed.
void paint_swamp(PaintContext& ctx) {
    const TileFractal noise(hash_ints(ctx.seed, 13), ctx.size, 3, 3);
    const std::vector<Rgba> water = ctx.ramp(0, 1);
    const std::vector<Rgba> muck = ctx.ramp(2, 4);
    for (int y = 0; y < ctx.size; ++y) {
        for (int x = 0; x < ctx.size; ++x) {
            const double n = std::clamp((noise.value(x, y) - 0.5) * 2.0 + 0.5, 0.0, 1.0);
            if (n < 0.5) {
                ctx.canvas.set(x, y, ramp_pick(water, n * 2.0, x, y));
            } else {
                ctx.canvas.set(x, y, ramp_pick(muck, (n - 0.5) * 2.0, x, y, 0.6));
            }
        }
    }
    // Lily pads on the open water and tufts of rushes on the muck.
    auto wet = [&](int x, int y) { return std::clamp((noise.value(x, y) - 0.5) * 2.0 + 0.5, 0.0, 1.0) < 0.42; };
    for (const Spot& s : scatter(ctx, 3, 3, 0.9, true)) {
        const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
        if (wet(x, y) && wet(x + 2, y) && wet(x - 2, y)) {
            fill_ellipse_wrapped(ctx.canvas, x + 0.5, y + 0.5, 1.6 * ctx.unit(), 1.1 * ctx.unit(), ctx.color(4));
            ctx.canvas.set_wrapped(x + 1, y + 1, ctx.color(3));
        } else if (!wet(x, y)) {
            grass_tuft(ctx, x, y, ctx.color(5), ctx.color(2));
        }
    }
}

// Roles: mud dark, mud mid, mud light, pool dark, pool light, bubble.
void paint_bog(PaintContext& ctx) {
    const TileFractal noise(hash_ints(ctx.seed, 17), ctx.size, 3, 3);
    const std::vector<Rgba> mud = ctx.ramp(0, 2);
    const std::vector<Rgba> pool = ctx.ramp(3, 4);
    for (int y = 0; y < ctx.size; ++y) {
        for (int x = 0; x < ctx.size; ++x) {
            const double n = std::clamp((noise.value(x, y) - 0.5) * 2.2 + 0.5, 0.0, 1.0);
            if (n > 0.58) {
                ctx.canvas.set(x, y, ramp_pick(pool, (n - 0.58) / 0.42, x, y));
            } else {
                ctx.canvas.set(x, y, ramp_pick(mud, n / 0.58, x, y, 0.6));
            }
        }
    }
    for (const Spot& s : scatter(ctx, 3, 3, 0.8, true)) {
        if (ctx.pick(0, 2) == 0) continue;
        bubble(ctx, static_cast<int>(s.x), static_cast<int>(s.y), ctx.color(5), shade(ctx.color(5), 0.5));
    }
}

// Roles: crust dark, crust mid, lava dark, lava mid, lava bright.
void paint_lava(PaintContext& ctx) {
    const TileCells cells(hash_ints(ctx.seed, 21), ctx.size, 3, 0.9);
    const TileNoise noise(hash_ints(ctx.seed, 22), ctx.size, 8);
    const std::vector<Rgba> crust = ctx.ramp(0, 1);
    const double u = ctx.unit();
    for (int y = 0; y < ctx.size; ++y) {
        for (int x = 0; x < ctx.size; ++x) {
            const TileCells::Nearest n = cells.nearest(x + 0.5, y + 0.5);
            const double seam = n.d2 - n.d1 + (noise.value(x, y) - 0.5) * 2.0 * u;
            Rgba c;
            if (seam < 1.6 * u) {
                c = ctx.color(4);
            } else if (seam < 3.2 * u) {
                c = ctx.color(3);
            } else if (seam < 4.4 * u) {
                c = (bayer4(x, y) < 0.5) ? ctx.color(2) : ctx.color(3);
            } else if (seam < 5.2 * u) {
                c = ctx.color(2);
            } else {
                // Crust plates, darker toward their middles, lit on the upper-left rim.
                c = ramp_pick(crust, 0.3 + (noise.value(x, y) - 0.5) * 0.8, x, y);
            }
            ctx.canvas.set(x, y, c);
        }
    }
}

// Roles: ice deep, mid, light, shine, crack.
void paint_ice(PaintContext& ctx) {
    noisy_ground(ctx, 0, 2, 2, 2, 0.35, 1.0, 0.8);
    // Diagonal glints: lines of constant x + y wrap onto themselves across the tile.
    for (int k = 0; k < 2; ++k) {
        const int offset = ctx.pick(0, ctx.size - 1);
        const int width = k == 0 ? ctx.px(2) : 1;
        for (int y = 0; y < ctx.size; ++y) {
            for (int x = 0; x < ctx.size; ++x) {
                const int d = ((x + y - offset) % ctx.size + ctx.size) % ctx.size;
                if (d < width && hash_unit(ctx.seed, x / 6, k) > 0.25) ctx.canvas.set(x, y, ctx.color(3));
            }
        }
    }
    for (int i = 0; i < 2; ++i) {
        int x = ctx.pick(0, ctx.size - 1), y = ctx.pick(0, ctx.size - 1);
        const int dx = ctx.pick(0, 1) ? 1 : -1;
        for (int step = 0; step < ctx.px(9); ++step) {
            ctx.canvas.set_wrapped(x, y, ctx.color(4));
            ctx.canvas.set_wrapped(x, y + 1, ctx.color(3));
            x += dx;
            y += ctx.pick(-1, 0);
            if (ctx.pick(0, 3) == 0) x += dx;
        }
    }
}

// Roles: mist dark, mid, light, white.
void paint_mist(PaintContext& ctx) {
    const TileFractal base(hash_ints(ctx.seed, 41), ctx.size, 2, 3);
    const TileNoise warp_x(hash_ints(ctx.seed, 42), ctx.size, 3);
    const TileNoise warp_y(hash_ints(ctx.seed, 43), ctx.size, 3);
    const std::vector<Rgba> ramp = ctx.ramp(0, 3);
    for (int y = 0; y < ctx.size; ++y) {
        for (int x = 0; x < ctx.size; ++x) {
            // Warping the lookup by other periodic noise keeps it periodic and curls it into wisps.
            const double wx = x + (warp_x.value(x, y) - 0.5) * 10 * ctx.unit();
            const double wy = y + (warp_y.value(x, y) - 0.5) * 6 * ctx.unit();
            const double v = std::clamp((base.value(wx, wy) - 0.5) * 2.0 + 0.5, 0.0, 1.0);
            ctx.canvas.set(x, y, ramp_pick(ramp, 0.1 + 0.8 * v, x, y, 0.9));
        }
    }
    // Drifting wisps: short bright streaks along the wind.
    for (const Spot& s : scatter(ctx, 2, 3, 0.9, true)) {
        const int len = ctx.px(ctx.real(5, 9));
        for (int i = 0; i < len; ++i) {
            const bool end = i == 0 || i == len - 1;
            ctx.canvas.set_wrapped(static_cast<int>(s.x) + i, static_cast<int>(s.y), end ? ctx.color(2) : ctx.color(3));
        }
    }
}

}  // namespace tw::art
