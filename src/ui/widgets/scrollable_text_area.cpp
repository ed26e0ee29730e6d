/*
 * Shows a message log with the newest line at the bottom, and lets the user scroll back and copy
 * lines by dragging. sync wraps the messages into `wrapped_`, one list of lines per message, and
 * joins them in `flat_`, whose indices hit-testing, selection and drawing share. The scroll offset
 * counts lines back from the newest. sync has to run before events and drawing can reflect new
 * messages, since it sets the lines, line height and scroll limit they read.
 */
#include "ui/widgets/scrollable_text_area.hpp"

#include <algorithm>

#include "data/utilities.hpp"
#include "ui/draw.hpp"
#include "ui/text_cache.hpp"

namespace tw {

namespace {
constexpr Color SELECTION_BG = rgb(40, 70, 120);
constexpr Color COPIED_NOTE = rgb(120, 230, 120);
constexpr uint64_t COPIED_NOTE_MS = 1200;
}  // namespace

// The 10 px taken off the wrapping width are the 5 px margins that draw keeps at the left and
// right.
ScrollableTextArea::ScrollableTextArea(SDL_Rect r, int size, int spacing, int lines)
    : rect(r), font_size(size), line_spacing(spacing), max_lines(lines), max_width(r.w - 10) {}

void ScrollableTextArea::sync(const std::deque<std::string>& messages, uint64_t serial, const TextMetrics& metrics) {
    // Kept at 1 or more, even with a negative spacing, because other methods divide by it.
    line_height_ = std::max(1, (metrics.line_height ? metrics.line_height(font_size) : 16) + line_spacing);
    auto measure = [&](std::string_view s) { return metrics.width ? metrics.width(s, font_size) : 0; };
    int lines_before = static_cast<int>(flat_.size());
    int lines_added = 0;
    // The serial is taken as a running count of messages, so the difference is how many are new.
    // It is unsigned: a serial that went backwards wraps to a huge number and forces a rebuild.
    uint64_t added = serial - serial_;
    // Everything is wrapped anew when the width changed, when more arrived than the list holds, or
    // when cached and new messages together can't account for the whole list. The last two tests
    // also keep the unsigned subtractions in the other branch from underflowing.
    bool rebuild = wrapped_width_ != max_width || added > messages.size() ||
                   wrapped_.size() + added < messages.size();
    if (rebuild) {
        wrapped_.clear();
        for (const std::string& m : messages) {
            wrapped_.push_back(wrap_message(m, max_width, measure));
            ++wraps_done_;
        }
        wrapped_width_ = max_width;
        rebuild_flat();
        lines_added = static_cast<int>(flat_.size()) - lines_before;
    } else if (added > 0) {
        // New messages are the newest `added`; the list dropped as many old ones as it had to.
        size_t drop = wrapped_.size() + added - messages.size();
        // With 100 messages cached, 3 new ones and a list that still holds 100, drop is 3 and the
        // second loop wraps messages 97 to 99.
        int dropped_lines = 0;
        for (size_t i = 0; i < drop && !wrapped_.empty(); ++i) {
            dropped_lines += static_cast<int>(wrapped_.front().size());
            wrapped_.pop_front();
        }
        for (size_t i = messages.size() - added; i < messages.size(); ++i) {
            wrapped_.push_back(wrap_message(messages[i], max_width, measure));
            lines_added += static_cast<int>(wrapped_.back().size());
            ++wraps_done_;
        }
        rebuild_flat();
        if (selection_) {
            // Keep a selection on the same lines while older ones fall away.
            selection_->first -= dropped_lines;
            selection_->second -= dropped_lines;
            // Once either end has fallen off the top, the whole selection goes; it is not cut
            // short.
            if (selection_->first < 0 || selection_->second < 0) selection_.reset();
        }
    }
    serial_ = serial;
    // While scrolled back, what is on screen stays put as new lines arrive.
    if (scroll_offset_ > 0 && lines_added > 0) scroll_offset_ += lines_added;
    // Must follow the rebuild of `flat_`, whose size sets the limit.
    clamp_scroll();
}

void ScrollableTextArea::rebuild_flat() {
    flat_.clear();
    for (const auto& lines : wrapped_) flat_.insert(flat_.end(), lines.begin(), lines.end());
}

// A positive max_lines overrides the height. Otherwise a 200 px area with 16 px lines has 12 rows;
// with 30 lines one row goes to the note, which leaves 11 and a scroll limit of 19.
int ScrollableTextArea::visible_line_count() const {
    int rows = max_lines > 0 ? max_lines : std::max(0, rect.h / std::max(1, line_height_));
    // More lines than rows: the history note ("Scroll to see more") shows at the top and takes that row
    // for itself, so it never lies over the text of the oldest line shown.
    if (rows > 1 && static_cast<int>(flat_.size()) > rows) --rows;
    return rows;
}

void ScrollableTextArea::clamp_scroll() {
    max_scroll_ = std::max(0, static_cast<int>(flat_.size()) - visible_line_count());
    scroll_offset_ = std::clamp(scroll_offset_, 0, max_scroll_);
}

// Positive values go back to older lines, negative ones toward the newest.
void ScrollableTextArea::scroll_by(int lines) {
    scroll_offset_ += lines;
    clamp_scroll();
}

int ScrollableTextArea::first_shown() const {
    return std::max(0, static_cast<int>(flat_.size()) - visible_line_count() - scroll_offset_);
}

// A point outside the shown lines gives the nearest one, so a drag may leave the area; -1 comes
// back only when no line is shown.
int ScrollableTextArea::line_at(int y) const {
    int total = static_cast<int>(flat_.size());
    int first = first_shown();
    int last = std::min(total, first + visible_line_count()) - 1;
    if (last < first) return -1;
    // The newest shown line sits at the bottom; older ones stack upward.
    int shown = last - first + 1;
    int top = rect.y + rect.h - shown * line_height_;
    // With first at 14, 11 lines of 16 px and a 200 px area starting at y = 0, top is 24, and y =
    // 50 gives 14 + 26 / 16 = 15.
    int idx = first + (y - top) / line_height_;
    if (y < top) idx = first;
    return std::clamp(idx, first, last);
}

// Needed beside line_at, which clamps and so can't tell a press on a line from one in the blank
// part above.
bool ScrollableTextArea::is_on_a_line(int y) const {
    int total = static_cast<int>(flat_.size());
    int first = first_shown();
    int shown = std::min(total, first + visible_line_count()) - first;
    return shown > 0 && y >= rect.y + rect.h - shown * line_height_ && y < rect.y + rect.h;
}

// The ends may come in either order, as a drag can go up or down. Lines are the wrapped ones, so a
// long message is copied with a break at each wrap.
std::string ScrollableTextArea::selected_text() const {
    if (!selection_) return "";
    int a = std::min(selection_->first, selection_->second);
    int b = std::max(selection_->first, selection_->second);
    std::string out;
    for (int i = a; i <= b && i < static_cast<int>(flat_.size()); ++i) {
        if (!out.empty()) out += "\n";
        out += strip_markup_tags(flat_[i]);
    }
    return out;
}

bool ScrollableTextArea::handle_event(const SDL_Event& event, uint64_t now_ms) {
    switch (event.type) {
        case SDL_MOUSEWHEEL: {
            int mx, my;
            SDL_GetMouseState(&mx, &my);
            // The wheel counts only over the area, judged by the pointer's current position.
            if (!contains(rect, mx, my)) return false;
            if (event.wheel.y > 0 && scroll_offset_ < max_scroll_) scroll_by(1);
            else if (event.wheel.y < 0 && scroll_offset_ > 0) scroll_by(-1);
            return true;  // consumed even at the limits
        }
        case SDL_MOUSEBUTTONDOWN: {
            if (event.button.button != SDL_BUTTON_LEFT || !contains(rect, event.button.x, event.button.y)) return false;
            // A press on the empty part above the oldest shown line selects nothing.
            if (!is_on_a_line(event.button.y)) return true;
            int idx = line_at(event.button.y);
            if (idx < 0) return true;
            // A press alone already selects its line, so a plain click copies that one line on
            // release.
            selection_ = std::make_pair(idx, idx);
            dragging_ = true;
            return true;
        }
        case SDL_MOUSEMOTION:
            if (!selection_) return false;
            // The button is no longer held but its release never arrived here, so the selection is
            // dropped and does not go on following the pointer.
            if (!(event.motion.state & SDL_BUTTON_LMASK)) {
                selection_.reset();
                dragging_ = false;
                return false;
            }
            // The pressed line stays fixed while the other end follows the pointer; max turns
            // line_at's -1 into index 0.
            selection_->second = std::max(0, line_at(event.motion.y));
            return true;
        case SDL_MOUSEBUTTONUP: {
            if (event.button.button != SDL_BUTTON_LEFT || !dragging_) return false;
            dragging_ = false;
            // Text and count are read before the reset discards the range. sync may have dropped
            // the selection during the drag; the text is then empty and nothing is copied, but the
            // release is still taken.
            std::string text = selected_text();
            int count = selection_ ? std::abs(selection_->second - selection_->first) + 1 : 0;
            selection_.reset();
            if (!text.empty() && SDL_SetClipboardText(text.c_str()) == 0) {
                copied_count_ = count;
                copied_until_ = now_ms + COPIED_NOTE_MS;
            }
            return true;
        }
        default:
            return false;
    }
}

void ScrollableTextArea::draw(const Canvas& canvas, uint64_t now_ms) {
    SDL_Renderer* r = canvas.renderer;
    if (!r) return;
    draw::fill_rect(r, rect, bg_color);
    draw::frame_rect(r, rect, colors::mid_gray, 1);
    if (!canvas.text) return;
    TextCache& text = *canvas.text;

    int total = static_cast<int>(flat_.size());
    int first = first_shown();
    int last = std::min(total, first + visible_line_count()) - 1;
    int shown = std::max(0, last - first + 1);
    int top = rect.y + rect.h - shown * line_height_;
    SDL_Rect clip = rect;
    SDL_Rect old_clip;
    // The caller's clip is saved here and put back at the end, where a null rectangle switches
    // clipping off if there was none.
    SDL_RenderGetClipRect(r, &old_clip);
    bool had_clip = SDL_RenderIsClipEnabled(r);
    SDL_RenderSetClipRect(r, &clip);
    // -1 at both ends matches no line, since indices start at 0.
    int sel_a = selection_ ? std::min(selection_->first, selection_->second) : -1;
    int sel_b = selection_ ? std::max(selection_->first, selection_->second) : -1;
    int right_limit = rect.x + rect.w - 5;
    for (int i = first; i <= last; ++i) {
        int y = top + (i - first) * line_height_;
        if (i >= sel_a && i <= sel_b) draw::fill_rect(r, SDL_Rect{rect.x + 1, y, rect.w - 2, line_height_}, SELECTION_BG);
        int x = rect.x + 5;
        // Each run starts where the last one ended, until one reaches the right margin.
        for (const ColorRun& run : split_color_runs(flat_[i])) {
            if (x >= right_limit) break;
            SDL_Point size = text.measure(run.text, font_size);
            if (x + size.x > right_limit) {
                // Cut the run at the edge: draw it clipped to what is left.
                SDL_Rect cut{x, y, right_limit - x, line_height_};
                SDL_RenderSetClipRect(r, &cut);
                text.draw(run.text, x, y, tag_color(run.tag, text_color), font_size);
                SDL_RenderSetClipRect(r, &clip);
                break;
            }
            text.draw(run.text, x, y, tag_color(run.tag, text_color), font_size);
            x += size.x;
        }
    }

    // History notes at the top right, the arrows at the right edge below them.
    int note_bottom = rect.y;
    // Clears a patch of background under the note and records its bottom edge, so the up arrow
    // drawn later sits 4 px below it.
    auto draw_note = [&](const char* note, Color color) {
        SDL_Point s = text.measure(note, font_sizes::tiny);
        SDL_Rect patch{rect.x + rect.w - s.x - 5, rect.y + 3, s.x, s.y};
        draw::fill_rect(r, patch, bg_color);
        text.draw(note, patch.x, patch.y, color, font_sizes::tiny);
        note_bottom = patch.y + patch.h;
    };
    if (scroll_offset_ > 0) draw_note("* NOT LIVE - scroll down for newest", colors::orange);
    else if (max_scroll_ > 0) draw_note("Scroll to see more", colors::text_normal);
    if (shown > 0) {
        float ax = static_cast<float>(rect.x + rect.w - 22);
        ScrollArrows arrows = scroll_arrows();
        if (arrows.up) {
            float ay = static_cast<float>(note_bottom + 4);
            draw::fill_triangle(r, {ax, ay + 10}, {ax + 20, ay + 10}, {ax + 10, ay}, colors::light_gray);
        }
        if (arrows.down) {
            float ay = static_cast<float>(rect.y + rect.h - 16);
            draw::fill_triangle(r, {ax, ay}, {ax + 20, ay}, {ax + 10, ay + 10}, colors::light_gray);
        }
    }
    if (now_ms < copied_until_ && copied_count_ > 0) {
        canvas.note_animation();  // the note goes away with time
        // The count is of wrapped lines, so one long message can read as several.
        std::string note = "Copied " + std::to_string(copied_count_) + (copied_count_ == 1 ? " line" : " lines");
        text.draw(note, rect.x + 5, rect.y + 3, COPIED_NOTE, font_sizes::tiny);
    }
    if (had_clip) SDL_RenderSetClipRect(r, &old_clip);
    else SDL_RenderSetClipRect(r, nullptr);
}

}  // namespace tw
