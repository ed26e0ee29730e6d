/*
 * Splits version texts at the dots into numbers and compares the lists from the left, so 0.2.12
 * beats 0.2.9 because 12 > 9. Malformed text is no error: a bad part counts as 0.
 */
#include "updates/version_compare.hpp"

#include <charconv>

namespace tw::updates {

namespace {

// "12" is 12; "", "abc", "1a", "-3" or a number too long for the type are 0.
long long part_value(std::string_view text) {
    if (text.empty()) return 0;
    // The digit check comes first because from_chars alone would accept a minus sign and stop
    // without an error at a later letter.
    for (char c : text)
        if (c < '0' || c > '9') return 0;
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

}  // namespace

std::vector<long long> version_parts(std::string_view version) {
    std::vector<long long> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = version.find('.', start);
        // The part is added before the end test, so "" gives the single part 0 and "1." gives 1
        // and 0.
        parts.push_back(part_value(version.substr(start, dot == std::string_view::npos ? dot : dot - start)));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

int compare_versions(std::string_view a, std::string_view b) {
    std::vector<long long> pa = version_parts(a);
    std::vector<long long> pb = version_parts(b);
    for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
        if (pa[i] < pb[i]) return -1;
        if (pa[i] > pb[i]) return 1;
    }
    if (pa.size() == pb.size()) return 0;
    return pa.size() < pb.size() ? -1 : 1;
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
    return compare_versions(candidate, current) > 0;
}

}  // namespace tw::updates
