#pragma once
// The conversation panel Talk opens in the world view: a title band ("Talk with {Name}"), a box with
// the last reply, and one button per entry (services and quest actions first, then the creature's
// topics in authored order, then "Bye"). The layout is a pure function of the pane and the number of
// entries, so it is tested headless; drawing only paints it. What an entry does is Talk's business.
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

namespace tw {

struct Canvas;

// One button of the panel: its label, and whether it is a service or quest entry (drawn in the
// active button colour).
struct ConversationEntry {
    std::string label;
    bool service = false;
};

struct ConversationLayout {
    SDL_Rect panel{};
    SDL_Rect title{};      // the title band
    SDL_Rect reply_box{};
    std::vector<SDL_Rect> buttons;
    int row_height = 0;
};

// The layout's numbers, in pixels.
inline constexpr int CONVERSATION_MAX_WIDTH = 400;
inline constexpr int CONVERSATION_SIDE_MARGIN = 24;   // pane width minus this caps the width
inline constexpr int CONVERSATION_TITLE_HEIGHT = 40;
inline constexpr int CONVERSATION_REPLY_LINES = 3;
inline constexpr int CONVERSATION_GAP = 6;            // between the reply box and the first button
inline constexpr int CONVERSATION_BOTTOM = 14;
inline constexpr int CONVERSATION_ROW = 38;
inline constexpr int CONVERSATION_MIN_ROW = 24;
inline constexpr int CONVERSATION_BUTTON_INDENT = 20;

// Lays the panel out in `pane` (the world view, else the whole screen) for `entries` buttons, with the
// reply box sized for the small font of `small_font_size`.
ConversationLayout conversation_layout(const SDL_Rect& pane, int entries, int small_font_size);
// The entry under a point, or none.
std::optional<int> conversation_button_at(const ConversationLayout& layout, int x, int y);

// Paints the panel: `hovered` is the entry under the mouse (or none), `selected` the one the arrow keys
// moved to (framed). The first nine buttons show their number key at the left.
void draw_conversation_panel(const Canvas& canvas, const ConversationLayout& layout, const std::string& title,
                             const std::string& reply, const std::vector<ConversationEntry>& entries,
                             std::optional<int> hovered, std::optional<int> selected = std::nullopt);
// The number key of a button ("1" ... "9"), "" beyond the ninth.
std::string conversation_key_label(int index);

}  // namespace tw
