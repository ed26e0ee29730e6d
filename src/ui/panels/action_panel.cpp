/*
 * Lays out the row of action buttons, turns pointer and key events into action names, and supplies
 * labels and tooltips. One table drives it all: `buttons` is built in the table's order, and the
 * other methods pair button and entry by index, so neither may be reordered or filtered alone.
 * `use_keys` rewrites labels and shortcuts from the player's bindings and must also drop the
 * fitted label size, which `draw` otherwise reuses for as long as the text cache is the same.
 */
#include "ui/panels/action_panel.hpp"

#include <algorithm>
#include <cctype>

#include "data/key_bindings.hpp"

namespace tw {

namespace {

// One button's fixed facts. `action` is both the name handed back when the button fires and the
// one looked up in the key bindings; `key` must be a lower-case letter, since the tooltip's
// upper-casing relies on it.
struct ActionDef {
    const char* label;
    const char* short_label;  // when the window is too narrow for the whole word
    const char* action;
    char key;
    const char* name;  // the tooltip's title
    const char* hint;  // and what the button does
};

// The order here is the order on screen, left to right. Adding an entry narrows the buttons, as
// the width is divided by the number of entries.
constexpr ActionDef ACTIONS[] = {
    {"(G)et", "(G)et", "get", 'g', "Get", "Pick up what lies on a tile next to you."},
    {"(O)pen", "(O)pn", "open", 'o', "Open", "Open a door or a container, or unlock it."},
    {"(L)ook", "(L)k", "look", 'l', "Look", "Describe what is on the tile you click."},
    {"(T)alk", "(T)lk", "talk", 't', "Talk", "Speak with the one you click."},
    {"(A)ttack", "(A)tk", "attack", 'a', "Attack", "Fight the creature you click, or batter a door."},
    {"(U)se", "(U)se", "use", 'u', "Use", "Show the skills and items you can use."},
    {"(M)ap", "(M)ap", "map", 'm', "Map", "Show the map of the world."},
    {"(J)ournal", "(J)rn", "journal", 'j', "Journal", "Show your contracts and what you have learned."},
    {"E(x)plore", "E(x)", "explore", 'x', "Explore", "Walk to the nearest ground you have not seen; any key stops."},
};
constexpr int BUTTON_HEIGHT = 30;
constexpr int BUTTON_GAP = 10;

}  // namespace

std::vector<SDL_Rect> ActionPanel::button_rects(const SDL_Rect& panel) {
    int n = static_cast<int>(std::size(ACTIONS));
    // The 90 covers the eight gaps of 10 and leaves 10 spare. A panel 800 wide gives (800 - 90) /
    // 9 = 78 per button, a row of 782 and a margin of 9 each side; from 810 on the cap of 80
    // holds. The floor of 1 keeps the width positive in a tiny panel.
    int w = std::max(1, std::min(80, (panel.w - 90) / n));
    int row = n * w + (n - 1) * BUTTON_GAP;
    int x = panel.x + (panel.w - row) / 2;
    int y = panel.y + (panel.h - BUTTON_HEIGHT) / 2;
    std::vector<SDL_Rect> rects;
    for (int i = 0; i < n; ++i) rects.push_back(SDL_Rect{x + i * (w + BUTTON_GAP), y, w, BUTTON_HEIGHT});
    return rects;
}

ActionPanel::ActionPanel(SDL_Rect r) : rect(r) {
    std::vector<SDL_Rect> rects = button_rects(r);
    for (size_t i = 0; i < rects.size(); ++i) {
        buttons.emplace_back(rects[i], ACTIONS[i].label, ACTIONS[i].action, ACTIONS[i].key);
        buttons.back().short_text = ACTIONS[i].short_label;
    }
}

void ActionPanel::use_keys(const KeyBindings& keys) {
    key_names_.clear();
    fitted_with_ = nullptr;  // the labels may change
    for (size_t i = 0; i < buttons.size() && i < std::size(ACTIONS); ++i) {
        std::vector<SDL_Keycode> bound = keys.keys_for(ACTIONS[i].action);
        buttons[i].shortcut_key.reset();
        // Only the first bound key counts, and only printable ASCII (33 to 126) fits the button's
        // `char`. For other keys the shortcut stays reset, so the button does not answer a letter
        // it has lost.
        if (!bound.empty() && bound.front() > 32 && bound.front() < 127)
            buttons[i].shortcut_key = static_cast<char>(std::tolower(static_cast<int>(bound.front())));
        // Exactly one name is added per button, bound or not, which keeps this list in step with
        // the table for `tooltip_lines`.
        key_names_.push_back(bound.empty() ? "none" : key_display_name(bound.front()));
        // A label whose bracketed letter is no longer the key names the key it has now.
        bool moved = bound.empty() || bound.front() != static_cast<SDL_Keycode>(ACTIONS[i].key);
        // With no key bound, the open button reads "Open [none]", or just "none" when space is
        // short.
        buttons[i].text = moved ? std::string(ACTIONS[i].name) + " [" + key_names_.back() + "]" : ACTIONS[i].label;
        buttons[i].short_text = moved ? key_names_.back() : ACTIONS[i].short_label;
    }
}

// Until `use_keys` has run there are no key names, and the table's letter is upper-cased instead:
// 'g' - 'a' + 'A' is 'G'.
std::vector<std::string> ActionPanel::tooltip_lines() const {
    for (size_t i = 0; i < buttons.size() && i < std::size(ACTIONS); ++i)
        if (buttons[i].hovered)
            return {ACTIONS[i].name, ACTIONS[i].hint,
                    "Key: " + (i < key_names_.size() ? key_names_[i]
                                                     : std::string(1, static_cast<char>(ACTIONS[i].key - 'a' + 'A')))};
    return {};
}

void ActionPanel::update(int mouse_x, int mouse_y) {
    for (Button& b : buttons) b.update(mouse_x, mouse_y);
}

std::optional<std::string> ActionPanel::handle_event(const SDL_Event& event) {
    bool pointer = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP;
    if (pointer && !contains(rect, event.button.x, event.button.y)) {
        // A release outside still unpresses whatever was pressed.
        if (event.type == SDL_MOUSEBUTTONUP)
            for (Button& b : buttons) b.active = false;
        return std::nullopt;
    }
    // The buttons never see a motion outside the panel, so their hover has to be cleared here or
    // the last one would stay lit. Key events pass both position checks and reach the buttons
    // wherever the pointer is.
    if (event.type == SDL_MOUSEMOTION && !contains(rect, event.motion.x, event.motion.y)) {
        for (Button& b : buttons) b.hovered = false;
        return std::nullopt;
    }
    for (Button& b : buttons)
        if (auto action = b.handle_event(event)) return action;
    return std::nullopt;
}

int ActionPanel::label_size(TextCache& text) const {
    // The cache's address serves as the key. The result is the smallest of the buttons' fitted
    // sizes and never above the normal size; the fields are mutable so that the const `draw` can
    // store it.
    if (fitted_with_ == &text) return fitted_size_;
    int size = font_sizes::normal;
    for (const Button& b : buttons) size = std::min(size, b.fitted_font_size(text));
    fitted_with_ = &text;
    fitted_size_ = size;
    return size;
}

void ActionPanel::draw(const Canvas& canvas) const {
    // One label size for the whole row, the largest at which every label fits.
    int size = canvas.text ? label_size(*canvas.text) : font_sizes::normal;
    for (const Button& b : buttons) b.draw(canvas, size);
}

}  // namespace tw
