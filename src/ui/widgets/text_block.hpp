#pragma once
// Pure layout of a scrolling page of styled text (the help window, the journal): each item is wrapped
// to a width in its own size and weight, with room before and after it, and the result is a list of
// lines at fixed heights that drawing only paints. Measuring is passed in, so layouts are tested
// without fonts.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui_style.hpp"

namespace tw {

class TextCache;

// How wide a string is and how tall a line is, at a size and weight.
struct StyledMeasure {
    std::function<int(std::string_view text, int size, bool bold)> width;
    std::function<int(int size, bool bold)> line_height;
};
// The real fonts' measures, through the text cache.
StyledMeasure measure_with(TextCache& text);

// One item of a page: its text (empty for a spacer) and how it looks.
struct TextItem {
    std::string text;
    int size = 22;
    bool bold = false;
    Color color = colors::text_normal;
    int space_before = 0;
    int space_after = 0;
};

// One drawn line, `y` from the top of the page.
struct TextLine {
    std::string text;
    int y = 0;
    int size = 22;
    bool bold = false;
    Color color = colors::text_normal;
};

struct TextBlock {
    std::vector<TextLine> lines;
    int height = 0;  // the whole page, in pixels
};

// Lines advance by the font height + `line_gap`. A word wider than the width stands alone.
TextBlock layout_text_block(const std::vector<TextItem>& items, int width, const StyledMeasure& measure, int line_gap = 3);

// A scroll offset held within a page of `content` pixels shown in `view` pixels.
int clamp_scroll(int offset, int content, int view);

// A scroll bar's thumb inside `track` for that page: at least `min_thumb` tall; empty (h == 0) when
// the page fits.
SDL_Rect scroll_thumb(const SDL_Rect& track, int offset, int content, int view, int min_thumb = 24);

}  // namespace tw
