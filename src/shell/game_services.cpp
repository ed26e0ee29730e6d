/*
 * Gives the rest of the program one doorway to the running game: each call is passed through game_
 * to the part that does the work. Parts reached by pointer can be absent, so the forwarding
 * methods test for them and answer with a neutral value such as false, an empty list or the
 * unchanged input. The player, world, assets and tick counter are reached by reference and need no
 * such test. Some methods do more than forward: they credit gold and experience, report what holds
 * a pause, and build the view of the map that combat works on.
 */
#include "services/game_services.hpp"

#include <algorithm>

#include "actors/loot_spawner.hpp"
#include "actors/mob_manager.hpp"
#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "combat/level_manager.hpp"
#include "combat/ranges.hpp"
#include "commands/look_command.hpp"
#include "commands/talk_command.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "items/item_manager.hpp"
#include "items/item_skill_manager.hpp"
#include "persistence/save_coordinator.hpp"
#include "quests/journal.hpp"
#include "rules/saturating.hpp"
#include "shell/game.hpp"
#include "shell/input_handler.hpp"
#include "skills/skill_targeting.hpp"
#include "skills/timed_effects_manager.hpp"
#include "ui/range_indicator.hpp"
#include "ui/renderer.hpp"
#include "ui/skill_bar.hpp"
#include "ui/dialogs/save_prompts.hpp"
#include "ui/dialogs/service_dialogs.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/overlays.hpp"
#include "ui/panels/game_menu.hpp"
#include "ui/panels/help_panel.hpp"
#include "ui/panels/journal_panel.hpp"
#include "ui/panels/map_panel.hpp"
#include "ui/panels/settings_panel.hpp"
#include "ui/ui.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "world/doors.hpp"
#include "world/respawn_manager.hpp"
#include "world/world.hpp"

namespace tw {

void GameServices::add_message(std::string_view text) { game_.add_message(text); }

RecordPtr GameServices::get_item_data(std::string_view item_id) { return game_.assets().get_item_data(item_id); }

// Returns the balance after the credit, not the amount added. Zero and negative amounts change
// nothing, so this cannot be used to take gold away.
int64_t GameServices::credit_gold(int64_t amount) {
    Player& player = game_.player();
    if (amount <= 0) return player.money;
    // The saturating addition keeps a huge balance from overflowing. The journal below is still
    // given the full amount, even if the balance could not take all of it.
    player.money = saturating_add(player.money, amount);
    if (Journal* tally = journal()) tally->record_gold(amount);
    return player.money;
}

// A null target means the player. Returns the amount awarded, or 0 when it was not positive; the
// result is the requested amount even if the stored total hit its limit.
int64_t GameServices::award_xp(int64_t amount, const Entity& target_in) {
    Entity target = target_in.is_null() ? Entity(game_.player()) : target_in;
    if (amount <= 0 || target.is_null()) return 0;
    // The player keeps experience in a member, other entities in a record field, so the two are
    // updated by different routes.
    if (Player* p = target.player()) {
        p->experience = saturating_add(p->experience, amount);
    } else {
        // A missing field counts as 0, so a first award of 40 stores 40.
        set_field(target, "experience", saturating_add(as_int(get_field(target, "experience", 0), 0), amount));
    }
    // Must follow the addition, because the level check has to see the new total.
    after_experience_awarded(target);
    return amount;
}

// Only the player is checked for a new level; for other entities the experience is just stored.
void GameServices::after_experience_awarded(const Entity& target) {
    if (target.player())
        if (LevelManager* levels = game_.level_manager()) levels->check_level_up();
}

int64_t GameServices::get_current_tick() const { return game_.tick_manager().get_current_tick(); }

const GameConfig& GameServices::config() const { return game_.config(); }

const std::deque<std::string>& GameServices::messages() const { return game_.messages(); }

// Works out the answer from the current state of the screen or prompt concerned, with no separate
// pause record that could fall out of step. Each owner is tested before its flag is read, so a
// reason whose owner does not exist counts as not held.
bool GameServices::holds_pause(PauseReason reason) const {
    switch (reason) {
        case PauseReason::manual_pause: return game_.manual_paused;
        case PauseReason::hardcore_death_prompt: return game_.hardcore_prompt() && game_.hardcore_prompt()->active;
        case PauseReason::save_name_prompt: return game_.save_name_prompt() && game_.save_name_prompt()->active;
        // Transitions and attack confirmations share one prompt object. Its purpose tells them
        // apart, so an open prompt holds at most one of these two reasons.
        case PauseReason::transition_prompt: {
            const TransitionPrompt* prompt = transition_prompt();
            return prompt && prompt->active && prompt->purpose == TransitionPrompt::Purpose::transition;
        }
        case PauseReason::attack_confirm_prompt: {
            const TransitionPrompt* prompt = transition_prompt();
            return prompt && prompt->active && prompt->purpose == TransitionPrompt::Purpose::attack;
        }
        case PauseReason::look_command: return game_.look_command() && game_.look_command()->active;
        case PauseReason::talk_command: return game_.talk_command() && game_.talk_command()->active;
        case PauseReason::use_panel: return game_.ui() && game_.ui()->showing_use_panel;
        case PauseReason::skill_targeting: return game_.skill_targeting() && game_.skill_targeting()->active;
        case PauseReason::skill_menu: return game_.ui() && game_.ui()->skill_menu_visible();
        case PauseReason::inventory_grid: return game_.ui() && game_.ui()->inventory_visible();
        case PauseReason::shop_ui: return game_.ui() && game_.ui()->trade_open();
        case PauseReason::lorekeeper_dialog: return game_.service_dialogs() && game_.service_dialogs()->lorekeeper.active;
        case PauseReason::witch_dialog: return game_.service_dialogs() && game_.service_dialogs()->witch.active;
        case PauseReason::trainer_dialog: return game_.service_dialogs() && game_.service_dialogs()->trainer.active;
        case PauseReason::healer_dialog: return game_.service_dialogs() && game_.service_dialogs()->healer.active;
        case PauseReason::shrine_menu: return game_.service_dialogs() && game_.service_dialogs()->shrine.active;
        case PauseReason::game_menu: return game_.overlays() && game_.overlays()->menu().visible;
        case PauseReason::settings_panel: return game_.overlays() && game_.overlays()->settings().visible;
        case PauseReason::map_panel: return game_.overlays() && game_.overlays()->map().visible;
        case PauseReason::journal_panel: return game_.overlays() && game_.overlays()->journal().visible;
        case PauseReason::help_panel: return game_.overlays() && game_.overlays()->help().visible;
        default: return false;  // screens not built yet count as closed
    }
}

int64_t GameServices::now_ms() const { return game_.now_ms(); }

// Does nothing without a save coordinator or with autosave switched off in its tuning, so callers
// need not check either.
void GameServices::request_autosave(std::string_view reason) {
    if (SaveCoordinator* saves = game_.save_coordinator(); saves && saves->tuning().autosave_enabled) saves->autosave(reason);
}

RandomSource& GameServices::rng() { return game_.rng(); }

// Bundles the player, the assets and a set of map queries for the combat code. The queries hold
// plain pointers to the world and assets, so the result must not outlive them. It describes the
// area current at the time of the call; build a new one after the player changes area.
CombatGround GameServices::combat_ground() {
    CombatGround ground;
    World* world = &game_.world();
    AssetManager* assets = &game_.assets();
    ground.player = &game_.player();
    // Before the world has a current area, the id stored on the player is used.
    ground.current_area = world->current_area() ? world->current_area()->id : game_.player().area_id;
    ground.assets = assets;
    // Areas of the other grid share cell numbers with this one but do not touch it.
    std::string here = ground.current_area;
    // The id of the current area is captured by value, so the query does not depend on this
    // function's local variables once it has returned.
    ground.area = [world, here](std::string_view id) -> std::optional<AreaPlacement> {
        std::string area_id(id);
        Area* area = world->get_live_area(area_id);
        // Compares the addresses of the grids, not their contents. An area that is not live, or
        // that lies on another grid, has no placement, so its coordinates are not mixed with those
        // of this one.
        if (!area || &world->grid_for_area(area_id) != &world->grid_for_area(here)) return std::nullopt;
        return AreaPlacement{area->world_x, area->world_y, area->grid_size};
    };
    // Returns a copy of the list, so a caller can go through it while mobs are added to or removed
    // from the area. An area that is not live gives an empty list.
    ground.creatures = [world](std::string_view id) {
        Area* area = world->get_live_area(std::string(id));
        return area ? area->mobs : std::vector<RecordPtr>{};
    };
    // Judges terrain alone, for a creature with the given traits. Doors are a separate question,
    // put to closed_door, so a cell has to pass both tests to be open.
    ground.passable = [world, assets](std::string_view id, int64_t x, int64_t y, const std::vector<std::string>& traits) {
        Area* area = world->get_live_area(std::string(id));
        // The bounds test comes before the terrain lookup, so cells off the map are refused
        // without being looked up.
        if (!area || !area->in_bounds(static_cast<int>(x), static_cast<int>(y))) return false;
        const std::string* terrain = area->terrain_at(static_cast<int>(x), static_cast<int>(y));
        // A cell with no terrain, or an empty terrain name, counts as impassable.
        return terrain && !terrain->empty() && assets->is_terrain_passable(*terrain, traits);
    };
    ground.closed_door = [world](std::string_view id, int64_t x, int64_t y) {
        Area* area = world->get_live_area(std::string(id));
        // An area that is not live reports no closed door; passable already refuses its cells.
        return area && blocking_door_at(*area, static_cast<int>(x), static_cast<int>(y)) != nullptr;
    };
    ground.transition_source = [world](std::string_view id, int64_t x, int64_t y) {
        return world->find_transition(std::string(id), static_cast<int>(x), static_cast<int>(y)).has_value();
    };
    return ground;
}

// False both between fights and when there is no combat manager.
bool GameServices::in_combat() const {
    const CombatManager* combat = game_.combat_manager();
    return combat && combat->in_combat;
}

// Returns the damage left to deal. With no effects manager nothing is absorbed: 30 incoming stays
// 30.
int64_t GameServices::absorb_damage(const Entity& target, int64_t incoming) {
    TimedEffectsManager* effects = game_.timed_effects();
    return effects ? effects->absorb_damage(target, incoming) : incoming;
}

bool GameServices::break_invisibility(const Entity& entity) {
    TimedEffectsManager* effects = game_.timed_effects();
    return effects && effects->break_invisibility(entity);
}

// The chance goes through untouched; any roll is left to the effects manager. Without one, no
// control is broken.
bool GameServices::break_control(const Entity& entity, int chance) {
    TimedEffectsManager* effects = game_.timed_effects();
    return effects && effects->break_control(entity, chance);
}

void GameServices::record_strike(const Entity& mob, std::string_view damage_type) {
    if (Journal* tally = journal()) tally->record_strike(mob, damage_type);
}

// Without a respawn manager the item is simply not tracked, and the caller is not told.
void GameServices::track_item(std::string_view item_id, const Json& item) {
    if (RespawnManager* registry = game_.respawn_manager()) registry->track_item(std::string(item_id), item);
}
// False can mean that the manager refused the update or that there is no manager.
bool GameServices::update_item_status(std::string_view item_id, std::string_view status) {
    RespawnManager* registry = game_.respawn_manager();
    return registry && registry->update_item_status(std::string(item_id), status);
}
void GameServices::note_container_opened(std::string_view lockable_id, std::string_view area_id) {
    if (RespawnManager* registry = game_.respawn_manager())
        registry->note_container_opened(std::string(lockable_id), std::string(area_id));
}
// The missing-manager answer is the reverse of the other registry calls: with nothing to keep
// track of claims, the reward is granted.
bool GameServices::claim_sacrifice_reward(std::string_view item_id, const Json& item) {
    RespawnManager* registry = game_.respawn_manager();
    return !registry || registry->claim_sacrifice_reward(std::string(item_id), item);
}
void GameServices::open_trade(const RecordPtr& shopkeeper) {
    if (UI* ui = game_.ui()) ui->open_shop(shopkeeper);
}
void GameServices::witness_crime(std::string_view cry) {
    if (MobManager* mobs = game_.mob_manager()) mobs->witness_crime(cry);
}
// The manager returns an optional; only whether it holds a value is passed on, and the value
// itself is dropped.
bool GameServices::pull_pursuer_across(const RecordPtr& mob, const std::string& from_area, const std::string& to_area) {
    MobManager* mobs = game_.mob_manager();
    return mobs && mobs->pull_pursuer_across(mob, from_area, to_area).has_value();
}
void GameServices::remove_item_from_skill_bar(std::string_view item_id) {
    if (SkillBar* bar = skill_bar()) bar->remove_item_from_bar(std::string(item_id));
}
bool GameServices::player_in_combat() const { return in_combat(); }
// The fight keeps the one-action-per-round flag: a skill or an item, not both.
bool GameServices::player_acted_this_round() const {
    // The flag counts only while a fight is on, so one left set from an earlier fight does not
    // block an action outside combat.
    const CombatManager* combat = game_.combat_manager();
    return combat && combat->in_combat && combat->skill_used_this_round;
}
void GameServices::set_player_acted_this_round() {
    // Ignored outside a fight, so using an item in peace does not use up the action of the next
    // fight's first round.
    if (CombatManager* combat = game_.combat_manager(); combat && combat->in_combat) combat->skill_used_this_round = true;
}
void GameServices::refresh_view() {
    if (Renderer* renderer = game_.renderer()) renderer->invalidate_fov();
}

// This accessor and those for the world, assets and tick manager take the address of a reference,
// so their result is not null. The accessors that pass on a pointer held by the game can return
// null, and callers must test it.
Player* GameServices::player() { return &game_.player(); }
ItemManager* GameServices::item_manager() { return game_.item_manager(); }
ItemSkillManager* GameServices::item_skill_manager() { return game_.item_skill_manager(); }
World* GameServices::world() { return &game_.world(); }
UserPrefs* GameServices::prefs() { return game_.prefs_ptr(); }
Overlays* GameServices::overlays() { return game_.overlays(); }
TextCache* GameServices::text() { return game_.text(); }
void GameServices::set_exit_to_menu(bool value) { game_.exit_to_menu = value; }
MovementManager* GameServices::movement_manager() { return game_.movement_manager(); }
MobManager* GameServices::mob_manager() { return game_.mob_manager(); }
InputHandler* GameServices::input_handler() { return game_.input_handler(); }
ActionManager* GameServices::action_manager() { return game_.action_manager(); }
SimplePathfinder* GameServices::flexible_pathfinder() { return game_.flexible_pathfinder(); }
TransitionPrompt* GameServices::transition_prompt() { return game_.transition_prompt(); }
ServiceDialogs* GameServices::service_dialogs() { return game_.service_dialogs(); }
// The const overload lets const methods such as holds_pause look at the prompt without being able
// to change it.
const TransitionPrompt* GameServices::transition_prompt() const { return game_.transition_prompt(); }
void GameServices::render() { game_.render(); }
AssetManager* GameServices::assets() { return &game_.assets(); }
ItemGenerator* GameServices::item_generator() { return game_.item_generator(); }
TickManager* GameServices::tick_manager() { return &game_.tick_manager(); }
SkillManager* GameServices::skill_manager() { return game_.skill_manager(); }
CombatManager* GameServices::combat() { return game_.combat_manager(); }
TimedEffectsManager* GameServices::timed_effects() { return game_.timed_effects(); }
SkillTargeting* GameServices::skill_targeting() { return game_.skill_targeting(); }
RangeIndicator* GameServices::range_indicator() { return game_.range_indicator(); }

// Shows the reach of a skill being aimed, and passes the skill along with the range. It does
// nothing without an indicator; end_aim_display() is the counterpart.
void GameServices::show_aim_reach(int64_t range, const std::shared_ptr<Skill>& skill) {
    if (RangeIndicator* indicator = range_indicator()) indicator->activate("skill", range, std::nullopt, skill);
}

// Undoes the aiming display in two independent steps, so the use panel is closed even when there
// is no range indicator.
void GameServices::end_aim_display() {
    if (RangeIndicator* indicator = range_indicator()) indicator->deactivate();
    if (UI* interface = ui()) interface->set_use_panel(false);
}
// The bar belongs to the UI, so it is null for as long as the UI is. The skill bar methods here
// all go through this one and test the result.
SkillBar* GameServices::skill_bar() { return game_.ui() ? game_.ui()->skill_bar() : nullptr; }
void GameServices::refill_skill_bar() {
    SkillBar* bar = skill_bar();
    if (!bar) return;
    // Cleared first, so that no earlier assignment is left when the recommendation is applied.
    bar->assigned_skills.clear();
    bar->fill_from_recommendation();
}
void GameServices::offer_learned_skill(const SkillPtr& skill) {
    if (SkillBar* bar = skill_bar()) bar->place_learned_skill(skill);
}
// Gives an empty object when there is no bar, so a caller receives an object to store in either
// case.
Json GameServices::skill_bar_state() {
    SkillBar* bar = skill_bar();
    return bar ? bar->save_state() : Json::object();
}
// Without a bar the saved layout is dropped, not kept for later, so the UI must exist before this
// is called.
void GameServices::restore_skill_bar(const Json& saved) {
    if (SkillBar* bar = skill_bar()) bar->restore_state(saved);
}
CombatResolver* GameServices::resolver() { return game_.resolver(); }
LevelManager* GameServices::level_manager() { return game_.level_manager(); }
Display* GameServices::display() { return game_.display(); }
int GameServices::screen_width() const { return game_.screen_width; }
int GameServices::screen_height() const { return game_.screen_height; }
bool GameServices::running() const { return game_.running; }
// Changes the running flag alone. Use return_to_title() to leave for the title screen, as that
// needs exit_to_menu set as well.
void GameServices::set_running(bool running) { game_.running = running; }
// Both flags are needed: running ends the current game, and exit_to_menu marks that end as a
// return to the menu.
void GameServices::return_to_title() {
    game_.exit_to_menu = true;
    game_.running = false;
}
SaveCoordinator* GameServices::save_coordinator() { return game_.save_coordinator(); }
SaveManager* GameServices::save_manager() { return game_.save_manager(); }
// Kills are reported to the save coordinator, while strikes and gold go to the journal.
void GameServices::note_kill(int64_t foe_level, const std::string& foe_name) {
    if (SaveCoordinator* saves = game_.save_coordinator()) saves->note_kill(foe_level, foe_name);
}
void GameServices::after_player_death() { game_.after_player_death(); }
// The same flag that holds_pause() reports as manual_pause; pauses held by panels and prompts do
// not show here.
bool GameServices::manual_paused() const { return game_.manual_paused; }
int64_t GameServices::playtime_seconds() const { return game_.playtime_seconds; }
// Replaces the total and does not add to it, so pass the full playtime.
void GameServices::set_playtime_seconds(int64_t seconds) { game_.playtime_seconds = seconds; }
void GameServices::set_screen_size(int width, int height) { game_.set_screen_size(width, height); }
void GameServices::toggle_pause() { game_.toggle_pause(); }
void GameServices::toggle_admin_mode() { game_.toggle_admin_mode(); }
bool GameServices::admin_mode() const { return game_.admin_mode; }
LookCommand* GameServices::look_command() { return game_.look_command(); }
TalkCommand* GameServices::talk_command() { return game_.talk_command(); }
GetCommand* GameServices::get_command() { return game_.get_command(); }
OpenCommand* GameServices::open_command() { return game_.open_command(); }
AttackCommand* GameServices::attack_command() { return game_.attack_command(); }
AutoExplore* GameServices::auto_explore() { return game_.auto_explore(); }
Travel* GameServices::travel() { return game_.travel(); }
const KeyBindings* GameServices::key_bindings() const { return game_.key_bindings(); }
BaseCommand* GameServices::armed_command() { return game_.armed_command(); }
bool GameServices::is_awaiting_choice() const { return game_.is_awaiting_choice(); }
void GameServices::close_all_world_panels() { game_.close_all_world_panels(); }
bool GameServices::perform_action(const std::string& action) { return game_.perform_action(action); }
UI* GameServices::ui() { return game_.ui(); }
RespawnManager* GameServices::respawn_manager() { return game_.respawn_manager(); }
ShopkeeperManager* GameServices::shopkeeper_manager() { return game_.shopkeeper_manager(); }
Journal* GameServices::journal() { return game_.journal(); }
QuestManager* GameServices::quest_manager() { return game_.quest_manager(); }

// An empty list means either that nothing can be picked up there or that there is no item manager.
std::vector<RecordPtr> GameServices::pickable_items_at(const Area& area, int x, int y) const {
    const ItemManager* items = game_.item_manager();
    return items ? items->pickable_items_at(area, x, y) : std::vector<RecordPtr>{};
}

bool GameServices::open_at(int x, int y) {
    ItemManager* items = game_.item_manager();
    return items && items->open_at(x, y);
}

// The data pointer is handed on as it is, with no test here. Without an item manager the item is
// not released.
void GameServices::release_to_pool(const RecordPtr& item, const Json* data) {
    if (ItemManager* items = game_.item_manager()) items->release_to_pool(item, data);
}

bool GameServices::sacrifice_item(const std::string& item_id) {
    ItemManager* items = game_.item_manager();
    return items && items->sacrifice_item(item_id);
}

// Rolls with the game's shared random source, so each call can move the sequence that other rolls
// draw from. The container is passed by non-const reference, so the roll may change it. With no
// item generator the result is empty and the container is untouched.
std::vector<RecordPtr> GameServices::roll_container_loot(Json& container, Area& area) {
    ItemGenerator* generator = item_generator();
    AssetManager* asset_manager = assets();
    if (!generator || !asset_manager) return {};
    // The tw:: prefix is required: inside this method the plain name finds the member itself,
    // which hides the free function.
    return tw::roll_container_loot(container, area, *generator, *asset_manager, rng());
}

void GameServices::cleanup_buyback_for_item(const std::string& item_id) {
    if (ShopkeeperManager* shops = shopkeeper_manager()) shops->cleanup_buyback_for_item(item_id);
}

void GameServices::remove_sold_copies(const std::string& item_id) {
    if (ShopkeeperManager* shops = shopkeeper_manager()) shops->remove_sold_copies(item_id);
}

// The callback is moved into the prompt. If there is no prompt it is dropped without being run, so
// the absence of a question does not count as a yes.
void GameServices::ask_transition(const std::string& text, std::function<void()> on_yes) {
    if (TransitionPrompt* ask = transition_prompt()) ask->show(text, std::move(on_yes));
}

// Returns the stored target without asking whether a fight is on; check in_combat() as well where
// that matters. Null without a combat manager.
RecordPtr GameServices::fight_target() const {
    const CombatManager* combat = game_.combat_manager();
    return combat ? combat->target : nullptr;
}

void GameServices::apply_skill_movement(const Entity& user, const Entity& foe, std::string_view direction,
                                        int64_t distance, bool with_attack) {
    if (CombatManager* combat = game_.combat_manager())
        combat->apply_skill_movement(user, foe, direction, distance, with_attack);
}

void GameServices::end_combat() {
    if (CombatManager* combat = game_.combat_manager()) combat->end_combat();
}

// Reads the raw flag. Unlike player_acted_this_round(), it does not require a fight to be on, so
// the two can differ outside combat.
bool GameServices::skill_used_this_round() const {
    const CombatManager* combat = game_.combat_manager();
    return combat && combat->skill_used_this_round;
}

void GameServices::engage(const RecordPtr& mob) {
    if (CombatManager* combat = game_.combat_manager()) combat->engage(mob);
}

// False when there is no combat manager or when it declines to start the fight. An empty
// skill_range is passed on as empty, not replaced by a number here.
bool GameServices::initiate_combat(const Entity& attacker, const RecordPtr& defender, bool skip_initial_attack,
                                   std::optional<int64_t> skill_range) {
    CombatManager* combat = game_.combat_manager();
    return combat && combat->initiate_combat(attacker, defender, skip_initial_attack, skill_range);
}

// The skill is passed by non-const reference, so using it may change the caller's object. False
// also covers a missing combat manager.
bool GameServices::player_use_skill_immediate(Skill& skill, const Entity& target) {
    CombatManager* combat = game_.combat_manager();
    return combat && combat->player_use_skill_immediate(skill, target);
}

void GameServices::handle_player_defeat() {
    if (CombatManager* combat = game_.combat_manager()) combat->handle_player_defeat();
}

// Searches the list of combatants for this very RecordPtr, so a mob can be found even if it is not
// the current target. It does not look at the in_combat flag.
bool GameServices::is_engaged(const RecordPtr& mob) const {
    const CombatManager* combat = game_.combat_manager();
    return combat && std::find(combat->combatants.begin(), combat->combatants.end(), mob) != combat->combatants.end();
}

// Goes through the combat manager although the death happens outside a fight, so without that
// manager the death is not handled here.
void GameServices::handle_mob_death_offcombat(const RecordPtr& mob) {
    if (CombatManager* combat = game_.combat_manager()) combat->handle_mob_death_offcombat(mob);
}

bool GameServices::unequip_item(const std::string& slot) {
    ItemManager* items = game_.item_manager();
    return items && items->unequip_item(slot);
}

// False covers both a failed attempt and a missing item manager, so it should not be read as proof
// that a lock was tried.
bool GameServices::pick_lock_at(int x, int y) {
    ItemManager* items = game_.item_manager();
    return items && items->pick_lock_at(x, y);
}

// The second argument is fixed at 0, so callers of this method choose the item and the tile but
// not that value.
bool GameServices::use_item_skill(const std::string& item_id, std::pair<int64_t, int64_t> tile) {
    ItemSkillManager* items = item_skill_manager();
    return items && items->use_item_skill(item_id, 0, tile);
}

// Turns a screen position into a map tile. The result is empty when there is no input handler or
// when the handler finds no tile at that position, so test it before use.
std::optional<std::pair<int, int>> GameServices::screen_tile(int screen_x, int screen_y) const {
    const InputHandler* input = game_.input_handler();
    if (!input) return std::nullopt;
    std::optional<SDL_Point> tile = input->screen_tile(screen_x, screen_y);
    if (!tile) return std::nullopt;
    // Repacks the SDL point as a plain pair, so the callers of this method need no SDL type.
    return std::make_pair(tile->x, tile->y);
}

}  // namespace tw
