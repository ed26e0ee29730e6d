/*
 * Keeps the game's tuning values as one JSON record and gives them out through typed accessors.
 * Loading starts from a copy of the built-in defaults, merges the file over it, checks the two
 * durations that pace the game and then replaces the stored record. The accessors read that record
 * by section and key on each call, so a later load shows at once. The merge accepts only keys the
 * defaults have, with values of a matching kind, so a poor file costs single settings and not the
 * whole configuration.
 */
#include "shell/game_config.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <iostream>

#include <nlohmann/json.hpp>

#include "data/json_reader.hpp"
#include "data/utilities.hpp"
#include "shell/paths.hpp"

namespace tw {

// Also serves as the schema: merge_into drops keys absent from this record, and num() falls back
// to it without a check. A new accessor therefore needs its section and key here first.
const Json& GameConfig::defaults() {
    static const Json d = parse_json_text(R"({
        "timers": {
            "item_despawn_ticks": 300,
            "item_despawn_ticks_in_area": 300,
            "item_respawn_ticks": 5,
            "mob_defeated_ticks": 5,
            "mob_respawn_ticks": 450,
            "mob_respawn_ticks_in_area": 450,
            "container_respawn_ticks": 300,
            "quest_abandon_cooldown_ticks": 300
        },
        "economy": {
            "starting_gold": 100,
            "sacrifice_return_percent": 0.5,
            "quest_points_base": 2,
            "quest_points_per_ten_levels": 1
        },
        "gameplay": {
            "tick_duration_ms": 2000,
            "heartbeat_ms": 250,
            "death_xp_penalty_pct": 0.25,
            "grave_xp_recovery_pct": 0.7,
            "base_view_distance": 12
        },
        "shop": {
            "buyback_window_ticks": 150,
            "restock_interval_ticks": 900
        }
    })");
    return d;
}

// Works on a copy of the defaults, so the accessors give usable values even before load() runs.
GameConfig::GameConfig() : config_(std::make_shared<Json>(defaults())) {}

namespace {

// Keys of the config's sections that other readers own (the save policy): the file's schema knows them,
// so they are no surprise here.
constexpr std::string_view KEYS_READ_ELSEWHERE[] = {"save"};

// Walks the overlay and changes base in place. With {"timers": {"item_respawn_ticks": 8}} only
// that value changes and the other timers stay. If either side is not an object, nothing is
// merged.
void merge_into(Json& base, const Json& overlay, const std::string& section) {
    if (!overlay.is_object() || !base.is_object()) return;
    for (auto it = overlay.begin(); it != overlay.end(); ++it) {
        auto target = base.find(it.key());
        if (target == base.end()) {
            // Other top-level sections of the file belong to other readers; inside one of ours an
            // unknown key is most likely a misspelling, so it is named.
            bool elsewhere = std::find(std::begin(KEYS_READ_ELSEWHERE), std::end(KEYS_READ_ELSEWHERE), it.key()) !=
                             std::end(KEYS_READ_ELSEWHERE);
            if (!section.empty() && !elsewhere)
                std::cout << "Config warning: Unknown key '" << section << "." << it.key() << "', ignored" << std::endl;
            continue;
        }
        const Json& value = it.value();
        // Two objects are merged key by key; assigning the whole value would lose the defaults the
        // file leaves out. A number may replace any number, so 2000 can become 1500.5.
        if (target->is_object() && value.is_object()) {
            merge_into(*target, value, section.empty() ? it.key() : section + "." + it.key());
        } else if ((target->is_number() && value.is_number() && !target->is_boolean()) ||
                   (target->type() == value.type())) {
            *target = value;
        } else {
            // The value in base stays, so a string given for a whole section leaves that section
            // an object.
            std::cout << "Config warning: Invalid type for '" << it.key() << "', using default" << std::endl;
        }
    }
}

}  // namespace

// The empty section name marks the top level, where unknown keys are passed over silently.
void GameConfig::merge(Json& base, const Json& overlay) { merge_into(base, overlay, ""); }

void GameConfig::load(const std::filesystem::path& path_in) {
    std::filesystem::path path = path_in.empty() ? paths::get_data_dir() / "game_constants.json" : path_in;
    // Begins from the defaults and not from the current values, so a key removed from the file
    // returns to its default on reload.
    Json cfg = defaults();
    try {
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) {
            std::string text = read_text_file(path);
            Json file;
            try {
                file = parse_json_text(text);
            } catch (const std::exception& e) {
                // Not JSON, or nested deeper than any real configuration.
                std::cout << "Error parsing config file: " << e.what() << ", using defaults" << std::endl;
                *config_ = defaults();
                return;
            }
            merge(cfg, file);
            std::cout << "Game config loaded from " << path.string() << std::endl;
        } else {
            std::cout << "Config file not found at " << path.string() << ", using defaults" << std::endl;
        }
    } catch (const std::exception& e) {
        // The merge may have stopped halfway, so the partly changed copy is thrown away.
        std::cout << "Error loading config: " << e.what() << ", using defaults" << std::endl;
        cfg = defaults();
    }
    // A heartbeat or round that is not a positive finite length would stall or divide by zero.
    for (const char* key : {"heartbeat_ms", "tick_duration_ms"}) {
        double v = get_double(cfg["gameplay"], key, 0.0);
        // Written as a negated comparison so that NaN is rejected too. Values below 1 are refused
        // because heartbeat_ms() returns whole milliseconds: 0.5 would leave no whole millisecond
        // to divide by.
        if (!(v >= 1.0) || !std::isfinite(v)) {
            std::cout << "Config warning: Invalid value for '" << key << "', using default" << std::endl;
            cfg["gameplay"][key] = defaults()["gameplay"][key];
        }
    }
    *config_ = std::move(cfg);
}

// Reads the stored number, or the default if it is missing or not a number. The last line uses the
// const operator[], which adds nothing, so the pair of names must exist in defaults().
double GameConfig::num(const char* section, const char* key) const {
    const Json* sec = find_key(*config_, section);
    const Json* v = sec ? find_key(*sec, key) : nullptr;
    if (v && v->is_number()) return v->get<double>();
    return defaults()[section][key].get<double>();
}

// The merge lets a fraction stand in for a whole number, so the integer accessors convert on
// reading; the stored value keeps its fraction.
int64_t GameConfig::item_despawn_ticks() const { return truncate_to_int(num("timers", "item_despawn_ticks")); }
int64_t GameConfig::item_despawn_ticks_in_area() const {
    return truncate_to_int(num("timers", "item_despawn_ticks_in_area"));
}
int64_t GameConfig::item_respawn_ticks() const { return truncate_to_int(num("timers", "item_respawn_ticks")); }
int64_t GameConfig::mob_defeated_ticks() const { return truncate_to_int(num("timers", "mob_defeated_ticks")); }
int64_t GameConfig::mob_respawn_ticks() const { return truncate_to_int(num("timers", "mob_respawn_ticks")); }
int64_t GameConfig::mob_respawn_ticks_in_area() const {
    return truncate_to_int(num("timers", "mob_respawn_ticks_in_area"));
}
int64_t GameConfig::container_respawn_ticks() const {
    return truncate_to_int(num("timers", "container_respawn_ticks"));
}
int64_t GameConfig::quest_abandon_cooldown_ticks() const {
    return truncate_to_int(num("timers", "quest_abandon_cooldown_ticks"));
}
int64_t GameConfig::starting_gold() const { return truncate_to_int(num("economy", "starting_gold")); }
// Returned unconverted, since a whole number could not hold the default of 0.5.
double GameConfig::sacrifice_return_percent() const { return num("economy", "sacrifice_return_percent"); }
int64_t GameConfig::quest_points_base() const { return truncate_to_int(num("economy", "quest_points_base")); }
int64_t GameConfig::quest_points_per_ten_levels() const {
    return truncate_to_int(num("economy", "quest_points_per_ten_levels"));
}
double GameConfig::tick_duration_ms() const { return num("gameplay", "tick_duration_ms"); }
int64_t GameConfig::heartbeat_ms() const { return truncate_to_int(num("gameplay", "heartbeat_ms")); }
double GameConfig::death_xp_penalty_pct() const { return num("gameplay", "death_xp_penalty_pct"); }
double GameConfig::grave_xp_recovery_pct() const { return num("gameplay", "grave_xp_recovery_pct"); }
int64_t GameConfig::base_view_distance() const { return truncate_to_int(num("gameplay", "base_view_distance")); }
int64_t GameConfig::shopkeeper_buyback_ticks() const {
    return truncate_to_int(num("shop", "buyback_window_ticks"));
}
int64_t GameConfig::shop_restock_interval_ticks() const {
    return truncate_to_int(num("shop", "restock_interval_ticks"));
}

// With the defaults 2000 / 250 gives 8. A round of 625 ms gives 2.5, which rounds to the even 2,
// and one of 100 ms gives 0.4, which is raised to 1.
int64_t GameConfig::heartbeats_per_round() const {
    // The same whole-millisecond heartbeat the clock uses, so the round length agrees with it.
    double hb = static_cast<double>(heartbeat_ms());
    if (hb <= 0) return 1;
    int64_t n = round_half_even(tick_duration_ms() / hb);
    return n < 1 ? 1 : n;
}

// Returns a copy and, unlike num(), neither checks the type nor falls back to the built-in
// defaults.
Json GameConfig::get(const std::string& section, const std::string& key, const Json& def) const {
    const Json* sec = find_key(*config_, section);
    const Json* v = sec ? find_key(*sec, key) : nullptr;
    return v ? *v : def;
}

Json GameConfig::get_section(const std::string& section) const {
    const Json* sec = find_key(*config_, section);
    return (sec && sec->is_object()) ? *sec : Json::object();
}

// Refers to the live record, which load() overwrites in place; references to values inside it
// should not be kept across a reload.
const Json& GameConfig::data() const { return *config_; }

GameConfig& get_config() {
    // The static initialiser runs once, even with several threads calling. The object is not
    // deleted, so code running at exit can still read it.
    static GameConfig* config = [] {
        auto* c = new GameConfig();
        c->load();
        return c;
    }();
    return *config;
}

}  // namespace tw
