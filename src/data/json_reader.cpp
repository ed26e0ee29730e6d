#include "data/json_reader.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace tw {

namespace {

// The JSON library's own document builder, refusing to open a container deeper than MAX_JSON_DEPTH.
// The depth is checked as the parser meets each bracket, in the one pass that builds the document;
// the builder never holds more than MAX_JSON_DEPTH levels, and the library's parser and destructor
// use no recursion of their own.
class DepthGuardedBuilder {
public:
    explicit DepthGuardedBuilder(Json& result, std::string_view stop_key = {}) : dom_(result, true), stop_key_(stop_key) {}

    // True when reading ended at the stop key.
    bool stopped() const { return stopped_; }

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) { return dom_.number_float(value, text); }
    bool string(Json::string_t& value) { return dom_.string(value); }
    bool binary(Json::binary_t& value) { return dom_.binary(value); }
    bool key(Json::string_t& value) {
        if (depth_ == 1 && !stop_key_.empty() && value == stop_key_) {
            stopped_ = true;
            return false;
        }
        return dom_.key(value);
    }
    bool start_object(std::size_t size) {
        enter();
        return dom_.start_object(size);
    }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t size) {
        enter();
        return dom_.start_array(size);
    }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
        return dom_.parse_error(position, token, error);
    }

private:
    void enter() {
        if (++depth_ > MAX_JSON_DEPTH)
            throw JsonTooDeep("the document is nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int depth_ = 0;
    std::string_view stop_key_;
    bool stopped_ = false;
};

}  // namespace

Json parse_json_text(std::string_view text, bool allow_comments) {
    Json result;
    DepthGuardedBuilder builder(result);
    Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json, true, allow_comments);
    return result;
}

Json read_json_head(const std::filesystem::path& path, std::string_view stop_key) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    Json result;
    DepthGuardedBuilder builder(result, stop_key);
    // Stopping at the key is the handler's own choice: the parser then returns without complaint.
    Json::sax_parse(in, &builder, Json::input_format_t::json, true, false);
    return result;
}

Json parse_json_or_discarded(std::string_view text, bool allow_comments) {
    try {
        return parse_json_text(text, allow_comments);
    } catch (const std::exception&) {
        return Json(Json::value_t::discarded);
    }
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
