#pragma once
// A clickable labelled button: hover, press, release-inside to fire, and an optional shortcut key.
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
    // Draws with the label at `label_size` (0: the largest size up to font_size that fits).
    void draw(const Canvas& canvas, int label_size) const;
    // The largest label size, at most font_size and at least 10, that fits inside the button.
    int fitted_font_size(TextCache& text) const;
    // The fill the button shows now (pressed raises every channel by 50).
    Color current_fill() const;

    SDL_Rect rect;
    std::string text;
    std::string action;
    std::optional<char> shortcut_key;
    Color color = colors::button_normal;
    Color hover_color = colors::button_hover;
    Color text_color = colors::text_normal;
    int font_size = font_sizes::normal;
    bool hovered = false;
    bool active = false;
    bool enabled = true;
};

}  // namespace tw
