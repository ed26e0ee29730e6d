#pragma once
// Small helpers shared by the asset manager's source files (loading, lookups, the item cache and the
// picture textures); nothing outside the asset manager includes this.
#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/json_types.hpp"

namespace tw::asset_detail {

const Json& empty_object();

// One console line from its parts.
template <class... Parts>
std::string cat(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

inline bool has_trait_in(const std::vector<std::string>& traits, std::string_view trait) {
    return std::find(traits.begin(), traits.end(), trait) != traits.end();
}

// Item traits, lower-cased.
std::vector<std::string> item_traits(const Json& item);

}  // namespace tw::asset_detail
