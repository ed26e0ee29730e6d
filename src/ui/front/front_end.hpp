#pragma once
// The front end: the title screen with its menu, the release notes and the update banner; the
// new-game choice; character creation with the preview of the chosen race and class; the settings
// page. It runs its own loop on the game's window before the game loop, and either starts play (a new
// character made in the given game) or ends the program.
//
// Its events, clock, save store and updater come from outside (`FrontEndEnv`), so a test or the
// headless driver runs it without a window: `handle_event`, `click` and `type` drive it, `render`
// draws one frame and says what can be clicked.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/json_types.hpp"
#include "ui/canvas.hpp"
#include "ui/front/front_saves.hpp"
#include "ui/front/front_text.hpp"

namespace tw {

class GameServices;
class SettingsPanel;

// The saves as the title sees them: the save store's characters, saves and Hall of Legends.
class FrontEndStore {
public:
    virtual ~FrontEndStore() = default;
    // Newest update first.
    virtual std::vector<FrontEndCharacter> characters() = 0;
    // Newest first, each with its picture when it has one.
    virtual std::vector<SaveChoice> saves(const std::string& slug) = 0;
    // Loads a save into the game; the reason when it cannot.
    virtual std::optional<std::string> load(const std::string& path) = 0;
    virtual HallSnapshot hall() { return {}; }
    virtual bool delete_save(const std::string& path) { (void)path; return false; }
    virtual bool delete_character(const std::string& slug) { (void)slug; return false; }
    // The picture of the character's newest save, or empty.
    virtual std::string character_picture(const std::string& slug) { (void)slug; return ""; }
};
class SaveCoordinator;
// The store over the game's save coordinator.
std::unique_ptr<FrontEndStore> coordinator_store(SaveCoordinator& saves);

// What the update check and the self-updater report (absent until updates exist).
struct UpdateStatus {
    bool available = false;
    std::string latest;
    std::string phase;  // "", "download", "install", "ready", "error"
    int percent = 0;
    bool self_update = true;   // false: the banner offers the download address instead
    std::string download_url;
};
class FrontEndUpdater {
public:
    virtual ~FrontEndUpdater() = default;
    virtual UpdateStatus status() = 0;
    virtual void start() = 0;
};

struct FrontEndEnv {
    // The next pending event, none when there is none.
    std::function<std::optional<SDL_Event>()> poll_event;
    std::function<uint64_t()> clock_ms;
    std::function<void(uint32_t ms)> wait_ms;
    FrontEndStore* store = nullptr;
    FrontEndUpdater* updater = nullptr;
};
// The real window's events, SDL's clock and SDL_Delay.
FrontEndEnv window_front_end_env();

class FrontEnd {
public:
    enum class Screen { title, newgame, chargen, load, bucket, hall, settings };
    struct Clickable {
        SDL_Rect rect;
        std::string action;
    };

    FrontEnd(GameServices& game, FrontEndEnv env);
    ~FrontEnd();

    // Runs at 60 frames a second until the player starts playing (true) or quits (false).
    bool run();
    // One event; true or false when it decides the front end (play or quit).
    std::optional<bool> handle_event(const SDL_Event& event);
    // Performs a clickable's action as a click would ("New Game", "race:001", "begin", ...).
    std::optional<bool> click(const std::string& action);
    // Types text into the name field (creation screen only).
    void type(const std::string& text);
    // Draws one frame on the game's window (when it has one) and lays out what can be clicked.
    void render();

    Screen screen() const { return screen_; }
    static const char* screen_name(Screen s);
    const std::vector<Clickable>& clickables() const { return clickables_; }
    const std::vector<ReleaseNote>& release_notes() const { return notes_; }
    std::vector<std::string> menu() const;
    const std::string& message() const { return message_; }
    const NameField& name() const { return name_; }
    bool hardcore() const { return hardcore_; }
    const std::vector<std::pair<std::string, std::string>>& races() const { return races_; }
    const std::vector<std::pair<std::string, std::string>>& classes() const { return classes_; }
    size_t race_index() const { return race_index_; }
    size_t class_index() const { return class_index_; }
    // The preview of the selected race and class (made again only when the choice changes).
    const Json& preview();
    // Why the last Continue or load did not start play.
    const std::string& load_problem() const { return load_problem_; }
    // The load screen's characters, the shown character's saves, the character awaiting deletion.
    const std::vector<FrontEndCharacter>& cards() const { return cards_; }
    const std::string& bucket_slug() const { return bucket_slug_; }
    const std::vector<SaveChoice>& bucket_saves() const { return bucket_saves_; }
    const std::optional<FrontEndCharacter>& pending_delete() const { return pending_delete_; }
    const HallSnapshot& hall() const { return hall_; }
    int hall_scroll() const { return hall_scroll_; }
    // The setup warning shown above the title, empty when there is none.
    const std::string& setup_warning() const { return setup_warning_; }
    void set_setup_warning(std::string text) { setup_warning_ = std::move(text); }

private:
    std::optional<bool> begin();
    std::optional<bool> continue_newest();
    std::optional<bool> load_and_play(const std::string& path);
    void open_load();
    void open_bucket(const std::string& slug);
    bool clicks_blocked();
    void draw_title(const Canvas& c);
    void draw_newgame(const Canvas& c);
    void draw_chargen(const Canvas& c);
    void draw_load(const Canvas& c);
    void draw_bucket(const Canvas& c);
    void draw_hall(const Canvas& c);
    void draw_delete_confirm(const Canvas& c);
    void draw_back(const Canvas& c);
    // A save picture as a texture, loaded once (a picture that cannot be loaded is remembered as none).
    SDL_Texture* thumbnail(SDL_Renderer* r, const std::string& path);
    void add_click(const SDL_Rect& r, std::string action) { clickables_.push_back({r, std::move(action)}); }
    int width() const;
    int height() const;

    GameServices& game_;
    FrontEndEnv env_;
    Screen screen_ = Screen::title;
    std::vector<ReleaseNote> notes_;
    std::vector<std::pair<std::string, std::string>> races_, classes_;
    size_t race_index_ = 0, class_index_ = 0;
    NameField name_;
    bool hardcore_ = false;
    std::string message_;
    std::string load_problem_;
    int notes_scroll_ = 0;
    int notes_height_ = 0;
    SDL_Rect notes_rect_{};
    int skills_scroll_ = 0;
    SDL_Rect skills_rect_{};
    int skills_height_ = 0;
    std::vector<Clickable> clickables_;
    std::unique_ptr<SettingsPanel> settings_;
    Json preview_;
    std::string preview_for_;
    bool has_characters_ = false;
    bool has_hall_ = false;
    std::string setup_warning_;
    HallSnapshot hall_;
    int hall_scroll_ = 0, hall_height_ = 0;
    std::vector<FrontEndCharacter> cards_;
    std::map<std::string, std::string> card_pictures_;
    int load_scroll_ = 0;
    std::string bucket_slug_;
    std::vector<SaveChoice> bucket_saves_;
    std::optional<FrontEndCharacter> pending_delete_;
    std::map<std::string, SDL_Texture*> thumbs_;
    // The release notes' scrollbar: its thumb, and the pointer and scroll where a drag began.
    SDL_Rect notes_thumb_{};
    std::optional<std::pair<int, int>> notes_drag_;
    // The creation page's hover cards: where each can be hovered and what it says.
    struct HoverCard {
        SDL_Rect rect;
        std::string title;
        std::vector<std::string> lines;
        std::string info;  // drawn in green (a skill's summary)
        int width = 320;
    };
    std::vector<HoverCard> hovers_;
    SDL_Point pointer_{-1, -1};
    void draw_hover_card(const Canvas& c);

public:
    // The card the pointer rests on (title), for tests and the driver; empty when none.
    std::string hovered_card() const;
    // Every hover card of the last frame: where it can be hovered and its title.
    std::vector<std::pair<SDL_Rect, std::string>> hover_cards() const {
        std::vector<std::pair<SDL_Rect, std::string>> out;
        for (const HoverCard& c : hovers_) out.emplace_back(c.rect, c.title);
        return out;
    }
    void set_pointer(SDL_Point p) { pointer_ = p; }
};

// Runs the front end on the game behind `game` with the real window.
bool run_front_end(GameServices& game);

}  // namespace tw
