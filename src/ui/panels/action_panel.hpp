#pragma once
// The action button bar: eight buttons in one centred row, each also fired by its letter key.
#include <optional>
#include <string>
#include <vector>

#include "ui/widgets/button.hpp"

namespace tw {

class KeyBindings;

class ActionPanel {
public:
    explicit ActionPanel(SDL_Rect rect);

    // Button rectangles for a panel: width min(80, (w - 90) / 8), height 30, gap 10, centred.
    static std::vector<SDL_Rect> button_rects(const SDL_Rect& panel);

    // Each button's key from the binding table (a key that types no letter fires through the dispatch).
    void use_keys(const KeyBindings& keys);

    void update(int mouse_x, int mouse_y);
    // The action of a fired button; pointer events outside the panel are ignored.
    std::optional<std::string> handle_event(const SDL_Event& event);
    // The one label size of the row: the largest at which every button's label fits its button.
    // Found once per text cache (the row is rebuilt on a resize, and its labels never change).
    int label_size(TextCache& text) const;
    // The hovered button's tooltip: its name, what it does and its key; empty when none is hovered.
    std::vector<std::string> tooltip_lines() const;
    void draw(const Canvas& canvas) const;

    SDL_Rect rect;
    std::vector<Button> buttons;

private:
    std::vector<std::string> key_names_;
    mutable const TextCache* fitted_with_ = nullptr;
    mutable int fitted_size_ = 0;
};

}  // namespace tw
