#pragma once
// Helpers shared by the random item generator's source files (the tables and the draw, the gear
// families, the consumables and treasure); nothing outside the generator includes this.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "data/random_source.hpp"

namespace tw::itemgen_detail {

// The highest price a table or a finished item may carry.
constexpr double MAX_COST = 1e7;

// Underscores in authored names show as blanks.
std::string display_words(std::string_view name);
// The non-empty words, one blank between each.
std::string join_words(std::initializer_list<std::string> words);
// One weighted draw: the first index whose running total passes a uniform share of the whole. A table
// whose weights are all zero is drawn uniformly instead.
size_t weighted_index(RandomSource& rng, const std::vector<double>& weights);

template <class T>
const T& pick(RandomSource& rng, const std::vector<T>& items) {
    return items[static_cast<size_t>(rng.below(items.size()))];
}

// Whether the key names one of the seven stats.
bool is_stat_key(const std::string& key);

}  // namespace tw::itemgen_detail
