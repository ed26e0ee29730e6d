#pragma once
// Dragging an item (from the pack or a worn slot) or a skill across the interface, and what the drop
// does: a skill, or an item with skills, is first offered to the skill bar; over a worn slot the item is
// worn there, moved there from another slot, or swapped, or refused with the reason; over the open
// inventory an item from a worn slot comes off; anywhere else nothing happens. At most one drag exists
// and every release ends it. The rules of the drop on a worn slot are `drop_on_slot` (tested headless);
// where the slots and the inventory are on screen, the owner tells through the callbacks.
#include <functional>
#include <optional>
#include <string>

#include "ui/canvas.hpp"
#include "ui/skill_bar.hpp"

namespace tw {

class GameServices;

// What a worn slot may take from a drag: the race's body accepts the item there and the off-hand rule
// allows it.
bool slot_accepts_item(GameServices& game, const Json& item, const std::string& slot);

// The drop of an item on a worn slot: from the pack (`from_slot` empty) it is worn there through the
// item actions; from another worn slot it moves, swaps or is refused, each with its message. True when
// anything changed.
bool drop_on_slot(GameServices& game, const std::string& item_id, const std::string& from_slot, const std::string& to_slot);

class DragManager {
public:
    explicit DragManager(GameServices* services) : services_(services) {}

    bool dragging = false;
    // An item id, or a record (a skill from the skill menu, an item assignment).
    std::string item_id;
    std::optional<DragData> record;
    std::string source;  // "inventory", "equipment" or "skill_menu"
    std::string slot;    // the worn slot of an equipment drag
    int pack_index = -1;  // the pack index of an inventory drag
    SDL_Point pointer{0, 0};

    // Where things are, told by the owner: the worn slot under a point, whether a point is over the
    // open inventory, and what forgets the slots' pressed marks.
    std::function<std::optional<std::string>(int x, int y)> slot_at;
    std::function<bool(int x, int y)> over_inventory;
    std::function<void()> clear_pressed;

    // Starts a drag of an item from the pack (`pack_index`) or a worn slot (`from_slot`).
    void start_item_drag(const std::string& item_id, const std::string& from_source, int pack_index,
                         const std::string& from_slot, SDL_Point at);
    void start_record_drag(const DragData& data, SDL_Point at);
    void move(SDL_Point at) { pointer = at; }
    void stop_drag();
    // The drop at a point (the release); always ends the drag. True when the drop did something.
    bool handle_drop(SDL_Point at);
    std::optional<std::string> is_over_equipment_slot(SDL_Point at) const;
    bool is_over_inventory(SDL_Point at) const;
    // The drag image at the pointer, above every panel.
    void draw(const Canvas& canvas) const;

private:
    GameServices* services_;
};

}  // namespace tw
