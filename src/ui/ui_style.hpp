#pragma once
// The interface's shared look: palette, font sizes, the semantic status colours (standard and
// colour-blind), and the two small drawing recipes used in several places (health bar, checkbox).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <SDL.h>

namespace tw {

using Color = SDL_Color;

constexpr Color rgb(Uint8 r, Uint8 g, Uint8 b, Uint8 a = 255) { return Color{r, g, b, a}; }

// The palette.
namespace colors {
inline constexpr Color panel_bg = rgb(25, 25, 35);
// The overlay windows' palette (help, journal, map, the title screen's accents).
inline constexpr Color overlay_fill = rgb(18, 18, 26);
inline constexpr Color overlay_title = rgb(255, 215, 90);
inline constexpr Color overlay_text = rgb(228, 228, 234);
inline constexpr Color overlay_hint = rgb(150, 150, 160);
inline constexpr Color panel_border = rgb(60, 60, 80);
inline constexpr Color border = rgb(60, 60, 80);
inline constexpr Color text_normal = rgb(220, 220, 220);
inline constexpr Color text = rgb(220, 220, 220);
inline constexpr Color text_heading = rgb(255, 255, 255);
inline constexpr Color text_disabled = rgb(100, 100, 100);
inline constexpr Color text_highlight = rgb(255, 255, 150);
inline constexpr Color hotkey = rgb(255, 255, 150);
inline constexpr Color button_normal = rgb(60, 60, 100);
inline constexpr Color button_hover = rgb(80, 80, 120);
inline constexpr Color button_active = rgb(100, 100, 150);
inline constexpr Color button_pressed = rgb(50, 50, 90);
inline constexpr Color button_disabled = rgb(40, 40, 60);
inline constexpr Color slot_bg = rgb(30, 30, 40);
inline constexpr Color inventory_bg = rgb(35, 35, 45);
inline constexpr Color hp = rgb(220, 60, 60);
inline constexpr Color mp = rgb(60, 60, 220);
inline constexpr Color gold = rgb(220, 180, 20);
inline constexpr Color item_misc = rgb(120, 120, 120);
inline constexpr Color black = rgb(0, 0, 0);
inline constexpr Color white = rgb(255, 255, 255);
inline constexpr Color light_gray = rgb(200, 200, 200);
inline constexpr Color mid_gray = rgb(150, 150, 150);
inline constexpr Color dark_gray = rgb(50, 50, 50);
inline constexpr Color red = rgb(220, 60, 60);
inline constexpr Color green = rgb(60, 220, 60);
inline constexpr Color blue = rgb(60, 60, 220);
inline constexpr Color yellow = rgb(220, 220, 60);
inline constexpr Color orange = rgb(220, 140, 60);
}  // namespace colors

// Requested font sizes (the font rule maps them to the size drawn).
namespace font_sizes {
inline constexpr int tiny = 12;
inline constexpr int small = 16;
inline constexpr int normal = 20;
inline constexpr int large = 24;
inline constexpr int title = 28;
inline constexpr int header = 32;
}  // namespace font_sizes

namespace sizes {
inline constexpr int border_width = 1;
inline constexpr int slot_size = 48;
inline constexpr int slot_spacing = 5;
}  // namespace sizes

// Semantic colours that switch with the colour-blind scheme.
enum class StatusKind { good, warn, bad, info, bar_bg };

// The active scheme's colour. On the first call, while no scheme is set, applies the user's
// `color_scheme` preference (through the preference source, "standard" when none).
Color status_color(StatusKind kind);
// "standard" or "colorblind"; any other name selects "standard".
void apply_color_scheme(std::string_view name);
// The active scheme's name ("standard" before any is applied).
std::string active_color_scheme();
// Where the first status_color call reads the `color_scheme` preference from. `owner` names whoever
// installed it (a game), so that only its owner takes it away again.
void set_color_scheme_preference_source(std::function<std::string()> source, const void* owner = nullptr);
// Drops the source when `owner` installed it: a game going away must not leave a reader of its freed
// preferences behind for the next caller.
void clear_color_scheme_preference_source(const void* owner);
// Forgets the active scheme, so the next status_color reads the preference again (tests).
void reset_color_scheme();
// The colour a log tag draws in: green good, red bad, gold warn, combat info; others `fallback`.
Color tag_color(std::string_view tag, Color fallback);

// Health bar laid over the bottom edge of an icon; `frac` is limited to 0..1.
struct HpBarLayout {
    SDL_Rect background;
    SDL_Rect filled;  // w == 0 when nothing is filled
    StatusKind fill_kind;
};
HpBarLayout hp_bar_layout(int icon_x, int icon_y, int size, double frac);
void draw_hp_bar(SDL_Renderer* r, int icon_x, int icon_y, int size, double frac);

// A checkbox with a two-stroke tick when checked.
void draw_checkbox(SDL_Renderer* r, const SDL_Rect& rect, bool checked, Color box_color = colors::overlay_title,
                   Color bg_color = colors::overlay_fill, std::optional<Color> check_color = std::nullopt);

}  // namespace tw
