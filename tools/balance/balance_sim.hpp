#pragma once
// The balance simulator: one-on-one fights between a player of a chosen class, race and level and a
// typical creature of a chosen level, played by the game's own fight on a headless game with a virtual
// clock. Nothing here rolls a die or applies a rule of its own: the player is made by character
// creation and the level-up path, dressed by the random item generator and the item manager, practised
// by the skill manager; the creature is an authored one spawned as the world spawns it; the rounds are
// the clock's. What it adds is the player's side of the fight (which skill to use each round, through
// the creatures' own cast ladder) and the bookkeeping of outcomes.
//
// The game runs on a scratch content folder in the system temp folder: the real data files (the
// combat configuration with any overrides merged in), the real item templates, and one open arena
// area. Saves go to the game's own scratch folder. Both are removed when the simulator goes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/character_creation.hpp"
#include "data/json_types.hpp"

namespace tw {
class Game;
class Player;
}  // namespace tw

namespace balance {

// Rounds after which an undecided fight is stopped and counted as a loss.
inline constexpr int DEFAULT_ROUND_CAP = 60;
// Practice a known skill gets per kill on the way to the simulated level: an active skill is used about
// once a fight, a passive one (dodge, parry, extra swings) works on most swings of a fight.
inline constexpr double ACTIVE_PRACTICE_PER_KILL = 1.0;
inline constexpr double PASSIVE_PRACTICE_PER_KILL = 5.0;
// Candidates drawn per worn slot; the hardest-hitting weapon, or the dearest other piece, that fits is worn.
inline constexpr int GEAR_CANDIDATES = 6;
// Kits dressed for each class and level when a run asks for a fixed number; by default (0) fight i wears
// kit i, a kit of its own, so a cell measures the class at its level rather than a few lucky or unlucky
// finds.
inline constexpr int KIT_PER_FIGHT = 0;
// The generic creature: goblin-kin (a middling humanoid body that wears gear) of the brute class (the
// class most of the shipped world's creatures have).
inline constexpr const char* DEFAULT_FOE = "108/101";
inline constexpr const char* WORLD_FOE = "world";

struct Options {
    std::filesystem::path base;                 // content folder (data/, areas/); the game's own by default
    std::vector<std::string> classes;           // class ids; every playable class when empty
    std::string race = "000";
    std::vector<int64_t> levels{3, 5, 10, 20, 30, 40, 50};
    int64_t gap_min = -3;
    int64_t gap_max = 3;
    // At the player's level cap the creatures go on up to this level.
    int64_t top_creature_level = 65;
    // The typical creature: "RACE/CLASS" authors one of that race and class at each level and bakes its
    // peer power as the area builder does; "world" draws each fight's creature from the shipped world's
    // ordinary creatures of that level.
    std::string foe = DEFAULT_FOE;
    int fights = 100;
    uint32_t seed = 1;
    int kits = KIT_PER_FIGHT;  // kits per class and level; fight i wears kit i modulo this (0: kit i)
    int round_cap = DEFAULT_ROUND_CAP;
    // Gear of the player's level plus this offset; none wears only the starting kit.
    std::optional<int64_t> gear_offset = 0;
    // Practise the skills for the kills the levels took (false: proficiency as levelling seeds it).
    bool practice = true;
    // Writes the message log of each cell's first fight to standard error.
    bool trace = false;
    // Prints each cell's wins against each kind of creature drawn as the run goes.
    bool by_creature = false;
    // With the world's creatures: only those of these areas (all areas when empty).
    std::vector<std::string> areas;
    // With the world's creatures: only those of the hub and the areas around it on the world grid.
    bool near_hub = false;
    // Combat configuration overrides: a dotted path ("hit_miss.base_hit_chance") and its value.
    std::vector<std::pair<std::string, tw::Json>> overrides;
};

// Parses "section.key=value" (the value as JSON when it reads as JSON, else as text); none when the
// text has no '=' or an empty path.
std::optional<std::pair<std::string, tw::Json>> parse_override(const std::string& text);
// Writes each override into `config` along its dotted path, creating sections as needed.
void apply_overrides(tw::Json& config, const std::vector<std::pair<std::string, tw::Json>>& overrides);

// How one fight ended.
enum class Outcome { win, loss, capped, parted };

struct FightResult {
    Outcome outcome = Outcome::parted;
    int rounds = 0;            // rounds played after the opening swing
    double player_hp_frac = 0; // at the end
    std::string creature;      // the creature's name
    std::string creature_kind; // its name with race and class ids: "moss bear (120/105)"
    int64_t player_max_hp = 0;
    int64_t creature_max_hp = 0;
    // Hit points each side lost, counted between the steps of each round (the player's skill, then the
    // round itself), so healing inside one step hides part of that step's damage.
    int64_t damage_dealt = 0;  // by the player
    int64_t damage_taken = 0;  // by the player
};

// One player level against one creature level, over many fights.
struct CellResult {
    std::string class_id;
    int64_t level = 0;
    int64_t creature_level = 0;
    int fights = 0;
    int wins = 0;
    int losses = 0;   // the player fell
    int capped = 0;   // undecided at the round cap (counted as losses in the win rate)
    int parted = 0;   // the creature fled or broke off (neither fell)
    int64_t win_rounds = 0;   // summed over wins
    int64_t loss_rounds = 0;  // summed over losses
    double win_hp_frac = 0;   // summed over wins
    size_t pool_size = 0;     // creatures of that level to draw from; 0 when none
    int64_t player_max_hp = 0;     // of the first fight
    int64_t creature_max_hp = 0;   // summed over fights
    int64_t rounds = 0;            // summed over fights
    int64_t damage_dealt = 0;      // summed over fights
    int64_t damage_taken = 0;      // summed over fights
    // Fights and wins against each kind of creature drawn (the world's pool has several a level).
    std::map<std::string, std::pair<int, int>> by_creature;
};

// One player level against one kind of the world's creatures at one level (its name with race and
// class ids), fought `fights` times.
struct KindCell {
    std::string class_id;
    int64_t level = 0;
    std::string kind;  // "barn rat (100/100)"
    int64_t creature_level = 0;
    int fights = 0;
    int wins = 0;
};

// Everything a run measured, with what it was run on.
struct Report {
    Options options;
    std::vector<std::pair<std::string, std::string>> classes;  // (id, name) in run order
    std::string race_name;
    std::vector<CellResult> cells;
    int64_t player_cap = 0;        // the level cap in force (0 when none)
    double gear_multiplier = 1.0;  // TW_GEAR as the fight reads it
    double xp_multiplier = 1.0;    // TW_XP_MULT as experience reads it
    // Equal-level kills from each listed level to the next, at the experience multiplier.
    std::map<int64_t, int64_t> kills_per_level;
    int64_t fights = 0;
    double seconds = 0;
};

class Simulator {
public:
    // Builds the scratch content and the headless game; throws std::runtime_error when the content
    // folder cannot be read or the scratch folder made.
    explicit Simulator(Options options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    const Options& options() const { return options_; }
    // Playable classes (id, name), or the chosen ones when they are known; unknown ids are skipped.
    std::vector<std::pair<std::string, std::string>> chosen_classes() const;
    // The player's level cap from the levelling data (0 when none).
    int64_t player_cap() const;
    // The creature levels a player level meets: each gap, and at the cap every level up to the top.
    std::vector<int64_t> creature_levels(int64_t player_level) const;
    // Creatures a fight at this level draws from (authored records, baked as the area builder left them).
    const std::vector<tw::Json>& pool(int64_t creature_level);

    // Plays fight `index` (seed = base seed + index) of a class and level against the level's pool.
    FightResult fight(const std::string& class_id, int64_t level, int64_t creature_level, int index);
    // The same against a roster of its own (one kind of creature, say).
    FightResult fight_roster(const std::string& class_id, int64_t level, int64_t creature_level,
                             const std::vector<tw::Json>& roster, int index);
    // One heartbeat's walk of the hero toward a foe beyond its weapon's reach.
    void close_in(tw::Player& p, const tw::RecordPtr& mob);
    // Throws std::invalid_argument, naming it, for a class, race or player level the game cannot make.
    void check_choices() const;
    void load_dress_tables();
    CellResult run_cell(const std::string& class_id, int64_t level, int64_t creature_level);
    // Every chosen class, level and creature level; `progress` hears each finished cell.
    Report run(const std::function<void(const CellResult&)>& progress = {});
    // Every chosen class and level against each kind of creature of each creature level on its own
    // (with the world's creatures), `fights` fights each.
    std::vector<KindCell> run_kinds(const std::function<void(const KindCell&)>& progress = {});
    // The areas the world's creatures come from, when the run is limited to some.
    std::vector<std::string> pool_areas() const;

    // The player as a fight starts it, in kit `kit` (built once per class, level and kit, and kept until
    // the run moves on to the next class and level).
    const tw::Player& hero(const std::string& class_id, int64_t level, int kit = 0);
    // The kit fight `index` wears.
    int kit_of_fight(int index) const { return options_.kits > 0 ? index % options_.kits : index; }
    tw::Game& game() { return *game_; }

private:
    void make_scratch_content();
    void load_pool();
    tw::Player build_hero(const std::string& class_id, int64_t level, int kit);
    void drop_heroes(const std::string& class_id, int64_t level);
    void practise_skills(tw::Player& player, int64_t level);
    void dress(tw::Player& player, int64_t gear_level, uint32_t seed);
    int64_t kills_to_next(int64_t level);

    Options options_;
    std::filesystem::path scratch_;
    std::filesystem::path old_base_;
    std::unique_ptr<tw::Game> game_;
    int64_t clock_ms_ = 0;
    std::map<int64_t, std::vector<tw::Json>> pool_;
    std::vector<std::string> pool_areas_;
    std::map<std::tuple<std::string, int64_t, int>, std::unique_ptr<tw::Player>> heroes_;
    // Read once for dressing every hero: the classes' starting kits (their kind of weapon) and the
    // locations the item generator makes jewellery for.
    tw::StarterKitTable starter_kits_;
    tw::Json jewelry_locations_ = tw::Json::object();
};

}  // namespace balance
