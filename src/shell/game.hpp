#pragma once
// The game object: builds and owns every manager, panel and prompt in one fixed order, keeps the
// message log, and runs the per-frame update and render. A headless game (dummy video driver, virtual
// clock, scratch saves folder) builds exactly the same set in the same order.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/game_services.hpp"
#include "shell/redraw_gate.hpp"

#include <SDL_rect.h>

struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;

namespace tw {

class ActionManager;
class AttackCommand;
class AutoExplore;
class KeyBindings;
class Travel;
class GetCommand;
class LookCommand;
class OpenCommand;
class TalkCommand;
class BaseCommand;
class AssetManager;
class CombatResolver;
class Display;
class EventManager;
class FontCache;
class GameConfig;
class InputHandler;
class Journal;
class ItemGenerator;
class ItemManager;
class ItemSkillManager;
class LiveItemSource;
class MobManager;
class MovementManager;
class Player;
class QuestManager;
class RandomSource;
class Renderer;
class SimplePathfinder;
class SkillManager;
class SkillTargeting;
class RangeIndicator;
class CombatManager;
class LevelManager;
class RegenManager;
class RespawnManager;
class SaveCoordinator;
class SaveManager;
class ShopkeeperManager;
class TerrainHazardManager;
class TimedEffectsManager;
class TransitionPrompt;
class SaveNamePrompt;
class HardcoreDeathPrompt;
class DeathScreen;
struct ServiceDialogs;
class Overlays;
class UserPrefs;
class World;
class TextCache;
class HoverTimer;
struct Canvas;
class TickManager;
class UI;

// The seed a run starts from, named so it is not taken for another number.
struct RootSeed {
    uint32_t value = 0;
};

class Game {
public:
    // `display` is the window kept across rebuilt games; when null, the game opens its own.
    explicit Game(bool headless, Display* display = nullptr);
    // The same with `rng` as the random source of play (tests script it); when null, one is seeded
    // from the root seed. Without a root seed the run draws one from entropy.
    Game(bool headless, Display* display, std::unique_ptr<RandomSource> rng,
         std::optional<uint32_t> root_seed = std::nullopt);
    // A run from a known root seed (`--seed N`): the same seed and the same input play the same game.
    Game(bool headless, Display* display, RootSeed seed);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The one sink for message-log lines.
    void add_message(std::string_view text);
    const std::deque<std::string>& messages() const { return messages_; }
    // How many messages were ever added: changes even when a full log drops one for each new one.
    uint64_t message_serial() const { return message_serial_; }

    // One frame's update; `current_time` in ms defaults to SDL's tick count.
    void update(std::optional<int64_t> current_time = std::nullopt);
    // Draws and shows the whole frame.
    void render();
    // The main loop's drawing: renders only when the frame would differ from the one on screen, or
    // something on it moves with time (see RedrawGate). Why it drew; Reason::none when it did not.
    RedrawGate::Reason render_if_changed();
    // A cheap summary of everything the next frame is drawn from (see RedrawGate).
    uint64_t frame_signature() const;
    const RedrawGate& redraw_gate() const { return redraw_gate_; }
    // The main loop: events, update, render, at most 60 frames a second, until `running` is cleared.
    void run();
    // Watch mode's loop: the main loop with `decide` called before an update whenever `decision_ms` of
    // game time have passed since its last call (an error in it is printed and swallowed). The game runs
    // `speed` times faster than the wall clock (several updates a frame, each at most a heartbeat's part);
    // frames are capped at 60 a second only when `realtime`; it stops after `max_frames` when given. No
    // save on quit.
    void run_watch(const std::function<void()>& decide, int64_t decision_ms = 300,
                   std::optional<int64_t> max_frames = std::nullopt, bool realtime = true, double speed = 1.0);

    void toggle_pause();
    void toggle_admin_mode();
    bool is_awaiting_choice() const;
    void close_all_world_panels();
    // Runs a named action (a button or its key); the action manager takes these over.
    bool perform_action(const std::string& action);

    GameServices& services() { return *services_; }
    AssetManager& assets() { return *assets_; }
    // The random item generator (built right after the asset manager, on its data folder).
    ItemGenerator* item_generator() { return item_generator_.get(); }
    Player& player() { return *player_; }
    World& world() { return *world_; }
    Renderer* renderer() { return renderer_.get(); }
    UserPrefs& prefs() { return *prefs_; }
    UserPrefs* prefs_ptr() { return prefs_.get(); }
    MovementManager* movement_manager() { return movement_manager_.get(); }
    MobManager* mob_manager() { return mob_manager_.get(); }
    // The item-state registry (with the respawn clock) and the shops.
    RespawnManager* respawn_manager() { return respawn_manager_.get(); }
    ShopkeeperManager* shopkeeper_manager() { return shopkeeper_manager_.get(); }
    InputHandler* input_handler() { return input_handler_.get(); }
    ItemManager* item_manager() { return item_manager_.get(); }
    ItemSkillManager* item_skill_manager() { return item_skill_manager_.get(); }
    ActionManager* action_manager() { return action_manager_.get(); }
    SimplePathfinder* flexible_pathfinder() { return flexible_pathfinder_.get(); }
    TransitionPrompt* transition_prompt() const { return transition_prompt_.get(); }
    // The service characters' dialogs and the shrine menu (null until built).
    ServiceDialogs* service_dialogs() const { return service_dialogs_.get(); }
    // Help, settings, the game menu, the map and the journal.
    Overlays* overlays() const { return overlays_.get(); }
    // The five map commands.
    LookCommand* look_command() const { return look_command_.get(); }
    TalkCommand* talk_command() const { return talk_command_.get(); }
    GetCommand* get_command() const { return get_command_.get(); }
    OpenCommand* open_command() const { return open_command_.get(); }
    AttackCommand* attack_command() const { return attack_command_.get(); }
    // The armed map command, if any (at most one is armed at a time).
    BaseCommand* armed_command() const;
    Journal* journal() { return journal_.get(); }
    // The walk to unseen ground on the X key.
    AutoExplore* auto_explore() { return auto_explore_.get(); }
    Travel* travel() { return travel_.get(); }
    const KeyBindings* key_bindings() const { return key_bindings_.get(); }
    // Reads a keys file over the default bindings (the console names each bad entry) and hands the
    // result to the action bar; the warnings.
    std::vector<std::string> load_keys(const std::filesystem::path& path);
    QuestManager* quest_manager() { return quest_manager_.get(); }
    SkillManager* skill_manager() { return skill_manager_.get(); }
    CombatManager* combat_manager() { return combat_manager_.get(); }
    TimedEffectsManager* timed_effects() { return timed_effects_.get(); }
    SkillTargeting* skill_targeting() { return skill_targeting_.get(); }
    RangeIndicator* range_indicator() { return range_indicator_.get(); }
    CombatResolver* resolver() { return resolver_.get(); }
    LevelManager* level_manager() { return level_manager_.get(); }
    RegenManager* regen_manager() { return regen_manager_.get(); }
    TerrainHazardManager* terrain_hazards() { return terrain_hazards_.get(); }
    // The game's clock in ms: the time given to the latest update by a driver with a virtual clock (0
    // before the first update of a headless game), otherwise SDL's tick count.
    int64_t now_ms() const;
    // The one random source of play (saved with the game).
    RandomSource& rng() { return *rng_; }
    // The seed every generator of this game was derived from (given, or drawn from entropy).
    uint32_t root_seed() const { return root_seed_; }
    // Reseeds every generator the game owns from `root` (the play source and the quest draw take it as
    // it is, the others a seed derived from it), leaving the world as it stands.
    void reseed(uint32_t root);
    TickManager& tick_manager() { return *tick_manager_; }
    EventManager& event_manager() { return *event_manager_; }
    Display* display() { return display_; }
    TextCache* text() { return text_.get(); }
    UI* ui() { return ui_.get(); }
    const GameConfig& config() const { return config_; }
    // Where this game writes saves: saves/ for a real game, a scratch tw_sim_saves_ folder headless.
    const std::filesystem::path& saves_dir() const { return saves_dir_; }
    // Where the mouse pointer is: SDL's in a window; a driver may place a virtual one instead.
    SDL_Point pointer() const;
    void set_virtual_pointer(std::optional<SDL_Point> point) { virtual_pointer_ = point; }
    // The hovered tile (relative to the current area) when the pointer rests on the open world view:
    // none while any window or panel covers it, so no world card shows through a window.
    std::optional<SDL_Point> hovered_tile() const;
    // The resized window's new size (called by the event manager).
    void set_screen_size(int width, int height);
    // The save picture: the world view drawn alone off-screen now and scaled to 320 x 200, as PNG
    // bytes; none without a renderer.
    std::optional<std::string> save_picture_png();
    // The one serializer of play state and the save policy (with the store and the Hall of Legends).
    SaveManager* save_manager() { return save_manager_.get(); }
    SaveCoordinator* save_coordinator() { return save_coordinator_.get(); }
    // The save a shrine makes when the player rests or travels: the save coordinator's restore point.
    // True only when a save landed (the shrine says "(Game saved.)" only then).
    bool save_at_shrine();
    // The save policy's modal screens: the save-label prompt, the hardcore death prompt, the death screen.
    SaveNamePrompt* save_name_prompt() { return save_name_prompt_.get(); }
    HardcoreDeathPrompt* hardcore_prompt() { return hardcore_prompt_.get(); }
    DeathScreen* death_screen() { return death_screen_.get(); }
    // Gives an event to the open modal screen of the save policy; true when one took it.
    bool handle_save_modals(const SDL_Event& event);
    // The player died and the defeat rules are done: a hardcore character's prompt, or (in a window) a
    // normal character's death screen.
    void after_player_death();

    bool headless = false;
    bool running = true;
    bool exit_to_menu = false;
    bool admin_mode = false;
    bool manual_paused = false;
    // Whether update runs the save policy (play time, autosaves): the window does; a driver may ask for it.
    bool run_save_policy = false;
    int screen_width = 0;
    int screen_height = 0;
    int64_t playtime_seconds = 0;
    std::filesystem::path data_dir;
    std::filesystem::path areas_dir;

private:
    struct WorldHooks make_world_hooks();
    void open_window(Display* display);
    void draw_loading_frame();
    void draw_save_flash();
    void start_pending_attack();

    const GameConfig& config_;
    std::unique_ptr<GameServices> services_;
    // The name of the area the player was last in, for the line that says a new one was entered.
    std::string last_area_name_;
    std::unique_ptr<EventManager> event_manager_;
    std::unique_ptr<Display> own_display_;
    Display* display_ = nullptr;
    std::unique_ptr<FontCache> fonts_;
    std::unique_ptr<TextCache> text_;
    std::deque<std::string> messages_;
    uint64_t message_serial_ = 0;
    std::unique_ptr<UI> ui_;
    std::unique_ptr<TickManager> tick_manager_;
    std::unique_ptr<AssetManager> assets_;
    std::unique_ptr<ItemGenerator> item_generator_;
    std::unique_ptr<Player> player_;
    // Where the item cache finds live items: the player now, the world's areas once it exists.
    std::unique_ptr<LiveItemSource> live_items_;
    std::unique_ptr<RandomSource> rng_;
    uint32_t root_seed_ = 0;
    std::unique_ptr<World> world_;
    std::unique_ptr<UserPrefs> prefs_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<InputHandler> input_handler_;
    std::unique_ptr<ItemManager> item_manager_;
    std::unique_ptr<ItemSkillManager> item_skill_manager_;
    std::unique_ptr<MovementManager> movement_manager_;
    std::unique_ptr<MobManager> mob_manager_;
    std::unique_ptr<RespawnManager> respawn_manager_;
    std::unique_ptr<ShopkeeperManager> shopkeeper_manager_;
    std::unique_ptr<ActionManager> action_manager_;
    std::unique_ptr<SimplePathfinder> flexible_pathfinder_;
    std::unique_ptr<TransitionPrompt> transition_prompt_;
    std::unique_ptr<ServiceDialogs> service_dialogs_;
    std::unique_ptr<Overlays> overlays_;
    std::unique_ptr<LookCommand> look_command_;
    // The world view's hover: the tile under the pointer and the wait before its card shows.
    std::unique_ptr<HoverTimer> world_hover_timer_;
    void draw_hover_outline(const Canvas& canvas, SDL_Point tile);
    void draw_hover_card(const Canvas& canvas, uint64_t now_ms);
    std::unique_ptr<TalkCommand> talk_command_;
    std::unique_ptr<GetCommand> get_command_;
    std::unique_ptr<OpenCommand> open_command_;
    std::unique_ptr<AttackCommand> attack_command_;
    std::unique_ptr<AutoExplore> auto_explore_;
    std::unique_ptr<Travel> travel_;
    std::unique_ptr<KeyBindings> key_bindings_;
    std::unique_ptr<Journal> journal_;
    std::unique_ptr<QuestManager> quest_manager_;
    std::unique_ptr<SkillManager> skill_manager_;
    std::unique_ptr<CombatManager> combat_manager_;
    std::unique_ptr<TimedEffectsManager> timed_effects_;
    // The aim mode and the reach overlay it shares with the Attack command.
    std::unique_ptr<RangeIndicator> range_indicator_;
    std::unique_ptr<SkillTargeting> skill_targeting_;
    // The one resolver of the game; its passive-skill hook points at the skill manager.
    std::unique_ptr<CombatResolver> resolver_;
    std::unique_ptr<LevelManager> level_manager_;
    std::unique_ptr<RegenManager> regen_manager_;
    std::unique_ptr<TerrainHazardManager> terrain_hazards_;
    std::optional<int64_t> virtual_now_;  // the latest time a driver passed to update
    std::optional<SDL_Point> virtual_pointer_;
    RedrawGate redraw_gate_;
    std::filesystem::path saves_dir_;
    bool scratch_saves_ = false;
    std::unique_ptr<SaveManager> save_manager_;
    std::unique_ptr<SaveCoordinator> save_coordinator_;
    std::unique_ptr<SaveNamePrompt> save_name_prompt_;
    std::unique_ptr<HardcoreDeathPrompt> hardcore_prompt_;
    std::unique_ptr<DeathScreen> death_screen_;
};

}  // namespace tw
