#pragma once
// Tolerant record readers, the rounding and tile-maths helpers every rule shares, and message-line text helpers.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"

namespace tw {

// Record readers: a missing key, a null or a value of the wrong type gives the default and never throws.
int64_t get_int(const Json& rec, std::string_view key, int64_t def = 0);
double get_double(const Json& rec, std::string_view key, double def = 0.0);
std::string get_str(const Json& rec, std::string_view key, std::string_view def = "");
bool get_bool(const Json& rec, std::string_view key, bool def = false);
// The value under `key`, or nullptr when the record is not an object or lacks the key.
const Json* find_key(const Json& rec, std::string_view key);
// Absent, null, false, 0, "" and empty containers are false.
bool is_truthy(const Json& value);
bool is_truthy(const Json& rec, std::string_view key);
// Conversions of a single value, with the same tolerance.
int64_t as_int(const Json& value, int64_t def = 0);
double as_double(const Json& value, double def = 0.0);

// Round half to even (never std::round), and truncation towards zero.
int64_t round_half_even(double value);
int64_t truncate_to_int(double value);

// Division and remainder rounding towards minus infinity: negative tile coordinates are normal across seams.
constexpr int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
constexpr int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

// Text helpers for message-log lines.
std::string cap_first(std::string_view name);
// Capitalises the first visible letter of a log line, stepping over colour tags and "CAPS!" call-outs.
std::string cap_status_line(std::string_view text);
// Removes every markup tag ("<" + optional "/" + lower-case letters + ">").
std::string strip_markup_tags(std::string_view text);
// Escapes "<" and ">" in typed text (player names) so it cannot open a colour tag in the log.
std::string escape_markup(std::string_view text);

}  // namespace tw
