#pragma once
// A clickable labelled button: hover, press, release-inside to fire, and an optional shortcut key (the
// typed letter alone; with Ctrl, Alt or the system key held it is another command, not this button).
#include <optional>
#include <string>

#include "ui/canvas.hpp"
#include "ui/ui_style.hpp"

namespace tw {

class TextCache;

class Button {
public:
    Button(SDL_Rect rect, std::string text, std::string action, std::optional<char> shortcut_key = std::nullopt)
        : rect(rect), text(std::move(text)), action(std::move(action)), shortcut_key(shortcut_key) {}

    void update(int mouse_x, int mouse_y) { hovered = contains(rect, mouse_x, mouse_y); }
    // The action when the event fires the button; nothing otherwise.
    std::optional<std::string> handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas) const { draw(canvas, 0); }
    // Draws with the label at `label_size` (0: the largest size up to font_size that fits). The label
    // never crosses the border: whatever would is cut off at the button's edge.
    void draw(const Canvas& canvas, int label_size) const;
    // The label shown: `text`, or `short_text` when `text` does not fit even at MIN_LABEL_SIZE.
    const std::string& label(TextCache& text_cache) const;
    // The largest size, at most font_size and at least MIN_LABEL_SIZE, at which the label fits.
    int fitted_font_size(TextCache& text_cache) const;
    // Room for the label: the button's width less a margin on each side.
    int label_room() const { return rect.w - 2 * LABEL_MARGIN; }
    // The fill the button shows now (pressed raises every channel by 50).
    Color current_fill() const;

    SDL_Rect rect;
    std::string text;
    std::string short_text;  // for narrow windows; empty: none
    std::string action;
    std::optional<char> shortcut_key;
    Color color = colors::button_normal;
    Color hover_color = colors::button_hover;
    Color text_color = colors::text_normal;
    int font_size = font_sizes::normal;
    bool hovered = false;
    bool active = false;
    bool enabled = true;

    static constexpr int MIN_LABEL_SIZE = 10;
    static constexpr int LABEL_MARGIN = 3;
};

}  // namespace tw
