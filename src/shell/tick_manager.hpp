#pragma once
// The two-speed world clock: a heartbeat (250 ms by default) that moves creatures, and a round
// (a whole number of heartbeats, 2000 ms by default) that drives every other timer. Listeners are
// called in registration order; while a pause reason holds, heartbeats are counted but nothing runs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class GameConfig;
class GameServices;

// Something the clock calls. A manager may listen to rounds, heartbeats or both.
class TickListener {
public:
    virtual ~TickListener() = default;
    virtual void on_tick(int64_t /*tick*/) {}
    virtual void on_heartbeat(int64_t /*heartbeat*/) {}
    // The class name used in crash reports.
    virtual std::string listener_name() const = 0;
};

// Every modal screen that freezes the clock, in the order they are tested.
enum class PauseReason {
    manual_pause,
    hardcore_death_prompt,
    save_name_prompt,
    transition_prompt,
    look_command,
    talk_command,
    inventory_grid,
    game_menu,
    settings_panel,
    map_panel,
    journal_panel,
    shrine_menu,
    help_panel,
    lorekeeper_dialog,
    witch_dialog,
    trainer_dialog,
    healer_dialog,
    shop_ui,
    skill_targeting,
    skill_menu,
    use_panel,
    // The question before a plain click starts a fight with a creature that is not hostile.
    attack_confirm_prompt,
};
inline constexpr int PAUSE_REASON_COUNT = 22;
std::string_view pause_reason_name(PauseReason reason);

class TickManager {
public:
    // Reads the heartbeat and round lengths from `config`; prints the one-line summary.
    explicit TickManager(const GameConfig& config);

    void set_services(GameServices* services) { services_ = services; }

    // Registration keeps order and ignores duplicates.
    void register_listener(TickListener* listener);
    void register_heartbeat_listener(TickListener* listener);
    // Removes the listener from both lists.
    void unregister_listener(TickListener* listener);

    // Advances the clocks; `current_time` is milliseconds on any monotonic clock. At most one
    // heartbeat per call, no catch-up.
    void update(int64_t current_time);

    bool is_paused() const { return pause_reason().has_value(); }
    // The first pause reason that holds, or none.
    std::optional<PauseReason> pause_reason() const;

    int64_t get_current_tick() const { return current_tick_; }
    int64_t get_current_heartbeat() const { return current_heartbeat_; }
    // Restoring a saved game puts the round counter back (heartbeats are not saved).
    void set_current_tick(int64_t tick) { current_tick_ = tick; }
    // A loaded game takes its saved heartbeat count back, and its next heartbeat comes one heartbeat
    // after `now`, as it would have after the save.
    void restart_heartbeats(int64_t heartbeat, int64_t now) {
        current_heartbeat_ = heartbeat;
        last_beat_time_ = now;
    }
    double ticks_to_seconds(int64_t ticks) const;
    int64_t seconds_to_ticks(double seconds) const;

    int64_t heartbeat_ms() const { return heartbeat_ms_; }
    int64_t heartbeats_per_round() const { return heartbeats_per_round_; }
    int64_t round_ms() const { return round_ms_; }
    int64_t ticks_per_minute() const { return ticks_per_minute_; }
    int64_t last_beat_time() const { return last_beat_time_; }

private:
    int64_t heartbeat_ms_;
    int64_t heartbeats_per_round_;
    int64_t round_ms_;
    int64_t ticks_per_minute_;

    int64_t current_heartbeat_ = 0;
    int64_t current_tick_ = 0;
    int64_t last_beat_time_ = 0;
    std::vector<TickListener*> round_listeners_;
    std::vector<TickListener*> heartbeat_listeners_;
    GameServices* services_ = nullptr;
};

}  // namespace tw
