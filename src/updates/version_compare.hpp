#pragma once
// Ordering of dotted version texts ("0.2.12"): each part is its number, or 0 when it is not one; parts
// compare left to right, and a version that is a prefix of a longer one is the smaller (0.2 < 0.2.0).
#include <string_view>
#include <vector>

namespace tw::updates {

std::vector<long long> version_parts(std::string_view version);
// Negative, zero or positive as `a` is less than, equal to or greater than `b`.
int compare_versions(std::string_view a, std::string_view b);
bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace tw::updates
