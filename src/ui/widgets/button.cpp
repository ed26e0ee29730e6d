/*
 * Turns SDL events into an action string and draws the button from the same flags. A left press
 * inside only arms `active`, and the action comes with the release if the pointer is still inside;
 * a shortcut fires at once on key down, and key up just ends the pressed look. Drawing picks the
 * label text first, then its size, then clips it, so label() and fitted_font_size() have to agree
 * on the room available.
 */
#include "ui/widgets/button.hpp"

#include <algorithm>
#include <cctype>

#include "ui/draw.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {

// Modifiers are tested on key down only, so a key released while Ctrl is held still clears the
// pressed state.
bool key_matches(const SDL_Event& e, char key) {
    SDL_Keycode sym = e.key.keysym.sym;
    if (e.type == SDL_KEYDOWN && (e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) return false;
    // SDL gives keys without a character codes far above 127; the range test keeps them away from
    // tolower, which accepts only unsigned char values and EOF.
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
            // The flag is cleared before the position test, so a release outside cancels the press
            // and a later release cannot fire it.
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
        // The sum is an int, so 230 + 50 is capped at 255 instead of wrapping in eight bits.
        c.r = static_cast<Uint8>(std::min(255, c.r + 50));
        c.g = static_cast<Uint8>(std::min(255, c.g + 50));
        c.b = static_cast<Uint8>(std::min(255, c.b + 50));
    }
    return c;
}

const std::string& Button::label(TextCache& cache) const {
    // The test uses the smallest size, so the long text is kept as long as shrinking can make it
    // fit. A button 60 wide has room for 54 pixels.
    if (short_text.empty() || cache.measure(text, MIN_LABEL_SIZE).x <= label_room()) return text;
    return short_text;
}

int Button::fitted_font_size(TextCache& cache) const {
    const std::string& shown = label(cache);
    int size = font_size;
    while (size > MIN_LABEL_SIZE && cache.measure(shown, size).x > label_room()) --size;
    return size;
}

void Button::draw(const Canvas& canvas, int label_size) const {
    if (!canvas.renderer) return;
    draw::fill_rect(canvas.renderer, rect, current_fill());
    draw::frame_rect(canvas.renderer, rect, colors::light_gray, 1);
    if (canvas.text) {
        // A label that does not fit its button steps down in size rather than spill over the border.
        int size = label_size > 0 ? label_size : fitted_font_size(*canvas.text);
        const std::string& shown = label(*canvas.text);
        SDL_Point extent = canvas.text->measure(shown, size);
        // Whatever still does not fit is cut at the border, inside any clip the caller set.
        SDL_Rect old_clip;
        // SDL reports an empty rectangle when clipping is off, so the enabled flag is saved as
        // well to tell the two states apart at restore.
        SDL_RenderGetClipRect(canvas.renderer, &old_clip);
        bool clipped = SDL_RenderIsClipEnabled(canvas.renderer);
        SDL_Rect inside{rect.x + 1, rect.y + 1, std::max(0, rect.w - 2), std::max(0, rect.h - 2)};
        SDL_Rect clip = inside;
        // When the caller's clip and the button do not overlap, an empty clip hides the label;
        // falling back to `inside` would draw it outside the caller's area.
        if (clipped && !SDL_IntersectRect(&old_clip, &inside, &clip)) clip = SDL_Rect{inside.x, inside.y, 0, 0};
        SDL_RenderSetClipRect(canvas.renderer, &clip);
        canvas.text->draw(shown, rect.x + (rect.w - extent.x) / 2, rect.y + (rect.h - extent.y) / 2,
                          enabled ? text_color : colors::text_disabled, size);
        SDL_RenderSetClipRect(canvas.renderer, clipped ? &old_clip : nullptr);
    }
}

}  // namespace tw
