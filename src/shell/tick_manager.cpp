/*
 * Turns the game's clock into heartbeats and rounds and calls the registered listeners. Each
 * update yields at most one heartbeat; heartbeat listeners run first, and when the count reaches a
 * multiple of the round length the round listeners follow in the same call. Listeners are held as
 * plain pointers, so one must unregister before it is destroyed.
 */
#include "shell/tick_manager.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <iostream>
#include <typeinfo>

#include "data/utilities.hpp"

#include "shell/game_config.hpp"
#include "services/game_services.hpp"

namespace tw {

namespace {

// Indexed by the enum's value, so the order here must match PauseReason entry for entry.
constexpr std::array<std::string_view, PAUSE_REASON_COUNT> PAUSE_REASON_NAMES = {
    "manual_pause",     "hardcore_death_prompt", "save_name_prompt", "transition_prompt",
    "look_command",     "talk_command",          "inventory_grid",   "game_menu",
    "settings_panel",   "map_panel",             "journal_panel",    "shrine_menu",
    "help_panel",       "lorekeeper_dialog",     "witch_dialog",     "trainer_dialog",
    "healer_dialog",    "shop_ui",               "skill_targeting",  "skill_menu",
    "use_panel",        "attack_confirm_prompt",
};

// Reports a listener's failure with its name, then lets it end the program.
[[noreturn]] void report_crash(const char* kind, const TickListener* listener, int64_t number) {
    std::cerr << "CRASH in " << kind << " listener " << listener->listener_name() << " at " << kind << " "
              << number << ":" << std::endl;
    try {
        // A bare throw raises the exception now being handled again, so this may only be called
        // from inside a catch block.
        throw;
    } catch (const std::exception& e) {
        std::cerr << readable_type_name(typeid(e).name()) << ": " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "unknown error" << std::endl;
    }
    throw;
}

}  // namespace

std::string_view pause_reason_name(PauseReason reason) {
    return PAUSE_REASON_NAMES[static_cast<size_t>(reason)];
}

TickManager::TickManager(const GameConfig& config) {
    // At least 1 each, so neither the division below nor the remainder in update can divide by
    // zero. With 250 ms and 8 heartbeats a round lasts 2000 ms, giving 30 rounds a minute.
    heartbeat_ms_ = std::max<int64_t>(1, config.heartbeat_ms());
    heartbeats_per_round_ = std::max<int64_t>(1, config.heartbeats_per_round());
    round_ms_ = heartbeat_ms_ * heartbeats_per_round_;
    ticks_per_minute_ = 60000 / round_ms_;
    std::cout << "Tick System initialized: " << heartbeat_ms_ << "ms heartbeat x " << heartbeats_per_round_
              << " = " << round_ms_ << "ms round (" << ticks_per_minute_ << " rounds/min)" << std::endl;
}

void TickManager::register_listener(TickListener* listener) {
    if (listener && std::find(round_listeners_.begin(), round_listeners_.end(), listener) == round_listeners_.end())
        round_listeners_.push_back(listener);
}

void TickManager::register_heartbeat_listener(TickListener* listener) {
    if (listener &&
        std::find(heartbeat_listeners_.begin(), heartbeat_listeners_.end(), listener) == heartbeat_listeners_.end())
        heartbeat_listeners_.push_back(listener);
}

void TickManager::unregister_listener(TickListener* listener) {
    std::erase(round_listeners_, listener);
    std::erase(heartbeat_listeners_, listener);
}

std::optional<PauseReason> TickManager::pause_reason() const {
    // Until services are set, nothing can pause the clock.
    if (!services_) return std::nullopt;
    for (int i = 0; i < PAUSE_REASON_COUNT; ++i) {
        auto reason = static_cast<PauseReason>(i);
        if (services_->holds_pause(reason)) return reason;
    }
    return std::nullopt;
}

void TickManager::update(int64_t current_time) {
    // With 250 ms heartbeats and the last one at 0, a frame at 270 beats and the next is due at
    // 520, not 500.
    if (current_time - last_beat_time_ < heartbeat_ms_) return;
    // A late frame pushes later beats back: there is no catch-up.
    last_beat_time_ = current_time;
    ++current_heartbeat_;
    // Tested once per beat, after counting. A round that falls due on a paused beat is dropped,
    // not postponed: at 8 beats per round, a pause over beat 16 means the next round comes at 24.
    if (is_paused()) return;

    // Copies: a listener may unregister itself or another while being called.
    auto heartbeat = heartbeat_listeners_;
    for (TickListener* l : heartbeat) {
        // The live list is asked again before each call, so a listener removed earlier in this
        // beat is not called; one added meanwhile waits for the next beat.
        if (std::find(heartbeat_listeners_.begin(), heartbeat_listeners_.end(), l) == heartbeat_listeners_.end())
            continue;
        try {
            l->on_heartbeat(current_heartbeat_);
        } catch (...) {
            report_crash("heartbeat", l, current_heartbeat_);
        }
    }
    if (current_heartbeat_ % heartbeats_per_round_ != 0) return;
    ++current_tick_;
    auto rounds = round_listeners_;
    for (TickListener* l : rounds) {
        if (std::find(round_listeners_.begin(), round_listeners_.end(), l) == round_listeners_.end()) continue;
        try {
            l->on_tick(current_tick_);
        } catch (...) {
            report_crash("round", l, current_tick_);
        }
    }
}

double TickManager::ticks_to_seconds(int64_t ticks) const {
    return static_cast<double>(ticks) * static_cast<double>(round_ms_) / 1000.0;
}

int64_t TickManager::seconds_to_ticks(double seconds) const {
    // Part rounds are cut off: with 2000 ms rounds, 5 seconds give 2 ticks and 1.9 seconds give 0.
    return static_cast<int64_t>(std::trunc(seconds * 1000.0 / static_cast<double>(round_ms_)));
}

}  // namespace tw
