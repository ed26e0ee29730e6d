/*
 * Turns semantic kinds and log tags into colours through one process-wide scheme pointer. The
 * pointer starts out unset, and the first status_color call fills it from the preference source; a
 * source installed after that has no effect until reset_color_scheme clears the pointer. tag_color
 * and draw_hp_bar take their status colours from status_color, so they follow a scheme change at
 * the next draw. draw_checkbox uses only the colours its caller passes.
 */
#include "ui/ui_style.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/draw.hpp"

namespace tw {

namespace {

struct Scheme {
    const char* name;
    Color good, warn, bad, info, bar_bg;
};

constexpr Scheme STANDARD{"standard", rgb(0, 200, 0), rgb(220, 200, 0), rgb(200, 0, 0), rgb(0, 200, 225),
                          rgb(50, 0, 0)};
constexpr Scheme COLORBLIND{"colorblind", rgb(70, 140, 255), rgb(245, 245, 245), rgb(255, 120, 0),
                            rgb(205, 120, 245), rgb(45, 45, 45)};

// Null means no scheme has been chosen yet; otherwise it points at one of the two constants above,
// so nothing has to be freed.
const Scheme* active_scheme = nullptr;

// A function-local static is built on first use, so a caller running during another file's static
// initialisation still finds it constructed.
std::function<std::string()>& preference_source() {
    static std::function<std::string()> source;
    return source;
}

const void*& preference_owner() {
    static const void* owner = nullptr;
    return owner;
}

}  // namespace

void apply_color_scheme(std::string_view name) { active_scheme = name == "colorblind" ? &COLORBLIND : &STANDARD; }

// Asking for the name does not choose a scheme, so the preference is still read by the next
// status_color call.
std::string active_color_scheme() { return active_scheme ? active_scheme->name : STANDARD.name; }

void set_color_scheme_preference_source(std::function<std::string()> source, const void* owner) {
    preference_source() = std::move(source);
    preference_owner() = owner;
}

// If game A installs a source and game B then replaces it, A's later clear fails the owner test
// and leaves B's source in place.
void clear_color_scheme_preference_source(const void* owner) {
    if (preference_owner() != owner) return;
    preference_source() = nullptr;
    preference_owner() = nullptr;
}

void reset_color_scheme() { active_scheme = nullptr; }

Color status_color(StatusKind kind) {
    if (!active_scheme) apply_color_scheme(preference_source() ? preference_source()() : "standard");
    switch (kind) {
        case StatusKind::good: return active_scheme->good;
        case StatusKind::warn: return active_scheme->warn;
        case StatusKind::bad: return active_scheme->bad;
        case StatusKind::info: return active_scheme->info;
        case StatusKind::bar_bg: return active_scheme->bar_bg;
    }
    // Reached only by a value outside the enumerators, since the switch returns for each of them.
    return active_scheme->good;
}

Color tag_color(std::string_view tag, Color fallback) {
    if (tag == "green") return status_color(StatusKind::good);
    if (tag == "red") return status_color(StatusKind::bad);
    if (tag == "gold") return status_color(StatusKind::warn);
    if (tag == "combat") return status_color(StatusKind::info);
    return fallback;
}

HpBarLayout hp_bar_layout(int icon_x, int icon_y, int size, double frac) {
    frac = std::clamp(frac, 0.0, 1.0);
    // A size of 48 gives 5 (5.76 truncated); a size of 20 would give 2 and is raised to 3, so the
    // bar stays visible on small icons.
    int h = std::max(3, static_cast<int>(size * 0.12));
    HpBarLayout l;
    l.background = SDL_Rect{icon_x, icon_y + size - h, size, h};
    l.filled = SDL_Rect{icon_x, icon_y + size - h, static_cast<int>(size * frac), h};
    // Both comparisons are strict: exactly 0.5 is already warn and exactly 0.25 is already bad.
    l.fill_kind = frac > 0.5 ? StatusKind::good : frac > 0.25 ? StatusKind::warn : StatusKind::bad;
    return l;
}

void draw_hp_bar(SDL_Renderer* r, int icon_x, int icon_y, int size, double frac) {
    HpBarLayout l = hp_bar_layout(icon_x, icon_y, size, frac);
    draw::fill_rect(r, l.background, status_color(StatusKind::bar_bg));
    if (l.filled.w > 0) draw::fill_rect(r, l.filled, status_color(l.fill_kind));
    draw::frame_rect(r, l.background, colors::black, 1);
}

void draw_checkbox(SDL_Renderer* r, const SDL_Rect& rect, bool checked, Color box_color, Color bg_color,
                   std::optional<Color> check_color) {
    draw::fill_rect(r, rect, bg_color);
    draw::frame_rect(r, rect, box_color, 2);
    if (!checked) return;
    Color c = check_color.value_or(box_color);
    float x = rect.x, y = rect.y, w = rect.w, h = rect.h;
    float cx = x + w / 2, cy = y + h / 2;
    // The elbow of the tick, shared by both strokes. In a 20 x 20 box at the origin the tick runs
    // from (4.4, 10) through (8.8, 15.6) to (16.8, 3.6).
    float ex = cx - 0.06f * w, ey = y + h - 0.22f * h;
    draw::thick_line(r, x + 0.22f * w, cy, ex, ey, 2, c);
    draw::thick_line(r, ex, ey, x + w - 0.16f * w, y + 0.18f * h, 2, c);
}

}  // namespace tw
