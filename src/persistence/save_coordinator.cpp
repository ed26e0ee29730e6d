/*
 * Decides when the game is saved and turns each outcome into a message, a short on-screen text and
 * a return value. The save store does the writing and the scoreboard keeps the records; errors
 * they throw during play are caught here so that a failed save does not end the game. The frame
 * update adds up play time, finishes a save begun in an earlier frame, and starts autosaves on a
 * level change or when the timer runs out. Starting or loading a character must reset the
 * baselines and the timer first, or the next update would compare against the previous character.
 */
#include "persistence/save_coordinator.hpp"

#include <algorithm>
#include <iostream>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "data/utilities.hpp"
#include "persistence/character_record.hpp"
#include "persistence/save_manager.hpp"
#include "services/game_services.hpp"
#include "world/world.hpp"

namespace tw {

namespace fs = std::filesystem;

// Missing keys keep their defaults, and anything but an object gives all defaults. Numbers are
// forced into range: an interval of 0 becomes 1 minute, 5000 becomes 1440, and at least one save
// of each kind is kept.
SaveTuning SaveTuning::from_config(const Json& s) {
    SaveTuning t;
    if (!s.is_object()) return t;
    t.autosave_enabled = get_bool(s, "autosave_enabled", t.autosave_enabled);
    t.autosave_interval_minutes = std::clamp<int64_t>(get_int(s, "autosave_interval_minutes", t.autosave_interval_minutes), 1, 24 * 60);
    t.autosave_keep = static_cast<int>(std::clamp<int64_t>(get_int(s, "autosave_keep", t.autosave_keep), 1, 1000));
    t.manual_keep = static_cast<int>(std::clamp<int64_t>(get_int(s, "manual_keep", t.manual_keep), 1, 1000));
    return t;
}

SaveCoordinator::SaveCoordinator(GameServices& services, SaveManager& manager, fs::path saves_root, SaveTuning tuning)
    : services_(services),
      manager_(manager),
      store_(services, manager, saves_root),
      scoreboard_(manager, saves_root / SCOREBOARD_FILE),
      tuning_(tuning) {
    // The store works from its own copies of the limits, so they have to be handed over here.
    store_.manual_keep = tuning_.manual_keep;
    store_.autosave_keep = tuning_.autosave_keep;
}

// Both move together; otherwise the scores of a scratch run would land in the usual boards file.
void SaveCoordinator::use_scratch_dir(const fs::path& root) {
    store_.set_root(root);
    scoreboard_.set_file(root / SCOREBOARD_FILE);
}

// The time given to the last update, so everything within one frame sees the same moment. The
// services' clock serves only until the first frame.
int64_t SaveCoordinator::frame_clock() const { return last_frame_ms_.value_or(services_.now_ms()); }

void SaveCoordinator::take_baselines() {
    Player* p = services_.player();
    last_level_ = p ? std::optional<int64_t>(p->level) : std::nullopt;
    World* world = services_.world();
    last_area_ = world ? world->current_area_id() : std::string();
}

// The folder is made first because the saves go to the active character, and the hardcore flag is
// set before the first save so that it is in it. An empty result means no folder could be made.
// The slug is returned even if that first save failed.
std::string SaveCoordinator::start_new_character(const std::string& name, bool hardcore) {
    std::string slug;
    try {
        slug = store_.new_character(name);
    } catch (const std::exception& e) {
        std::cout << "Could not make a folder for the new character: " << e.what() << std::endl;
        show_flash("Save failed");
        return {};
    }
    if (Player* p = services_.player()) p->hardcore = hardcore;
    take_baselines();
    last_autosave_playtime_ = playtime_ms_;
    autosave_failures_ = 0;
    save_manual("");
    return slug;
}

// Call this only after a load has succeeded, since it reads the level, area and play time from the
// restored game. A hardcore question still open from before the load is dropped.
void SaveCoordinator::on_loaded() {
    take_baselines();
    playtime_ms_ = std::max<int64_t>(0, services_.playtime_seconds()) * 1000;
    last_autosave_playtime_ = playtime_ms_;
    autosave_failures_ = 0;
    hardcore_pending_ = false;
}

std::optional<int64_t> SaveCoordinator::next_autosave_ms() const {
    if (!store_.active_slug()) return std::nullopt;
    // With a 10-minute interval and the last autosave at 300000 ms of play, the next is due at
    // 900000.
    int64_t due = last_autosave_playtime_ + tuning_.autosave_interval_minutes * 60000;
    // After a failure the later of the two times counts, because an overdue timer would otherwise
    // try again on every frame.
    return autosave_failures_ > 0 ? std::max(due, retry_at_playtime_) : due;
}

void SaveCoordinator::update(int64_t current_ms) {
    // A clock that steps back adds nothing, and a long stall adds at most the frame limit, so time
    // spent suspended is not counted as play. The first frame only sets the starting point.
    if (last_frame_ms_) playtime_ms_ += std::clamp<int64_t>(current_ms - *last_frame_ms_, 0, MAX_FRAME_PLAY_MS);
    last_frame_ms_ = current_ms;
    // The services hold whole seconds; the leftover milliseconds stay here so that they are not
    // lost between frames.
    services_.set_playtime_seconds(playtime_ms_ / 1000);
    // An autosave spreads its synced writes: the save (and its picture) in its frame, the rotation and
    // the header in the next, the Hall's boards in the one after. Level and timer checks wait meanwhile.
    if (store_.finish_save()) return;
    if (boards_due_) {
        boards_due_ = false;
        note_progress();
        return;
    }
    if (!tuning_.autosave_enabled || !store_.active_slug()) return;
    Player* p = services_.player();
    if (p && last_level_ && p->level != *last_level_) {
        // Updated before the save is tried, so a failed level-up save is not repeated each frame;
        // the timer check takes care of the next try.
        last_level_ = p->level;
        autosave("level up");
    } else if (p) {
        // Also sets the first baseline when there was none, without taking it for a level change.
        last_level_ = p->level;
    }
    if (std::optional<int64_t> due = next_autosave_ms(); due && playtime_ms_ >= *due) autosave("timer");
}

// A picture is optional: when the hook is absent or throws, the save goes ahead without one.
SavePicture SaveCoordinator::take_picture() {
    if (!hooks.picture) return std::nullopt;
    try {
        return hooks.picture();
    } catch (const std::exception& e) {
        std::cout << "Save picture failed: " << e.what() << std::endl;
        return std::nullopt;
    }
}

// The shared path for all saves but the quicksave. An empty path from the store means a sealed
// character, and an exception means the write failed; both give false, with the reason in `error`
// if the caller passed one. The spread form takes no label.
bool SaveCoordinator::wrapped_save(const std::string& kind, const std::string& label, std::string* error, bool spread) {
    try {
        std::optional<fs::path> path = spread ? store_.save_leaving_rest(kind, take_picture()) : store_.save(kind, take_picture(), label);
        if (!path) {
            if (error) *error = "this character is sealed";
            return false;
        }
        // A spread save leaves the boards to a later update, while the plain form has to finish
        // everything in this call.
        if (spread) boards_due_ = true;
        else note_progress();
        return true;
    } catch (const std::exception& e) {
        std::cout << "Save failed (" << kind << "): " << e.what() << std::endl;
        if (error) *error = e.what();
        return false;
    }
}

bool SaveCoordinator::autosave(std::string_view reason) {
    std::string error;
    bool ok = wrapped_save(SAVE_AUTO, "", &error, true);
    if (ok) {
        last_autosave_playtime_ = playtime_ms_;
        if (autosave_failures_ > 0) services_.add_message("Autosave is working again.");
        autosave_failures_ = 0;
        show_flash("Autosaving...");
    } else {
        // Only the first failure in a row is told to the player; repeats go to the console alone,
        // so the message log is not flooded.
        if (autosave_failures_ == 0) services_.add_message("Autosave failed: " + error + ". Trying again shortly.");
        // The number of earlier failures picks the wait, so the first failure uses entry 0. Once
        // past the end of the table, the last entry is used again and again.
        int64_t wait = AUTOSAVE_RETRY_MS[std::min<size_t>(autosave_failures_, std::size(AUTOSAVE_RETRY_MS) - 1)];
        ++autosave_failures_;
        // Counted in play time, like the timer, so the wait does not run down while the game is
        // closed.
        retry_at_playtime_ = playtime_ms_ + wait;
        std::cout << "Autosave (" << reason << ") failed; next try in " << wait / 1000 << " s of play" << std::endl;
    }
    return ok;
}

bool SaveCoordinator::save_manual(const std::string& label_in) {
    // A label of nothing but spaces becomes empty here and is treated as no label.
    std::string label = trim(label_in);
    bool ok = wrapped_save(SAVE_MANUAL, label);
    show_flash(ok ? (label.empty() ? "Game Saved" : "Saved: " + label) : "Save failed");
    services_.add_message(ok ? "Game saved." : "Save failed.");
    return ok;
}

bool SaveCoordinator::save_at_shrine() {
    if (!store_.active_slug()) return false;
    // Saved as an autosave but not spread over frames. On success the timer starts again, so a
    // timed autosave does not follow right behind.
    bool ok = wrapped_save(SAVE_AUTO, "");
    if (ok) last_autosave_playtime_ = playtime_ms_;
    show_flash(ok ? "Saved at Shrine" : "Save failed");
    return ok;
}

bool SaveCoordinator::quicksave() {
    if (!store_.active_slug()) {
        services_.add_message("Start or load a game first.");
        return false;
    }
    bool ok = false;
    try {
        // Goes straight to the store, so a quicksave neither updates the boards nor moves the
        // autosave timer. An empty path is reported in the same way as an exception.
        ok = store_.quicksave(take_picture()).has_value();
    } catch (const std::exception& e) {
        std::cout << "Quicksave failed: " << e.what() << std::endl;
    }
    show_flash(ok ? "Quicksaved" : "Quicksave failed");
    services_.add_message(ok ? "Quicksaved." : "Quicksave failed.");
    return ok;
}

bool SaveCoordinator::quickload() {
    bool ok = false;
    try {
        ok = store_.quickload();
    } catch (const std::exception& e) {
        std::cout << "Quickload failed: " << e.what() << std::endl;
    }
    // A refused load and one that threw look the same to the caller, and neither shows the player
    // any text from here.
    if (!ok) return false;
    on_loaded();
    show_flash("Loaded");
    services_.add_message("Quickloaded.");
    return true;
}

bool SaveCoordinator::save_on_quit() {
    if (!tuning_.autosave_enabled || !store_.active_slug()) return false;
    // After a load that broke off part-way, the game in memory may mix two states, so it is not
    // written out.
    if (manager_.unsafe()) {
        std::cout << "No save on quit: the last load failed part-way" << std::endl;
        return false;
    }
    // Not spread, because there may be no later frame to finish the remaining steps.
    return wrapped_save(SAVE_AUTO, "");
}

void SaveCoordinator::open_save_label_prompt() {
    if (hooks.open_label_prompt) hooks.open_label_prompt();
}

// Leaves the game even when the save failed; the result only tells the caller which it was.
bool SaveCoordinator::save_and_quit(const std::string& label, bool to_title) {
    bool ok = save_manual(label);
    if (to_title) services_.return_to_title();
    else services_.set_running(false);
    return ok;
}

bool SaveCoordinator::load_save(const fs::path& path) {
    bool ok = false;
    try {
        ok = store_.load(path);
    } catch (const std::exception& e) {
        std::cout << "Load failed: " << e.what() << std::endl;
    }
    if (ok) on_loaded();
    return ok;
}

std::optional<fs::path> SaveCoordinator::picture_for(const Json& save_row) const {
    fs::path shot = SaveStore::picture_path_for(get_str(save_row, "path"));
    std::error_code ec;
    // The status is taken without following links, so a link is not accepted as a picture. A
    // missing file or a row without a path gives none.
    if (get_str(save_row, "path").empty() || !fs::is_regular_file(fs::symlink_status(shot, ec))) return std::nullopt;
    return shot;
}

// ---- death

std::optional<fs::path> SaveCoordinator::write_record(const std::string& why) {
    try {
        // Only the exact word "death" selects the death record; every other reason is filed as an
        // ordinary one.
        fs::path path = store_.write_record(character_record_text(services_), why == "death" ? "death" : "record");
        // The folder as the player finds it beside the game (the file's name carries the time, so a
        // replayed run reads the same line).
        services_.add_message("Your character record is written to saves/" + store_.active_slug().value_or("") +
                              "/" + RECORDS_DIR + ".");
        return path;
    } catch (const std::exception& e) {
        std::cout << "Character record not written: " << e.what() << std::endl;
        services_.add_message("<red>Your character record could not be written.</red>");
        return std::nullopt;
    }
}

// Concerns only hardcore characters that have a save folder. With no prompt to ask the player, the
// character carries on in Normal mode, the choice that seals nothing.
void SaveCoordinator::on_player_death() {
    Player* p = services_.player();
    if (!p || !p->hardcore || !store_.active_slug()) return;
    if (!hooks.open_hardcore_prompt) {
        resolve_hardcore_death(true);
        return;
    }
    // Set before the prompt opens, so that a prompt which answers at once can clear it again.
    hardcore_pending_ = true;
    hooks.open_hardcore_prompt(store_.summary());
}

void SaveCoordinator::resolve_hardcore_death(bool continue_normal) {
    hardcore_pending_ = false;
    Player* p = services_.player();
    std::optional<std::string> slug = store_.active_slug();
    std::string name = p && !p->name.empty() ? p->name : "Your hero";
    try {
        // The death is recorded first, while the summary still describes the hardcore run. Each
        // step has its own catch, so a failed write here does not keep the player's choice from
        // being carried out.
        scoreboard_.record_death(store_.summary(), slug.value_or(""), continue_normal);
    } catch (const std::exception& e) {
        std::cout << "Hall of the Fallen not written: " << e.what() << std::endl;
    }
    if (continue_normal) {
        // The flag is cleared both on the live player and in the header on disk, so the two agree
        // before the next save.
        if (p) p->hardcore = false;
        if (slug) {
            try {
                store_.clear_hardcore_in_header(*slug);
            } catch (const std::exception& e) {
                std::cout << "Header not updated: " << e.what() << std::endl;
            }
        }
        services_.add_message(name + " carries on in Normal mode \u2014 the hardcore run is recorded.");
        return;
    }
    if (slug) {
        try {
            // Sealing comes before the return to the title. If it fails, the player still gets
            // there and the reason goes to the console.
            store_.mark_character_dead(*slug);
        } catch (const std::exception& e) {
            std::cout << "Could not seal the fallen character: " << e.what() << std::endl;
        }
    }
    services_.add_message(name + " is laid to rest. Their tale is ended.");
    services_.return_to_title();
}

// ---- boards

void SaveCoordinator::note_progress() {
    // Runs after a save has succeeded, so an error here is only logged and does not turn that save
    // into a failure. The level counts as 1 if the summary has none.
    std::optional<std::string> slug = store_.active_slug();
    if (!slug) return;
    try {
        Json sum = store_.summary();
        Player* p = services_.player();
        std::vector<BoardNote> notes{{BOARD_LEVEL, get_int(sum, "level", 1), ""}};
        if (p) notes.push_back({BOARD_FORTUNE, p->money, ""});
        scoreboard_.note_records(notes, get_str(sum, "name"), slug);
    } catch (const std::exception& e) {
        std::cout << "Hall of Legends not updated: " << e.what() << std::endl;
    }
}

void SaveCoordinator::note_kill(int64_t foe_level, const std::string& foe_name) {
    std::optional<std::string> slug = store_.active_slug();
    if (!slug) return;
    try {
        Player* p = services_.player();
        // The foe's level is the score and its name goes along as the detail. Kills without an
        // active character are not noted.
        scoreboard_.note_record(BOARD_KILL, foe_level, p ? p->name : "Adventurer", slug, foe_name);
    } catch (const std::exception& e) {
        std::cout << "Hall of Legends not updated: " << e.what() << std::endl;
    }
}

// ---- the indicator

void SaveCoordinator::show_flash(const std::string& text) {
    // A new text replaces the one on show and restarts its time.
    flash_text_ = text;
    flash_until_ = frame_clock() + FLASH_MS;
}

std::optional<std::string> SaveCoordinator::flash() const {
    // The text is gone from the exact end time on. It is not erased, only no longer returned, so
    // reading it changes nothing.
    if (flash_text_.empty() || frame_clock() >= flash_until_) return std::nullopt;
    return flash_text_;
}

}  // namespace tw
