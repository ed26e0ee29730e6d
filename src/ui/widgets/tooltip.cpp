/*
 * Times how long one key stays hovered, then sizes, places and draws a box of text lines.
 * HoverTimer keeps the key and its start time between calls; draw_tooltip takes the rectangle from
 * tooltip_box and steps through the lines with the same line height, so the two must agree.
 */
#include "ui/widgets/tooltip.hpp"

#include <algorithm>

#include "ui/draw.hpp"
#include "ui/text_cache.hpp"

namespace tw {

bool HoverTimer::update(const std::string& key, uint64_t now_ms) {
    if (key != key_) {
        key_ = key;
        since_ = now_ms;
        ready_ = false;
    }
    // A changed key has just set since_ to now_ms, so a delay of 0 is met within the same call.
    if (!key_.empty() && !ready_ && now_ms - since_ >= delay_ms_) ready_ = true;
    return ready_;
}

void HoverTimer::reset() {
    key_.clear();
    since_ = 0;
    ready_ = false;
}

SDL_Rect tooltip_box(const std::vector<TooltipLine>& lines, const TextMetrics& metrics, SDL_Point pointer,
                     int screen_width, int screen_height, const TooltipStyle& style) {
    int line_h = (metrics.line_height ? metrics.line_height(style.font_size) : style.font_size) + style.line_gap;
    int widest = 0;
    for (const TooltipLine& l : lines)
        if (!l.text.empty() && metrics.width) widest = std::max(widest, metrics.width(l.text, style.font_size));
    SDL_Rect box{0, 0, widest + 2 * style.pad_x, static_cast<int>(lines.size()) * line_h + 2 * style.pad_y};
    box.x = pointer.x + style.offset_x;
    box.y = pointer.y + style.offset_y;
    if (box.x + box.w > screen_width) box.x = pointer.x - style.offset_x - box.w;
    if (box.y + box.h > screen_height) box.y = screen_height - box.h - 10;
    // This comes last, so a box taller than the window keeps its top lines in view.
    if (box.y < 10) box.y = 10;
    return box;
}

void draw_tooltip(const Canvas& canvas, const std::vector<TooltipLine>& lines, SDL_Point pointer, int screen_width,
                  int screen_height, const TooltipStyle& style) {
    if (lines.empty() || !canvas.renderer || !canvas.text) return;
    TextMetrics m = canvas.text->metrics();
    SDL_Rect box = tooltip_box(lines, m, pointer, screen_width, screen_height, style);
    draw::fill_rect(canvas.renderer, box, colors::panel_bg);
    draw::frame_rect(canvas.renderer, box, colors::panel_border, 2);
    int line_h = m.line_height(style.font_size) + style.line_gap;
    int y = box.y + style.pad_y;
    for (const TooltipLine& l : lines) {
        // An empty line draws nothing but still takes a row, since the box height counts it.
        if (!l.text.empty())
            canvas.text->draw(l.text, box.x + style.pad_x, y, l.color.value_or(colors::text_highlight), style.font_size);
        y += line_h;
    }
}

}  // namespace tw
