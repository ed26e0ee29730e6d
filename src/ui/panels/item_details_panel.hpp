#pragma once
// The item details window ("View"): a modal box centred in the world view with the item's name, the
// full read-out, its value, the comparison with what is worn and, for an identified item, its bonuses
// in up to three columns. The model and the layout are pure functions (tested headless); the window
// paints them. Any key, the close box or a press outside closes it; while open it takes every press.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/canvas.hpp"
#include "ui/item_readout.hpp"
#include "ui/text_layout.hpp"

namespace tw {

class GameServices;

inline constexpr int ITEM_DETAILS_MIN_WIDTH = 340;
inline constexpr int ITEM_DETAILS_TITLE_SIZE = 28;
inline constexpr int ITEM_DETAILS_TEXT_SIZE = 20;
inline constexpr int ITEM_DETAILS_BONUS_COLUMN = 160;
inline constexpr int ITEM_DETAILS_CLOSE_BOX = 20;

// What the window says about an item.
struct DetailsModel {
    std::string item_id;
    std::string title;
    ReadoutLines lines;          // the body, the value and the comparison (the description unwrapped)
    std::string description;     // "" when none
    bool identified = false;
    std::vector<std::pair<std::string, std::string>> bonuses;  // "Brawn", "+2"
    int columns = 1;
    int rows_per_column = 0;
};
// The model, or none when the item has no data for the player.
std::optional<DetailsModel> details_model(GameServices& game, const std::string& item_id);
// Bonus columns for a count: 1 up to 6, else min(3, ceil(count / 6)).
int bonus_columns(size_t count);

struct DetailsLayout {
    SDL_Rect rect{};
    SDL_Rect close_box{};
    // The whole read-out's height; when it is taller than the window (a small window's world view),
    // the window scrolls rather than cutting the lines off.
    int content_height = 0;
    int max_scroll = 0;
    ReadoutLines lines;  // as drawn: the description wrapped in place and followed by a blank line
};
DetailsLayout layout_details(const DetailsModel& model, const TextMetrics& metrics, const SDL_Rect* world_view,
                             int screen_width, int screen_height);

class ItemDetailsPanel {
public:
    explicit ItemDetailsPanel(GameServices* services) : services_(services) {}

    bool active = false;
    std::optional<DetailsModel> model;
    int scroll_offset = 0;

    // Opens on an item; says "Cannot find data for item {id}" and stays closed when it has none.
    void show(const std::string& item_id);
    void hide();
    // While open: any key closes; a press on the close box or outside closes; every press is taken;
    // the wheel scrolls a read-out taller than the window.
    bool handle_event(const SDL_Event& event, const TextMetrics& metrics, const SDL_Rect* world_view);
    void draw(const Canvas& canvas, const SDL_Rect* world_view, int screen_width, int screen_height) const;

private:
    GameServices* services_;
};

}  // namespace tw
