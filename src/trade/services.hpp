#pragma once
// The service characters' transactions: the Lorekeeper identifies, the Witch lifts or reverses curses,
// a Trainer teaches its one skill, a Healer restores hit points and mana and sells blessings. Each is a
// plain operation on the game (no drawing), so the dialogs, the headless driver and the automated
// player share one path; each checks first, changes gold and items only when the check passes, and
// posts its own message. Prices come from rules/service_prices and the item manager's curse prices.
// It does not decide when a dialog opens or closes.
#include <cstdint>
#include <string>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

class AssetManager;
class GameServices;
class Player;

// ---- Identification (the Lorekeeper) ----
// Pack items, then worn ones, that the player has not identified (by look or by id), as ids.
std::vector<std::string> unidentified_items(GameServices& game);
// max(1, whole part of 0.3 × the item's value).
int64_t identify_cost(GameServices& game, const std::string& item_id);
// Identifies one held item (its look when it has one, else its id); no charge.
bool identify_one(GameServices& game, const std::string& item_id);
struct IdentifyResult {
    int count = 0;        // items identified (0 when refused)
    int64_t cost = 0;     // the total price of the ids asked for
};
// All or nothing: with less gold than the total, nothing is identified and (0, total) comes back.
// Posts no message (the dialog and the driver word the outcome).
IdentifyResult identify_items(GameServices& game, const std::vector<std::string>& item_ids);
// The Identify button's words for a result: nothing selected, not enough gold, or the count and cost.
std::string identify_message(size_t selected, const IdentifyResult& result);

// ---- Curses (the Witch) ----
// Lifts one held item's curse, charging its price only when the curse was lifted.
bool lift_curse(GameServices& game, const std::string& item_id);
struct CurseOffer {
    std::vector<std::string> cursed;      // pack, then worn
    std::vector<std::string> reversible;  // cursed with a negative bonus
    int64_t lift_total = 0;
    int64_t reverse_total = 0;
};
CurseOffer curse_offer(GameServices& game);
// Lift All Curses for the items of `offer`; says what was charged, item by item.
bool lift_all_curses(GameServices& game, const CurseOffer& offer);
// Reverse All Curses: the whole total first, then every reversible item turned.
bool reverse_all_curses(GameServices& game, const CurseOffer& offer);

// ---- Training (the Trainer) ----
bool player_knows_skill(const Player& player, const AssetManager& assets, const std::string& skill_id);
// The creature's `trains_skill` as text ("" when absent).
std::string trains_skill(const Json& mob);
bool teach_skill(GameServices& game, const Json& mob);

// ---- Healing and blessings (the Healer) ----
int64_t heal_cost(const Player& player, const Json& mob);
int64_t mana_cost(const Player& player, const Json& mob);
int64_t blessing_cost(const Json& mob);
std::vector<std::string> mob_blessings(const Json& mob);
bool restore_health(GameServices& game, const Json& mob);
bool restore_mana(GameServices& game, const Json& mob);
bool buy_blessing(GameServices& game, const Json& mob, const std::string& skill_id);

}  // namespace tw
