#include "data/json_reader.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace tw {

int json_nesting_depth(std::string_view text, bool allow_comments, int stop_after) {
    int depth = 0, deepest = 0;
    size_t i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '"') {
            // A string: skip to its closing quote, stepping over escapes.
            for (++i; i < n && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
            continue;
        }
        if (allow_comments && c == '/' && i + 1 < n && text[i + 1] == '/') {
            size_t end = text.find('\n', i);
            i = end == std::string_view::npos ? n : end + 1;
            continue;
        }
        if (allow_comments && c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
            continue;
        }
        if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest >= stop_after) return deepest;
        } else if (c == ']' || c == '}') {
            if (depth > 0) --depth;
        }
        ++i;
    }
    return deepest;
}

Json parse_json_text(std::string_view text, bool allow_comments) {
    if (json_nesting_depth(text, allow_comments) > MAX_JSON_DEPTH)
        throw JsonTooDeep("the document is nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
    return Json::parse(text.begin(), text.end(), nullptr, true, allow_comments);
}

std::string read_text_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::ostringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

Json read_json_file(const std::filesystem::path& path, bool allow_comments) {
    return parse_json_text(read_text_file(path), allow_comments);
}

}  // namespace tw
