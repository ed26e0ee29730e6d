#include "ui/widgets/button.hpp"

#include <cctype>

#include "ui/draw.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {

bool key_matches(const SDL_Event& e, char key) {
    SDL_Keycode sym = e.key.keysym.sym;
    return sym >= 0 && sym < 128 && std::tolower(static_cast<int>(sym)) == std::tolower(static_cast<unsigned char>(key));
}

}  // namespace

std::optional<std::string> Button::handle_event(const SDL_Event& event) {
    if (!enabled) return std::nullopt;
    switch (event.type) {
        case SDL_MOUSEMOTION:
            hovered = contains(rect, event.motion.x, event.motion.y);
            return std::nullopt;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                hovered = contains(rect, event.button.x, event.button.y);
                if (hovered) active = true;
            }
            return std::nullopt;
        case SDL_MOUSEBUTTONUP: {
            if (event.button.button != SDL_BUTTON_LEFT) return std::nullopt;
            bool was_pressed = active;
            active = false;
            hovered = contains(rect, event.button.x, event.button.y);
            if (was_pressed && hovered) return action;
            return std::nullopt;
        }
        case SDL_KEYDOWN:
            if (shortcut_key && key_matches(event, *shortcut_key)) {
                active = true;
                return action;
            }
            return std::nullopt;
        case SDL_KEYUP:
            if (shortcut_key && key_matches(event, *shortcut_key)) active = false;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

Color Button::current_fill() const {
    Color c = !enabled ? colors::button_disabled : hovered ? hover_color : color;
    if (active) {
        c.r = static_cast<Uint8>(std::min(255, c.r + 50));
        c.g = static_cast<Uint8>(std::min(255, c.g + 50));
        c.b = static_cast<Uint8>(std::min(255, c.b + 50));
    }
    return c;
}

int Button::fitted_font_size(TextCache& cache) const {
    int size = font_size;
    while (size > 10 && cache.measure(text, size).x > rect.w - 6) --size;
    return size;
}

void Button::draw(const Canvas& canvas, int label_size) const {
    if (!canvas.renderer) return;
    draw::fill_rect(canvas.renderer, rect, current_fill());
    draw::frame_rect(canvas.renderer, rect, colors::light_gray, 1);
    if (canvas.text) {
        // A label that does not fit its button steps down in size rather than spill over the border.
        int size = label_size > 0 ? label_size : fitted_font_size(*canvas.text);
        SDL_Point extent = canvas.text->measure(text, size);
        canvas.text->draw(text, rect.x + (rect.w - extent.x) / 2, rect.y + (rect.h - extent.y) / 2,
                          enabled ? text_color : colors::text_disabled, size);
    }
}

}  // namespace tw
