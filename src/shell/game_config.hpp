#pragma once
// Run-time tuning with built-in defaults, overlaid from the run-time sections of game_constants.json.
// One instance per process (get_config); it survives games rebuilt after a return to the title screen.
#include <cstdint>
#include <filesystem>
#include <string>

#include "data/json_types.hpp"

namespace tw {

class GameConfig {
public:
    GameConfig();

    // The built-in defaults, four sections: timers, economy, gameplay, shop.
    static const Json& defaults();

    // Loads from `path` (default: data folder + game_constants.json); never throws.
    void load(const std::filesystem::path& path = {});
    void reload(const std::filesystem::path& path = {}) { load(path); }

    // timers
    int64_t item_despawn_ticks() const;
    int64_t item_despawn_ticks_in_area() const;
    int64_t item_respawn_ticks() const;
    int64_t mob_defeated_ticks() const;
    int64_t mob_respawn_ticks() const;
    int64_t mob_respawn_ticks_in_area() const;
    int64_t container_respawn_ticks() const;
    int64_t quest_abandon_cooldown_ticks() const;
    // economy
    int64_t starting_gold() const;
    double sacrifice_return_percent() const;
    int64_t quest_points_base() const;
    int64_t quest_points_per_ten_levels() const;
    // gameplay
    double tick_duration_ms() const;
    int64_t heartbeat_ms() const;
    double death_xp_penalty_pct() const;
    double grave_xp_recovery_pct() const;
    int64_t base_view_distance() const;
    // shop
    int64_t shopkeeper_buyback_ticks() const;
    int64_t shop_restock_interval_ticks() const;

    // tick_duration_ms / heartbeat_ms rounded half to even, at least 1.
    int64_t heartbeats_per_round() const;

    // Generic reads: the value, or `def` when the section or key is missing.
    Json get(const std::string& section, const std::string& key, const Json& def) const;
    // The section's record, or an empty record.
    Json get_section(const std::string& section) const;
    const Json& data() const;

    // Merges `overlay` into `base` under the type rules; prints a warning per rejected key and per
    // unknown key inside a known section (unknown top-level sections belong to other readers).
    static void merge(Json& base, const Json& overlay);

private:
    double num(const char* section, const char* key) const;

    std::shared_ptr<Json> config_;
};

// The process-wide configuration, created and loaded on first use.
GameConfig& get_config();

}  // namespace tw
