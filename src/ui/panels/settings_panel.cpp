/*
 * Turns a fixed table of preference rows into a clickable page whose values live in the preference
 * store, not in the panel. show computes the rectangles that hit testing and drawing then share,
 * so until it has run there is nothing to hit. A press on a value button goes through cycle, which
 * reads the stored value, finds its successor in the row and writes that back. draw reads the
 * store again each time, so no cached text has to be kept in step. One row index ties together the
 * table, the labels, the buttons and the value texts.
 */
#include "ui/panels/settings_panel.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "persistence/user_prefs.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"

namespace tw {

namespace {

constexpr int WIDTH = 480;
constexpr int ROWS_TOP = 60;
constexpr int ROW_STEP = 54;
constexpr int BELOW_ROWS = 130;
constexpr int VALUE_W = 200;
constexpr int VALUE_H = 40;
constexpr int VALUE_RIGHT = 20;
constexpr int PREVIEW_SIZE = 38;
constexpr int PREVIEW_STEP = 52;
constexpr int BACK_W = 140;
constexpr int BACK_H = 40;
constexpr int BACK_FROM_BOTTOM = 55;
constexpr Color TAN = rgb(150, 115, 85);
constexpr Color EYE = rgb(30, 24, 20);
constexpr const char* PREVIEW_LABELS[3] = {"Healthy", "Hurt", "Critical"};

// Numbers compare as doubles within 1e-9, so a stored integer 1 equals 1.0 and a rounding error in
// 0.7 still matches its entry. A JSON boolean is not a number, so true never matches 1.
bool same_value(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) < 1e-9;
    return a == b;
}

}  // namespace

const std::vector<SettingRow>& setting_rows() {
    // The first value of each row doubles as the fallback for a stored value that is not listed,
    // so reordering the values changes more than the cycling order. Being static, the table
    // outlives the references that the lookups below hand out.
    static const std::vector<SettingRow> rows = {
        {"color_scheme", "Colors", {{"standard", "Standard"}, {"colorblind", "Colorblind-friendly"}}},
        {"health_bars", "Health bars", {{"all", "Everyone"}, {"damaged", "Damaged only"}, {"off", "Hidden"}}},
        {"zoom", "Zoom", {{0.5, "Far"}, {0.7, "Normal"}, {0.9, "Close"}}},
        {"sight_display", "Unseen areas", {{"fog", "Fog of war"}, {"blackout", "Blackout"}, {"all", "Show all"}}},
        {"show_help_on_startup", "Help window on startup", {{true, "Show"}, {false, "Don't show"}}},
        {"show_gridlines", "Map gridlines", {{false, "Off"}, {true, "On"}}},
        {"recommend_skills", "Highlight best skills", {{true, "On"}, {false, "Off"}}},
    };
    return rows;
}

size_t setting_index(const SettingRow& row, const Json& current) {
    for (size_t i = 0; i < row.values.size(); ++i)
        if (same_value(row.values[i].value, current)) return i;
    // With zoom stored as 0.8 the row shows "Far", and the next click stores 0.7, the second
    // value.
    return 0;
}

const Json& next_setting_value(const SettingRow& row, const Json& current) {
    // The modulo wraps the last entry to the first: zoom 0.9 has index 2, and (2 + 1) % 3 gives 0,
    // which is 0.5. It divides by the list size, so a row must have at least one value.
    return row.values[(setting_index(row, current) + 1) % row.values.size()].value;
}

const std::string& setting_value_text(const SettingRow& row, const Json& current) {
    return row.values[setting_index(row, current)].text;
}

// The height grows with the table: seven rows give 60 + 7 * 54 + 130 = 568. In a 1280 by 720
// window the panel then starts at (400, 76), the value buttons at x = 660 and the labels at x =
// 424.
SettingsLayout settings_layout(int screen_width, int screen_height) {
    SettingsLayout l;
    int rows = static_cast<int>(setting_rows().size());
    int height = ROWS_TOP + rows * ROW_STEP + BELOW_ROWS;
    l.panel = SDL_Rect{(screen_width - WIDTH) / 2, (screen_height - height) / 2, WIDTH, height};
    for (int i = 0; i < rows; ++i) {
        int y = l.panel.y + ROWS_TOP + i * ROW_STEP;
        l.labels.push_back(SDL_Rect{l.panel.x + 24, y + 8, 0, 0});
        l.value_buttons.push_back(SDL_Rect{l.panel.x + WIDTH - VALUE_RIGHT - VALUE_W, y, VALUE_W, VALUE_H});
    }
    // The preview strip starts 4 pixels below the last row step and is centred as one block: 2 *
    // 52 + 38 = 142 wide, so it starts 169 pixels in from the panel's left edge. BELOW_ROWS has to
    // hold this strip, its captions and the Back button.
    int strip_y = l.panel.y + ROWS_TOP + rows * ROW_STEP + 4;
    int strip_w = 2 * PREVIEW_STEP + PREVIEW_SIZE;
    int x0 = l.panel.x + (WIDTH - strip_w) / 2;
    for (int i = 0; i < 3; ++i) l.previews.push_back(SDL_Rect{x0 + i * PREVIEW_STEP, strip_y, PREVIEW_SIZE, PREVIEW_SIZE});
    l.back = SDL_Rect{l.panel.x + (WIDTH - BACK_W) / 2, l.panel.y + height - BACK_FROM_BOTTOM, BACK_W, BACK_H};
    return l;
}

void SettingsPanel::show(int screen_width, int screen_height) {
    // The window size is kept because draw needs it for the wash, which covers the whole window
    // and not just the panel.
    width_ = screen_width;
    height_ = screen_height;
    layout_ = settings_layout(screen_width, screen_height);
    visible = true;
}

void SettingsPanel::update(int mouse_x, int mouse_y) {
    // Cleared first, so that leaving every button also ends the highlight.
    hovered_.reset();
    for (size_t i = 0; i < layout_.value_buttons.size(); ++i)
        if (contains(layout_.value_buttons[i], mouse_x, mouse_y)) hovered_ = i;
    back_hovered_ = contains(layout_.back, mouse_x, mouse_y);
}

// An index outside the table throws, because at() checks the range. The new value is a reference
// into the static table, so it stays valid while the store changes.
Json SettingsPanel::cycle(size_t index) {
    const SettingRow& row = setting_rows().at(index);
    Json stored = prefs_.set_pref(row.key, next_setting_value(row, prefs_.get_pref(row.key)));
    // The title screen's store has no listener of its own: the scheme applies here either way.
    if (row.key == "color_scheme") apply_color_scheme(prefs_.get_string("color_scheme", "standard"));
    return stored;
}

std::vector<std::string> SettingsPanel::value_texts() const {
    std::vector<std::string> out;
    // One text per table row, in table order; draw relies on this when it indexes the result with
    // the row number.
    for (const SettingRow& row : setting_rows()) out.push_back(setting_value_text(row, prefs_.get_pref(row.key)));
    return out;
}

// While the panel is visible it takes all key and mouse input, including presses that hit nothing,
// so clicks do not reach whatever lies behind it. Other events, such as window changes, return
// false and stay available to the caller.
bool SettingsPanel::handle_event(const SDL_Event& event) {
    if (!visible) return false;
    if (event.type == SDL_KEYDOWN) {
        if (event.key.keysym.sym == SDLK_ESCAPE) hide();
        return true;
    }
    if (event.type == SDL_MOUSEMOTION) {
        update(event.motion.x, event.motion.y);
        return true;
    }
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        // Other buttons are swallowed without effect.
        if (event.button.button != SDL_BUTTON_LEFT) return true;
        int x = event.button.x, y = event.button.y;
        if (contains(layout_.back, x, y)) {
            hide();
            return true;
        }
        for (size_t i = 0; i < layout_.value_buttons.size(); ++i)
            if (contains(layout_.value_buttons[i], x, y)) cycle(i);
        return true;
    }
    return event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL || event.type == SDL_KEYUP ||
           event.type == SDL_TEXTINPUT;
}

void SettingsPanel::draw(const Canvas& canvas) {
    if (!visible || !canvas.renderer) return;
    SDL_Renderer* r = canvas.renderer;
    if (draw_wash) draw::fill_rect(r, SDL_Rect{0, 0, width_, height_}, rgb(0, 0, 0, WASH_ALPHA));
    draw::fill_rect(r, layout_.panel, colors::panel_bg);
    draw::frame_rect(r, layout_.panel, colors::panel_border, 2);
    const std::vector<SettingRow>& rows = setting_rows();
    // Both sizes bound the loop, so drawing before the first show, when the layout has no buttons,
    // paints no rows. An empty hovered_ equals no index, so nothing is highlighted then.
    for (size_t i = 0; i < rows.size() && i < layout_.value_buttons.size(); ++i) {
        const SDL_Rect& b = layout_.value_buttons[i];
        draw::fill_rect(r, b, hovered_ == i ? colors::button_hover : colors::button_normal);
        draw::frame_rect(r, b, colors::panel_border, 1);
    }
    draw::fill_rect(r, layout_.back, back_hovered_ ? colors::button_hover : colors::button_normal);
    draw::frame_rect(r, layout_.back, colors::panel_border, 1);
    // The limit of 3 matches PREVIEW_HEALTH and PREVIEW_LABELS, which are indexed with the same i.
    for (size_t i = 0; i < layout_.previews.size() && i < 3; ++i) {
        const SDL_Rect& p = layout_.previews[i];
        std::vector<SDL_FPoint> body;
        // A rounded square: the corners cut on a small radius.
        const float rad = 7.0f;
        // Corners run clockwise on screen from the top left, since y grows downward. Corner 0
        // sweeps from pi to 3 * pi / 2 in four steps of pi / 8, and each later corner starts where
        // the previous one ended, so the 20 points form one outline that does not cross itself.
        for (int c = 0; c < 4; ++c) {
            float cx = c == 0 || c == 3 ? p.x + rad : p.x + p.w - rad;
            float cy = c < 2 ? p.y + rad : p.y + p.h - rad;
            for (int s = 0; s <= 4; ++s) {
                float a = static_cast<float>((c + 2) * M_PI / 2 + s * M_PI / 8);
                body.push_back(SDL_FPoint{cx + rad * std::cos(a), cy + rad * std::sin(a)});
            }
        }
        draw::fill_polygon(r, body, TAN);
        draw::fill_circle(r, p.x + p.w * 0.33f, p.y + p.h * 0.4f, 3.5f, EYE);
        draw::fill_circle(r, p.x + p.w * 0.67f, p.y + p.h * 0.4f, 3.5f, EYE);
        draw_hp_bar(r, p.x, p.y, p.w, PREVIEW_HEALTH[i]);
    }
    // The shapes above need only the renderer; without a text cache the panel is still painted,
    // just without words.
    if (!canvas.text) return;
    TextCache& text = *canvas.text;
    text.draw_centered("Settings", layout_.panel.x + layout_.panel.w / 2, layout_.panel.y + 20, colors::text_heading,
                       font_sizes::title);
    std::vector<std::string> values = value_texts();
    for (size_t i = 0; i < rows.size() && i < layout_.value_buttons.size(); ++i) {
        // A label too long for the room left of its button steps down in size rather than run under it.
        int room = layout_.value_buttons[i].x - layout_.labels[i].x - 10;
        int label_size = font_sizes::large;
        while (label_size > font_sizes::small && text.measure(rows[i].label, label_size).x > room) --label_size;
        // Half the lost font size is added to y, so a shrunken label stays roughly level with its
        // button. The shrinking stops at the small size even if the label is still wider than the
        // room.
        text.draw(rows[i].label, layout_.labels[i].x, layout_.labels[i].y + (font_sizes::large - label_size) / 2,
                  colors::text_normal, label_size);
        const SDL_Rect& b = layout_.value_buttons[i];
        SDL_Point size = text.measure(values[i], font_sizes::normal);
        text.draw(values[i], b.x + (b.w - size.x) / 2, b.y + (b.h - size.y) / 2, colors::text_normal, font_sizes::normal);
    }
    for (size_t i = 0; i < layout_.previews.size() && i < 3; ++i) {
        const SDL_Rect& p = layout_.previews[i];
        text.draw_centered(PREVIEW_LABELS[i], p.x + p.w / 2, p.y + p.h + 4, colors::text_normal, font_sizes::small);
    }
    SDL_Point back = text.measure("Back", font_sizes::normal);
    text.draw("Back", layout_.back.x + (layout_.back.w - back.x) / 2, layout_.back.y + (layout_.back.h - back.y) / 2,
              colors::text_normal, font_sizes::normal);
}

}  // namespace tw
