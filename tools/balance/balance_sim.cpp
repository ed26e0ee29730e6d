#include "balance_sim.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>

#include <unistd.h>

#include "actors/character_creation.hpp"
#include "actors/loot_spawner.hpp"
#include "actors/mob_authoring.hpp"
#include "actors/player.hpp"
#include "combat/combat_ai.hpp"
#include "combat/combat_manager.hpp"
#include "combat/level_manager.hpp"
#include "data/assets.hpp"
#include "data/json_reader.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "items/item_generator.hpp"
#include "items/item_manager.hpp"
#include "quests/quest_targets.hpp"
#include "rules/combat_formulas.hpp"
#include "shell/game.hpp"
#include "shell/game_config.hpp"
#include "shell/paths.hpp"
#include "shell/tick_manager.hpp"
#include "skills/skill.hpp"
#include "world/movement_manager.hpp"
#include "skills/skill_manager.hpp"
#include "world/world.hpp"

namespace balance {

namespace fs = std::filesystem;
using tw::Json;
using tw::RecordPtr;

namespace {

// The arena: the start area of the scratch world, open grass from edge to edge.
constexpr const char* ARENA_ID = "test-hub";
constexpr const char* OPEN_TERRAIN = "000";
constexpr int ARENA_SIZE = 40;
// The two start on neighbouring squares, a distance of 1, near the middle of the 40 by 40 grid, so
// a creature that prefers distance has room to back away before it meets an edge.
constexpr int64_t HERO_X = 20, HERO_Y = 20;
constexpr int64_t FOE_X = 21, FOE_Y = 20;
constexpr const char* HERO_NAME = "Balance";
// The round the arena's clock starts at. A creature that has never used an ability counts its last one
// as round 0, so in the world's first rounds it may not use one yet; every fight here is met long after
// that, as fights in play are, whichever cell happens to run first.
constexpr int64_t ARENA_FIRST_ROUND = 1000;

// A seed of its own for each class, level and kit, so a kit does not depend on which cells ran before.
uint32_t kit_seed(uint32_t base, const std::string& class_id, int64_t level, int kit) {
    // The hash mixes by xor and multiply in unsigned arithmetic, which wraps instead of
    // overflowing. Order matters: class, then level, then kit. The base seed is folded in last, so
    // another base gives every kit another seed.
    uint32_t h = 2166136261u;
    // The cast to unsigned char keeps bytes above 127 from being sign-extended, which would make
    // the seed depend on whether the platform's char is signed.
    for (char c : class_id) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    h = (h ^ static_cast<uint32_t>(level)) * 16777619u;
    h = (h ^ static_cast<uint32_t>(kit)) * 16777619u;
    return base ^ h;
}

// Builds the area as JSON text: 40 identical rows, each holding 40 terrain codes parted by single
// spaces with none in front. Transitions, mobs and items are written as empty arrays, so nothing
// but the two fighters stands in the arena.
std::string arena_file() {
    Json area;
    area["area_name"] = "Balance Arena";
    area["version"] = 1;
    area["grid_size"] = ARENA_SIZE;
    std::string row;
    for (int x = 0; x < ARENA_SIZE; ++x) row += (x ? " " : "") + std::string(OPEN_TERRAIN);
    area["terrain_data"] = Json::array();
    for (int y = 0; y < ARENA_SIZE; ++y) area["terrain_data"].push_back(row);
    area["transitions"] = Json::array();
    area["mobs"] = Json::array();
    area["items"] = Json::array();
    return area.dump(1);
}

// Replaces the file if it exists. A stream that failed to open stays in its failed state through
// the write, so the one check afterwards covers both a bad path and a failed write.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("could not write " + path.string());
}

// The worn-slot plan of one body slot: what to ask the generator for.
struct SlotPlan {
    std::string category;  // "weapon", "armor", "jewelry"
    // Empty for weapons; the fit test in dress() then leaves the wear location unchecked.
    std::string location;  // wear location for armour and jewellery
};

// Which of two fitting pieces the hero keeps: of weapons the harder-hitting (mean damage plus any
// damage bonus; a weapon's price is mostly its enchantments, which say little about its blow), of
// anything else the dearer; the dearer too between weapons that hit alike.
bool better_piece(const Json& candidate, const Json& kept) {
    // Damage is compared only when both pieces are weapons. A 4-8 blade with +1 damage averages 7
    // and beats a 5-8 blade at 6.5, even if the second costs more. Equal averages fall through to
    // the price.
    if (tw::get_str(candidate, "item_type") == "WEAPON" && tw::get_str(kept, "item_type") == "WEAPON") {
        auto blow = [](const Json& w) {
            double bonus = 0;
            if (const Json* b = tw::find_key(w, "bonus"); b && b->is_object()) bonus = static_cast<double>(tw::get_int(*b, "damage", 0));
            return static_cast<double>(tw::get_int(w, "min_damage", 0) + tw::get_int(w, "max_damage", 0)) / 2.0 + bonus;
        };
        double a = blow(candidate), b = blow(kept);
        if (a != b) return a > b;
    }
    // The comparison is strict, so on a tie the piece found first is kept and the result depends
    // only on the order of the rolls.
    return tw::get_int(candidate, "cost", 0) > tw::get_int(kept, "cost", 0);
}

}  // namespace

std::optional<std::pair<std::string, Json>> parse_override(const std::string& text) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    std::string path = text.substr(0, eq), raw = text.substr(eq + 1);
    if (path.front() == '.' || path.back() == '.') return std::nullopt;
    Json value = tw::parse_json_or_discarded(raw);
    if (value.is_discarded()) value = raw;
    return std::pair<std::string, Json>{path, value};
}

// Overrides are applied in the order given, so a later one for the same path wins.
void apply_overrides(Json& config, const std::vector<std::pair<std::string, Json>>& overrides) {
    for (const auto& [path, value] : overrides) {
        Json* node = &config;
        size_t start = 0;
        while (true) {
            size_t dot = path.find('.', start);
            std::string key = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            // A step of the path that is missing or holds something other than an object becomes
            // an empty object, and its old value is dropped: {"a": 5} with the path a.b and the
            // value 2 ends as {"a": {"b": 2}}.
            if (!node->is_object()) *node = Json::object();
            // The last key takes the value whole. An object given as the value replaces the one
            // that was there; the two are not merged.
            if (dot == std::string::npos) {
                (*node)[key] = value;
                break;
            }
            node = &(*node)[key];
            start = dot + 1;
        }
    }
}

Simulator::Simulator(Options options) : options_(std::move(options)) {
    old_base_ = tw::paths::get_base_dir();
    if (options_.base.empty()) options_.base = old_base_;
    make_scratch_content();
    tw::paths::set_base_dir(scratch_);
    try {
        // The run's root seed seeds every generator of the game (item ids, quest draws), not only the fights.
        game_ = std::make_unique<tw::Game>(true, nullptr, nullptr, options_.seed);
        game_->tick_manager().set_current_tick(ARENA_FIRST_ROUND);
        check_choices();
        load_pool();
        load_dress_tables();
    } catch (...) {
        // A refused choice throws out of the constructor, where the destructor never runs: put the base
        // folder back and remove the scratch content here, or the rest of the process reads a deleted world.
        game_.reset();
        tw::paths::set_base_dir(old_base_);
        std::error_code ec;
        if (!scratch_.empty()) fs::remove_all(scratch_, ec);
        throw;
    }
}

// Loads what dress() needs: the starter kits, which tell each class's damage type and whether it
// fights two-handed, and the wear locations that count as jewellery.
void Simulator::load_dress_tables() {
    const tw::AssetManager& assets = game_->assets();
    starter_kits_ = tw::load_starter_kits(assets.data_dir / "starter_kits.json");
    try {
        Json tables = tw::read_json_file(assets.data_dir / "random_items.json");
        if (const Json* types = tw::find_key(tables, "item_types"))
            if (const Json* j = tw::find_key(*types, "jewelry"); j && j->is_object()) jewelry_locations_ = *j;
    } catch (const std::exception&) {
        // Without the table every slot is dressed as armour.
    }
}

void Simulator::check_choices() const {
    // A class, race or level the game cannot make would play no fights, or fights of a hero that cannot exist.
    std::vector<std::pair<std::string, std::string>> all = tw::player_classes(game_->assets());
    // An empty class list passes here, because chosen_classes() reads it as every playable class.
    // Ids must match exactly, and the error lists the valid ones.
    for (const std::string& id : options_.classes) {
        bool known = false;
        for (const auto& c : all) known = known || c.first == id;
        if (known) continue;
        std::string list;
        for (const auto& [cid, name] : all) list += (list.empty() ? "" : ", ") + cid + " " + name;
        throw std::invalid_argument("unknown playable class \"" + id + "\" (the classes: " + list + ")");
    }
    const Json* race = game_->assets().get_race(options_.race);
    if (!race || !tw::get_bool(*race, "player_allowed", false))
        throw std::invalid_argument("unknown playable race \"" + options_.race + "\"");
    // A cap of 0 means the configuration sets none, and then only the lower bound of 1 is tested.
    // With a cap of 50, level 51 is refused.
    int64_t cap = player_cap();
    for (int64_t level : options_.levels)
        if (level < 1 || (cap > 0 && level > cap))
            throw std::invalid_argument("player level " + std::to_string(level) + " is outside 1.." +
                                        (cap > 0 ? std::to_string(cap) + " (the level cap)" : std::string("any")));
}

// Teardown runs in reverse: the heroes and the game go while their content folder still exists,
// then the base directory is put back, and only then is the folder deleted. remove_all deletes
// symbolic links without following them, so the linked source files stay. The error code keeps a
// failed delete from throwing out of the destructor.
Simulator::~Simulator() {
    heroes_.clear();
    game_.reset();
    tw::paths::set_base_dir(old_base_);
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
}

// Makes a folder the game can use as its base, mostly of links, so that the source content is read
// but not copied, and only the combat configuration and the world around the arena are different.
void Simulator::make_scratch_content() {
    fs::path data = options_.base / "data", areas = options_.base / "areas";
    std::error_code ec;
    if (!fs::is_directory(data, ec) || !fs::is_directory(areas, ec))
        throw std::runtime_error("no data/ and areas/ folders under " + options_.base.string());
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) throw std::runtime_error("no temp folder: " + ec.message());
    // mkdtemp replaces the X's in place with a unique suffix and creates the folder, so the string
    // must be writable and holds the real path afterwards.
    std::string pattern = (tmp / "tw_balance_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("could not make a scratch folder under " + tmp.string());
    scratch_ = pattern;

    // data/: every file as it is, except the combat configuration with the overrides merged in.
    fs::create_directories(scratch_ / "data");
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(data)) entries.push_back(entry.path());
    // Directory iteration has no defined order; sorting makes the links appear in the same order
    // on every run.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& p : entries) {
        // This file must not be linked: the write further down would go through the link and
        // overwrite the source configuration.
        if (p.filename() == "combat_config.json") continue;
        // The targets are made absolute because a relative link is resolved from the folder the
        // link lies in, not from the working directory.
        fs::create_symlink(fs::absolute(p), scratch_ / "data" / p.filename(), ec);
        if (ec) throw std::runtime_error("could not link " + p.string() + ": " + ec.message());
    }
    Json combat = Json::object();
    try {
        combat = tw::read_json_file(data / "combat_config.json");
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("combat_config.json: ") + e.what());
    }
    apply_overrides(combat, options_.overrides);
    write_text(scratch_ / "data" / "combat_config.json", combat.dump(2));

    // areas/: the arena alone on the main grid, and the global item templates (the starting kit).
    fs::create_directories(scratch_ / "areas");
    // The area id here and the file name below must both agree with ARENA_ID, under which fight()
    // looks up the live area.
    write_text(scratch_ / "areas" / "tarnwick.world", R"({"areas": {"0,0": "test-hub"}})");
    write_text(scratch_ / "areas" / (std::string(ARENA_ID) + ".area"), arena_file());
    if (fs::exists(areas / "limbo.area", ec))
        fs::create_symlink(fs::absolute(areas / "limbo.area"), scratch_ / "areas" / "limbo.area", ec);
    // assets/: pictures are never drawn, but the folder is where the game expects it.
    if (fs::exists(options_.base / "assets", ec))
        fs::create_symlink(fs::absolute(options_.base / "assets"), scratch_ / "assets", ec);
}

void Simulator::load_pool() {
    std::set<int64_t> levels;
    for (int64_t level : options_.levels)
        for (int64_t c : creature_levels(level)) levels.insert(c);
    if (options_.foe != WORLD_FOE) {
        size_t slash = options_.foe.find('/');
        std::string race = options_.foe.substr(0, slash);
        std::string cls = slash == std::string::npos ? std::string() : options_.foe.substr(slash + 1);
        if (!game_->assets().get_race(race) || !game_->assets().get_class(cls))
            throw std::runtime_error("unknown creature race or class in \"" + options_.foe + "\" (want RACE/CLASS or world)");
        for (int64_t level : levels) {
            // Authored as the area builder authors a creature, then baked the same way.
            Json mob = {{"id", "balance-foe"}, {"name", "typical creature"}, {"race", race}, {"class_type", cls},
                        {"level", level},      {"behavior", "NORMAL"},       {"movement", "STATIC"}};
            tw::bake_gear_offset(game_->assets(), mob);
            mob["_balance_home"] = ARENA_ID;
            pool_[level] = {mob};
        }
        return;
    }
    // The shipped world, read without bringing it to life: the hunting grounds a contract would send a
    // player to, so towns, service characters and explorers are left out.
    tw::World shipped(options_.base / "areas");
    std::vector<std::string> areas = options_.areas;
    if (options_.near_hub) {
        // The hub's cell and the eight around it.
        const auto& grid = shipped.world_grid();
        for (const auto& [cell, id] : grid) {
            if (id != tw::HUB_AREA) continue;
            for (int64_t dx = -1; dx <= 1; ++dx)
                for (int64_t dy = -1; dy <= 1; ++dy)
                    if (auto it = grid.find({cell.first + dx, cell.second + dy}); it != grid.end()) areas.push_back(it->second);
        }
    }
    pool_areas_ = areas;
    if (!areas.empty()) {
        // What is placed in these areas, towns included, except the people of a settlement (its service
        // characters and townsfolk) and the companions, who are talked to rather than fought, and the
        // elites and champions.
        std::set<std::string> services = tw::service_behaviors(&game_->assets());
        const Json& behaviors = game_->assets().mob_behaviors;
        if (behaviors.is_object())
            for (auto it = behaviors.begin(); it != behaviors.end(); ++it)
                if (tw::get_str(it.value(), "category") == "companion") services.insert(it.key());
        for (const std::string& area : areas) {
            tw::Json roster = shipped.peek_mob_definitions(area);
            if (!roster.is_object() && !roster.is_array()) continue;
            for (const Json& mob : roster) {
                if (!mob.is_object() || services.count(tw::get_str(mob, "behavior")) || tw::is_truthy(mob, "elite")) continue;
                const Json* cls = game_->assets().get_class(tw::record_class_id(mob).value_or(""));
                if (cls && tw::get_bool(*cls, "townsfolk", false)) continue;
                int64_t level = tw::get_int(mob, "level", 1);
                if (!levels.count(level)) continue;
                Json entry = mob;
                entry["_balance_home"] = area;
                pool_[level].push_back(std::move(entry));
            }
        }
        return;
    }
    for (int64_t level : levels) {
        std::vector<Json>& list = pool_[level];
        tw::for_each_quarry(shipped, &game_->assets(), level, false, [&](const Json& mob, const std::string& area) {
            // Typical means ordinary: no champion, elite or hand-tuned creature.
            if (tw::is_champion(mob) || tw::is_truthy(mob, "elite") || tw::is_truthy(mob, "hand_tuned")) return;
            Json entry = mob;
            entry["_balance_home"] = area;
            list.push_back(std::move(entry));
        });
    }
}

// A level that was never loaded gets an empty list, which callers treat as nothing to fight.
const std::vector<Json>& Simulator::pool(int64_t creature_level) { return pool_[creature_level]; }

// Keeps the order in which the classes were asked for, not the game's own order; an id given twice
// is run twice.
std::vector<std::pair<std::string, std::string>> Simulator::chosen_classes() const {
    std::vector<std::pair<std::string, std::string>> all = tw::player_classes(game_->assets());
    if (options_.classes.empty()) return all;
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& id : options_.classes)
        for (const auto& c : all)
            if (c.first == id) out.push_back(c);
    return out;
}

// Returns 0 when the leveling configuration has no numeric max_level, which callers read as no
// cap.
int64_t Simulator::player_cap() const {
    const tw::Json* cap = tw::find_key(game_->assets().leveling_config, "max_level");
    return cap && cap->is_number() ? tw::as_int(*cap) : 0;
}

// Levels below 1 are left out: a level 2 player with gaps from -3 to 3 meets levels 1 to 5.
std::vector<int64_t> Simulator::creature_levels(int64_t player_level) const {
    std::vector<int64_t> out;
    for (int64_t gap = options_.gap_min; gap <= options_.gap_max; ++gap)
        if (player_level + gap >= 1) out.push_back(player_level + gap);
    int64_t cap = player_cap();
    // A player at the cap cannot outgrow stronger creatures, so the list runs on to the top
    // creature level. At a cap of 50 with a largest gap of 3 and a top of 60, levels 54 to 60 are
    // added.
    if (cap > 0 && player_level >= cap)
        for (int64_t c = player_level + options_.gap_max + 1; c <= options_.top_creature_level; ++c) out.push_back(c);
    return out;
}

// Counts the kills of equal-level creatures needed to go from this level to the next. It works on
// a copy of the game's current player with only the level changed, so a real character must be in
// place before the call.
int64_t Simulator::kills_to_next(int64_t level) {
    tw::AssetManager& assets = game_->assets();
    tw::CombatManager& combat = *game_->combat_manager();
    tw::Player at_level = game_->player();
    at_level.level = level;
    int64_t per_kill = combat.kill_xp(level, at_level, combat.xp_multiplier());
    int64_t span = assets.xp_for_level(level + 1) - assets.xp_for_level(level);
    // Without experience per kill there is no meaningful count, and the division below would be by
    // zero.
    if (per_kill <= 0) return 0;
    // Rounds up, since a started kill has to be finished: a span of 1000 at 150 per kill gives
    // 1149 / 150 = 7.
    return (span + per_kill - 1) / per_kill;
}

// Gives the hero the skill practice that the kills on the way to this level would have brought, by
// running the game's own practice step once per estimated use.
void Simulator::practise_skills(tw::Player& player, int64_t level) {
    tw::SkillManager& skills = *game_->skill_manager();
    tw::Entity hero(&player);
    std::map<int64_t, int64_t> kills;  // kills spent at each level below this one
    for (int64_t l = tw::GRADUATE_LEVEL; l < level; ++l) kills[l] = kills_to_next(l);
    const tw::SkillKit& kit = skills.kit_of(hero);
    // The loop walks a copy of the skill list, so it does not iterate over the kit's own list
    // while practice is changing the hero.
    std::vector<tw::SkillPtr> known = kit.skills;
    for (const tw::SkillPtr& skill : known) {
        if (!skill) continue;
        auto learned = kit.learn_levels.find(skill->skill_id);
        // Practice counts from the level the skill was learned at, but not from below
        // GRADUATE_LEVEL; a skill without a recorded level counts as learned at 1. The range
        // therefore stays within the levels filled in above.
        int64_t from = std::max<int64_t>(learned == kit.learn_levels.end() ? 1 : learned->second, tw::GRADUATE_LEVEL);
        int64_t since = 0;
        // A skill learned at level 12 by a level 14 hero collects the kills of levels 12 and 13.
        // With 10 and 15 kills that is 25, which is multiplied by the rate for its kind and
        // rounded down to whole uses.
        for (int64_t l = from; l < level; ++l) since += kills[l];
        double per_kill = skill->is_passive() ? PASSIVE_PRACTICE_PER_KILL : ACTIVE_PRACTICE_PER_KILL;
        auto uses = static_cast<int64_t>(std::floor(static_cast<double>(since) * per_kill));
        double cap = skills.cap_for(skill.get());
        // The cap is tested before each use, so practice stops early once the skill reaches it.
        for (int64_t i = 0; i < uses && skills.get_proficiency(hero, skill->skill_id) < cap; ++i)
            skills.practice(hero, skill->skill_id, game_->services());
    }
}

// Rolls gear for each body slot of the race, keeps the best of several fitting pieces and wears it
// through the game's own item manager. Slots are handled in layout order, which matters for the
// hands: what the main hand took decides whether the off hand is still free.
void Simulator::dress(tw::Player& player, int64_t gear_level, uint32_t seed) {
    tw::AssetManager& assets = game_->assets();
    tw::ItemGenerator& generator = *game_->item_generator();
    tw::ItemManager& items = *game_->item_manager();
    tw::SkillManager& skills = *game_->skill_manager();
    // A generator of its own, so the number of item rolls does not shift the game's random stream
    // and the same seed rolls the same gear.
    tw::RandomSource rng(seed);
    // A negative gear offset can take a low-level hero below 1; level 2 with an offset of -3 asks
    // for level 1 gear.
    gear_level = std::max<int64_t>(1, gear_level);

    auto kit = starter_kits_.find(player.char_class);
    std::string damage_type = kit != starter_kits_.end() ? kit->second.damage_type : "";
    bool two_handed = kit != starter_kits_.end() && kit->second.two_handed;
    const Json* cls = assets.get_class(player.char_class);
    bool no_metal = cls && tw::item_has_trait(*cls, "no_metal");
    bool dual = !skills.get_dual_wield(tw::Entity(&player)).empty();

    // What each body slot asks for: the class's own kind of weapon in the main hand; a second one when it
    // fights with two, else a shield unless the weapon takes both hands; armour or jewellery by location.
    const Json* race = assets.get_race(player.race);
    const Json* layout = race ? tw::find_key(*race, "equipment_layout") : nullptr;
    if (!layout || !layout->is_array()) return;
    for (const Json& slot : *layout) {
        std::string slot_id = tw::get_str(slot, "slot_id");
        const Json* accepts = tw::find_key(slot, "accepts");
        if (slot_id.empty() || !accepts || !accepts->is_array() || accepts->empty()) continue;
        // Only the first kind a slot accepts is used to plan it.
        std::string wear = accepts->front().is_string() ? accepts->front().get<std::string>() : "";
        SlotPlan plan;
        // True for the off hand even when a shield is planned; it decides below whether a piece
        // that could not be equipped is taken away again.
        bool weapon_slot = wear == "weapon" || slot_id == "offhand";
        if (slot_id == "mainhand" || (wear == "weapon" && slot_id != "offhand")) {
            plan = {"weapon", ""};
        } else if (slot_id == "offhand") {
            // A two-handed weapon leaves a lock in the off hand. The slot is then taken, and
            // nothing is rolled for it.
            if (tw::is_two_handed_lock(player.get_equipped_item("offhand"))) continue;
            plan = dual ? SlotPlan{"weapon", ""} : SlotPlan{"armor", "offhand"};
        } else if (jewelry_locations_.contains(wear)) {  // a neck takes an amulet, not a gorget: its affixes roll higher
            plan = {"jewelry", wear};
        } else {
            plan = {"armor", wear};
        }
        bool want_two = plan.category == "weapon" && slot_id == "mainhand" && two_handed;
        // The generator is asked only for a category and a location, so the rest is checked here:
        // no curse, a melee weapon of the class's damage type, the right number of hands, and no
        // metal armour for a class that may not wear it. An empty damage type accepts any.
        auto fits = [&](const Json& item) {
            if (tw::get_str(item, "item_type").empty()) return false;
            if (tw::item_has_trait(item, "cursed")) return false;
            if (plan.category == "weapon") {
                if (tw::get_str(item, "style", "melee") != "melee") return false;
                if (!damage_type.empty() && tw::get_str(item, "damage_type") != damage_type) return false;
                bool two = tw::get_bool(item, "two_handed", false);
                // The off hand takes one-handed weapons only. Any other weapon slot must match the
                // wish exactly, so a two-handed class refuses one-handed weapons in its main hand,
                // and other classes refuse two-handed ones.
                if (slot_id == "offhand" ? two : two != want_two) return false;
            }
            if (!plan.location.empty() && tw::get_str(item, "wear_location") != plan.location) return false;
            if (plan.category == "armor" && no_metal && generator.is_metal(item)) return false;
            return true;
        };
        std::optional<Json> best;
        int found = 0;
        // Two limits end the search: enough fitting candidates, or 400 rolls in all. The second
        // keeps a slot that nothing fits from looping forever; such a slot is simply not dressed.
        for (int tries = 0; tries < 400 && found < GEAR_CANDIDATES; ++tries) {
            Json item = generator.generate_item(gear_level, rng, plan.category, plan.location);
            if (!fits(item)) continue;
            ++found;
            if (!best || better_piece(item, *best)) best = std::move(item);
        }
        if (!best) continue;
        // Registering comes first because it yields the id by which the piece is then identified
        // and equipped.
        std::string id = tw::register_random_item(*best, assets);
        player.add_item(std::make_shared<Json>(*best));
        player.identify_item(id);
        if (!items.equip_item_to_slot(id, slot_id) && weapon_slot) player.remove_item(id);
    }
}

// Creates the character in the shared game and returns a copy. It overwrites the game's current
// player and reseeds its random source, so callers must set both up after this call, not before.
tw::Player Simulator::build_hero(const std::string& class_id, int64_t level, int kit) {
    tw::Game& g = *game_;
    uint32_t seed = kit_seed(options_.seed, class_id, level, kit);
    // Seeded before creation, so any random draw while creating and levelling the hero depends
    // only on class, level, kit and base seed.
    g.rng().seed(seed);
    g.player() = tw::Player();
    tw::create_character(g.services(), options_.race, class_id, HERO_NAME);
    tw::Player& p = g.player();
    // Up the levels the way kills raise them: each level-up grows the pools and seeds new skills.
    p.experience = g.assets().xp_for_level(level);
    g.level_manager()->check_level_up();
    if (options_.practice) practise_skills(p, level);
    // Practice may pay adept experience; the simulated character stays at the level asked for.
    p.experience = g.assets().xp_for_level(p.level);
    // Without a gear offset the hero keeps what character creation gave.
    if (options_.gear_offset) dress(p, level + *options_.gear_offset, seed);
    // Done last, so the hero starts full by the maximums that hold with the final level, practice
    // and gear, and carries no effect over from being built.
    p.current_hp = p.max_hp;
    p.current_mp = p.max_mp;
    p.buffs = Json::array();
    p.debuffs = Json::array();
    p.active_effects = Json::array();
    return p;
}

// Builds a hero on first use and keeps it. A cache miss has the side effects of build_hero() and a
// hit has none, which is why fight() calls this before it sets up the player and the seed. The
// reference lasts until drop_heroes() removes the entry.
const tw::Player& Simulator::hero(const std::string& class_id, int64_t level, int kit) {
    auto key = std::make_tuple(class_id, level, kit);
    auto it = heroes_.find(key);
    if (it == heroes_.end()) it = heroes_.emplace(key, std::make_unique<tw::Player>(build_hero(class_id, level, kit))).first;
    return *it->second;
}

// Keys sort by class, then level, then kit, so the smallest and largest int as kit enclose every
// kit of this class and level.
void Simulator::drop_heroes(const std::string& class_id, int64_t level) {
    auto first = heroes_.lower_bound(std::make_tuple(class_id, level, std::numeric_limits<int>::min()));
    auto last = heroes_.upper_bound(std::make_tuple(class_id, level, std::numeric_limits<int>::max()));
    heroes_.erase(first, last);
}

void Simulator::close_in(tw::Player& p, const RecordPtr& mob) {
    // A player whose foe stands beyond the weapon's reach walks toward it at the game's own walking pace,
    // as anyone at the keys would; a creature that keeps its distance is otherwise never struck.
    tw::Game& g = *game_;
    tw::CombatManager& combat = *g.combat_manager();
    if (!combat.in_combat || tw::get_int(*mob, "hp", 0) <= 0 || tw::get_str(*mob, "area_id") != p.area_id) return;
    tw::Entity hero_e(&p), foe(mob);
    // Reach counts as at least 1, so a hero already next to the creature does not try to step onto
    // it.
    if (combat.calculate_range(hero_e, foe) <= std::max<int64_t>(1, combat.get_equipped_weapon_range(hero_e))) return;
    auto sign = [](int64_t v) { return static_cast<int>((v > 0) - (v < 0)); };
    // Reduces the way to the creature to one step per axis. From (20,20) toward (23,21) both are
    // 1, and the steps tried are (1,1), (1,0) and (0,1). A missing grid field counts as the hero's
    // own position and gives 0.
    int dx = sign(tw::get_int(*mob, "grid_x", p.x) - p.x), dy = sign(tw::get_int(*mob, "grid_y", p.y) - p.y);
    // The diagonal first, else a straight step that still closes the gap.
    tw::MovementManager& feet = *g.movement_manager();
    for (auto [sx, sy] : {std::pair{dx, dy}, std::pair{dx, 0}, std::pair{0, dy}}) {
        if ((sx == 0 && sy == 0) || !feet.is_valid_position(p.x + sx, p.y + sy)) continue;
        // At most one step is attempted per call. The clock is passed along so that the game's own
        // movement timing decides whether the hero may move yet.
        feet.try_move(sx, sy, clock_ms_);
        return;
    }
}

FightResult Simulator::fight(const std::string& class_id, int64_t level, int64_t creature_level, int index) {
    return fight_roster(class_id, level, creature_level, pool(creature_level), index);
}

FightResult Simulator::fight_roster(const std::string& class_id, int64_t level, int64_t creature_level,
                                    const std::vector<Json>& roster, int index) {
    FightResult result;
    if (roster.empty()) return result;
    tw::Game& g = *game_;
    const tw::Player& start = hero(class_id, level, kit_of_fight(index));

    // A clean slate: the hero as built, ready skills, a fresh combat mind, an empty arena.
    tw::CombatManager& combat = *g.combat_manager();
    if (combat.in_combat) combat.end_combat();
    // (Worn gear sits in an ordered map that copies but does not copy-assign: move in a copy.)
    g.player() = tw::Player(start);
    tw::Player& p = g.player();
    // The worn and carried records are the fight's own, so nothing a fight writes on them lasts.
    for (auto& [slot, item] : p.equipment)
        if (item) item = std::make_shared<Json>(*item);
    for (RecordPtr& item : p.inventory)
        if (item) item = std::make_shared<Json>(*item);
    p.area_id = ARENA_ID;
    p.x = HERO_X;
    p.y = HERO_Y;
    for (const auto& [id, skill] : g.skill_manager()->all_skills()) skill->ticks_remaining = 0;
    combat.combat_ai = std::make_unique<tw::CombatAI>(g.services());
    combat.last_death = nullptr;
    tw::Area* arena = g.world().get_live_area(ARENA_ID);
    arena->mobs.clear();
    arena->items.clear();
    g.rng().seed(options_.seed + static_cast<uint32_t>(index));

    // The creature, spawned as the world spawns one: stamped at home, its loot rolled, its gear worn.
    Json definition = roster[static_cast<size_t>(g.rng().below(roster.size()))];
    std::string home = tw::get_str(definition, "_balance_home");
    definition.erase("_balance_home");
    definition["grid_x"] = FOE_X;
    definition["grid_y"] = FOE_Y;
    auto mob = std::make_shared<Json>(std::move(definition));
    g.assets().stamp_mob_spawn_fields(*mob, home, g.rng());
    (*mob)["original_area"] = ARENA_ID;
    (*mob)["area_id"] = ARENA_ID;
    tw::roll_mob_loot(*mob, *g.item_generator(), g.assets(), g.rng());
    g.assets().apply_mob_gear_bonuses(*mob);
    arena->mobs.push_back(mob);
    result.creature = tw::get_str(*mob, "name");
    result.creature_kind = result.creature + " (" + tw::get_str(*mob, "race", tw::get_str(*mob, "race_id")) + "/" +
                           tw::record_class_id(*mob).value_or("?") + ")";
    result.player_max_hp = p.max_hp;
    result.creature_max_hp = tw::get_int(*mob, "max_hp", 0);

    tw::SkillManager& skills = *g.skill_manager();
    tw::Entity hero_e(&p), foe(mob);
    const uint64_t first_line = g.message_serial();
    const int64_t round_ms = static_cast<int64_t>(std::nearbyint(g.config().tick_duration_ms()));
    const int64_t beat_ms = std::max<int64_t>(1, g.tick_manager().heartbeat_ms());
    // Hit-point losses of both sides since the last look.
    int64_t hero_hp = p.current_hp, foe_hp = tw::get_int(*mob, "hp", 0);
    auto tally = [&]() {
        int64_t now_hero = std::max<int64_t>(0, p.current_hp), now_foe = std::max<int64_t>(0, tw::get_int(*mob, "hp", 0));
        result.damage_taken += std::max<int64_t>(0, hero_hp - now_hero);
        result.damage_dealt += std::max<int64_t>(0, foe_hp - now_foe);
        hero_hp = now_hero;
        foe_hp = now_foe;
    };
    if (combat.initiate_combat(hero_e, mob)) {
        tally();
        while (combat.in_combat && result.rounds < options_.round_cap) {
            // The player's one skill of the round, chosen as a creature's mind would choose it.
            std::vector<tw::SkillPtr> own = skills.entity_skill_instances(hero_e);
            tw::SkillPtr pick = tw::choose_cast(own, hero_e, foe, g.rng(), true, combat.combat_ai->estimate());
            if (pick && !combat.skill_used_this_round) {
                bool self = pick->target_type == tw::TARGET_SELF || pick->target_type == tw::TARGET_ALLY;
                combat.player_use_skill_immediate(*pick, self ? hero_e : foe);
                tally();
            }
            if (!combat.in_combat) break;
            for (int64_t t = 0; t < round_ms; t += beat_ms) {
                clock_ms_ += beat_ms;
                close_in(p, mob);
                g.update(clock_ms_);
            }
            tally();
            ++result.rounds;
        }
    }
    bool hero_fell = !combat.last_death.is_null();
    bool foe_fell = tw::get_int(*mob, "hp", 0) <= 0;
    if (hero_fell) result.outcome = Outcome::loss;
    else if (foe_fell) result.outcome = Outcome::win;
    else if (combat.in_combat) result.outcome = Outcome::capped;
    else result.outcome = Outcome::parted;
    result.player_hp_frac = p.max_hp > 0 ? static_cast<double>(std::max<int64_t>(0, p.current_hp)) / p.max_hp : 0.0;

    if (options_.trace && index == 0) {
        uint64_t added = std::min<uint64_t>(g.message_serial() - first_line, g.messages().size());
        std::fprintf(stderr, "--- %s level %lld against %s level %lld (hp %lld / %lld)\n", class_id.c_str(),
                     static_cast<long long>(level), result.creature.c_str(), static_cast<long long>(creature_level),
                     static_cast<long long>(p.max_hp), static_cast<long long>(result.creature_max_hp));
        auto worn = [](const char* who, const std::string& slot, const Json& item) {
            std::string what = tw::get_str(item, "name");
            if (tw::get_str(item, "item_type") == "WEAPON")
                what += " " + std::to_string(tw::get_int(item, "min_damage", 0)) + "-" + std::to_string(tw::get_int(item, "max_damage", 0));
            else if (int64_t armor = tw::get_int(item, "armor_value", 0))
                what += " armour " + std::to_string(armor);
            if (const Json* bonus = tw::find_key(item, "bonus"); bonus && bonus->is_object() && !bonus->empty()) what += " " + bonus->dump();
            std::fprintf(stderr, "  %s %s: %s\n", who, slot.c_str(), what.c_str());
        };
        for (const auto& [slot, item] : start.equipment)
            if (item && item->is_object() && !tw::is_two_handed_lock(item)) worn("hero", slot, *item);
        if (const Json* gear = tw::find_key(*mob, "equipment"); gear && gear->is_object())
            for (const auto& [slot, item] : gear->items())
                if (item.is_object()) worn("creature", slot, item);
        std::fprintf(stderr, "  creature stats %s armour %lld hit %lld damage %lld\n", tw::find_key(*mob, "stats") ? tw::find_key(*mob, "stats")->dump().c_str() : "{}",
                     static_cast<long long>(tw::get_int(*mob, "armor", 0)), static_cast<long long>(tw::get_int(*mob, "hit_bonus", 0)),
                     static_cast<long long>(tw::get_int(*mob, "damage_bonus", 0)));
        for (size_t i = g.messages().size() - added; i < g.messages().size(); ++i)
            std::fprintf(stderr, "    %s\n", g.messages()[i].c_str());
    }

    // Leave nothing behind for the next fight.
    if (combat.in_combat) combat.end_combat();
    arena->mobs.clear();
    arena->items.clear();
    skills.forget_entity(mob);
    tw::release_mob_items(*mob, g.assets());
    return result;
}

// Plays the configured number of fights for one pairing and sums them. The totals are not averaged
// here; a mean needs the division by the matching count.
CellResult Simulator::run_cell(const std::string& class_id, int64_t level, int64_t creature_level) {
    CellResult cell;
    cell.class_id = class_id;
    cell.level = level;
    cell.creature_level = creature_level;
    cell.pool_size = pool(creature_level).size();
    // No creature of this level: the cell stays in the report with a pool size and fight count of
    // 0.
    if (cell.pool_size == 0) return cell;
    for (int i = 0; i < options_.fights; ++i) {
        FightResult f = fight(class_id, level, creature_level, i);
        ++cell.fights;
        // Taken from the first fight alone, while the creature's hit points are summed because
        // each fight may draw another creature.
        if (i == 0) cell.player_max_hp = f.player_max_hp;
        cell.creature_max_hp += f.creature_max_hp;
        cell.rounds += f.rounds;
        cell.damage_dealt += f.damage_dealt;
        cell.damage_taken += f.damage_taken;
        // The names refer to the stored entry, so counting here updates the cell itself.
        auto& [kind_fights, kind_wins] = cell.by_creature[f.creature_kind];
        ++kind_fights;
        if (f.outcome == Outcome::win) ++kind_wins;
        // Rounds and remaining hit points are also kept apart by outcome. Capped and parted fights
        // count among the fights but as neither win nor loss.
        switch (f.outcome) {
        case Outcome::win:
            ++cell.wins;
            cell.win_rounds += f.rounds;
            cell.win_hp_frac += f.player_hp_frac;
            break;
        case Outcome::loss:
            ++cell.losses;
            cell.loss_rounds += f.rounds;
            break;
        case Outcome::capped: ++cell.capped; break;
        case Outcome::parted: ++cell.parted; break;
        }
    }
    return cell;
}

// Plays every cell, class by class and level by level, and hands each finished cell to the
// callback before moving it into the report.
Report Simulator::run(const std::function<void(const CellResult&)>& progress) {
    Report report;
    report.options = options_;
    report.classes = chosen_classes();
    if (const Json* race = game_->assets().get_race(options_.race)) report.race_name = tw::get_str(*race, "name", options_.race);
    report.player_cap = player_cap();
    report.gear_multiplier = game_->combat_manager()->gear_multiplier();
    report.xp_multiplier = game_->combat_manager()->xp_multiplier();
    if (!report.classes.empty()) {
        // kills_to_next() works from the game's current player, so a hero of the first class is
        // put in place first. The kill counts are thus taken once with that hero and not per
        // class.
        game_->player() = tw::Player(hero(report.classes.front().first, options_.levels.empty() ? 1 : options_.levels.front()));
        for (int64_t level : options_.levels) report.kills_per_level[level] = kills_to_next(level);
    }
    // The timing starts after the preparation above, so it covers the fights and the building of
    // heroes that falls within them.
    auto t0 = std::chrono::steady_clock::now();
    for (const auto& [class_id, name] : report.classes) {
        for (int64_t level : options_.levels) {
            for (int64_t c : creature_levels(level)) {
                CellResult cell = run_cell(class_id, level, c);
                report.fights += cell.fights;
                if (progress) progress(cell);
                report.cells.push_back(std::move(cell));
            }
            // Done with this class and level: a long run keeps only the heroes it still needs.
            drop_heroes(class_id, level);
        }
    }
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return report;
}

std::vector<std::string> Simulator::pool_areas() const { return pool_areas_; }

std::vector<KindCell> Simulator::run_kinds(const std::function<void(const KindCell&)>& progress) {
    std::vector<KindCell> out;
    for (const auto& [class_id, name] : chosen_classes()) {
        for (int64_t level : options_.levels) {
            for (int64_t c : creature_levels(level)) {
                // The level's creatures by kind, in the order first met.
                std::vector<std::pair<std::string, std::vector<Json>>> kinds;
                for (const Json& mob : pool(c)) {
                    std::string kind = tw::get_str(mob, "name") + " (" + tw::get_str(mob, "race", tw::get_str(mob, "race_id")) +
                                       "/" + tw::record_class_id(mob).value_or("?") + ")";
                    auto it = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == kind; });
                    if (it == kinds.end()) kinds.push_back({kind, {mob}});
                    else it->second.push_back(mob);
                }
                for (const auto& [kind, roster] : kinds) {
                    KindCell cell{class_id, level, kind, c, 0, 0};
                    for (int i = 0; i < options_.fights; ++i) {
                        FightResult f = fight_roster(class_id, level, c, roster, i);
                        ++cell.fights;
                        if (f.outcome == Outcome::win) ++cell.wins;
                    }
                    if (progress) progress(cell);
                    out.push_back(std::move(cell));
                }
            }
            drop_heroes(class_id, level);
        }
    }
    return out;
}

}  // namespace balance
