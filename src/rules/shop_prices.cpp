/*
 * Prices an item by multiplying its clamped base by a personality factor and a presence factor,
 * then rounding once at the end. Buying and selling use mirrored presence factors, and a buyback
 * starts from the sale price instead of the base.
 */
#include "rules/shop_prices.hpp"

#include <algorithm>
#include <cmath>

#include "data/utilities.hpp"

namespace tw {

namespace {

constexpr PriceModifiers NEUTRAL{1.0, 0.5};
constexpr PriceModifiers GREEDY{1.2, 0.4};
constexpr PriceModifiers GENEROUS{0.9, 0.6};

int64_t clamp_base(int64_t base) { return std::clamp<int64_t>(base, 0, MAX_BASE_PRICE); }

// Products of decimal factors land a hair off their true value (100 x 0.5 x 1.05 is not quite 52.5 in
// binary); snapping to a fine grain first lets an exact half round to even as it should.
constexpr double PRICE_GRAIN = 1e6;
int64_t round_price(double value) {
    // Below 1e9 the scaled value stays under 1e15, where a double still holds whole numbers
    // exactly. Larger values skip the snap.
    if (std::fabs(value) < 1e9) value = std::nearbyint(value * PRICE_GRAIN) / PRICE_GRAIN;
    return round_half_even(value);
}

}  // namespace

PriceModifiers personality_modifiers(std::string_view personality) {
    if (personality == "greedy") return GREEDY;
    if (personality == "generous") return GENEROUS;
    return NEUTRAL;
}

bool personality_sets_modifiers(std::string_view personality) {
    return personality == "greedy" || personality == "generous";
}

double presence_buy_factor(int64_t presence) {
    if (presence > PRESENCE_PAR)
        return std::max(PRESENCE_BUY_FLOOR, 1.0 - static_cast<double>(presence - PRESENCE_PAR) * PRESENCE_STEP);
    // There is no upper limit on this side: presence 0 pays 1.1 times the price, and presence -10
    // pays 1.2 times.
    if (presence < PRESENCE_PAR) return 1.0 + static_cast<double>(PRESENCE_PAR - presence) * PRESENCE_STEP;
    return 1.0;
}

double presence_sell_factor(int64_t presence) {
    // At presence 30 a generous shop charges 0.9 x 0.8 = 0.72 of the base and pays 0.6 x 1.2 =
    // 0.72. The two just meet, so raising this ceiling or the generous sell share alone would make
    // reselling profitable.
    if (presence > PRESENCE_PAR)
        return std::min(PRESENCE_SELL_CEILING, 1.0 + static_cast<double>(presence - PRESENCE_PAR) * PRESENCE_STEP);
    if (presence < PRESENCE_PAR)
        return std::max(PRESENCE_SELL_FLOOR, 1.0 - static_cast<double>(PRESENCE_PAR - presence) * PRESENCE_STEP);
    return 1.0;
}

int64_t shop_buy_price(int64_t base, const PriceModifiers& modifiers, int64_t presence) {
    // Base 100 at a greedy shop with presence 15 costs 100 x 1.2 x 0.95 = 114.
    double price = static_cast<double>(clamp_base(base)) * modifiers.buy * presence_buy_factor(presence);
    return std::max<int64_t>(0, round_price(price));
}

int64_t shop_sell_price(int64_t base, const PriceModifiers& modifiers, int64_t presence) {
    int64_t b = clamp_base(base);
    int64_t price = round_price(static_cast<double>(b) * modifiers.sell * presence_sell_factor(presence));
    // Base 1 at a greedy shop comes to 0.4 and rounds to 0; this lifts it to 1. A base of 0 or
    // less still brings nothing.
    if (b > 0) price = std::max<int64_t>(1, price);
    return std::max<int64_t>(0, price);
}

int64_t buyback_price(int64_t sell_price) {
    return std::max<int64_t>(0, round_price(static_cast<double>(clamp_base(sell_price)) * BUYBACK_MARKUP));
}

}  // namespace tw
