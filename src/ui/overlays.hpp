#pragma once
// The overlays over the game screen that are not about items or skills: the help window (H), the
// settings page, the game menu (Escape), the map (M) and the journal (J). Each is modal while open:
// it sees events before the game (after a blocking prompt), and the round clock stops.
//
// The game menu's save entries go through `save_hooks`, which the save policy fills in; until then
// "Save Game" says saving is unavailable and the quits save nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/canvas.hpp"

namespace tw {

class GameServices;
class GameMenu;
class HelpPanel;
class JournalPanel;
class MapPanel;
class SettingsPanel;
class UserPrefs;

struct GameMenuSaveHooks {
    // "Save Game": opens the save-label prompt.
    std::function<void()> open_save_prompt;
    // The unlabelled manual save of the two "Save & Quit" entries; false when it failed.
    std::function<bool()> manual_save;
};

class Overlays {
public:
    // `prefs` backs the settings page and the help's start-up box (the game's store).
    Overlays(GameServices& services, UserPrefs& prefs);
    ~Overlays();
    Overlays(const Overlays&) = delete;
    Overlays& operator=(const Overlays&) = delete;

    HelpPanel& help() { return *help_; }
    SettingsPanel& settings() { return *settings_; }
    GameMenu& menu() { return *menu_; }
    MapPanel& map() { return *map_; }
    JournalPanel& journal() { return *journal_; }
    const HelpPanel& help() const { return *help_; }
    const SettingsPanel& settings() const { return *settings_; }
    const GameMenu& menu() const { return *menu_; }
    const MapPanel& map() const { return *map_; }
    const JournalPanel& journal() const { return *journal_; }

    bool any_open() const;
    // H, M and J open or close their overlay from anywhere (closing the others on opening); an open
    // overlay takes the rest. True when taken.
    bool handle_event(const SDL_Event& event);
    // The map, journal and menu buttons and keys: open or close it, closing the others on opening.
    void toggle(const std::string& which);
    // Escape with nothing else to close.
    void open_menu();
    // Carries out a game-menu action ("continue", "help", "settings", "save", "save_quit_menu",
    // "save_quit_desktop", "exit"); the menu's other answers change nothing. False for an unknown name.
    bool perform_menu_action(const std::string& action);
    void draw(const Canvas& canvas);

    // While an overlay is open the world stands still, so the game beneath it (with the overlay's
    // wash) is drawn once and kept: `draw_backdrop` paints the kept picture and says whether it did
    // (then the game's own drawing is skipped); `keep_backdrop`, called right after the game was drawn,
    // paints the wash and keeps the picture. A new overlay, window size or preference makes a new one.
    bool draw_backdrop(const Canvas& canvas);
    void keep_backdrop(const Canvas& canvas);
    // How many backdrops were kept (tests, benchmarks).
    int backdrops_kept() const { return backdrops_kept_; }

    GameMenuSaveHooks save_hooks;

private:
    void close_all();
    // The window's size and the journal's frame, before events and drawing.
    void follow_screen();

    GameServices& services_;
    std::unique_ptr<HelpPanel> help_;
    std::unique_ptr<SettingsPanel> settings_;
    std::unique_ptr<GameMenu> menu_;
    std::unique_ptr<MapPanel> map_;
    std::unique_ptr<JournalPanel> journal_;
    std::string backdrop_key() const;
    SDL_Texture* backdrop_ = nullptr;
    SDL_Renderer* backdrop_renderer_ = nullptr;
    std::string backdrop_for_;
    int backdrops_kept_ = 0;
};

}  // namespace tw
