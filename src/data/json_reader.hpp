#pragma once
// The one reader of JSON documents: data files, world and area files, preferences and saves all come
// in through here. While parsing it counts how deeply the document nests and refuses anything deeper
// than MAX_JSON_DEPTH, so a damaged or hostile file can never drive a recursive copy, comparison or
// print of the parsed value into the stack. It does not judge content (loaders and schemas do) and
// does not print: callers report a refusal with their file and their usual warning.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "data/json_types.hpp"

namespace tw {

// Containers inside containers, counted from the top-level value as 1. Real documents use a handful.
inline constexpr int MAX_JSON_DEPTH = 256;

// A document nested deeper than the limit.
class JsonTooDeep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses a whole document. Throws JsonTooDeep for a document nested deeper than MAX_JSON_DEPTH and
// nlohmann's parse_error for text that is not JSON.
Json parse_json_text(std::string_view text, bool allow_comments = false);

// parse_json_text for callers that only ask whether the text is JSON: a discarded value (is_discarded)
// for text that is not JSON or nests too deep, never an exception.
Json parse_json_or_discarded(std::string_view text, bool allow_comments = false);

// The bytes of a file; throws std::runtime_error ("cannot open {path}") when it cannot be read.
std::string read_text_file(const std::filesystem::path& path);

// The members of a file's top-level record that come before its member `stop_key`, reading no
// further (a save's envelope ahead of its large state); the whole document when it has no such
// member. Throws like read_json_file.
Json read_json_head(const std::filesystem::path& path, std::string_view stop_key);

// read_text_file, then parse_json_text.
Json read_json_file(const std::filesystem::path& path, bool allow_comments = false);

}  // namespace tw
