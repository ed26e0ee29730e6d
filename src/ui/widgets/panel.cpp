/*
 * Paints a panel's fill first and its border over it, skipping hidden panels and a missing
 * renderer.
 */
#include "ui/widgets/panel.hpp"

#include "ui/draw.hpp"

namespace tw {

void Panel::draw(const Canvas& canvas) const {
    if (!visible || !canvas.renderer) return;
    draw::fill_rect(canvas.renderer, rect, color);
    if (border_width > 0) draw::frame_rect(canvas.renderer, rect, border_color, border_width);
}

}  // namespace tw
