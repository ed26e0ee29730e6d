#pragma once
// The pick-up chooser Get opens when a tile holds several items: one button per item (named as the
// player perceives it: detection marks, then the magic and curse wraps), "Get All Items" and "Cancel".
// Each pick-up goes through the item actions; "Get All Items" finds every listed item again by its id
// (the list may have changed under it) and reports how many it took. The geometry and the labels are
// pure functions, tested headless.
#include <string>
#include <vector>

#include "data/json_types.hpp"
#include "ui/canvas.hpp"

namespace tw {

class GameServices;
class Player;

struct ItemMenuGeometry {
    SDL_Rect panel{};
    int columns = 1;
    int rows = 0;
    std::vector<SDL_Rect> buttons;  // one per item, column by column
    SDL_Rect get_all{};
    SDL_Rect cancel{};
    int divider_y = 0;
};
ItemMenuGeometry item_menu_geometry(size_t count, int screen_width, int screen_height);
// "(i)", "(h)" and a blank before the name, then "*…*" for magic and "~…~" for a curse, each only as
// far as the player's traits (buff-granted included) let them tell.
std::string chooser_label(const Player& player, const Json& item);

inline constexpr const char* ITEM_MENU_TITLE = "Select an item to pick up";

class ItemMenu {
public:
    explicit ItemMenu(GameServices* services) : services_(services) {}

    bool active = false;
    // The listed items: the index each had in its area's list when listed, and the record.
    std::vector<std::pair<int, RecordPtr>> items;

    void activate(const std::vector<RecordPtr>& found);
    void deactivate();
    ItemMenuGeometry geometry() const;
    // Escape closes; presses go to handle_click. True when taken (everything is, while open).
    bool handle_event(const SDL_Event& event);
    bool handle_click(int x, int y);
    // Picks up one listed item (the chooser closes), or every one of them.
    bool pick(size_t index);
    void get_all();
    void update(int mouse_x, int mouse_y);
    void draw(const Canvas& canvas) const;

private:
    // The record with this id on the ground now, wherever it lies in the loaded areas (null when gone).
    RecordPtr find_again(const RecordPtr& listed) const;

    GameServices* services_;
    int mouse_x_ = -1;
    int mouse_y_ = -1;
};

}  // namespace tw
