#include "data/utilities.hpp"

#include <cctype>
#include <cmath>
#include <limits>

namespace tw {

const Json* find_key(const Json& rec, std::string_view key) {
    if (!rec.is_object()) return nullptr;
    auto it = rec.find(key);
    if (it == rec.end()) return nullptr;
    return &*it;
}

int64_t as_int(const Json& v, int64_t def) {
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return def;
        return static_cast<int64_t>(std::trunc(d));
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    return def;
}

double as_double(const Json& v, double def) {
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    return def;
}

int64_t get_int(const Json& rec, std::string_view key, int64_t def) {
    const Json* v = find_key(rec, key);
    return v ? as_int(*v, def) : def;
}

double get_double(const Json& rec, std::string_view key, double def) {
    const Json* v = find_key(rec, key);
    return v ? as_double(*v, def) : def;
}

std::string get_str(const Json& rec, std::string_view key, std::string_view def) {
    const Json* v = find_key(rec, key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::string(def);
}

bool get_bool(const Json& rec, std::string_view key, bool def) {
    const Json* v = find_key(rec, key);
    if (!v || v->is_null()) return def;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0.0;
    return def;
}

bool is_truthy(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return false;
        case Json::value_t::boolean: return v.get<bool>();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return v.get<int64_t>() != 0;
        case Json::value_t::number_float: return v.get<double>() != 0.0;
        case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object: return !v.empty();
        default: return false;
    }
}

bool is_truthy(const Json& rec, std::string_view key) {
    const Json* v = find_key(rec, key);
    return v && is_truthy(*v);
}

int64_t round_half_even(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int64_t>(std::nearbyint(value));
}

int64_t truncate_to_int(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int64_t>(std::trunc(value));
}

std::string cap_first(std::string_view name) {
    std::string out(name);
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

namespace {

// Index of the first visible character at or after `i`, or npos when a tag never closes.
size_t next_visible(std::string_view s, size_t i) {
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '<') {
            size_t close = s.find('>', i + 1);
            if (close == std::string_view::npos) return std::string_view::npos;
            i = close + 1;
        } else {
            return i;
        }
    }
    return std::string_view::npos;
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

std::string cap_status_line(std::string_view text) {
    std::string out(text);
    if (out.empty()) return out;
    size_t i = next_visible(out, 0);
    while (i != std::string::npos && is_upper(out[i])) {
        size_t run = i;
        while (run < out.size() && is_upper(out[run])) ++run;
        if (run - i >= 2 && run < out.size() && out[run] == '!') {
            while (run < out.size() && out[run] == '!') ++run;
            i = next_visible(out, run);
        } else {
            break;
        }
    }
    if (i != std::string::npos && is_lower(out[i])) out[i] = static_cast<char>(out[i] - 'a' + 'A');
    return out;
}

std::string strip_markup_tags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t j = i + 1;
            if (j < text.size() && text[j] == '/') ++j;
            size_t letters = j;
            while (letters < text.size() && is_lower(text[letters])) ++letters;
            if (letters > j && letters < text.size() && text[letters] == '>') {
                i = letters + 1;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

std::string escape_markup(std::string_view text) {
    // The log draws "<" only as part of a tag; the look-alike angle quotes keep the name readable.
    std::string out;
    for (char c : text) {
        if (c == '<') out += "\u2039";
        else if (c == '>') out += "\u203A";
        else out.push_back(c);
    }
    return out;
}

}  // namespace tw
