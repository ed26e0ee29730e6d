#include "shell/game.hpp"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <limits>

#include <SDL.h>

#include "actors/loot_spawner.hpp"
#include "actors/mob_manager.hpp"
#include "actors/player.hpp"
#include "combat/resolver.hpp"
#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "items/item_manager.hpp"
#include "items/item_skill_manager.hpp"
#include "combat/combat_manager.hpp"
#include "combat/level_manager.hpp"
#include "combat/regen_manager.hpp"
#include "combat/terrain_hazard.hpp"
#include "commands/attack_command.hpp"
#include "commands/get_command.hpp"
#include "commands/look_command.hpp"
#include "commands/open_command.hpp"
#include "commands/talk_command.hpp"
#include "shell/constants.hpp"
#include "shell/display.hpp"
#include "shell/action_manager.hpp"
#include "shell/event_manager.hpp"
#include "shell/frame_limiter.hpp"
#include "shell/game_config.hpp"
#include "shell/game_log.hpp"
#include "shell/input_handler.hpp"
#include "shell/paths.hpp"
#include "shell/redraw_gate.hpp"
#include "shell/scratch_dirs.hpp"
#include "shell/tick_manager.hpp"
#include "shell/version.hpp"
#include "trade/shrines.hpp"
#include "skills/skill_manager.hpp"
#include "skills/skill_targeting.hpp"
#include "skills/timed_effects_manager.hpp"
#include "ui/draw.hpp"
#include "ui/fonts.hpp"
#include "ui/level_banner.hpp"
#include "ui/text_cache.hpp"
#include "ui/range_indicator.hpp"
#include "ui/renderer.hpp"
#include "ui/save_picture.hpp"
#include "ui/skill_bar.hpp"
#include "world/auto_explore.hpp"
#include "world/travel.hpp"
#include "data/key_bindings.hpp"
#include "ui/dialogs/save_prompts.hpp"
#include "ui/dialogs/service_dialogs.hpp"
#include "ui/dialogs/transition_prompt.hpp"
#include "ui/overlays.hpp"
#include "ui/ui.hpp"
#include "ui/ui_style.hpp"
#include "ui/widgets/tooltip.hpp"
#include "world/flexible_pathfinding.hpp"
#include "trade/shopkeeper_manager.hpp"
#include "world/movement_manager.hpp"
#include "world/respawn_manager.hpp"
#include "world/world.hpp"
#include "data/random_source.hpp"
#include "persistence/save_coordinator.hpp"
#include "persistence/save_manager.hpp"
#include "persistence/user_prefs.hpp"
#include "quests/journal.hpp"
#include "quests/quest_manager.hpp"

namespace tw {

namespace {

const SDL_Color LOADING_BACKGROUND{18, 18, 24, 255};
const SDL_Color LOADING_TEXT{200, 200, 210, 255};
const SDL_Color PAUSED_TEXT{255, 255, 0, 255};
// The hovered tile's outline: pale, thin and opaque.
const SDL_Color HOVER_OUTLINE{255, 255, 220, 255};

// A fresh scratch folder for a headless game's saves, so nothing reaches the player's own; empty when
// none can be made (the game then saves nothing rather than share a fixed folder with another run).
std::filesystem::path make_scratch_saves_dir() {
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    // Once a process: the folders of headless runs that were killed before they could tidy up go.
    static const bool swept = (remove_stale_scratch_dirs(tmp, "tw_sim_saves_"), true);
    (void)swept;
    if (std::filesystem::path made = make_scratch_dir(tmp, "tw_sim_saves_"); !made.empty()) return made;
    std::cerr << "Could not make a scratch saves folder: saving is off for this run" << std::endl;
    return {};
}

// The detection traits admin mode grants.
constexpr const char* ADMIN_DETECT_TRAITS[] = {"detect_magic", "detect_curse", "detect_invisible", "detect_hidden"};

// The item cache's view of live items: the player's pack and gear, and the items lying in the
// world's loaded areas (before the world exists, the player alone).
class GameLiveItems : public LiveItemSource {
public:
    explicit GameLiveItems(Player& player) : player_(player) {}
    void set_world(World* world) { world_ = world; }
    Player* player() override { return &player_; }
    RecordPtr find_ground_item(std::string_view item_id) override {
        if (!world_) return nullptr;
        for (const auto& [id, area] : world_->areas())
            for (const RecordPtr& item : area->items)
                if (item && get_str(*item, "id") == item_id) return item;
        return nullptr;
    }

private:
    Player& player_;
    World* world_ = nullptr;
};

}  // namespace

Game::Game(bool headless_in, Display* display) : Game(headless_in, display, nullptr) {}

Game::Game(bool headless_in, Display* display, RootSeed seed) : Game(headless_in, display, nullptr, seed.value) {}

Game::Game(bool headless_in, Display* display, std::unique_ptr<RandomSource> rng, std::optional<uint32_t> root_seed)
    : config_(get_config()) {
    // Every generator the game owns is seeded from one root, so a run replays from its seed.
    root_seed_ = root_seed ? *root_seed : RandomSource::entropy_seed();
    // 1. Flags, the services facade and the event manager.
    headless = headless_in;
    running = true;
    exit_to_menu = false;
    services_ = std::make_unique<GameServices>(*this);
    event_manager_ = std::make_unique<EventManager>(*services_);

    // 2-3. Window (reused when one exists), caption, icon, loading frame.
    open_window(display);
    draw_loading_frame();

    // 4. Frame state.
    messages_.clear();
    admin_mode = false;
    manual_paused = false;

    // 5. The clock.
    tick_manager_ = std::make_unique<TickManager>(config_);
    tick_manager_->set_services(services_.get());

    // 6. Content folders, the asset manager, which loads every data file, and the random item generator.
    // Images are loaded only for a real window: headless rules never need them.
    data_dir = paths::get_data_dir();
    areas_dir = paths::get_areas_dir();
    // Headless games draw too (screenshots, benchmarks), on a software renderer.
    SDL_Renderer* image_renderer = display_ ? display_->renderer() : nullptr;
    assets_ = std::make_unique<AssetManager>(data_dir, true, image_renderer, paths::get_assets_dir() / "images");
    // The disguises get their seed from the character (creation or a loaded save).
    assets_->item_id_source().seed(RandomSource::derive_seed(root_seed_, "item_ids"));
    item_generator_ =
        std::make_unique<ItemGenerator>(data_dir, std::to_string(RandomSource::derive_seed(root_seed_, "appearance")));
    for (const std::string& problem : item_generator_->problems()) std::cout << "Warning: " << problem << std::endl;

    rng_ = rng ? std::move(rng) : std::make_unique<RandomSource>(root_seed_);

    // 7. The player, then the world on the areas folder; the item cache finds live items through both.
    player_ = std::make_unique<Player>();
    auto live = std::make_unique<GameLiveItems>(*player_);
    GameLiveItems* live_ptr = live.get();
    live_items_ = std::move(live);
    assets_->set_live_items(live_items_.get());
    world_ = std::make_unique<World>(areas_dir, make_world_hooks());
    live_ptr->set_world(world_.get());

    // 8. The player starts at (20, 13) of the hub; the hub becomes current, then the whole main world
    // comes to life, then the global item templates.
    player_->area_id = "test-hub";
    player_->x = 20;
    player_->y = 13;
    world_->load_area(player_->area_id);
    world_->load_all_areas();
    world_->load_global_items();

    // 9. The player's derived stats from the assets.
    player_->update_stats(*assets_);

    // 10. The interface and the world renderer (a headless renderer always shows fog of war).
    key_bindings_ = std::make_unique<KeyBindings>();
    ui_ = std::make_unique<UI>(screen_width, screen_height, services_.get());
    prefs_ = std::make_unique<UserPrefs>();
    // The first status colour read applies the player's colour scheme.
    reset_color_scheme();
    set_color_scheme_preference_source([prefs = prefs_.get()] { return prefs->get_string("color_scheme", "standard"); },
                                       this);
    // A scheme chosen later (a settings panel, a driver) takes effect on the next frame.
    prefs_->set_change_listener([prefs = prefs_.get()](const std::string& key, const Json&) {
        if (key == "color_scheme") apply_color_scheme(prefs->get_string("color_scheme", "standard"));
    });
    if (display_ && display_->renderer()) {
        renderer_ = std::make_unique<Renderer>(display_->renderer(), screen_width, screen_height, *world_,
                                               headless ? std::optional<std::string>("fog") : std::nullopt);
        renderer_->set_view_distance(static_cast<int>(config_.base_view_distance()));
    }

    // 11. Input handler, item manager, item-skill manager, movement manager, action manager (the other
    // managers of this step join as built).
    input_handler_ = std::make_unique<InputHandler>(*services_);
    item_manager_ = std::make_unique<ItemManager>(*services_);
    item_skill_manager_ = std::make_unique<ItemSkillManager>(*services_);
    movement_manager_ = std::make_unique<MovementManager>(*services_);
    action_manager_ = std::make_unique<ActionManager>(*services_);
    mob_manager_ = std::make_unique<MobManager>(*services_);
    // The item-state registry takes in the areas that came to life before it existed (it takes every
    // later one as it loads), and the shops.
    respawn_manager_ = std::make_unique<RespawnManager>(*services_);
    respawn_manager_->timers = RespawnTimers::from_config(config_);
    for (const auto& [id, area] : world_->areas())
        if (area) respawn_manager_->register_area(*area);
    shopkeeper_manager_ = std::make_unique<ShopkeeperManager>(*services_);
    shopkeeper_manager_->tuning = ShopTuning::from_config(config_);

    // 12. Round listeners, first batch: the creature manager, the respawn registry, the shops, the item
    // skills. The creature manager is also the one heartbeat listener.
    tick_manager_->register_listener(mob_manager_.get());
    tick_manager_->register_heartbeat_listener(mob_manager_.get());
    tick_manager_->register_listener(respawn_manager_.get());
    tick_manager_->register_listener(shopkeeper_manager_.get());
    tick_manager_->register_listener(item_skill_manager_.get());

    // 13. The Look and Talk commands, then Get and Open (the dialogs and menus of this step join as
    // built), then the click-to-move path finder, on the live player's traits and the terrain table.
    PathRules rules;
    rules.passable = [this](const std::string& terrain, const std::vector<std::string>& traits,
                            const std::string& from_terrain) {
        return assets_->is_terrain_passable(terrain, traits, from_terrain);
    };
    rules.speed = [this](const std::string& terrain) { return assets_->get_terrain_speed(terrain); };
    look_command_ = std::make_unique<LookCommand>(*services_);
    talk_command_ = std::make_unique<TalkCommand>(*services_);
    // Shopkeepers and the Quest Gear trader open the shop window.
    for (const char* behavior : {"SHOPKEEPER", "QUESTGEAR"})
        talk_command_->add_service(behavior, [this](const RecordPtr& mob) { services_->open_trade(mob); });
    // The four service characters open their dialogs.
    service_dialogs_ = std::make_unique<ServiceDialogs>(*services_);
    talk_command_->add_service("LOREKEEPER", [this](const RecordPtr&) { service_dialogs_->lorekeeper.activate(); });
    talk_command_->add_service("WITCH", [this](const RecordPtr&) { service_dialogs_->witch.activate(); });
    talk_command_->add_service("TRAINER", [this](const RecordPtr& mob) { service_dialogs_->trainer.activate(mob); });
    talk_command_->add_service("HEALER", [this](const RecordPtr& mob) { service_dialogs_->healer.activate(mob); });
    get_command_ = std::make_unique<GetCommand>(*services_);
    get_command_->on_several = [this](const std::vector<RecordPtr>& found) {
        if (ui_) ui_->open_item_menu(found);
    };
    open_command_ = std::make_unique<OpenCommand>(*services_);
    rules.traits = [this] { return player_->get_all_traits(); };
    flexible_pathfinder_ = std::make_unique<SimplePathfinder>(*world_, std::move(rules));

    // 14. The skill manager, then proficiency in line with what the player knows; the one combat
    // resolver, its passive hook on the skill manager (the combat manager joins here and uses it).
    skill_manager_ = std::make_unique<SkillManager>(*services_);
    skill_manager_->seed_cosmetic(RandomSource::derive_seed(root_seed_, "cosmetic"));
    skill_manager_->sync_proficiency(*player_);
    resolver_ = std::make_unique<CombatResolver>(*assets_, *rng_);
    resolver_->skill_manager = skill_manager_.get();
    combat_manager_ = std::make_unique<CombatManager>(*services_);
    timed_effects_ = std::make_unique<TimedEffectsManager>(*services_);
    level_manager_ = std::make_unique<LevelManager>(*services_);
    regen_manager_ = std::make_unique<RegenManager>(*services_);
    terrain_hazards_ = std::make_unique<TerrainHazardManager>(*services_);
    range_indicator_ = std::make_unique<RangeIndicator>(*services_);
    skill_targeting_ = std::make_unique<SkillTargeting>(*services_);
    // Several locks within reach: the aim mode picks one with the lock-picking skill.
    item_manager_->hooks.aim_lock_pick = [this](const std::string& name) {
        for (const SkillPtr& s : skill_manager_->entity_skill_instances(Entity(player_.get())))
            if (s->name == name && s->effect == EFFECT_PICK_LOCK) skill_targeting_->activate(s);
    };
    // A new character's bar starts with the recommended loadout (the player may empty it).
    if (SkillBar* bar = ui_->skill_bar(); bar && bar->assigned_skills.empty()) bar->fill_from_recommendation();

    // 15. Round listeners, second batch, each right after it is built (the combat manager first, then
    // the skill manager, then regeneration, timed effects and terrain hazards).
    tick_manager_->register_listener(combat_manager_.get());
    tick_manager_->register_listener(skill_manager_.get());
    tick_manager_->register_listener(regen_manager_.get());
    tick_manager_->register_listener(timed_effects_.get());
    tick_manager_->register_listener(terrain_hazards_.get());
    // A grave clicked on, beside, or walked to from afar gives back its experience.
    input_handler_->on_grave_reached = [this](const PendingGrave&) { level_manager_->reclaim_grave(); };
    // A shrine reached opens its menu; without a window the rest happens at once. The shrine save is
    // the save coordinator's restore point (it rotates with the autosaves).
    input_handler_->on_shrine_reached = [this](const PendingShrine& s) {
        ShrineSave save = [this] { return save_at_shrine(); };
        if (!headless && ui_ && service_dialogs_ &&
            service_dialogs_->shrine.open(s.area_id, shrine_menu_entries(*services_, s.area_id), save))
            return;
        rest_at_shrine(*services_, s.area_id, s.x, s.y, save);
    };

    // 16. The Attack command, then the journal (a new character's is empty) and the quest givers' manager; then saves, where a
    // headless game writes to a scratch folder.
    attack_command_ = std::make_unique<AttackCommand>(*services_);
    // Auto-explore sees what the world view shows (everything, without a renderer).
    auto_explore_ = std::make_unique<AutoExplore>(*services_);
    auto_explore_->hooks.sees = [this](const Area& area, int x, int y) {
        return !renderer_ || renderer_->fov().is_seen(area, x, y);
    };
    travel_ = std::make_unique<Travel>(*services_);
    travel_->sees = auto_explore_->hooks.sees;
    journal_ = std::make_unique<Journal>();
    quest_manager_ = std::make_unique<QuestManager>(*services_, QuestTuning::from_config(config_));
    quest_manager_->seed(root_seed_);
    playtime_seconds = 0;
    if (headless) {
        saves_dir_ = make_scratch_saves_dir();
        scratch_saves_ = !saves_dir_.empty();
    } else {
        saves_dir_ = paths::get_saves_dir();
        load_keys(saves_dir_ / KEYS_FILE);
    }
    // The serializer, then the save policy with its store and Hall (a headless game's in its scratch
    // folder, or nowhere it could share with the player when none could be made).
    run_save_policy = !headless;
    save_manager_ = std::make_unique<SaveManager>(*services_);
    save_coordinator_ = std::make_unique<SaveCoordinator>(
        *services_, *save_manager_, saves_dir_, SaveTuning::from_config(config_.get_section("gameplay").value("save", Json::object())));
    if (headless) save_coordinator_->use_scratch_dir(saves_dir_);
    save_coordinator_->hooks.picture = [this] { return save_picture_png(); };
    // The preferences live beside the saves, shared by every character; the scheme read from them
    // applies at once.
    if (!saves_dir_.empty()) {
        prefs_->attach_file(saves_dir_ / "preferences.json");
        apply_color_scheme(prefs_->get_string("color_scheme", "standard"));
    }

    // 17. Prompts: the transition question, then the save policy's label prompt, hardcore death
    // prompt and death screen.
    transition_prompt_ = std::make_unique<TransitionPrompt>();
    save_name_prompt_ = std::make_unique<SaveNamePrompt>();
    hardcore_prompt_ = std::make_unique<HardcoreDeathPrompt>();
    death_screen_ = std::make_unique<DeathScreen>();
    save_coordinator_->hooks.open_hardcore_prompt = [this](const Json& summary) {
        hardcore_prompt_->show(summary, [this](bool carry_on) { save_coordinator_->resolve_hardcore_death(carry_on); });
    };
    save_coordinator_->hooks.open_label_prompt = [this] {
        save_name_prompt_->show([this](const std::string& label) { save_coordinator_->save_manual(label); });
    };
    overlays_ = std::make_unique<Overlays>(*services_, *prefs_);
    // The game menu's "Save Game" opens the label prompt; its two "Save & Quit" entries make a manual save.
    overlays_->save_hooks.open_save_prompt = [this] { save_coordinator_->open_save_label_prompt(); };
    overlays_->save_hooks.manual_save = [this] { return save_coordinator_->save_manual(""); };

    // 18.
    add_message("Welcome to Tarnwick! (v" + display_version() + ")");
}

WorldHooks Game::make_world_hooks() {
    WorldHooks hooks;
    hooks.stamp_mob = [this](Json& mob, const std::string& area_id) {
        assets_->stamp_mob_spawn_fields(mob, area_id, *rng_);
    };
    // A creature spawns in one order everywhere: stamped, then its loot rolled, then its worn gear folded
    // in once. At an area's first load the fold waits until the area is live (area_loaded below), so
    // authored gear named by id resolves against the area's own items; a respawn folds at once.
    hooks.roll_mob_loot = [this](Json& mob, Area& area) {
        if (item_generator_) roll_mob_loot(mob, *item_generator_, *assets_, *rng_);
        if (world_ && world_->get_live_area(area.id) == &area) assets_->apply_mob_gear_bonuses(mob);
    };
    hooks.roll_container_loot = [this](Area& area) {
        if (item_generator_) roll_area_containers(area, *item_generator_, *assets_, *rng_);
    };
    hooks.area_loaded = [this](Area& area) {
        // Art for an area drawn across a seam is ready before the player ever steps in.
        assets_->preload_area_images(area.mobs, area.items);
        // Creatures fight with their gear from the start, even across a seam in an area never current.
        const std::vector<RecordPtr> mobs = area.mobs;
        for (const RecordPtr& mob : mobs)
            if (mob && !get_str(*mob, "id").empty()) assets_->apply_mob_gear_bonuses(*mob);
        // The item-state registry takes in the area's unique items.
        if (respawn_manager_) respawn_manager_->register_area(area);
        if (renderer_) renderer_->invalidate_fov();
    };
    hooks.area_became_current = [this](Area& area) {
        assets_->add_area_items(area.id, area.items);
        assets_->add_area_mobs(area.mobs);
        // Sight is recomputed at once in a new area (after a portal the room is visible immediately).
        if (renderer_) renderer_->invalidate_fov();
        // Crossing into a differently named place says where the player is and how dangerous it is.
        if (!last_area_name_.empty() && area.name != last_area_name_) add_message(area_entry_line(area));
        last_area_name_ = area.name;
    };
    hooks.add_global_items = [this](const std::vector<RecordPtr>& items) { assets_->add_area_items("limbo", items); };
    hooks.terrain_passable = [this](const std::string& terrain, const std::vector<std::string>& traits) {
        return assets_->is_terrain_passable(terrain, traits);
    };
    return hooks;
}

void Game::reseed(uint32_t root) {
    rng_->seed(root);
    assets_->item_id_source().seed(RandomSource::derive_seed(root, "item_ids"));
    // A character's own pairing of potion colours stays; until one is made the pairing follows the seed.
    std::string before = std::to_string(RandomSource::derive_seed(root_seed_, "appearance"));
    if (item_generator_->color_seed() == before)
        item_generator_->set_appearance_seed(std::to_string(RandomSource::derive_seed(root, "appearance")));
    root_seed_ = root;
    if (skill_manager_) skill_manager_->seed_cosmetic(RandomSource::derive_seed(root, "cosmetic"));
    if (quest_manager_) quest_manager_->seed(root);
}

Game::~Game() {
    clear_color_scheme_preference_source(this);
    if (assets_) assets_->set_live_items(nullptr);
    text_.reset();
    fonts_.reset();
    if (scratch_saves_) {
        std::error_code ec;
        std::filesystem::remove_all(saves_dir_, ec);
    }
}

void Game::open_window(Display* display) {
    if (!display) {
        // A rebuilt game keeps the user's window; a first one opens at the initial size.
        own_display_ = Display::open(headless, INITIAL_WIDTH, INITIAL_HEIGHT);
        display = own_display_.get();
    }
    display_ = display;
    if (!display_) {
        screen_width = INITIAL_WIDTH;
        screen_height = INITIAL_HEIGHT;
        return;
    }
    screen_width = display_->width();
    screen_height = display_->height();
    display_->set_caption("Tarnwick v" + display_version());
    display_->set_icon(paths::get_bundle_dir() / "tarnwick.png");
    fonts_ = std::make_unique<FontCache>();
    text_ = std::make_unique<TextCache>(display_->renderer(), *fonts_);
}

void Game::draw_loading_frame() {
    if (!display_ || !display_->renderer()) return;
    SDL_Renderer* r = display_->renderer();
    SDL_SetRenderDrawColor(r, LOADING_BACKGROUND.r, LOADING_BACKGROUND.g, LOADING_BACKGROUND.b, 255);
    SDL_RenderClear(r);
    if (text_) {
        std::string label = "Loading Tarnwick v" + display_version() + " ...";
        SDL_Point size = text_->measure(label, 32);
        text_->draw(label, (screen_width - size.x) / 2, (screen_height - size.y) / 2, LOADING_TEXT, 32);
    }
    display_->present();
    SDL_PumpEvents();
}

void Game::set_screen_size(int width, int height) {
    if (display_) {
        display_->resized(width, height);
        screen_width = display_->width();
        screen_height = display_->height();
    } else {
        screen_width = std::max(width, MIN_WIDTH);
        screen_height = std::max(height, MIN_HEIGHT);
    }
    if (ui_) ui_->resize(screen_width, screen_height);
    if (renderer_) renderer_->resize(screen_width, screen_height);
}

void Game::add_message(std::string_view text) {
    std::string line = cap_status_line(text);
    std::optional<int64_t> tick;
    if (tick_manager_) tick = tick_manager_->get_current_tick();
    game_log::log_game_message(line, tick);
    messages_.push_back(std::move(line));
    ++message_serial_;
    while (messages_.size() > MAX_MESSAGES) messages_.pop_front();
}

SDL_Point Game::pointer() const {
    if (virtual_pointer_) return *virtual_pointer_;
    SDL_Point p{0, 0};
    SDL_GetMouseState(&p.x, &p.y);
    return p;
}

int64_t Game::now_ms() const {
    if (virtual_now_) return *virtual_now_;
    // A headless game runs on its driver's clock, which starts at 0.
    return headless ? 0 : static_cast<int64_t>(SDL_GetTicks64());
}

void Game::update(std::optional<int64_t> current_time) {
    if (current_time) virtual_now_ = current_time;
    int64_t now = current_time ? *current_time : static_cast<int64_t>(SDL_GetTicks64());
    // Play time and autosaves come first, whatever the frame does next.
    if (save_coordinator_ && run_save_policy) save_coordinator_->update(now);
    // While Look or Talk waits for the player, the world stands still (no heartbeat is counted).
    if (look_command_ && look_command_->active) return;
    if (talk_command_ && talk_command_->active) {
        int mx = 0, my = 0;
        if (!headless) SDL_GetMouseState(&mx, &my);
        talk_command_->update(mx, my);
        return;
    }
    // The shop window stops the world too; only its hover follows the pointer.
    if (ui_ && ui_->trade_open()) {
        if (!headless || virtual_pointer_) {
            SDL_Point mouse = pointer();
            ui_->update(mouse.x, mouse.y);
        }
        return;
    }
    // Help, settings, the game menu, the map and the journal stop the world, held keys included.
    if (overlays_ && overlays_->any_open()) return;
    // Modal screens that stop the world before the clock is reached join these gates as they are built.
    // Held keys: the real keyboard in a window; headless only when a driver holds keys.
    if (input_handler_) {
        input_handler_->check_pending_arrivals();
        if (!headless || input_handler_->uses_virtual_keyboard()) input_handler_->poll_held_keys(now);
    }
    // The walk in progress takes its next step when its delay has passed.
    if (movement_manager_ && player_->is_moving_globally) movement_manager_->process_global_movement(now);
    if (auto_explore_ && auto_explore_->active()) auto_explore_->update(now);
    if (travel_ && travel_->active()) travel_->update(now);
    // Headless, sight and explored memory follow the player here (a window does it while drawing).
    if (headless && renderer_ && world_->current_area())
        renderer_->update_fov(*world_->current_area(), *player_, *assets_, prefs_.get());
    tick_manager_->update(now);
    if (combat_manager_) {
        start_pending_attack();
        combat_manager_->update(now);
    }
    if ((!headless || virtual_pointer_) && ui_) {
        SDL_Point mouse = pointer();
        ui_->update(mouse.x, mouse.y);
    }
}

void Game::render() {
    if (!display_ || !display_->renderer()) return;
    SDL_Renderer* r = display_->renderer();
    // The black ground shows only where no panel covers the window (nowhere, at any size the window
    // takes): the panels are not painted twice.
    FrameNotes notes;
    Canvas canvas{r, text_.get(), &notes};
    // Under an open overlay the world stands still: the picture of it kept at the opening serves.
    bool backdrop = overlays_ && overlays_->draw_backdrop(canvas);
    if (!backdrop && (!ui_ || !ui_->panels_cover_window()))
        draw::fill_rect(r, SDL_Rect{0, 0, screen_width, screen_height}, colors::black);
    // The game's clock, so a driver's virtual time also moves the tooltip waits and the animations.
    uint64_t now = static_cast<uint64_t>(now_ms());
    if (ui_ && !backdrop) {
        ui_->set_subjects(player_.get(), assets_.get(), world_->current_area());
        // A window that covers the whole world view (the inventory, the skill menu) leaves nothing of it
        // to see: it is not drawn (a save draws its own picture of the world).
        Panel* view = ui_->world_view_covered() ? nullptr : ui_->get_panel("world_view");
        // The tiles cover the world view: its ground is painted only where none lies.
        bool tiled = view && renderer_ && !draw::full_overdraw();
        ui_->render_panels(canvas, tiled);
        if (view) {
            // Everything drawn on the world view stays inside it. Without a current area the renderer
            // says so in the view.
            SDL_RenderSetClipRect(r, &view->rect);
            if (renderer_) {
                renderer_->set_viewport(view->rect);
                renderer_->set_ground(tiled ? std::optional<SDL_Color>(view->color) : std::nullopt);
                if (tiled) {
                    for (const SDL_Rect& gap : renderer_->ground_gaps(world_->current_area(), *player_, *prefs_)) {
                        SDL_RenderSetClipRect(r, &gap);
                        view->draw(canvas);
                    }
                    SDL_RenderSetClipRect(r, &view->rect);
                }
                renderer_->set_frame_time(static_cast<uint64_t>(std::max<int64_t>(0, now_ms())));
                renderer_->render_area(world_->current_area(), *player_, *assets_, text_.get(), *prefs_,
                                       combat_manager_ ? combat_manager_->target : nullptr);
                // A level-up shows as a ring rising over the player for a second.
                constexpr int64_t LEVEL_FLOURISH_MS = 1000;
                int64_t since = level_manager_ ? now_ms() - level_manager_->last_level_up_ms() : -1;
                if (level_manager_ && level_manager_->last_level_up_ms() >= 0 && since >= 0 && since < LEVEL_FLOURISH_MS) {
                    renderer_->draw_level_flourish(*player_, static_cast<double>(since) / LEVEL_FLOURISH_MS);
                    canvas.note_animation();
                }
                if (renderer_->animated()) canvas.note_animation();
                if (level_manager_ && text_)
                    if (auto banner = level_banner(now_ms(), level_manager_->last_level_up_ms(), level_manager_->last_level_reached(),
                                                   level_manager_->last_learned(), view->rect,
                                                   [this](const std::string& s, int size) { return text_->measure(s, size, true).x; }))
                        draw_level_banner(canvas, *banner);
            }
            // The aim mode's prompt and footprint, the reach overlay, then the armed command's cursor (and
            // Talk's panel) over the world view.
            SDL_Point mouse = pointer();
            if (skill_targeting_) skill_targeting_->draw(canvas, mouse.x, mouse.y);
            if (range_indicator_) range_indicator_->draw(canvas, mouse.x, mouse.y);
            if (std::optional<SDL_Point> tile = hovered_tile()) draw_hover_outline(canvas, *tile);
            for (BaseCommand* command : {static_cast<BaseCommand*>(look_command_.get()), static_cast<BaseCommand*>(talk_command_.get()),
                                         static_cast<BaseCommand*>(get_command_.get()), static_cast<BaseCommand*>(open_command_.get()),
                                         static_cast<BaseCommand*>(attack_command_.get())})
                if (command && command->active) command->draw(canvas, mouse.x, mouse.y);
            SDL_RenderSetClipRect(r, nullptr);
        }
        ui_->render_ui_elements(canvas, messages_, message_serial_, now);
        draw_hover_card(canvas, now);
    }
    if (overlays_) {
        if (!backdrop) overlays_->keep_backdrop(canvas);
        overlays_->draw(canvas);
    }
    if (manual_paused && text_) text_->draw_centered("PAUSED", screen_width / 2, 20, PAUSED_TEXT, 48);
    draw_save_flash();
    if (service_dialogs_ && service_dialogs_->any_active()) {
        Panel* view = ui_ ? ui_->get_panel("world_view") : nullptr;
        service_dialogs_->draw(canvas, view ? view->rect : SDL_Rect{}, screen_width, screen_height);
    }
    // Prompts last, topmost.
    if (transition_prompt_ && transition_prompt_->active) {
        Panel* view = ui_ ? ui_->get_panel("world_view") : nullptr;
        transition_prompt_->draw(canvas, view ? view->rect : SDL_Rect{}, screen_width, screen_height);
    }
    if (save_name_prompt_) save_name_prompt_->draw(canvas, screen_width, screen_height, now);
    if (hardcore_prompt_) hardcore_prompt_->draw(canvas, screen_width, screen_height);
    if (death_screen_) death_screen_->draw(canvas, screen_width, screen_height, pointer());
    display_->present();
    redraw_gate_.drawn(frame_signature(), notes.animated, static_cast<uint64_t>(now_ms()));
}

RedrawGate::Reason Game::render_if_changed() {
    RedrawGate::Reason reason = redraw_gate_.check(frame_signature(), static_cast<uint64_t>(now_ms()));
    if (reason == RedrawGate::Reason::none) redraw_gate_.skipped();
    else render();
    return reason;
}

uint64_t Game::frame_signature() const {
    // Everything a frame is drawn from changes through one of these: an event (any input, a window
    // exposed or resized), the clock (creatures move and fights turn on heartbeats), a message, the
    // player's own walk, the pointer, a preference, or one of the modes that change what is drawn.
    SignatureBuilder sig;
    sig.add(screen_width).add(screen_height).add(event_manager_->events_seen()).add(message_serial_);
    sig.add(tick_manager_->get_current_tick()).add(tick_manager_->get_current_heartbeat());
    SDL_Point mouse = pointer();
    sig.add(mouse.x).add(mouse.y);
    if (prefs_) sig.add(prefs_->revision());
    sig.add(static_cast<const void*>(world_->current_area()));
    if (player_) {
        const Player& p = *player_;
        sig.add(std::string_view(p.area_id)).add(p.x).add(p.y).add(p.is_moving_globally);
        sig.add(p.current_hp).add(p.max_hp).add(p.current_mp).add(p.level).add(p.experience).add(p.inventory.size());
    }
    sig.add(manual_paused).add(admin_mode).add(static_cast<const void*>(armed_command()));
    sig.add(skill_targeting_ && skill_targeting_->active);
    sig.add(transition_prompt_ && transition_prompt_->active);
    sig.add(save_name_prompt_ && save_name_prompt_->active).add(std::string_view(save_name_prompt_ ? save_name_prompt_->text : ""));
    sig.add(hardcore_prompt_ && hardcore_prompt_->active).add(death_screen_ && death_screen_->active);
    if (service_dialogs_) sig.add(service_dialogs_->any_active()).add(player_ ? player_->money : 0);
    sig.add(overlays_ && overlays_->any_open());
    if (combat_manager_) sig.add(combat_manager_->in_combat).add(static_cast<const void*>(combat_manager_->target.get()));
    if (level_manager_) sig.add(level_manager_->last_level_up_ms());
    std::optional<std::string> flash = save_coordinator_ ? save_coordinator_->flash() : std::nullopt;
    sig.add(flash.has_value()).add(std::string_view(flash ? *flash : std::string()));
    return sig.value();
}

std::optional<SDL_Point> Game::hovered_tile() const {
    if (!ui_ || !input_handler_ || !world_->current_area()) return std::nullopt;
    // Whatever covers the world view, or asks for the pointer itself, takes the hover away.
    if (ui_->skill_menu_visible() || (ui_->skill_details() && ui_->skill_details()->active)) return std::nullopt;
    if (ui_->covers_world_view()) return std::nullopt;
    if (transition_prompt_ && transition_prompt_->active) return std::nullopt;
    if (overlays_ && overlays_->any_open()) return std::nullopt;
    if (talk_command_ && talk_command_->active) return std::nullopt;
    if (skill_targeting_ && skill_targeting_->active) return std::nullopt;
    Panel* view = ui_->get_panel("world_view");
    SDL_Point mouse = pointer();
    if (!view || !SDL_PointInRect(&mouse, &view->rect)) return std::nullopt;
    return input_handler_->screen_tile(mouse.x, mouse.y);
}

void Game::draw_hover_outline(const Canvas& canvas, SDL_Point tile) {
    std::optional<Camera> cam = world_view_camera(*services_);
    if (!cam) return;
    SDL_Point origin = cam->tile_origin(tile.x, tile.y);
    // One thin outline, over the creatures, so the tile the card describes is never in doubt.
    draw::frame_rect(canvas.renderer, SDL_Rect{origin.x, origin.y, cam->tile, cam->tile}, HOVER_OUTLINE);
}

void Game::draw_hover_card(const Canvas& canvas, uint64_t now_ms) {
    if (!world_hover_timer_) world_hover_timer_ = std::make_unique<HoverTimer>();
    std::optional<SDL_Point> tile = hovered_tile();
    std::string key;
    if (tile) key = world_->current_area_id() + ":" + std::to_string(tile->x) + "," + std::to_string(tile->y);
    bool ready = world_hover_timer_->update(key, now_ms);
    if (world_hover_timer_->waiting()) canvas.note_animation();  // the card shows with time alone
    if (!ready || !tile || !look_command_) return;
    std::vector<TooltipLine> lines;
    for (const HoverLine& line : look_command_->hover_card(tile->x, tile->y)) {
        Color color = colors::text_normal;
        if (line.tone == HoverTone::title) color = colors::text_highlight;
        else if (line.tone == HoverTone::danger) color = colors::orange;
        lines.push_back({line.text, color});
    }
    if (!lines.empty()) draw_tooltip(canvas, lines, pointer(), screen_width, screen_height);
}

bool Game::handle_save_modals(const SDL_Event& event) {
    // The label prompt, the hardcore prompt and the death screen, topmost first.
    if (save_name_prompt_ && save_name_prompt_->active) return save_name_prompt_->handle_event(event, screen_width, screen_height);
    if (hardcore_prompt_ && hardcore_prompt_->active) return hardcore_prompt_->handle_event(event, screen_width, screen_height);
    if (death_screen_ && death_screen_->active) return death_screen_->handle_event(event);
    return false;
}

std::vector<std::string> Game::load_keys(const std::filesystem::path& path) {
    std::vector<std::string> warnings = key_bindings_->load(path);
    for (const std::string& w : warnings) std::cout << "Keys: " << w << std::endl;
    if (ui_) ui_->refresh_keys();
    return warnings;
}

void Game::after_player_death() {
    // Every death leaves a record in the character's folder, hardcore or not.
    if (save_coordinator_) save_coordinator_->write_record("death");
    if (player_->hardcore && save_coordinator_ && save_coordinator_->store().active_slug()) {
        save_coordinator_->on_player_death();
        return;
    }
    // The respawn has happened underneath; a window shows what the death cost.
    if (!headless && death_screen_ && combat_manager_ && combat_manager_->last_death.is_object())
        death_screen_->show(combat_manager_->last_death);
}

void Game::draw_save_flash() {
    std::optional<std::string> text = save_coordinator_ ? save_coordinator_->flash() : std::nullopt;
    if (!text || !text_ || !display_) return;
    // Centred near the top, over the game menu and overlays, under the modal screens.
    constexpr int SIZE = 30, PAD_X = 18, PAD_Y = 8, TOP = 70;
    SDL_Point size = text_->measure(*text, SIZE, true);
    SDL_Rect box{(screen_width - size.x) / 2 - PAD_X, TOP, size.x + 2 * PAD_X, size.y + 2 * PAD_Y};
    SDL_Renderer* r = display_->renderer();
    draw::fill_rect(r, box, SDL_Color{0, 0, 0, 190});
    draw::frame_rect(r, box, SDL_Color{190, 165, 90, 255});
    text_->draw(*text, box.x + PAD_X, box.y + PAD_Y, SDL_Color{255, 240, 160, 255}, SIZE, true);
}

std::optional<std::string> Game::save_picture_png() {
    Panel* view = ui_ ? ui_->get_panel("world_view") : nullptr;
    if (!display_ || !display_->renderer() || !renderer_ || !view) return std::nullopt;
    SDL_Rect restore = view->rect;
    std::optional<std::string> png =
        draw_save_picture(display_->renderer(), view->rect.w, view->rect.h, [this](const SDL_Rect& area) {
            renderer_->set_viewport(area);
            renderer_->render_area(world_->current_area(), *player_, *assets_, text_.get(), *prefs_,
                                   combat_manager_ ? combat_manager_->target : nullptr);
        });
    renderer_->set_viewport(restore);
    return png;
}

void Game::run() {
    // Frames are paced against a running deadline in microseconds, so the cap is 60, not 62.5.
    const uint64_t freq = SDL_GetPerformanceFrequency();
    auto now_us = [freq] { return counter_to_us(SDL_GetPerformanceCounter(), freq); };
    FrameLimiter limiter(TARGET_FPS, now_us());
    bool first_frame = true;
    while (running) {
        event_manager_->handle_events();
        if (!running) break;
        update();
        // An unchanged frame is not drawn again: the window keeps showing it.
        if (render_if_changed() != RedrawGate::Reason::none && first_frame) {
            first_frame = false;
            // How long the player waited for the game to appear (SDL's clock starts with the program),
            // and how much of it the program itself worked (the rest went to other programs).
            std::cout << "First game frame drawn at " << SDL_GetTicks64() << " ms ("
                      << std::clock() * 1000 / CLOCKS_PER_SEC << " ms of processor time)" << std::endl;
        }
        if (uint32_t sleep_ms = limiter.frame_done(now_us())) SDL_Delay(sleep_ms);
    }
    // However the loop ended (window closed, a menu's quit, Ctrl-C or a terminal's SIGTERM, which SDL
    // turns into a quit event), the session is kept.
    if (save_coordinator_) save_coordinator_->save_on_quit();
}

void Game::run_watch(const std::function<void()>& decide, int64_t decision_ms, std::optional<int64_t> max_frames,
                     bool realtime, double speed) {
    const uint64_t freq = SDL_GetPerformanceFrequency();
    auto now_us = [freq] { return counter_to_us(SDL_GetPerformanceCounter(), freq); };
    FrameLimiter limiter(TARGET_FPS, now_us());
    speed = std::clamp(speed, 0.1, 1000.0);
    // The game's own clock: SDL's ticks at the start, then the wall clock's advance times the speed.
    const int64_t start_ticks = static_cast<int64_t>(SDL_GetTicks64());
    int64_t game_ms = start_ticks;
    int64_t last_decision = std::numeric_limits<int64_t>::min() / 2;
    // A speeded-up frame is cut into slices so a walk still takes one step at a time.
    constexpr int64_t SLICE_MS = 50;
    int64_t frames = 0;
    while (running && (!max_frames || frames < *max_frames)) {
        event_manager_->handle_events();
        if (!running) break;
        int64_t target = start_ticks + static_cast<int64_t>(
            static_cast<double>(static_cast<int64_t>(SDL_GetTicks64()) - start_ticks) * speed);
        if (!realtime) target = game_ms + static_cast<int64_t>(1000.0 / TARGET_FPS * speed);
        do {
            game_ms = std::min(target, game_ms + SLICE_MS);
            if (game_ms - last_decision >= decision_ms) {
                last_decision = game_ms;
                try {
                    decide();
                } catch (const std::exception& e) {
                    std::cerr << "Watch mode decision failed: " << e.what() << std::endl;
                }
            }
            update(game_ms);
        } while (game_ms < target && running);
        render_if_changed();
        ++frames;
        if (realtime)
            if (uint32_t sleep_ms = limiter.frame_done(now_us())) SDL_Delay(sleep_ms);
    }
}

void Game::toggle_pause() {
    manual_paused = !manual_paused;
    add_message(manual_paused ? "Game paused" : "Game resumed");
}

void Game::toggle_admin_mode() {
    admin_mode = !admin_mode;
    for (const char* trait : ADMIN_DETECT_TRAITS) {
        if (admin_mode) player_->add_trait(trait);
        else player_->remove_trait(trait);
    }
    add_message(admin_mode ? "Admin mode ENABLED - All detection abilities active"
                           : "Admin mode DISABLED - All detection abilities deactivated");
}

void Game::start_pending_attack() {
    // A creature clicked in the world view: the fight starts (or turns to it) once it is within reach;
    // the walk beside it gives up when the creature is gone or the walk ends short.
    if (!input_handler_ || !input_handler_->attack_target) return;
    RecordPtr foe = input_handler_->attack_target;
    bool present = false;
    for (const auto& [id, area] : world_->areas())
        if (area && std::find(area->mobs.begin(), area->mobs.end(), foe) != area->mobs.end()) present = true;
    // Shopkeepers, service folk and helpers are talked to, not fought, whatever is clicked.
    std::string category;
    if (foe && foe->is_object())
        if (const Json* behavior = assets_->get_behavior(get_str(*foe, "behavior")))
            category = get_str(*behavior, "category");
    if (!present || !foe->is_object() || !is_alive(Entity(foe)) || category == "service" || category == "companion") {
        input_handler_->attack_target = nullptr;
        return;
    }
    Entity hero(player_.get());
    if (combat_manager_->is_in_range(hero, Entity(foe), combat_manager_->get_equipped_weapon_range(hero))) {
        input_handler_->attack_target = nullptr;
        if (combat_manager_->in_combat) combat_manager_->set_attack_target(foe);
        else combat_manager_->initiate_combat(hero, foe);
    } else if (!movement_manager_ || !movement_manager_->is_walking()) {
        input_handler_->attack_target = nullptr;
    }
}

BaseCommand* Game::armed_command() const {
    for (BaseCommand* command : {static_cast<BaseCommand*>(look_command_.get()), static_cast<BaseCommand*>(talk_command_.get()),
                                 static_cast<BaseCommand*>(get_command_.get()), static_cast<BaseCommand*>(open_command_.get()),
                                 static_cast<BaseCommand*>(attack_command_.get())})
        if (command && command->active) return command;
    return nullptr;
}

bool Game::is_awaiting_choice() const {
    return (transition_prompt_ && transition_prompt_->active) || armed_command() ||
           (skill_targeting_ && skill_targeting_->active);
}

bool Game::perform_action(const std::string& action) { return action_manager_ && action_manager_->perform_action(action); }

void Game::close_all_world_panels() {
    // Panels, menus and skill targeting that share the world view close here as they are built.
    while (BaseCommand* command = armed_command()) command->deactivate();
    if (ui_) ui_->close_trade();
    if (ui_) ui_->close_item_windows();
    if (service_dialogs_) service_dialogs_->close_all();
}

bool Game::save_at_shrine() { return save_coordinator_ && save_coordinator_->save_at_shrine(); }

}  // namespace tw
