/*
 * Turns a creature's authored fields and plain amounts into whole gold prices. The four functions
 * that take a creature record read it through one helper, which rejects unusable numbers and caps
 * large ones, and each then applies its own fallback. Identification and restoration work from
 * numbers the caller passes in and bound them themselves.
 */
#include "rules/service_prices.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "data/utilities.hpp"

namespace tw {

namespace {

// Prices and rates read from data are kept inside this range before any arithmetic.
constexpr double MAX_AUTHORED_PRICE = 1e9;

// The field as a finite number in [0, MAX_AUTHORED_PRICE], or none.
std::optional<double> authored_number(const Json& mob, const char* key) {
    const Json* v = find_key(mob, key);
    if (!v || !v->is_number() || v->is_boolean()) return std::nullopt;
    double d = v->get<double>();
    if (!std::isfinite(d) || d < 0) return std::nullopt;
    // Too large is clipped, not refused: 5e9 becomes 1e9 instead of falling back to the default.
    return std::min(d, MAX_AUTHORED_PRICE);
}

}  // namespace

int64_t identify_price(double value) {
    if (!std::isfinite(value) || value < 0) value = 0;
    value = std::min(value, MAX_AUTHORED_PRICE);
    return std::max(MIN_IDENTIFY_COST, truncate_to_int(IDENTIFY_VALUE_SHARE * value));
}

int64_t restore_price(int64_t missing, double rate) {
    // Must precede the minimum below, or a customer missing nothing would pay 10.
    if (missing <= 0) return 0;
    double price = std::ceil(static_cast<double>(missing) * rate);
    // Converting a non-finite double to an integer is undefined, so it is replaced before the
    // cast.
    if (!std::isfinite(price)) price = MAX_AUTHORED_PRICE;
    return std::max(MIN_SERVICE_COST, static_cast<int64_t>(std::min(price, MAX_AUTHORED_PRICE * 1e3)));
}

double heal_hp_rate(const Json& mob) { return authored_number(mob, "heal_hp_rate").value_or(HP_GOLD_PER_POINT); }

double heal_mp_rate(const Json& mob) { return authored_number(mob, "heal_mp_rate").value_or(MP_GOLD_PER_POINT); }

int64_t blessing_price(const Json& mob) {
    std::optional<double> v = authored_number(mob, "blessing_cost");
    int64_t price = v ? truncate_to_int(*v) : 0;
    // Tested after truncation, so 0.5 becomes 0 and takes the default 250.
    return price > 0 ? price : DEFAULT_BLESSING_COST;
}

int64_t train_price(const Json& mob) {
    std::optional<double> v = authored_number(mob, "train_cost");
    return v ? truncate_to_int(*v) : 0;
}

}  // namespace tw
