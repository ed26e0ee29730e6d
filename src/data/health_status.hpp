#pragma once
// Health bands: how hurt a combatant looks, as text for Look, Consider and combat lines.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct HealthStatus {
    std::string_view status;  // "perfect health", "badly hurt", ...
    std::string_view verb;    // "has", "is", "is in"
};

// The band of current / maximum hit points (real division); "unknown health" without a maximum.
HealthStatus get_health_status(int64_t current_hp, int64_t max_hp);
// "{name} {verb} {status}."
std::string get_health_status_message(std::string_view entity_name, int64_t current_hp, int64_t max_hp);
// ", {colored} now {verb} {status}" when the band changed (plain name: ", the {name} now ..."), else null.
std::optional<std::string> get_combat_health_change_message(std::string_view entity_name, int64_t old_hp,
                                                             int64_t new_hp, int64_t max_hp,
                                                             std::optional<std::string_view> entity_colored);

}  // namespace tw
