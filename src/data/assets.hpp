#pragma once
// The asset manager: loads every data file of the data folder at once, validates them, and answers
// every lookup about terrain, stats, races, classes, skills, creature behaviours, levelling curves,
// combat tuning and shared constants. It turns a creature record from an area file into a live
// creature (spawn stamping, derived aggression, gear folding), holds the image textures when given a
// renderer, and is the item cache (the one item lookup of the game). A file that fails to load is
// reported on the console and leaves only its own table empty.
// Its bodies sit in four files by concern: loading and validation (assets.cpp), the lookups
// (assets_lookups.cpp), the item cache (assets_item_cache.cpp), and the picture textures, which belong
// with the drawing code (src/ui/asset_textures.cpp).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/entity_resources.hpp"
#include "data/json_types.hpp"
#include "rules/combat_formulas.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace tw {

class Player;
class RandomSource;

// A flat colour.
struct Rgb {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    bool operator==(const Rgb&) const = default;
};

// A terrain's hazard: damage each round, its type, and the trait that makes its holder immune.
struct TerrainHazard {
    int64_t damage = 0;
    std::string damage_type;
    std::string immunity_trait;
};

// Where live items are (the player's pack and gear, the ground of every loaded area). The world
// provides it once it exists; until then only the cache answers.
class LiveItemSource {
public:
    virtual ~LiveItemSource() = default;
    virtual Player* player() = 0;
    // The first ground item with that id over every loaded area, in the world's area order; null if none.
    virtual RecordPtr find_ground_item(std::string_view item_id) = 0;
};

// One problem-free slot pair for a two-handed weapon.
using SlotPair = std::pair<std::string, std::string>;

class AssetManager {
public:
    // Loads everything at once. `renderer` null: no images are loaded (headless rules need none);
    // `load_textures` false skips the terrain images; `images_dir` defaults to ../assets/images
    // beside the data folder.
    explicit AssetManager(std::filesystem::path data_dir, bool load_textures = true, SDL_Renderer* renderer = nullptr,
                          std::filesystem::path images_dir = {});
    ~AssetManager();
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    // Tables (keyed by id) and whole-file tuning records, as loaded.
    Json terrain_types = Json::object();
    std::map<std::string, Rgb> terrain_colors;
    Json classes = Json::object();
    Json races = Json::object();
    Json skills = Json::object();
    Json combat_config = Json::object();
    Json game_constants = Json::object();
    Json leveling_config = Json::object();
    Json equipment_slots_config = Json::object();
    Json stat_definitions = Json::object();
    Json mob_behaviors = Json::object();
    Json movement_types = Json::object();
    // The item cache: item id -> the cache's own copy.
    std::map<std::string, RecordPtr, std::less<>> items;

    std::filesystem::path data_dir;
    std::filesystem::path images_dir;
    // Files that failed to load, by file name (empty when all loaded).
    const std::vector<std::string>& load_failures() const { return load_failures_; }
    // Every problem line the loader printed (failures, references, schemas, tuning, images).
    const std::vector<std::string>& problems() const { return problems_; }

    // Set by the game; the world replaces it once it exists.
    void set_live_items(LiveItemSource* source) { live_items_ = source; }
    LiveItemSource* live_items() const { return live_items_; }

    // Records by id (null when unknown).
    const Json* get_race(std::string_view race_id) const;
    const Json* get_class(std::string_view class_id) const;
    const Json* get_skill(std::string_view skill_id) const;
    const Json* get_terrain(std::string_view terrain_id) const;

    // Terrain
    Rgb get_terrain_color(std::string_view terrain_id) const;
    bool is_terrain_passable(std::string_view terrain_id, const std::vector<std::string>& traits,
                             std::string_view from_terrain_id = {}) const;
    double get_terrain_speed(std::string_view terrain_id) const;
    double effective_terrain_speed(std::string_view terrain_id, const std::vector<std::string>& traits) const;
    std::optional<TerrainHazard> get_terrain_hazard(std::string_view terrain_id) const;
    int64_t get_terrain_sight_cost(std::string_view terrain_id, const std::vector<std::string>* traits = nullptr) const;

    // Textures (null without a renderer or an image). Scaled copies are cached per id and tile size.
    SDL_Texture* get_terrain_texture(std::string_view terrain_id, int tile_size);
    SDL_Texture* get_item_texture(std::string_view item_id, int tile_size);
    // An item's picture: its own image when one was loaded for its id, else the picture its
    // `graphic_file` names, loaded once and shared by every item that names it (generated items).
    SDL_Texture* get_item_texture_for(const Json& item, int tile_size);
    SDL_Texture* get_mob_texture(std::string_view mob_id, int tile_size);
    // The cache key of a scaled copy: "{terrain}_{size}", "item_{id}_{size}", "mob_{id}_{size}".
    static std::string scaled_texture_key(std::string_view kind, std::string_view id, int tile_size);
    // Scales an image to a square tile: nearest-neighbour when enlarging, smoothed when reducing.
    static SDL_Surface* scale_to_tile(SDL_Surface* image, int tile_size);
    // A texture of a picture, set to blend. A picture without a single see-through pixel gets a
    // texture without an alpha channel, which the drawing module copies without blending.
    static SDL_Texture* make_texture(SDL_Renderer* renderer, SDL_Surface* picture);
    // Whether every pixel of a surface is fully opaque (a format without alpha always is).
    static bool is_opaque(SDL_Surface* surface);

    // Behaviours
    bool is_valid_behavior(std::string_view behavior_id) const;
    const Json* get_behavior(std::string_view behavior_id) const;
    // The behaviour's attribute, else NORMAL's, else `def`.
    Json get_behavior_attr(std::string_view behavior_id, std::string_view attr, const Json& def) const;
    const Json* get_movement_type(std::string_view movement_id) const;

    // Stats
    const Json* get_stat_definition(std::string_view stat_id) const;
    std::set<std::string> stat_ids() const;
    int64_t stat_starting(std::string_view stat_id) const;
    int64_t stat_cap(std::string_view stat_id) const;
    int64_t stat_soft_cap(std::string_view stat_id) const;
    int64_t entity_stat_cap(const Entity& entity, std::string_view stat_id) const;
    int64_t creation_stat_cap(std::string_view race_id, std::string_view class_id, std::string_view stat_id) const;
    // The one capped stat read: raw stat plus flat stat buffs, capped at the entity's cap.
    int64_t effective_stat(const Entity& entity, std::string_view stat_id, int64_t def = 10) const;
    double stat_bonus_per_point(std::string_view stat_id, std::string_view bonus, double def = 0.0) const;
    double total_stat_bonus(const StatMap& stats, std::string_view bonus, int64_t level) const;
    StatMap creation_stats(std::string_view race_id, std::string_view class_id, const Json& roll) const;
    StatMap base_stats_for(std::string_view race_id, std::string_view class_id) const;
    std::pair<int64_t, int64_t> stat_roll_range(std::string_view tier = "normal") const;
    int64_t stat_roll_midpoint(std::string_view tier = "normal") const;
    // Display name and description of a trait.
    std::pair<std::string, std::string> trait_info(std::string_view trait_id) const;

    // Curves
    int64_t max_hp(const Player& player) const;
    int64_t mob_max_hp(const Json& mob) const;
    int64_t max_mp(const Player& player) const;
    Json mob_max_mp(const Json& mob) const;  // a hand-tuned creature's own `mp`, null included
    int64_t door_max_hp(std::string_view material, int64_t level) const;
    // Experience needed for a level; levels above MAX_XP_LEVEL count as that level (the answer comes
    // from cached sums, so a hostile level costs no more than a real one).
    int64_t xp_for_level(int64_t level) const;
    static constexpr int64_t MAX_XP_LEVEL = 100'000;
    double xp_modifier(const Entity& entity) const;
    // A levelling tuning value, after load-time sanitising (defaults for absent or invalid values).
    double leveling_value(std::string_view section, std::string_view key, double def) const;
    // The player's level cap from the levelling file; 0 when there is none.
    int64_t max_level() const;

    // Creatures
    void stamp_mob_spawn_fields(Json& mob, std::string_view area_id, RandomSource& rng) const;
    void apply_mob_gear_bonuses(Json& mob);
    void add_area_mobs(const std::vector<RecordPtr>& mobs);

    // Equipment anatomy
    Json get_race_equipment_layout(std::string_view race_id) const;
    std::optional<std::string> find_slot_for_item(std::string_view race_id, const Json& item,
                                                  const Json* current_equipment = nullptr) const;
    bool can_equip_to_slot(std::string_view race_id, const Json& item, std::string_view slot_id) const;
    const Json* get_slot_def(std::string_view race_id, std::string_view slot_id) const;
    std::optional<SlotPair> two_handed_slot_pair(std::string_view race_id) const;
    std::optional<SlotPair> find_two_weapon_slots(std::string_view race_id, const Json& current_equipment) const;

    // The item cache
    void add_area_items(std::string_view area_id, const std::vector<RecordPtr>& area_items);
    void add_area_items(std::string_view area_id, const Json& area_items);
    // The authoritative record of an item (the live record for random and held items), or null.
    RecordPtr get_item_data(std::string_view item_id);
    // A copy of an item record enters the cache under its id (a generated item, or one the player
    // holds that the cache lacks); `replace` false keeps an entry the cache already has.
    void register_item(const Json& item, bool replace = true);
    // A random item ("rnd_" id) left play (sold, used up, despawned, lost with its creature): its cache
    // entry goes, so generated records never pile up. Authored items stay cached as templates. True when
    // an entry was removed.
    bool release_item(std::string_view item_id);
    static bool is_random_item_id(std::string_view item_id) { return item_id.substr(0, 4) == "rnd_"; }
    // Where generated item ids are drawn: a generator of its own, so naming an item never shifts a roll
    // of play. Seeded from entropy; a game reseeds it from the run's root seed.
    RandomSource& item_id_source() { return *item_ids_; }
    // What the player may see of an item (a masked or reduced copy), or null.
    std::optional<Json> get_item_display_data(std::string_view item_id, const Player* player);
    std::set<std::string> visible_detection_flags(std::string_view item_id, const Player* player);
    std::vector<std::string> detection_flag_labels(std::string_view item_id, const Player* player);
    std::vector<std::string> item_flag_labels(std::string_view item_id, const Player* player);
    std::optional<std::string> imperceptible_label(std::string_view item_id, const Player* player);
    static Rgb get_item_color(const Json& item);
    // Loads the images of an area's creatures and items without touching the records, so an area
    // drawn across a seam shows its art before it ever becomes current.
    void preload_area_images(const std::vector<RecordPtr>& mobs, const std::vector<RecordPtr>& items);

    // Old item records brought up to date, in place; repeatable without change.
    static void migrate_item_record(Json& item);

private:
    void load_core_assets(bool load_textures);
    void load_terrain_types();
    void load_classes();
    void load_races();
    void load_skills();
    void derive_class_mana_flags();
    void load_combat_config();
    void load_game_constants();
    void load_mob_behaviors();
    void load_stat_definitions();
    void load_leveling_config();
    void load_equipment_slots();
    void load_terrain_textures();
    void validate_references() const;
    void sanitize_leveling_config();
    void validate_schema(const Json& data, const std::filesystem::path& source) const;
    // A whole-file tuning record: parsed, checked to be an object, validated; throws on failure.
    Json read_object_file(const std::filesystem::path& path) const;
    Json keyed_list(const std::string& filename, const char* id_key);
    void record_failure(const std::string& filename);
    // Prints a problem line to the console and keeps it for problems().
    void report(const std::string& line) const;

    // The decoded picture of a file (ARGB), shared by every record that names it; null when the file
    // is missing or broken (a broken one is reported for `id`).
    SDL_Surface* load_image(const std::filesystem::path& path, std::string_view kind, std::string_view id);
    // A graphic file name from data that stays inside its images folder; otherwise a warning and false.
    bool image_name_is_safe(const std::string& file, std::string_view kind, std::string_view id) const;
    SDL_Texture* scaled_texture(const std::string& key, SDL_Surface* image, int tile_size);
    void load_item_image(const Json& item);
    void load_mob_image(const Json& mob);

    const Json& race_or_empty(std::string_view race_id) const;
    const Json& class_or_empty(std::string_view class_id) const;
    const Json& section(const Json& file, std::string_view name) const;
    int64_t max_hp_for(const Json& race, const Json& cls, int64_t level, const StatMap& stats) const;
    int64_t max_mp_for(const Json& race, const Json& cls, int64_t level, const StatMap& stats) const;
    void derive_aggression(Json& mob, std::string_view area_id, RandomSource& rng) const;
    Json bonus_of(const Json& entry);

    SDL_Renderer* renderer_ = nullptr;
    LiveItemSource* live_items_ = nullptr;
    std::unique_ptr<RandomSource> item_ids_;
    std::vector<std::string> load_failures_;
    mutable std::vector<std::string> problems_;
    // Every picture file read, by path: the decoded surface (owned) or why it could not be read.
    struct Picture {
        SDL_Surface* surface = nullptr;
        std::string error;
    };
    std::map<std::string, Picture> pictures_;
    // Pictures by record (not owned: they point into pictures_).
    std::map<std::string, SDL_Surface*> terrain_images_;
    std::map<std::string, SDL_Surface*> item_images_;
    std::map<std::string, SDL_Surface*> item_file_images_;  // by graphic file; null: missing or broken
    std::map<std::string, SDL_Surface*> mob_images_;
    // Scaled copies, one per picture and size (owned), and the same by record key.
    std::map<std::pair<SDL_Surface*, int>, SDL_Texture*> picture_textures_;
    std::map<std::string, SDL_Texture*> scaled_textures_;
    // Running sums of l^exponent for l = 1, 2, ..., grown on demand up to MAX_XP_LEVEL, and the
    // exponent they were summed with (a changed curve starts them again).
    mutable std::vector<double> xp_sums_;
    mutable double xp_sums_exponent_ = 0.0;
};

}  // namespace tw
