#pragma once
// The random item generator: weapons, armour and jewellery made of a base, a material and up to three
// magic affixes; consumables (potions, scrolls, wands, staves) carrying one spell under a per-character
// disguise; treasure (coins, gems, valuables); and the loot of one kill. A pure producer: it reads its
// own tables (random_items.json and the affix lists of game_constants.json), draws only from the random
// source it is handed, touches no game state and returns item records without an `id`. Giving items
// ids, registering and placing them is the caller's (actors/loot_spawner, shops, quest rewards).
// Its bodies: the tables and the draw (item_generator.cpp), the gear families (item_generator_gear.cpp),
// consumables, treasure and disguises (item_generator_goods.cpp).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/json_types.hpp"

namespace tw {

class AssetManager;
class RandomSource;

// Relative weights of the gear categories when none is asked for.
inline constexpr double GEAR_WEIGHT_WEAPON = 25;
inline constexpr double GEAR_WEIGHT_ARMOR = 38;
inline constexpr double GEAR_WEIGHT_JEWELRY = 12;
// Chances of each part of one kill's loot, in this order: gear, consumable, treasure.
inline constexpr double GEAR_DROP_CHANCE = 0.75;
inline constexpr double CONSUMABLE_DROP_CHANCE = 0.22;
inline constexpr double TREASURE_DROP_CHANCE = 0.18;
// A second gear piece becomes possible from this level, reaching its full chance 40 levels later.
inline constexpr int64_t GEAR2_MIN_LEVEL = 25;
inline constexpr double GEAR2_DROP_CHANCE_MAX = 0.25;
inline constexpr double GEAR2_RAMP_LEVELS = 40;
// Magic: none below the start level, certain from the full level on.
inline constexpr int64_t MAGIC_START_LEVEL = 5;
inline constexpr int64_t MAGIC_FULL_LEVEL = 20;
inline constexpr double MAGIC_BASE_CHANCE = 0.3;
// Second and third affixes ramp in over 20 levels from these levels.
inline constexpr int64_t SECOND_AFFIX_LEVEL = 25;
inline constexpr int64_t THIRD_AFFIX_LEVEL = 45;
inline constexpr double AFFIX_RAMP_LEVELS = 20;
inline constexpr int64_t AFFIX_MAGNITUDE_CAP = 5;
inline constexpr double RESIST_AFFIX_WEIGHT = 1;
inline constexpr double OTHER_AFFIX_WEIGHT = 6;
inline constexpr double PENALTY_CHANCE = 0.12;
// Pools and resistances count five times their magnitude.
inline constexpr int64_t POOL_AFFIX_MULT = 5;
inline constexpr double TWO_HANDED_AFFIX_MULT = 1.7;
inline constexpr int64_t JEWELRY_AFFIX_LEVEL_BONUS = 5;
// A generated price varies by up to this fraction either way.
inline constexpr double VALUE_VARIANCE = 0.15;
// Rounds between two uses of a generated consumable.
inline constexpr int64_t CONSUMABLE_COOLDOWN_TICKS = 3;
// The best of this many candidates fills a treasure chest.
inline constexpr int CONTAINER_CANDIDATES = 6;
// Levels are read into this range.
inline constexpr int64_t MAX_ITEM_LEVEL = 1000;

class ItemGenerator {
public:
    // Reads random_items.json and game_constants.json from `data_dir`; a missing or broken file is
    // reported (see problems()) and leaves its tables empty. `color_seed` sets the disguises.
    explicit ItemGenerator(std::filesystem::path data_dir, std::optional<std::string> color_seed = std::nullopt);
    // Loot code is tested against stand-ins that replace what the generator makes.
    virtual ~ItemGenerator() = default;

    // One item of `category` ("weapon", "armor", "jewelry", "consumable", "treasure"); empty rolls a
    // gear category by weight; an unknown one gives armour. `location` asks for a wear location of
    // armour or jewellery (ignored when unknown). Null when the tables cannot make such an item.
    virtual Json generate_item(int64_t level, RandomSource& rng, std::string_view category = {},
                       std::string_view location = {}) const;
    // `count` items of rolled gear categories.
    std::vector<Json> generate_items(int64_t level, int64_t count, RandomSource& rng) const;
    // One kill's loot: `bonus_items` gear pieces for certain, then gear, maybe a second piece, a
    // consumable and treasure, each by its chance, drawn in that order.
    virtual std::vector<Json> roll_drop(int64_t level, RandomSource& rng, int64_t bonus_items = 0) const;
    static double gear2_chance(int64_t level);
    // The chance that gear at this affix level is magic.
    static double magic_chance(int64_t affix_level);

    // Disguises: the same seed always pairs the same words with the same spells (a character's seed
    // is saved with it); none shuffles afresh.
    void set_appearance_seed(std::optional<std::string> color_seed);
    void set_potion_color_seed(std::optional<std::string> color_seed) { set_appearance_seed(std::move(color_seed)); }
    const std::optional<std::string>& color_seed() const { return color_seed_; }
    // The disguise word of a spell for "POTION", "STAFF", "WAND" or "SCROLL"; empty when there is none.
    std::string appearance_for(std::string_view item_type, std::string_view spell_name) const;
    // Every word a disguised type may show, in its authored order.
    static const std::vector<std::string>& appearance_vocabulary(std::string_view item_type);
    // FNV-1a, 64 bits: a hash of text that is the same on every machine and standard library.
    static uint64_t stable_hash(std::string_view text);

    // The one metal test: the item's material is metal.
    virtual bool is_metal(const Json& item) const;

    // Problems met reading the files, each naming the file and key.
    const std::vector<std::string>& problems() const { return problems_; }
    // Content problems against the loaded data and the pictures the art build makes: spells that are
    // not skills, descriptor pools missing for an affix, icons that are not made, empty tables.
    std::vector<std::string> content_problems(const AssetManager& assets, const std::set<std::string>& images) const;

private:
    struct WeaponBase {
        std::string name;
        int64_t damage_min = 1;
        int64_t damage_max = 1;
        int64_t range = 1;
        bool two_handed = false;
        std::string style = "melee";
        double base_cost = 10;
        std::string graphic_file;
    };
    struct ArmorBase {
        std::string name;
        std::vector<std::string> allowed_materials;
        int64_t base_armor = 0;
        double base_cost = 1;
        std::string graphic_file;
        bool plural = false;  // "sandals": "some linen sandals", never "a linen sandals"
        bool metal_only() const;
    };
    struct JewelryBase {
        std::string name;
        double base_value = 5;
        std::string graphic_file;
    };
    struct Material {
        std::string name;
        int64_t min_level = 1;
        bool is_metal = false;
        bool can_be_weapon = false;
        bool can_be_jewelry = false;
        std::string material_class;
        double damage_min_modifier = 0;
        double damage_max_modifier = 0;
        double hit_modifier = 0;
        double armor_modifier = 0;
        double cost_modifier = 1;
        std::string color;  // "#rrggbb" for the icon tint, or empty
    };
    struct Spell {
        std::string skill_id;
        int64_t tier = 1;
        std::string name;
    };
    template <class Base>
    using Table = std::vector<std::pair<std::string, std::vector<Base>>>;

    // A gear piece before affixes and finishing (defined beside the code that fills it).
    struct GearDraft;

    void load_random_items();
    void load_constants();
    void report(std::string line) { problems_.push_back(std::move(line)); }

    Json make_weapon(int64_t level, RandomSource& rng) const;
    Json make_armor(int64_t level, RandomSource& rng, std::string_view location) const;
    Json make_jewelry(int64_t level, RandomSource& rng, std::string_view location) const;
    Json make_consumable(int64_t level, RandomSource& rng) const;
    Json make_treasure(int64_t level, RandomSource& rng) const;
    // The affixes of a finished base (step order: magic, count, keys and magnitudes).
    void roll_affixes(Json& bonus, int64_t affix_level, bool two_handed, RandomSource& rng,
                      std::optional<std::string>& first_key) const;
    Json finish_gear(GearDraft draft, int64_t level, int64_t affix_level, RandomSource& rng) const;
    std::string describe(const GearDraft& draft, RandomSource& rng) const;
    const Material* roll_material(int64_t level, RandomSource& rng, const std::function<bool(const Material&)>& filter) const;
    std::string icon_for(std::string_view kind, const std::string& base_icon) const;
    const std::vector<Spell>& spell_pool(std::string_view pool) const;

    std::filesystem::path data_dir_;
    std::vector<std::string> problems_;
    bool loaded_ = false;
    Table<WeaponBase> weapons_;
    Table<ArmorBase> armor_;
    Table<JewelryBase> jewelry_;
    std::vector<Material> materials_;
    std::map<std::string, std::vector<std::string>, std::less<>> descriptors_;
    bool has_phrases_ = false;
    // worn pools: "weapon" | "armor" | "jewelry" -> key -> phrases
    std::map<std::string, std::map<std::string, std::vector<std::string>>, std::less<>> worn_phrases_;
    std::map<std::string, std::vector<std::string>, std::less<>> craft_phrases_;
    std::vector<std::string> condition_phrases_;
    double metal_weight_ = 1.0;
    std::map<std::string, std::string, std::less<>> icons_;
    std::vector<Spell> defensive_;
    std::vector<Spell> offensive_;
    std::vector<std::string> bonus_types_;
    std::vector<std::string> resistance_types_;
    std::map<std::string, std::string, std::less<>> verbs_;
    std::optional<std::string> color_seed_;
    // item type -> spell name -> disguise word
    std::map<std::string, std::map<std::string, std::string>, std::less<>> appearances_;
};

}  // namespace tw
