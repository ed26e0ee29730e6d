/*
 * Holds the pixel store behind the painted art, with the colour arithmetic that goes with it.
 * Pixels sit row by row in one vector, with straight alpha, and both constructors keep its length
 * equal to width times height, which the unchecked indexing relies on. Plain access tests bounds,
 * while wrapped access folds coordinates into range first and needs a canvas that is not empty.
 * Drawing goes through the single-pixel blend, and both resizes return a new canvas. Surfaces are
 * converted to a fixed RGBA byte layout on the way in and out.
 */
#include "art/pixel_canvas.hpp"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_image.h>

namespace tw::art {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Rounds to nearest and clamps before the cast, since a bare cast would wrap 256 round to 0.
uint8_t clamp_byte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The % operator keeps the sign of v, so -1 with n = 32 gives -1 and is lifted to 31. n must not
// be zero, hence the empty() tests in the callers.
int wrap(int v, int n) {
    int m = v % n;
    return m < 0 ? m + n : m;
}

}  // namespace

std::optional<Rgba> parse_hex_color(std::string_view text) {
    // The length test comes first so that text[0] exists, and an odd length guarantees that each
    // digit at i has a partner at i + 1. With seven characters the fourth byte keeps its 255,
    // meaning opaque.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    uint8_t bytes[4] = {0, 0, 0, 255};
    for (size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
        int hi = hex_digit(text[i]);
        int lo = hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[k] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
}

Rgba mix(Rgba a, Rgba b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {clamp_byte(a.r + (b.r - a.r) * t), clamp_byte(a.g + (b.g - a.g) * t), clamp_byte(a.b + (b.b - a.b) * t),
            clamp_byte(a.a + (b.a - a.a) * t)};
}

Rgba shade(Rgba c, double amount) {
    // The target carries the alpha of c, so mixing towards it leaves transparency unchanged.
    // Amounts beyond 1 or -1 end at pure white or black.
    Rgba target = amount >= 0 ? Rgba{255, 255, 255, c.a} : Rgba{0, 0, 0, c.a};
    return mix(c, target, std::fabs(amount));
}

Rgba with_alpha(Rgba c, uint8_t alpha) {
    c.a = alpha;
    return c;
}

PixelCanvas::PixelCanvas(int width, int height, Rgba fill)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

Rgba PixelCanvas::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    return pixels_[index(x, y)];
}

void PixelCanvas::set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[index(x, y)] = c;
}

void PixelCanvas::blend(int x, int y, Rgba c, double coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    double sa = c.a / 255.0 * std::clamp(coverage, 0.0, 1.0);
    if (sa <= 0.0) return;
    Rgba& d = pixels_[index(x, y)];
    double da = d.a / 255.0;
    double oa = sa + da * (1.0 - sa);
    if (oa <= 0.0) {
        d = {0, 0, 0, 0};
        return;
    }
    // Dividing by the resulting alpha returns the weighted sum to straight colour. A channel of
    // 200 at half coverage over an opaque 100 gives 150; over a fully transparent pixel it stays
    // 200, with alpha 128.
    auto channel = [&](uint8_t s, uint8_t t) { return clamp_byte((s * sa + t * da * (1.0 - sa)) / oa); };
    d = {channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b), clamp_byte(oa * 255.0)};
}

Rgba PixelCanvas::at_wrapped(int x, int y) const {
    if (empty()) return {0, 0, 0, 0};
    return pixels_[index(wrap(x, width_), wrap(y, height_))];
}

void PixelCanvas::set_wrapped(int x, int y, Rgba c) {
    if (empty()) return;
    pixels_[index(wrap(x, width_), wrap(y, height_))] = c;
}

void PixelCanvas::blend_wrapped(int x, int y, Rgba c, double coverage) {
    if (empty()) return;
    blend(wrap(x, width_), wrap(y, height_), c, coverage);
}

void PixelCanvas::fill(Rgba c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void PixelCanvas::draw(const PixelCanvas& src, int x, int y, double opacity) {
    for (int sy = 0; sy < src.height(); ++sy) {
        for (int sx = 0; sx < src.width(); ++sx) {
            Rgba c = src.pixels_[src.index(sx, sy)];
            if (c.a) blend(x + sx, y + sy, c, opacity);
        }
    }
}

PixelCanvas PixelCanvas::resized_nearest(int width, int height) const {
    PixelCanvas out(width, height);
    if (empty()) return out;
    for (int y = 0; y < out.height_; ++y) {
        for (int x = 0; x < out.width_; ++x) {
            // Integer division picks the source pixel: going from 2 wide to 4, columns 0 to 3 read
            // 0, 0, 1, 1. The result stays below the source size, and a zero target size never
            // reaches the division.
            out.pixels_[out.index(x, y)] = pixels_[index(x * width_ / out.width_, y * height_ / out.height_)];
        }
    }
    return out;
}

PixelCanvas PixelCanvas::resized_smooth(int width, int height) const {
    PixelCanvas out(width, height);
    if (empty() || out.empty()) return out;
    const double sx = static_cast<double>(width_) / out.width_;
    const double sy = static_cast<double>(height_) / out.height_;
    for (int y = 0; y < out.height_; ++y) {
        for (int x = 0; x < out.width_; ++x) {
            // Average every source pixel the output pixel covers, weighted by the overlap, in
            // premultiplied form so transparent pixels do not darken the edges.
            const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            double r = 0, g = 0, b = 0, a = 0, area = 0;
            // Rounding can push the far edge slightly past the picture, so the upper bound is
            // capped at the source height. Going from 3 rows to 2, output row 0 takes source row 0
            // whole and row 1 at weight 0.5.
            for (int j = static_cast<int>(y0); j < std::min(height_, static_cast<int>(std::ceil(y1))); ++j) {
                const double wy = std::min<double>(j + 1, y1) - std::max<double>(j, y0);
                for (int i = static_cast<int>(x0); i < std::min(width_, static_cast<int>(std::ceil(x1))); ++i) {
                    const double w = wy * (std::min<double>(i + 1, x1) - std::max<double>(i, x0));
                    if (w <= 0) continue;
                    const Rgba c = pixels_[index(i, j)];
                    const double ca = c.a / 255.0 * w;
                    r += c.r * ca;
                    g += c.g * ca;
                    b += c.b * ca;
                    a += ca;
                    area += w;
                }
            }
            // Colour is divided by summed alpha, but alpha by covered area. One opaque red and one
            // clear pixel of equal weight give full red at alpha 128. A wholly clear area keeps
            // the initial transparent black.
            if (a > 0 && area > 0) {
                out.pixels_[out.index(x, y)] = {clamp_byte(r / a), clamp_byte(g / a), clamp_byte(b / a),
                                                clamp_byte(a / area * 255.0)};
            }
        }
    }
    return out;
}

bool PixelCanvas::save_png(const std::filesystem::path& path, std::string* error) const {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        if (error) *error = SDL_GetError();
        return false;
    }
    SDL_LockSurface(surface);
    for (int y = 0; y < height_; ++y) {
        // Rows are stepped by pitch, because SDL may pad them beyond four bytes per pixel.
        auto* row = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
        for (int x = 0; x < width_; ++x) {
            const Rgba& c = pixels_[index(x, y)];
            row[x * 4 + 0] = c.r;
            row[x * 4 + 1] = c.g;
            row[x * 4 + 2] = c.b;
            row[x * 4 + 3] = c.a;
        }
    }
    SDL_UnlockSurface(surface);
    int rc = IMG_SavePNG(surface, path.string().c_str());
    // The message is copied before the surface is freed, so later SDL calls cannot replace it.
    if (rc != 0 && error) *error = IMG_GetError();
    SDL_FreeSurface(surface);
    return rc == 0;
}

PixelCanvas PixelCanvas::from_surface(SDL_Surface* surface) {
    if (!surface) return {};
    // Conversion yields a separate surface that is freed below; the one passed in stays with the
    // caller. A null surface or a failed conversion gives an empty canvas.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return {};
    PixelCanvas out(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) out.set(x, y, {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]});
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

}  // namespace tw::art
