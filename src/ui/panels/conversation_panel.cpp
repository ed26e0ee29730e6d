/*
 * Places the conversation panel in a pane, finds the button under a point and paints the result.
 * conversation_layout settles every rectangle, and hit-testing and drawing both work from that
 * layout, so a click lands on what is shown. Buttons and entries are matched by index, so the
 * layout must be built for the same entry list that is drawn. When entries are many, rows shrink
 * to a minimum height first, and after that the panel cuts off whatever falls below its bottom.
 */
#include "ui/panels/conversation_panel.hpp"

#include <algorithm>

#include "data/utilities.hpp"
#include "ui/canvas.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"
#include "ui/ui_style.hpp"

namespace tw {

ConversationLayout conversation_layout(const SDL_Rect& pane, int entries, int small_font_size) {
    ConversationLayout l;
    // Counting at least one entry keeps the division below valid and leaves room for one row,
    // though no button is made for an empty list.
    int n = std::max(1, entries);
    int width = std::max(0, std::min(CONVERSATION_MAX_WIDTH, pane.w - CONVERSATION_SIDE_MARGIN));
    int reply_h = CONVERSATION_REPLY_LINES * (small_font_size + 2) + 8;
    int head = CONVERSATION_TITLE_HEIGHT + reply_h + CONVERSATION_GAP;
    int row = CONVERSATION_ROW;
    int room = std::max(50, pane.h - 16 - head - CONVERSATION_BOTTOM);
    // With a small font of 14 the head is 102, so a pane 400 high leaves 268 for rows. Ten entries
    // at 38 need 380 and shrink to 26 each; twenty would get 13 and are held at 24.
    if (n * row > room) row = std::max(CONVERSATION_MIN_ROW, room / n);
    // Those twenty rows would need 596, so the panel stops at 388 and the last buttons lie partly
    // or wholly below it.
    int height = std::min(head + n * row + CONVERSATION_BOTTOM, pane.h - 12);
    l.panel = SDL_Rect{pane.x + (pane.w - width) / 2, pane.y + (pane.h - height) / 2, width, height};
    l.title = SDL_Rect{l.panel.x, l.panel.y, width, CONVERSATION_TITLE_HEIGHT};
    l.reply_box = SDL_Rect{l.panel.x + CONVERSATION_BUTTON_INDENT, l.panel.y + CONVERSATION_TITLE_HEIGHT,
                           std::max(0, width - 2 * CONVERSATION_BUTTON_INDENT), reply_h};
    l.row_height = row;
    // Leaves 8 pixels between buttons, so a row of 38 holds a button of 30; at the minimum row of
    // 24 the button stays 18 high and the space is 6.
    int button_h = std::max(18, row - 8);
    int button_w = std::max(0, width - 2 * CONVERSATION_BUTTON_INDENT);
    for (int i = 0; i < entries; ++i)
        l.buttons.push_back(SDL_Rect{l.panel.x + CONVERSATION_BUTTON_INDENT, l.panel.y + head + i * row, button_w, button_h});
    return l;
}

std::optional<int> conversation_button_at(const ConversationLayout& layout, int x, int y) {
    // A button cut off by the bottom of the panel can only be clicked where it shows.
    if (!contains(layout.panel, x, y)) return std::nullopt;
    // The index found is also the entry's index; a point in the space between two buttons gives
    // none.
    for (size_t i = 0; i < layout.buttons.size(); ++i)
        if (contains(layout.buttons[i], x, y)) return static_cast<int>(i);
    return std::nullopt;
}

std::string conversation_key_label(int index) {
    // The index counts from zero, so 0 gives "1" and 8 gives "9"; a negative index gives an empty
    // label too.
    return index >= 0 && index < 9 ? std::to_string(index + 1) : std::string();
}

void draw_conversation_panel(const Canvas& canvas, const ConversationLayout& layout, const std::string& title,
                             const std::string& reply, const std::vector<ConversationEntry>& entries,
                             std::optional<int> hovered, std::optional<int> selected) {
    SDL_Renderer* r = canvas.renderer;
    if (!r) return;
    draw::fill_rect(r, layout.panel, colors::panel_bg);
    draw::frame_rect(r, layout.panel, colors::panel_border, 2);
    TextCache* text = canvas.text;
    if (text) {
        text->draw_centered(title, layout.panel.x + layout.panel.w / 2, layout.panel.y + 12, colors::text_heading,
                            font_sizes::title);
        // The reply, wrapped to the box; lines that do not fit are dropped.
        int line_h = font_sizes::small + 2;
        // The 8 pixels taken off the width are the 4-pixel margin on each side of the text.
        std::vector<std::string> lines = wrap_text(
            reply, [text](std::string_view s) { return text->measure(s, font_sizes::small).x; }, layout.reply_box.w - 8);
        int max_lines = std::max(0, (layout.reply_box.h - 8) / line_h);
        for (int i = 0; i < static_cast<int>(lines.size()) && i < max_lines; ++i)
            text->draw(lines[i], layout.reply_box.x + 4, layout.reply_box.y + 4 + i * line_h, colors::text_highlight,
                       font_sizes::small);
    }
    // Buttons are clipped to the panel (nested inside whatever clip is already set).
    SDL_Rect old_clip;
    // The clip is renderer state that outlives this call, so it is saved here and put back at the
    // end. The enabled flag is saved too, because the rectangle alone does not tell whether
    // clipping was on.
    SDL_RenderGetClipRect(r, &old_clip);
    bool had_clip = SDL_RenderIsClipEnabled(r);
    SDL_Rect clip = layout.panel;
    if (had_clip) SDL_IntersectRect(&old_clip, &layout.panel, &clip);
    SDL_RenderSetClipRect(r, &clip);
    // Stopping at the shorter list keeps both lookups in range if the layout and the entries
    // differ in length.
    for (size_t i = 0; i < layout.buttons.size() && i < entries.size(); ++i) {
        const SDL_Rect& b = layout.buttons[i];
        bool hover = hovered && *hovered == static_cast<int>(i);
        bool chosen = selected && *selected == static_cast<int>(i);
        // A service entry keeps its own colour over the plain hover colour, so its hover gets a
        // separate shade below.
        Color fill = entries[i].service ? colors::button_active : hover ? colors::button_hover : colors::button_normal;
        if (hover && entries[i].service) fill = rgb(120, 120, 175);
        draw::fill_rect(r, b, fill);
        if (chosen) draw::frame_rect(r, b, colors::text_highlight, 2);
        else draw::frame_rect(r, b, colors::panel_border);
        if (text) {
            SDL_Point size = text->measure(entries[i].label, font_sizes::small);
            text->draw(entries[i].label, b.x + (b.w - size.x) / 2, b.y + (b.h - size.y) / 2,
                       chosen ? colors::text_highlight : colors::text_normal, font_sizes::small);
            std::string key = conversation_key_label(static_cast<int>(i));
            if (!key.empty()) {
                SDL_Point k = text->measure(key, font_sizes::tiny);
                text->draw(key, b.x + 6, b.y + (b.h - k.y) / 2, colors::hotkey, font_sizes::tiny);
            }
        }
    }
    // A null rectangle switches clipping off again, as it was before the call.
    if (had_clip) SDL_RenderSetClipRect(r, &old_clip);
    else SDL_RenderSetClipRect(r, nullptr);
}

}  // namespace tw
