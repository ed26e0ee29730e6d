#pragma once
// Shop prices: what a shopkeeper charges and pays for an item, from the item's base price, the shop's
// personality and the player's presence, rounded half to even. Pure arithmetic on plain numbers: it
// knows no shop stock, no player and no currency other than the amounts it is handed, so the shop
// manager, the shop window and the tests all read the same table.
#include <cstdint>
#include <string_view>

namespace tw {

// What a personality does to prices: the share of the base the player pays when buying, and the share
// the player receives when selling.
struct PriceModifiers {
    double buy = 1.0;
    double sell = 0.5;
};

// "greedy" and "generous" have their own modifiers; anything else trades as a neutral shop.
PriceModifiers personality_modifiers(std::string_view personality);
// Whether a personality word changes the modifiers at all (a neutral shop keeps what it has).
bool personality_sets_modifiers(std::string_view personality);

// The presence factors, around a par of 10 (one percent a point). Buying: a persuasive player pays
// less, never below PRESENCE_BUY_FLOOR of the price; an off-putting one pays more. Selling: the mirror,
// kept between PRESENCE_SELL_FLOOR and PRESENCE_SELL_CEILING.
inline constexpr int64_t PRESENCE_PAR = 10;
inline constexpr double PRESENCE_STEP = 0.01;
inline constexpr double PRESENCE_BUY_FLOOR = 0.8;
inline constexpr double PRESENCE_SELL_FLOOR = 0.8;
inline constexpr double PRESENCE_SELL_CEILING = 1.2;
double presence_buy_factor(int64_t presence);
double presence_sell_factor(int64_t presence);

// A buyback costs the sale price plus this share.
inline constexpr double BUYBACK_MARKUP = 1.1;
// Prices read from data are kept inside this range before any arithmetic (gold).
inline constexpr int64_t MAX_BASE_PRICE = 1'000'000'000;

// What the player pays for an item of base price `base` (gold, at least 0).
int64_t shop_buy_price(int64_t base, const PriceModifiers& modifiers, int64_t presence);
// What the player receives for it: at least 1 when the base is above 0.
int64_t shop_sell_price(int64_t base, const PriceModifiers& modifiers, int64_t presence);
// What buying back a sold item costs, from what the player received for it.
int64_t buyback_price(int64_t sell_price);

}  // namespace tw
