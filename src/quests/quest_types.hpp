#pragma once
// The names and numbers of the contract ladder, light enough for any module to include: the two giver
// roles and the kind of contract each gives, the ladder's rungs and milestones, and how many contracts
// finish a rung. No state and no records here; the quest log (quest.hpp) keeps the state.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "rules/saturating.hpp"  // counters read from saves never wrap round

namespace tw {

// Giver roles (a creature's `behavior`) and the contract kinds they give. An unknown role gives hunts.
inline constexpr std::string_view ROLE_MOBMASTER = "MOBMASTER";
inline constexpr std::string_view ROLE_QUESTMASTER = "QUESTMASTER";
inline constexpr std::string_view KIND_HUNT = "hunt";
inline constexpr std::string_view KIND_ERRAND = "errand";

// The ladder: creature levels a giver sends the player after, from the first rung to the top one.
inline constexpr int64_t TRACK_START_LEVEL = 5;
inline constexpr int64_t MAX_TRACK_LEVEL = 65;
// Every rung above the first that is a multiple of this is a milestone, ended by a champion's contract.
inline constexpr int64_t MILESTONE_EVERY = 5;
// Contracts that finish one rung, by kind.
inline constexpr int64_t HUNT_CONTRACTS_PER_RUNG = 5;
inline constexpr int64_t ERRAND_CONTRACTS_PER_RUNG = 3;

// The kind of contract a role gives: "errand" for a Questmaster, "hunt" for anyone else.
inline std::string_view kind_for_role(std::string_view role) {
    return role == ROLE_QUESTMASTER ? KIND_ERRAND : KIND_HUNT;
}

// Contracts that finish a rung for this role's kind.
inline int64_t contracts_per_rung(std::string_view role) {
    return kind_for_role(role) == KIND_ERRAND ? ERRAND_CONTRACTS_PER_RUNG : HUNT_CONTRACTS_PER_RUNG;
}

// 10, 15, ... 65; the first rung (5) is an ordinary one.
inline bool is_milestone_level(int64_t level) {
    return level > TRACK_START_LEVEL && level % MILESTONE_EVERY == 0;
}

// A role as the player reads it: each word lower-cased with a capital first letter ("Mobmaster").
std::string role_title(std::string_view role);

}  // namespace tw
