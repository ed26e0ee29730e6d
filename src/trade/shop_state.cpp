// The shops' restock counters as a saved record, and back.
#include <nlohmann/json.hpp>

#include "data/utilities.hpp"
#include "trade/shopkeeper_manager.hpp"

namespace tw {

Json ShopkeeperManager::restock_counters() const {
    Json out = Json::object();
    for (const auto& [shop, n] : restock_counter_) out[shop] = n;
    return out;
}

void ShopkeeperManager::set_restock_counters(const Json& counters) {
    restock_counter_.clear();
    if (!counters.is_object()) return;
    for (auto it = counters.begin(); it != counters.end(); ++it)
        if (it->is_number()) restock_counter_[it.key()] = std::max<int64_t>(0, as_int(*it));
}

}  // namespace tw
