/*
 * Turns marked-up log messages into coloured runs and wrapped lines. split_color_runs and
 * wrap_message both step through text with tag_at, so they agree on what counts as a tag. Widths
 * come from the caller's function, and estimated_text_metrics supplies plain arithmetic where
 * there is no font.
 */
#include "ui/text_layout.hpp"

#include "data/utilities.hpp"

namespace tw {

namespace {

// A tag at `i`: sets name and closing flag and returns its length, or 0 when none starts there.
size_t tag_at(std::string_view s, size_t i, std::string& name, bool& closing) {
    if (i >= s.size() || s[i] != '<') return 0;
    size_t j = i + 1;
    closing = j < s.size() && s[j] == '/';
    if (closing) ++j;
    size_t start = j;
    while (j < s.size() && s[j] >= 'a' && s[j] <= 'z') ++j;
    // Only lower-case letters closed by a bracket make a tag, so a lone less-than sign or a digit
    // in brackets stays text. An opening red tag at i gives 5, its closing form 6.
    if (j == start || j >= s.size() || s[j] != '>') return 0;
    name.assign(s.substr(start, j - start));
    return j + 1 - i;
}

}  // namespace

std::vector<ColorRun> split_color_runs(std::string_view line) {
    std::vector<ColorRun> runs;
    std::vector<std::string> stack;
    std::string text;
    // Files the pending text under the innermost open tag, so it has to run before the stack
    // changes. A neighbour with the same tag is extended instead of starting a new run.
    auto flush = [&] {
        if (text.empty()) return;
        std::string tag = stack.empty() ? "" : stack.back();
        if (!runs.empty() && runs.back().tag == tag) runs.back().text += text;
        else runs.push_back({text, tag});
        text.clear();
    };
    size_t i = 0;
    while (i < line.size()) {
        std::string name;
        bool closing = false;
        size_t len = tag_at(line, i, name, closing);
        if (len == 0) {
            text.push_back(line[i++]);
            continue;
        }
        if (!closing) {
            // Only an opening tag whose partner follows starts a coloured run.
            if (line.find("</" + name + ">", i + len) != std::string_view::npos) {
                flush();
                stack.push_back(name);
                i += len;
                continue;
            }
        } else {
            auto it = std::find(stack.rbegin(), stack.rend(), name);
            if (it != stack.rend()) {
                flush();
                // std::next(it).base() is the forward position of the match itself. The erase also
                // drops tags opened inside it and still open.
                stack.erase(std::next(it).base(), stack.end());
                i += len;
                continue;
            }
        }
        text.append(line.substr(i, len));
        i += len;
    }
    flush();
    return runs;
}

std::vector<std::string> wrap_message(std::string_view message, int max_width,
                                      const std::function<int(std::string_view)>& measure) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= message.size()) {
        size_t sp = message.find(' ', start);
        if (sp == std::string_view::npos) sp = message.size();
        if (sp > start) words.emplace_back(message.substr(start, sp - start));
        start = sp + 1;
    }
    // A message that is empty or all spaces still gives one line, so callers get at least one
    // back.
    if (words.empty()) return {std::string(message)};

    std::vector<std::string> lines;
    std::string current;
    bool has_words = false;
    int width = 0;
    std::string open_tag;
    for (std::string word : words) {
        // The measured width includes a trailing space, so at one pixel per character "aaaa bbbb"
        // counts as 10 and breaks at a max_width of 9.
        int w = measure(strip_markup_tags(word) + " ");
        if (has_words && width + w > max_width) {
            if (!open_tag.empty()) current += "</" + open_tag + ">";
            lines.push_back(std::move(current));
            current.clear();
            has_words = false;
            width = 0;
            if (!open_tag.empty()) word = "<" + open_tag + ">" + word;
        }
        if (has_words) current.push_back(' ');
        current += word;
        has_words = true;
        width += w;
        // The tag left open after this word carries over a line break.
        for (size_t i = 0; i < word.size();) {
            std::string name;
            bool closing = false;
            size_t len = tag_at(word, i, name, closing);
            if (len == 0) {
                ++i;
                continue;
            }
            if (closing) open_tag.clear();
            else open_tag = name;
            i += len;
        }
    }
    if (has_words) lines.push_back(std::move(current));
    return lines;
}

// Integer arithmetic throughout: ten characters at size 16 are 80 wide, and a line is 96 / 5 = 19
// high.
TextMetrics estimated_text_metrics() {
    return TextMetrics{[](std::string_view text, int size) { return static_cast<int>(text.size()) * size / 2; },
                       [](int size) { return size * 6 / 5; }};
}

}  // namespace tw
