/*
 * Paints an icon by rasterising the layers of an entry, colouring each and stacking them into one
 * figure, then working out its surroundings from that figure's alpha. The widened alpha serves as
 * the outline and, blurred and shifted, as the shadow, so both follow the combined figure and not
 * single layers. The result is composed back to front: backdrop, shadow, outline, figure. Painting
 * stops at the first layer that fails, while the separate name check walks the whole manifest and
 * gathers its errors.
 */
#include "art/icon_painter.hpp"

#include <algorithm>
#include <cmath>

#include "art/icon_raster.hpp"

namespace tw::art {

namespace {

// Grey-scale dilation of the alpha channel by a disc: the outline hugs the figure's own
// anti-aliased edge.
std::vector<double> dilate_alpha(const PixelCanvas& c, int radius) {
    const int w = c.width(), h = c.height();
    std::vector<double> out(static_cast<size_t>(w) * h, 0.0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double best = 0;
            // Coverage cannot exceed 1, so stopping at a full value saves rows without changing
            // the result. With radius 1 the centre weighs 1, a side neighbour 0.5 and a diagonal
            // one about 0.09.
            for (int j = -radius; j <= radius && best < 1.0; ++j) {
                for (int i = -radius; i <= radius; ++i) {
                    const double d = std::sqrt(static_cast<double>(i * i + j * j));
                    if (d > radius + 0.5) continue;
                    // The disc's own rim is soft, so the outline keeps a smooth outer edge.
                    const double edge = std::clamp(radius + 0.5 - d, 0.0, 1.0);
                    best = std::max(best, c.at(x + i, y + j).a / 255.0 * edge);
                }
            }
            out[static_cast<size_t>(y) * w + x] = best;
        }
    }
    return out;
}

// Blurs in two passes, rows and then columns. Cells beyond the border add nothing but still count
// in the divisor, so values fade there. With radius 1 a lone 1.0 becomes three cells of 1/3, then
// a 3 by 3 block of 1/9.
std::vector<double> box_blur(const std::vector<double>& a, int w, int h, int radius) {
    std::vector<double> tmp(a.size()), out(a.size());
    const double n = 2.0 * radius + 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int xx = x + i;
                if (xx >= 0 && xx < w) s += a[static_cast<size_t>(y) * w + xx];
            }
            tmp[static_cast<size_t>(y) * w + x] = s / n;
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int j = -radius; j <= radius; ++j) {
                const int yy = y + j;
                if (yy >= 0 && yy < h) s += tmp[static_cast<size_t>(yy) * w + x];
            }
            out[static_cast<size_t>(y) * w + x] = s / n;
        }
    }
    return out;
}

// A silhouette coloured with a top-to-bottom gradient of its fill.
PixelCanvas colour_silhouette(const PixelCanvas& silhouette, Rgba fill, double gradient) {
    PixelCanvas out(silhouette.width(), silhouette.height());
    int top = silhouette.height(), bottom = 0;
    for (int y = 0; y < silhouette.height(); ++y) {
        for (int x = 0; x < silhouette.width(); ++x) {
            if (silhouette.at(x, y).a) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // At least 1, so a figure one row high, or an empty one where `top` was never lowered, does
    // not divide by zero or turn the gradient over.
    const double span = std::max(1, bottom - top);
    for (int y = 0; y < silhouette.height(); ++y) {
        const double t = (y - top) / span;  // 0 at the top of the figure, 1 at its foot
        // A gradient of 0.2 shades by +0.2 at the top, 0 halfway and -0.2 at the foot.
        const Rgba c = shade(fill, gradient * (1.0 - 2.0 * t));
        for (int x = 0; x < silhouette.width(); ++x) {
            const uint8_t a = silhouette.at(x, y).a;
            if (a) out.set(x, y, with_alpha(c, static_cast<uint8_t>(a * fill.a / 255)));
        }
    }
    return out;
}

// Width stands for both axes, so the canvas must be square. Any shape name other than
// "rounded_square" gives a disc.
void draw_backdrop(PixelCanvas& canvas, const Backdrop& b) {
    const int s = canvas.width();
    const double c = s / 2.0;
    if (b.shape == "rounded_square") {
        // Here the radius is a fraction of half the side: 0.5 on a 64 pixel canvas rounds the
        // corners by 16 pixels. For the disc below it is a fraction of the whole side, so 0.5
        // gives 32.
        const double corner = std::max(2.0, b.radius * s * 0.5);
        const double half = s / 2.0 - 0.5;
        for (int y = 0; y < s; ++y) {
            for (int x = 0; x < s; ++x) {
                // Signed distance to a rounded square, for a smooth anti-aliased edge.
                const double qx = std::fabs(x + 0.5 - c) - (half - corner);
                const double qy = std::fabs(y + 0.5 - c) - (half - corner);
                const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - corner;
                const double cover = std::clamp(0.5 - outside, 0.0, 1.0);
                if (cover <= 0) continue;
                Rgba col = mix(b.inner, b.outer, static_cast<double>(y) / s);
                // `outside` is negative within the shape, so this picks the band just inside the
                // edge. Only the colour changes; the coverage still softens the border.
                if (b.rim && outside > -b.rim_width) col = *b.rim;
                canvas.blend(x, y, col, cover);
            }
        }
        return;
    }
    const double r = b.radius * s;
    for (int y = 0; y < s; ++y) {
        for (int x = 0; x < s; ++x) {
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
            const double cover = std::clamp(r + 0.5 - d, 0.0, 1.0);
            if (cover <= 0) continue;
            // The power holds the inner colour longer: halfway out the mix is about 0.35, not 0.5.
            Rgba col = mix(b.inner, b.outer, std::pow(d / r, 1.5));
            if (b.rim && d > r - b.rim_width) col = *b.rim;
            canvas.blend(x, y, col, cover);
        }
    }
}

}  // namespace

void check_icon_names(const ArtManifest& manifest, const IconSets& sets, std::vector<std::string>& errors) {
    for (const IconEntry& e : manifest.icons) {
        for (const IconLayer& l : e.layers) {
            auto set = sets.find(l.set);
            if (set == sets.end()) continue;  // a set that failed to load is reported once, by the loader
            // The lookup follows aliases, so an alias that leads to no icon is reported too, as it
            // would also fail in paint_icon.
            if (!set->second.contains(l.icon)) {
                errors.push_back("icon '" + e.name + "': the icon set '" + l.set + "' has no icon named '" + l.icon + "'");
            }
        }
    }
}

PixelCanvas paint_icon(const IconEntry& entry, const IconStyle& style, const IconSets& sets, std::string* error) {
    const int s = style.size;
    const int box = s - 2 * style.padding;

    // The figure: every layer rasterised, coloured and placed in the drawing box.
    PixelCanvas figure(s, s);
    for (const IconLayer& layer : entry.layers) {
        auto set = sets.find(layer.set);
        std::optional<IconShape> shape = set == sets.end() ? std::nullopt : set->second.find(layer.icon);
        if (!shape) {
            if (error) *error = "icon '" + entry.name + "': no icon '" + layer.set + ":" + layer.icon + "'";
            return {};
        }
        // Toggled, not set, because the set may already mirror this icon. `shape` is a copy, so
        // the shared set stays as loaded.
        if (layer.flip) shape->h_flip = !shape->h_flip;
        const int size = std::max(4, static_cast<int>(std::lround(box * layer.scale)));
        PixelCanvas silhouette = rasterise_icon(*shape, size, error);
        if (silhouette.empty()) return {};
        // Offsets are fractions of the padded box, measured from the centre. With s 64, box 52,
        // size 26 and dx 0.25, x is 19 + 13 = 32.
        const int x = (s - size) / 2 + static_cast<int>(std::lround(layer.dx * box));
        const int y = (s - size) / 2 + static_cast<int>(std::lround(layer.dy * box));
        figure.draw(colour_silhouette(silhouette, layer.fill, style.gradient), x, y);
    }

    // Bevel: pixels whose upper-left neighbour is outside the figure catch the light.
    if (style.bevel > 0) {
        PixelCanvas lit = figure;
        for (int y = 0; y < s; ++y) {
            for (int x = 0; x < s; ++x) {
                const Rgba c = figure.at(x, y);
                if (c.a < 128) continue;
                // The most transparent of the three neighbours decides: alpha 51 gives 0.8 of the
                // bevel, three opaque ones give none. Border pixels make at() read outside the
                // canvas, so it must accept such coordinates.
                const double open = 1.0 - std::min(figure.at(x - 1, y - 1).a, std::min(figure.at(x, y - 1).a, figure.at(x - 1, y).a)) / 255.0;
                if (open > 0) lit.set(x, y, with_alpha(shade(c, style.bevel * open), c.a));
            }
        }
        figure = std::move(lit);
    }

    // The ring is filled, not hollow: it also covers the figure's inside, which is why the figure
    // has to be drawn last.
    const std::vector<double> ring = dilate_alpha(figure, std::max(0, style.outline_width));
    PixelCanvas out(s, s);
    if (style.backdrop) draw_backdrop(out, *style.backdrop);
    if (style.shadow) {
        const std::vector<double> soft = box_blur(ring, s, s, 1);
        for (int y = 0; y < s; ++y) {
            for (int x = 0; x < s; ++x) {
                // Looks back to the source pixel, so a positive offset moves the shadow right and
                // down: with dx 2, pixel 10 reads 8. The range test guards the plain vector index.
                const int sx = x - style.shadow_dx, sy = y - style.shadow_dy;
                if (sx < 0 || sy < 0 || sx >= s || sy >= s) continue;
                out.blend(x, y, *style.shadow, soft[static_cast<size_t>(sy) * s + sx]);
            }
        }
    }
    for (int y = 0; y < s; ++y) {
        for (int x = 0; x < s; ++x) out.blend(x, y, style.outline, ring[static_cast<size_t>(y) * s + x]);
    }
    out.draw(figure, 0, 0);
    return out;
}

}  // namespace tw::art
