#pragma once
// When the game is saved, and the character's play time. The coordinator owns the save store and the
// Hall of Legends; it fires automatic saves (a play-time timer, every level-up, every crossing through
// an authored transition), makes the labelled manual save of the game menu, quick save and quick load,
// the save on quit and the shrine's restore point, shows a short indicator, and carries out what a
// hardcore death means. No save failure stops the game: every path catches its own errors, reports
// them and goes on. A failing autosave is tried again after 30 s, 60 s and then every 120 s of play,
// not every frame. It does not draw (the game draws `flash()` and the modal screens) and does not know
// the interface: the game hands it callbacks for the save picture and the prompts.
//
// This is the API the game menu and the title screen call; every call is safe from an event handler.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"
#include "persistence/save_store.hpp"
#include "persistence/scoreboard.hpp"

namespace tw {

class GameServices;
class SaveManager;

// The save policy's tuning (gameplay.save of the game constants).
struct SaveTuning {
    bool autosave_enabled = true;
    int64_t autosave_interval_minutes = 15;
    int autosave_keep = DEFAULT_AUTOSAVE_KEEP;
    int manual_keep = DEFAULT_MANUAL_KEEP;
    static SaveTuning from_config(const Json& save_section);
};

// The indicator shows this long, on the frame clock.
inline constexpr int64_t FLASH_MS = 1800;
// A stall or a suspended window adds at most this much play time per frame.
inline constexpr int64_t MAX_FRAME_PLAY_MS = 1000;
// After a failed autosave the next tries come this much play later: 30 s, 60 s, then every 120 s.
inline constexpr int64_t AUTOSAVE_RETRY_MS[] = {30000, 60000, 120000};

class SaveCoordinator {
public:
    SaveCoordinator(GameServices& services, SaveManager& manager, std::filesystem::path saves_root, SaveTuning tuning);

    SaveStore& store() { return store_; }
    Scoreboard& scoreboard() { return scoreboard_; }
    const SaveTuning& tuning() const { return tuning_; }
    void set_autosave_enabled(bool on) { tuning_.autosave_enabled = on; }

    // What the coordinator asks of the game: the save picture (PNG, 320 x 200) at save time, and the
    // hardcore death prompt. Without a prompt a hardcore death is resolved at once as carrying on.
    struct Hooks {
        std::function<SavePicture()> picture;
        std::function<void(const Json& summary)> open_hardcore_prompt;
        std::function<void()> open_label_prompt;
    };
    Hooks hooks;

    // Points the store and the Hall at `root` (made when missing): every headless game does this with
    // its scratch folder, so nothing it does touches the player's saves.
    void use_scratch_dir(const std::filesystem::path& root);

    // A new game: a bucket, the hardcore flag, the baselines, the autosave timer restarted, and a first
    // manual save, so every character has a restore point from its first moment. Returns the slug.
    std::string start_new_character(const std::string& name, bool hardcore);
    // After any successful load: baselines and play time from the loaded game; no immediate autosave.
    void on_loaded();

    // Once per frame, before anything else: play time, the level-up and timer autosaves.
    void update(int64_t current_ms);
    int64_t playtime_ms() const { return playtime_ms_; }
    // The play time at which the next timer autosave is due (none without an active character).
    std::optional<int64_t> next_autosave_ms() const;

    // Saving (Algorithms of the save policy); each returns whether a save landed.
    bool autosave(std::string_view reason);
    bool save_manual(const std::string& label);
    bool save_at_shrine();
    bool quicksave();
    bool quickload();
    bool save_on_quit();
    // The game menu: the label prompt, and a manual save that then ends the loop (to the title screen
    // when `to_title`); the quit autosave follows as the loop ends.
    void open_save_label_prompt();
    bool save_and_quit(const std::string& label, bool to_title);

    // The title screen.
    std::vector<Json> list_characters() const { return store_.list_characters(); }
    std::vector<Json> list_saves(const std::string& slug) const { return store_.list_saves(slug); }
    bool load_save(const std::filesystem::path& path);
    bool delete_save(const std::filesystem::path& path) { return store_.delete_save(path); }
    bool delete_character(const std::string& slug) { return store_.delete_character(slug); }
    std::optional<std::filesystem::path> picture_for(const Json& save_row) const;

    // The character record (a plain-text sheet for sharing) written to the character's records folder:
    // `why` "death" at every death, "record" on the key and the game menu. Says where it went, or that
    // it could not be written (with the reason on the console); the path, or none on failure.
    std::optional<std::filesystem::path> write_record(const std::string& why = "record");

    // Death.
    void on_player_death();
    bool hardcore_death_pending() const { return hardcore_pending_; }
    void resolve_hardcore_death(bool continue_normal);

    // The boards.
    void note_progress();
    void note_kill(int64_t foe_level, const std::string& foe_name);

    // The indicator text to draw now, or none.
    std::optional<std::string> flash() const;
    void show_flash(const std::string& text);

private:
    // The one wrapped save (manual and automatic kinds): the store, then the boards on success.
    // With `spread` the rotation and header wait for the next update and the Hall's boards for the one
    // after (an autosave's frame carries only the save and its picture).
    bool wrapped_save(const std::string& kind, const std::string& label, std::string* error = nullptr, bool spread = false);
    SavePicture take_picture();
    void take_baselines();
    int64_t frame_clock() const;

    GameServices& services_;
    SaveManager& manager_;
    SaveStore store_;
    Scoreboard scoreboard_;
    SaveTuning tuning_;
    std::optional<int64_t> last_frame_ms_;
    int64_t playtime_ms_ = 0;
    int64_t last_autosave_playtime_ = 0;
    std::optional<int64_t> last_level_;
    std::string last_area_;
    std::string flash_text_;
    int64_t flash_until_ = -1;
    bool hardcore_pending_ = false;
    // Failing autosaves: how many in a row, and when the timer may try again.
    int autosave_failures_ = 0;
    // An autosave landed and its boards wait for a later frame.
    bool boards_due_ = false;
    int64_t retry_at_playtime_ = 0;
};

}  // namespace tw
