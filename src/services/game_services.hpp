#pragma once
// The facade every manager holds instead of the Game: the message log, item lookup, gold and
// experience income, the round number, and explicit accessors for the game's members. A member the
// game does not have (a headless run's journal, a prompt not built yet) reads as absent (nullptr).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/entity_resources.hpp"
#include "data/json_types.hpp"
#include "shell/tick_manager.hpp"

namespace tw {

class ActionManager;
class AttackCommand;
class AutoExplore;
class KeyBindings;
class Travel;
class BaseCommand;
class GetCommand;
class LookCommand;
class OpenCommand;
class TalkCommand;
class AssetManager;
class CombatResolver;
class Game;
class GameConfig;
class Display;
class InputHandler;
class Journal;
class ItemGenerator;
class MobManager;
class MovementManager;
class Player;
class QuestManager;
class ItemManager;
class ItemSkillManager;
class RandomSource;
class RespawnManager;
class SaveCoordinator;
class SaveManager;
class ShopkeeperManager;
class SimplePathfinder;
class SkillManager;
class Skill;
class SkillBar;
class SkillTargeting;
class RangeIndicator;
class CombatManager;
class LevelManager;
class TimedEffectsManager;
class TransitionPrompt;
struct ServiceDialogs;
class UI;
class UserPrefs;
class Overlays;
class TextCache;
class World;
struct CombatGround;
struct Area;

class GameServices {
public:
    explicit GameServices(Game& game) : game_(game) {}

    // The one message sink: capitalises, logs and caps the message list.
    void add_message(std::string_view text);
    // The asset manager's item lookup; nullptr when unknown or when no asset manager exists.
    RecordPtr get_item_data(std::string_view item_id);
    // The single path for gold income, recorded in the journal as gold earned. Returns the player's new
    // total (unchanged for amounts <= 0).
    int64_t credit_gold(int64_t amount);
    // The single path for experience, to `target` (the player when null); returns the amount awarded
    // (0 when refused). Adds no message: each caller writes its own.
    int64_t award_xp(int64_t amount, const Entity& target = Entity());
    int64_t get_current_tick() const;
    // The typed run-time tuning, and the message log as shown (oldest first).
    const GameConfig& config() const;
    const std::deque<std::string>& messages() const;

    // Whether the modal screen behind `reason` is open; a screen that does not exist counts as closed.
    bool holds_pause(PauseReason reason) const;

    // The game's clock in ms: the time of the latest update when a driver runs a virtual clock, else
    // SDL's tick count. Input uses it so that key timing follows whichever clock drives the game.
    int64_t now_ms() const;
    // Asks the save policy for an autosave with a reason ("transition", ...). Saving joins here.
    void request_autosave(std::string_view reason);

    // The one random source of play (saved with the game).
    RandomSource& rng();
    // The grid geometry's view of the live world: the player, the current area, the loaded areas of the
    // same grid, their creatures, terrain, closed doors and transition tiles.
    CombatGround combat_ground();

    // Join points of the fight and the timed effects, answered plainly until those exist: whether a
    // fight runs; the damage left after the target's ward; breaking invisibility; a struck target's
    // chance to shake off control; the journal's count of the player's strikes on a creature.
    bool in_combat() const;
    int64_t absorb_damage(const Entity& target, int64_t incoming);
    bool break_invisibility(const Entity& entity);
    bool break_control(const Entity& entity, int chance = 75);
    void record_strike(const Entity& mob, std::string_view damage_type);
    // Item hand-overs, told to the item-state registry: a record's new home and status, a status
    // alone (false when the registry does not track the id), a lockable whose reset clock starts, and
    // whether a sacrifice of this item still pays (an authored item pays once). Without a registry they
    // do nothing (and every sacrifice pays).
    void track_item(std::string_view item_id, const Json& item);
    bool update_item_status(std::string_view item_id, std::string_view status);
    void note_container_opened(std::string_view lockable_id, std::string_view area_id);
    bool claim_sacrifice_reward(std::string_view item_id, const Json& item);
    // The item manager's answers for walking and for the registry's clock: the items a player could pick
    // up on a tile, opening the door or container there, an item returned to the respawn pool, and a
    // sacrifice. Without an item manager they find nothing, do nothing and refuse.
    std::vector<RecordPtr> pickable_items_at(const Area& area, int x, int y) const;
    bool open_at(int x, int y);
    void release_to_pool(const RecordPtr& item, const Json* data);
    bool sacrifice_item(const std::string& item_id);
    // A container's random treasure, rolled when its reset clock refills it (none without a generator).
    std::vector<RecordPtr> roll_container_loot(Json& container, Area& area);
    // The shops forget a sold item whose window closed: its buyback entry, then its copies on the shelves.
    void cleanup_buyback_for_item(const std::string& item_id);
    void remove_sold_copies(const std::string& item_id);
    // Asks the player to confirm a step through a portal; nothing without the transition prompt.
    void ask_transition(const std::string& text, std::function<void()> on_yes);
    // The fight as the skills reach it (nothing, false or null without a fight): its primary target, a
    // skill's push or pull of a foe, the end of the fight (a recall), whether a skill was used this
    // round, joining or opening a fight, the player's skill inside it, the player's defeat, whether a
    // creature is engaged, and a creature's death outside the round.
    RecordPtr fight_target() const;
    void apply_skill_movement(const Entity& user, const Entity& foe, std::string_view direction, int64_t distance,
                              bool with_attack);
    void end_combat();
    bool skill_used_this_round() const;
    void engage(const RecordPtr& mob);
    bool initiate_combat(const Entity& attacker, const RecordPtr& defender, bool skip_initial_attack,
                         std::optional<int64_t> skill_range);
    bool player_use_skill_immediate(Skill& skill, const Entity& target);
    void handle_player_defeat();
    bool is_engaged(const RecordPtr& mob) const;
    void handle_mob_death_offcombat(const RecordPtr& mob);
    // The item actions the skills reach (false without an item manager): taking off what a slot holds,
    // picking the lock on a tile, and firing an item's first skill at a tile.
    bool unequip_item(const std::string& slot);
    bool pick_lock_at(int x, int y);
    bool use_item_skill(const std::string& item_id, std::pair<int64_t, int64_t> tile);
    // The world tile under a screen point, as the input handler reads the world view; nothing without one.
    std::optional<std::pair<int, int>> screen_tile(int screen_x, int screen_y) const;
    // Opens the shop window with a shopkeeper (Talk's shop entry); nothing without an interface.
    void open_trade(const RecordPtr& shopkeeper);
    // The watch reacts to a crime the player just committed (once creatures have minds).
    void witness_crime(std::string_view cry);
    // A pursuer follows the player through the edge between two areas at once: false when it cannot
    // (no creature manager, no shared edge, no open tile on the far side).
    bool pull_pursuer_across(const RecordPtr& mob, const std::string& from_area, const std::string& to_area);
    // Takes an item's button off the skill bar (once the bar holds items).
    void remove_item_from_skill_bar(std::string_view item_id);
    // The fight's one-action-per-round rule for the player (a skill or an item, not both).
    bool player_in_combat() const;
    bool player_acted_this_round() const;
    void set_player_acted_this_round();
    // Drops the world view's cached sight, so an opened or smashed door shows at once.
    void refresh_view();

    // Members of the game.
    Player* player();
    ItemManager* item_manager();
    ItemSkillManager* item_skill_manager();
    World* world();
    UserPrefs* prefs();
    MovementManager* movement_manager();
    // The creature manager (rounds and heartbeats of the world's creatures).
    MobManager* mob_manager();
    InputHandler* input_handler();
    ActionManager* action_manager();
    SimplePathfinder* flexible_pathfinder();
    TransitionPrompt* transition_prompt();
    // The service characters' dialogs and the shrine menu; null until built.
    ServiceDialogs* service_dialogs();
    const TransitionPrompt* transition_prompt() const;
    void render();
    AssetManager* assets();
    // The random item generator; nullptr when the game has none.
    ItemGenerator* item_generator();
    TickManager* tick_manager();
    SkillManager* skill_manager();
    // The fight and the timed effects (built in step 14).
    CombatManager* combat();
    TimedEffectsManager* timed_effects();
    // The aim mode, the reach overlay, and the skill bar (null without an interface).
    SkillTargeting* skill_targeting();
    RangeIndicator* range_indicator();
    // The interface's side of aiming: the reach overlay for an aimed skill (null for an item's), and its
    // end, which also gives the use panel's place back; nothing without an interface.
    void show_aim_reach(int64_t range, const std::shared_ptr<Skill>& skill);
    void end_aim_display();
    SkillBar* skill_bar();
    // Empties the skill bar and fills it with the recommended loadout of the character as it is now
    // (a newly created character's own skills, not those of the game's placeholder hero).
    void refill_skill_bar();
    // A skill the character has just learned: onto the skill bar's first empty slot while the player has
    // not arranged the bar (nothing without a bar).
    void offer_learned_skill(const std::shared_ptr<Skill>& skill);
    // The skill bar as saved, and restored from a save (an empty record without a bar).
    Json skill_bar_state();
    void restore_skill_bar(const Json& saved);
    // The game's one combat resolver, its passive-skill hook pointing at the skill manager.
    CombatResolver* resolver();
    // Levels and graves; null until built.
    LevelManager* level_manager();
    Display* display();
    int screen_width() const;
    int screen_height() const;
    bool running() const;
    void set_running(bool running);
    // Ends the game loop with the request to show the title screen (a fresh game follows).
    void return_to_title();
    // The save policy (store, Hall of Legends, indicator) and the serializer; null until built.
    SaveCoordinator* save_coordinator();
    SaveManager* save_manager();
    // The defeat rules' join points with the save policy: a creature the player defeated (the
    // mightiest-kill board), and the player's death after its cost is paid (the hardcore prompt, or
    // a normal character's death screen).
    void note_kill(int64_t foe_level, const std::string& foe_name);
    void after_player_death();
    bool manual_paused() const;
    int64_t playtime_seconds() const;
    void set_playtime_seconds(int64_t seconds);
    void set_screen_size(int width, int height);
    void toggle_pause();
    void toggle_admin_mode();
    bool admin_mode() const;
    // The five map commands (null before they are built).
    LookCommand* look_command();
    TalkCommand* talk_command();
    GetCommand* get_command();
    OpenCommand* open_command();
    AttackCommand* attack_command();
    // Auto-explore (the X key); null before it is built.
    AutoExplore* auto_explore();
    Travel* travel();
    // The key binding table (the defaults with saves/keys.json over them).
    const KeyBindings* key_bindings() const;
    // The armed one, if any.
    BaseCommand* armed_command();
    bool is_awaiting_choice() const;
    void close_all_world_panels();
    bool perform_action(const std::string& action);
    UI* ui();
    // The overlays (help, settings, game menu, map, journal) and the text cache; null until built.
    Overlays* overlays();
    TextCache* text();
    // Asks the main loop to return to the title screen once the game loop stops.
    void set_exit_to_menu(bool value);
    // The item-state registry with its respawn clock, and the shops; null until built.
    RespawnManager* respawn_manager();
    ShopkeeperManager* shopkeeper_manager();
    // The character's journal (with its quest log) and the quest givers' manager; null until built.
    Journal* journal();
    QuestManager* quest_manager();
    // The whole game, for the few callers that need it (ending a run after a hardcore death).
    Game& game() { return game_; }

private:
    // Runs after every experience award. The level manager's level-up check joins here.
    void after_experience_awarded(const Entity& target);

    Game& game_;
};

}  // namespace tw
