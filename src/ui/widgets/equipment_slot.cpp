/*
 * Draws one worn slot and turns a mouse press on it into a request that the caller carries out;
 * the item itself is not moved here.
 */
#include "ui/widgets/equipment_slot.hpp"

#include <sstream>

#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"
#include "ui/widgets/item_swatch.hpp"

namespace tw {

SlotPress EquipmentSlot::handle_event(const SDL_Event& event) {
    if (event.type != SDL_MOUSEBUTTONDOWN || !contains(rect, event.button.x, event.button.y)) return {};
    if (event.button.button == SDL_BUTTON_LEFT) {
        dragging = true;
        // Only a slot that holds an item starts a drag; an empty one still reports the press, with
        // no item id.
        if (item_id) return {SlotPress::Kind::drag_start, slot_id, *item_id};
        return {SlotPress::Kind::pressed, slot_id, {}};
    }
    if (event.button.button == SDL_BUTTON_RIGHT && item_id) return {SlotPress::Kind::context_menu, slot_id, *item_id};
    return {};
}

void EquipmentSlot::draw(const Canvas& canvas, GameServices& game) const {
    if (!canvas.renderer) return;
    draw::fill_rect(canvas.renderer, rect, colors::slot_bg);
    if (item_id) {
        draw_item_swatch(canvas, rect, *item_id, game, 4, 1);
    } else if (canvas.text) {
        // One word a line from the top-left corner, small.
        std::istringstream words(slot_name);
        int y = rect.y + 2;
        int lh = canvas.text->line_height(font_sizes::tiny);
        // Takes whole lines only: in a cell 40 px high with 12 px lines, words start at 2, 14 and
        // 26, and a fourth at 38 would pass the bottom and is dropped.
        for (std::string w; words >> w && y + lh <= rect.y + rect.h;) {
            std::string shown = fit_word(w, rect.w - 4, [&](std::string_view s) { return canvas.text->measure(s, font_sizes::tiny).x; });
            canvas.text->draw(shown, rect.x + 2, y, colors::text_disabled, font_sizes::tiny);
            y += lh;
        }
    }
    if (is_valid_drop_target) draw::frame_rect(canvas.renderer, rect, colors::green, 2);
    else draw::frame_rect(canvas.renderer, rect, hovered ? colors::text_highlight : colors::light_gray, 1);
}

}  // namespace tw
