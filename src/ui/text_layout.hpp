#pragma once
// Pure text layout for the interface: colour-tag runs, word wrap by pixel width. Measuring is passed in,
// so layouts are tested without fonts and drawing only paints what these return.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// How wide a string is and how tall a line is, at a requested font size.
struct TextMetrics {
    std::function<int(std::string_view text, int size)> width;
    std::function<int(int size)> line_height;
};
// Measures for layouts worked out without fonts (headless games, tests): half the size per character,
// lines 1.2 times the size.
TextMetrics estimated_text_metrics();

// A run of text drawn in one colour; `tag` is the innermost open colour tag ("" outside any).
struct ColorRun {
    std::string text;
    std::string tag;
    bool operator==(const ColorRun&) const = default;
};

// Cuts a log line into runs at balanced "<name>...</name>" pairs (lower-case names), removing the tags.
// A tag without its partner is ordinary text.
std::vector<ColorRun> split_color_runs(std::string_view line);

// Wraps one log message into display lines no wider than `max_width` (tags do not count). A colour tag
// open at a line break is closed at the end of the line and reopened on the next, so every line holds
// only balanced pairs. A word wider than the width stands alone.
std::vector<std::string> wrap_message(std::string_view message, int max_width,
                                      const std::function<int(std::string_view)>& measure);

}  // namespace tw
