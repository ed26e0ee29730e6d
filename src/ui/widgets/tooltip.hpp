#pragma once
// Hover tooltips: the wait before a tooltip shows (a delayed one for panels that show details on hover,
// an immediate one for rows that explain themselves), the placement of the box next to the pointer,
// and its drawing. What the lines say belongs to each panel.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/canvas.hpp"
#include "ui/text_layout.hpp"
#include "ui/ui_style.hpp"

namespace tw {

struct TooltipLine {
    std::string text;
    std::optional<Color> color;  // none: the box's default text colour
};

// Tracks what the pointer rests on. `ready` turns true once the same key has been hovered for
// `delay_ms`; a new key restarts the wait. A delay of 0 is an immediate tooltip.
class HoverTimer {
public:
    static constexpr uint64_t TOOLTIP_DELAY_MS = 500;
    explicit HoverTimer(uint64_t delay_ms = TOOLTIP_DELAY_MS) : delay_ms_(delay_ms) {}

    // `key` empty means nothing is hovered. Returns true when the tooltip should show now.
    bool update(const std::string& key, uint64_t now_ms);
    bool ready() const { return ready_; }
    // Something is hovered and its tooltip is still waiting out the delay: it will show with time alone.
    bool waiting() const { return !key_.empty() && !ready_; }
    const std::string& key() const { return key_; }
    void reset();

private:
    uint64_t delay_ms_;
    std::string key_;
    uint64_t since_ = 0;
    bool ready_ = false;
};

// Where a tooltip box goes: 15 px right of and 10 px above the pointer; to the pointer's left when it
// would leave the window's right edge; kept 10 px off the bottom and at least at y 10.
struct TooltipStyle {
    int font_size = 14;
    int line_gap = 2;
    int pad_x = 10;  // half of the extra width
    int pad_y = 5;   // half of the extra height
    int offset_x = 15;
    int offset_y = -10;
};
SDL_Rect tooltip_box(const std::vector<TooltipLine>& lines, const TextMetrics& metrics, SDL_Point pointer,
                     int screen_width, int screen_height, const TooltipStyle& style = {});
void draw_tooltip(const Canvas& canvas, const std::vector<TooltipLine>& lines, SDL_Point pointer, int screen_width,
                  int screen_height, const TooltipStyle& style = {});

}  // namespace tw
