/*
 * Plain data for one screen rectangle, with a draw method that reads it. The fields are public, so
 * a caller can move, recolour or hide a panel between frames without rebuilding it.
 */
#pragma once
// A filled, bordered rectangle; children draw themselves.
#include <string>

#include "ui/canvas.hpp"
#include "ui/ui_style.hpp"

namespace tw {

class Panel {
public:
    Panel(std::string name, SDL_Rect rect, Color color = colors::panel_bg, Color border_color = colors::panel_border,
          int border_width = sizes::border_width)
        : name(std::move(name)), rect(rect), color(color), border_color(border_color), border_width(border_width) {}

    void draw(const Canvas& canvas) const;

    std::string name;
    SDL_Rect rect;
    Color color;
    Color border_color;
    int border_width;
    bool visible = true;
};

}  // namespace tw
