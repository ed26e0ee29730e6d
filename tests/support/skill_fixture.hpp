/*
 * Lays out a scratch data folder from inline JSON, builds a real Game on it and gives tests short
 * ways to reach the player, the managers and the message log. Control runs one way: the
 * constructor writes the files, a test may change them or add a map, start points the base folder
 * there and builds the game, and the accessors then work on that game. Creature records are shared
 * with the area that holds them, so a test can watch what play does to them.
 */
#pragma once
// A headless game over a small scratch data folder made for skills: a handful of skills of every kind,
// a fighter and a mage class, a human and a rat race, stats that say which damage types they power,
// and a scripted random source of play. Tests replace any data file before `start`.
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "combat/resolver.hpp"
#include "fixture_assets.hpp"
#include "scripted_random.hpp"
#include "shell/game.hpp"
#include "services/game_services.hpp"
#include "shell/paths.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"
#include "test_support.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"
#include "world_fixture.hpp"

namespace tw::test {

// No damage type is listed under two stats, so moving one stat affects a known set of skills: fire
// (bolt, spark, flick, arc) goes with smarts, slash (jab, strike) with brawn and pierce (gnaw)
// with agility. Keep the lists disjoint when adding a type.
inline const char* SKILL_STATS = R"({"stats": [
  {"id": "brawn", "per_point_bonuses": {"physical_damage_pct": 0.03}, "damage_types": ["slash", "chop", "blunt", "physical"]},
  {"id": "agility", "per_point_bonuses": {"hit_chance_pct": 1.5, "evasion_pct": 1.0, "dodge_chance_pct": 0.5,
   "dodge_reduction_pct": 0.25, "crit_chance_pct": 0.5, "physical_damage_pct": 0.025}, "damage_types": ["stab", "pierce"]},
  {"id": "fitness", "per_point_bonuses": {"hp_max": 1.0}},
  {"id": "smarts", "per_point_bonuses": {"spell_damage_pct": 0.03, "crit_chance_pct": 0.4, "mp_max": 2.0},
   "damage_types": ["fire", "cold"]},
  {"id": "sense", "per_point_bonuses": {"spell_damage_pct": 0.03, "crit_chance_pct": 0.4, "mp_max": 1.5},
   "damage_types": ["holy"]},
  {"id": "presence"},
  {"id": "fortune", "per_point_bonuses": {"crit_chance_pct": 0.15, "crit_damage_pct": 0.01}}
]})";

// Where a record gives a damage or healing range, both ends are equal (bolt is 10 to 10), so the
// base amount has no spread and tests can name exact results. Plea and vow differ only in id and
// name, and are tied together by the prayer subtype. Flick writes its resource as "MP" where the
// other spells use lower case.
inline const char* SKILL_RECORDS = R"([
  {"skill_id": "bolt", "name": "Bolt", "skill_type": "damage", "category": "spell", "resource_type": "mp",
   "resource_cost": 15, "min_damage": 10, "max_damage": 10, "damage_per_level": 2, "damage_type": "fire",
   "range": 5, "cooldown_ticks": 2},
  {"skill_id": "spark", "name": "Spark", "skill_type": "damage", "category": "spell", "resource_type": "mp",
   "resource_cost": 5, "min_damage": 4, "max_damage": 4, "damage_type": "fire", "range": 5},
  {"skill_id": "flick", "name": "Flick", "skill_type": "damage", "category": "spell", "resource_type": "MP",
   "resource_cost": 1, "min_damage": 2, "max_damage": 2, "damage_type": "fire", "range": 5},
  {"skill_id": "jab", "name": "Jab", "skill_type": "damage", "min_damage": 4, "max_damage": 4,
   "damage_type": "slash", "cooldown_ticks": 2},
  {"skill_id": "strike", "name": "Strike", "skill_type": "damage", "weapon_strike_multiplier": 2.0,
   "damage_type": "slash"},
  {"skill_id": "arc", "name": "Arc", "skill_type": "damage", "category": "spell", "min_damage": 40,
   "max_damage": 40, "damage_type": "fire", "range": 6, "aoe_shape": "chain", "aoe_size": 3,
   "chain_falloff": 0.5},
  {"skill_id": "mend", "name": "Mend", "skill_type": "healing", "target_type": "self", "category": "spell",
   "resource_type": "mp", "resource_cost": 3, "min_healing": 10, "max_healing": 10, "range": 0},
  {"skill_id": "plea", "name": "Plea", "skill_type": "healing", "target_type": "self", "min_healing": 5,
   "max_healing": 5, "subtype": "prayer", "cooldown_ticks": 1},
  {"skill_id": "vow", "name": "Vow", "skill_type": "healing", "target_type": "self", "min_healing": 5,
   "max_healing": 5, "subtype": "prayer", "cooldown_ticks": 1},
  {"skill_id": "ward", "name": "Ward", "skill_type": "buff", "target_type": "self", "effect_type": "armor",
   "effect_value": 3, "duration_ticks": 5, "maintained": true},
  {"skill_id": "ambush", "name": "Ambush", "skill_type": "damage", "weapon_strike_multiplier": 3.0,
   "requires_hidden": true},
  {"skill_id": "evade", "name": "Evade", "skill_type": "passive_modifier", "target_type": "passive",
   "modifier": "dodge", "effect_value": 10},
  {"skill_id": "leech", "name": "Leech", "skill_type": "passive_modifier", "target_type": "passive",
   "modifier": "lifesteal", "effect_value": 10},
  {"skill_id": "second", "name": "Second Swing", "skill_type": "passive_extra_attack", "target_type": "passive",
   "ramp_span": 20},
  {"skill_id": "twin", "name": "Twin Blades", "skill_type": "passive_dual_wield", "target_type": "passive"},
  {"skill_id": "pick", "name": "Pick Lock", "skill_type": "pick_lock", "target_type": "self", "range": 0},
  {"skill_id": "gnaw", "name": "Gnaw", "skill_type": "damage", "min_damage": 3, "max_damage": 3,
   "damage_type": "pierce", "cooldown_ticks": 4}
])";

// Leech, ambush, twin and pick are listed by no class here and by no race below, so a character
// does not get them from these tables. Bolt is listed twice with different numbers, 10 for the
// mage and 4 for the human race.
inline const char* SKILL_CLASSES = R"([
  {"id": "000", "name": "Fighter", "player_allowed": true, "skills": {"jab": 1, "strike": 1, "evade": 3,
   "second": 10, "plea": 1, "vow": 2, "ward": 1}},
  {"id": "001", "name": "Mage", "player_allowed": true, "mp_per_level": 4, "stat_modifiers": {"smarts": 3},
   "skills": {"bolt": 10, "spark": 1, "flick": 1, "mend": 3, "arc": 1}},
  {"id": "100", "name": "Vermin", "skills": {"second": 10, "evade": 1}}
])";

// The offhand slot accepts a weapon as well as an offhand item, so a human can hold two weapons.
// The rat has no equipment layout.
inline const char* SKILL_RACES = R"([
  {"id": "000", "name": "Human", "player_allowed": true, "base_mp": 40,
   "equipment_layout": [{"slot_id": "mainhand", "accepts": ["weapon"]}, {"slot_id": "offhand", "accepts": ["offhand", "weapon"]}],
   "skills": {"bolt": 4}},
  {"id": "100", "name": "Rat", "skills": {"gnaw": 1}}
])";

// The shared prayer lockout of 2 ticks is longer than the 1-tick cooldown of plea and vow, which
// lets a test tell the two apart.
inline const char* SKILL_COMBAT_CONFIG = R"({
  "critical_hits": {"base_crit_chance": 5, "max_crit_chance": 50},
  "skill_subtypes": {"prayer": {"shared_lockout_ticks": 2}}
})";

class SkillWorld {
public:
    SkillWorld() {
        std::filesystem::path data = copy_basic_fixture(dir);
        write("stat_definitions.json", SKILL_STATS);
        write("skills.json", SKILL_RECORDS);
        write("classes.json", SKILL_CLASSES);
        write("races.json", SKILL_RACES);
        write("combat_config.json", SKILL_COMBAT_CONFIG);
    }
    ~SkillWorld() {
        // The game goes while the base folder still points at the scratch copy, so its teardown
        // never runs against the real folders.
        game.reset();
        // If start was never called, old_base_ is still empty and must not be put in place of the
        // real base folder.
        if (started_) paths::set_base_dir(old_base_);
    }
    // Replaces a data file before the game starts.
    void write(const std::string& file, const std::string& text) {
        // The old file is removed first, so the new text lands in a new file and nothing of the
        // old one remains. A name that does not exist yet is no error.
        std::filesystem::remove(dir.path() / "data" / file);
        dir.write("data/" + file, text);
    }
    // An open grass hub (the start area) with nothing in it; creatures are placed with `add_mob`.
    void hub() {
        // The world has the single cell 0,0, and the empty picture pads out to a 40 by 40 grid of
        // grass.
        dir.write("areas/tarnwick.world", R"({"areas": {"0,0": "test-hub"}})");
        dir.write("areas/test-hub.area", ascii_area({}));
    }
    // Builds the game; the player becomes a level-`level` character of the class, with full pools.
    Game& start(const std::string& class_id = "000", int64_t level = 1) {
        // The old base is saved before it is changed. Call start once per object: a second call
        // would save the scratch folder as the one to return to.
        old_base_ = paths::get_base_dir();
        paths::set_base_dir(dir.path());
        started_ = true;
        auto scripted = std::make_unique<ScriptedRandom>();
        // The raw pointer is taken before the move, which leaves scripted empty. The game owns the
        // source from then on, so rng is good only while the game lives.
        rng = scripted.get();
        {
            CaptureStdout quiet;
            game = std::make_unique<Game>(true, nullptr, std::move(scripted));
        }
        Player& p = player();
        // Class and level are set before update_stats, which works from them. The proficiency
        // table is then emptied, so that nothing from the character the game was built with
        // survives, and filled again for the new class.
        p.char_class = class_id;
        p.level = level;
        p.update_stats(game->assets());
        p.skill_proficiency = Json::object();
        skills().sync_proficiency(p);
        return *game;
    }

    Player& player() { return game->player(); }
    Entity hero() { return Entity(&game->player()); }
    GameServices& services() { return game->services(); }
    SkillManager& skills() { return *game->skill_manager(); }
    CombatResolver& resolver() { return *game->resolver(); }
    SkillPtr skill(const std::string& id) { return skills().get_skill(id); }
    // A creature record (level 1, 50 hit points, the rat race and vermin class unless given).
    RecordPtr mob(const std::string& json = "{}") {
        auto rec = std::make_shared<Json>(Json::parse(R"({"name": "rat", "race": "100", "class_type": "100",
                                                          "level": 1, "hp": 50, "max_hp": 50})"));
        Json extra = Json::parse(json);
        // Top-level keys replace the defaults one by one, and a nested value is replaced whole.
        // For example {"hp": 5} gives a creature with 5 of 50 hit points, because max_hp keeps its
        // default.
        for (auto it = extra.begin(); it != extra.end(); ++it) (*rec)[it.key()] = it.value();
        return rec;
    }
    // Puts the player on a tile of an area (needs `hub`).
    void place(const std::string& area, int x, int y) { game->movement_manager()->place_player(area, x, y); }
    // A creature standing on a tile of the current area (needs `hub`).
    RecordPtr add_mob(int64_t x, int64_t y, const std::string& json = "{}") {
        RecordPtr rec = mob(json);
        (*rec)["grid_x"] = x;
        (*rec)["grid_y"] = y;
        // The area and the caller hold the same record, so a change made through either shows in
        // both.
        game->world().current_area()->mobs.push_back(rec);
        return rec;
    }
    // Needs at least one message in the log.
    const std::string& last_message() const { return game->messages().back(); }
    // Every message added since `from` (a message serial taken earlier).
    std::vector<std::string> messages_since(uint64_t from) const {
        uint64_t now = game->message_serial();
        std::vector<std::string> out;
        const auto& all = game->messages();
        // The serial difference is how many messages were added, but the log may hold fewer, so
        // the count is capped at its size. With from 7 and a serial of 10, the last three entries
        // are returned, oldest first.
        uint64_t count = std::min<uint64_t>(now - from, all.size());
        for (uint64_t i = all.size() - count; i < all.size(); ++i) out.push_back(all[i]);
        return out;
    }

    // Declared before the game, so the folder is destroyed after it.
    TempDir dir;
    std::unique_ptr<Game> game;
    ScriptedRandom* rng = nullptr;

private:
    std::filesystem::path old_base_;
    bool started_ = false;
};

}  // namespace tw::test
