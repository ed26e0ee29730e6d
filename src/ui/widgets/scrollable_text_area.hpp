#pragma once
// The message log widget: wraps the game's messages into display lines (incrementally: only new
// messages are wrapped, dropped ones are forgotten), scrolls back through history while new lines
// arrive without moving what is on screen, draws colour-tagged runs, and copies dragged lines.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/canvas.hpp"
#include "ui/text_layout.hpp"
#include "ui/ui_style.hpp"

namespace tw {

class ScrollableTextArea {
public:
    ScrollableTextArea(SDL_Rect rect, int font_size = font_sizes::normal, int line_spacing = 2, int max_lines = 0);

    // Brings the wrapped lines up to date with `messages`; `serial` counts every message ever added, so
    // a full log that drops one line for each new one is still noticed.
    void sync(const std::deque<std::string>& messages, uint64_t serial, const TextMetrics& metrics);
    void draw(const Canvas& canvas, uint64_t now_ms);
    // Wheel, selection and copying; true when consumed.
    bool handle_event(const SDL_Event& event, uint64_t now_ms);

    // Scrolling back through history: 0 is live; positive goes back.
    void scroll_by(int lines);
    int scroll_offset() const { return scroll_offset_; }
    int max_scroll() const { return max_scroll_; }
    // Rows of text shown: the rows that fit, one fewer while the history note needs the top row.
    int visible_line_count() const;
    int line_height() const { return line_height_; }
    const std::vector<std::string>& lines() const { return flat_; }
    // Which scroll arrows show: up while older lines are hidden above, down while newer lines are hidden
    // below (the view is scrolled back from the newest line).
    struct ScrollArrows {
        bool up = false;
        bool down = false;
    };
    ScrollArrows scroll_arrows() const { return {scroll_offset_ < max_scroll_, scroll_offset_ > 0}; }
    // Index of the first display line shown.
    int first_shown() const;
    // How many times a message was wrapped since construction (for checking the cache).
    uint64_t wraps_done() const { return wraps_done_; }
    // Texts of the selected lines without tags, joined by line breaks (empty when none).
    std::string selected_text() const;

    SDL_Rect rect;
    int font_size;
    int line_spacing;
    int max_lines;
    Color text_color = colors::text_normal;
    Color bg_color = colors::panel_bg;
    int max_width;  // wrap width in pixels

private:
    void rebuild_flat();
    void clamp_scroll();
    int line_at(int y) const;
    bool is_on_a_line(int y) const;

    std::deque<std::vector<std::string>> wrapped_;  // one entry per message, oldest first
    std::vector<std::string> flat_;
    uint64_t serial_ = 0;
    int wrapped_width_ = -1;
    int line_height_ = 20;
    int scroll_offset_ = 0;
    int max_scroll_ = 0;
    uint64_t wraps_done_ = 0;
    std::optional<std::pair<int, int>> selection_;
    bool dragging_ = false;
    uint64_t copied_until_ = 0;
    int copied_count_ = 0;
};

}  // namespace tw
