#pragma once
// One worn slot of the equipment panel: its cell, the item it holds (set by the panel every frame), its
// hover, press and drop-target marks, and what a press on it asks for (a drag of the held item, or its
// context menu). A worn item comes off by being dragged onto the open inventory, or through the menu;
// a plain click is a drag dropped where it started, which does nothing.
#include <optional>
#include <string>

#include "ui/canvas.hpp"

namespace tw {

class GameServices;

struct SlotPress {
    enum class Kind { none, drag_start, context_menu, pressed };
    Kind kind = Kind::none;
    std::string slot_id;
    std::string item_id;
};

class EquipmentSlot {
public:
    EquipmentSlot(SDL_Rect rect, std::string slot_id, std::string slot_name, std::string tooltip)
        : rect(rect), slot_id(std::move(slot_id)), slot_name(std::move(slot_name)), tooltip(std::move(tooltip)) {}

    SDL_Rect rect;
    std::string slot_id;
    std::string slot_name;
    std::string tooltip;  // the wear types it accepts
    std::optional<std::string> item_id;
    bool hovered = false;
    bool dragging = false;  // pressed
    bool is_valid_drop_target = false;

    void update(int mouse_x, int mouse_y) { hovered = contains(rect, mouse_x, mouse_y); }
    SlotPress handle_event(const SDL_Event& event);
    void draw(const Canvas& canvas, GameServices& game) const;
};

}  // namespace tw
