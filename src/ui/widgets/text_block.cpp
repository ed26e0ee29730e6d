/*
 * Turns styled items into positioned lines, and does the scroll arithmetic for the page they form.
 * Layout measures only through the functions it is given, which can be bound to a TextCache. The
 * block's height can then serve as the content size for the scroll helpers.
 */
#include "ui/widgets/text_block.hpp"

#include <algorithm>

#include "ui/text_cache.hpp"
#include "ui/text_layout.hpp"

namespace tw {

StyledMeasure measure_with(TextCache& text) {
    // Both functions hold a reference to the cache, so it must outlive the returned measure.
    StyledMeasure m;
    m.width = [&text](std::string_view s, int size, bool bold) { return text.measure(s, size, bold).x; };
    m.line_height = [&text](int size, bool bold) { return text.line_height(size, bold); };
    return m;
}

TextBlock layout_text_block(const std::vector<TextItem>& items, int width, const StyledMeasure& measure, int line_gap) {
    TextBlock block;
    int y = 0;
    for (const TextItem& item : items) {
        y += item.space_before;
        if (!item.text.empty()) {
            int advance = measure.line_height(item.size, item.bold) + line_gap;
            auto width_of = [&](std::string_view s) { return measure.width(s, item.size, item.bold); };
            for (std::string& line : wrap_message(item.text, std::max(1, width), width_of)) {
                block.lines.push_back(TextLine{std::move(line), y, item.size, item.bold, item.color});
                y += advance;
            }
        }
        y += item.space_after;
    }
    block.height = y;
    return block;
}

int clamp_scroll(int offset, int content, int view) { return std::clamp(offset, 0, std::max(0, content - view)); }

SDL_Rect scroll_thumb(const SDL_Rect& track, int offset, int content, int view, int min_thumb) {
    // Leaving here when the page fits also keeps max_offset above zero for the division below.
    if (content <= view || content <= 0 || track.h <= 0) return SDL_Rect{track.x, track.y, track.w, 0};
    int h = std::max(min_thumb, static_cast<int>(static_cast<long long>(track.h) * view / content));
    h = std::min(h, track.h);
    int travel = track.h - h;
    int max_offset = content - view;
    // With a track of 200, view 100 and content 400, the thumb is 50 tall and travels 150; offset
    // 150 of 300 puts it 75 down.
    int y = track.y + static_cast<int>(static_cast<long long>(travel) * clamp_scroll(offset, content, view) / max_offset);
    return SDL_Rect{track.x, y, track.w, h};
}

}  // namespace tw
