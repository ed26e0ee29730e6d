#pragma once
// A headless game for fights, on the skills test world: every swing lands (no misses, dodges or
// criticals unless a test scripts them), bare hands deal 4, and the player can be armed with a slashing
// main-hand blade and a stabbing off-hand knife whose verbs tell the two hands apart in the log.
#include <memory>
#include <string>
#include <vector>

#include "actors/player.hpp"
#include "combat/combat_manager.hpp"
#include "skill_fixture.hpp"

namespace tw::test {

inline const char* SURE_HIT_COMBAT_CONFIG = R"({
  "hit_miss": {"base_hit_chance": 100, "min_hit_chance": 100, "max_hit_chance": 100, "critical_miss_threshold": 0},
  "dodge": {"base_dodge_chance": 0, "max_dodge_chance": 0, "capbreak_dodge_chance": 0},
  "critical_hits": {"base_crit_chance": 0, "max_crit_chance": 0, "mob_crit_per_gap_level": 0},
  "damage": {"unarmed_min_damage": 4, "unarmed_max_damage": 4},
  "skill_subtypes": {"prayer": {"shared_lockout_ticks": 2}}
})";

class CombatWorld : public SkillWorld {
public:
    CombatWorld() {
        write("combat_config.json", SURE_HIT_COMBAT_CONFIG);
        hub();
    }
    // Starts the game with a random source that plays what a test scripts, then a fixed seed.
    Game& begin(const std::string& class_id = "000", int64_t level = 1) {
        start(class_id, level);
        rng->lenient = true;
        place("test-hub", 10, 10);
        return *game;
    }
    CombatManager& combat() { return *game->combat_manager(); }

    static RecordPtr weapon(const std::string& id, int damage, const std::string& type, const std::string& verb) {
        return std::make_shared<Json>(Json{{"id", id},       {"name", id},         {"item_type", "WEAPON"},
                                           {"min_damage", damage}, {"max_damage", damage}, {"damage_type", type},
                                           {"verb", verb},   {"range", 1}});
    }
    void arm_main(int damage = 10) { player().equipment["mainhand"] = weapon("blade", damage, "slash", "slashes"); }
    void arm_off(int damage = 6) { player().equipment["offhand"] = weapon("knife", damage, "stab", "stabs"); }

    // How many log lines since `from` contain `text`.
    int count_since(uint64_t from, const std::string& text) const {
        int n = 0;
        for (const std::string& line : messages_since(from))
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
    bool said_since(uint64_t from, const std::string& text) const { return count_since(from, text) > 0; }
    uint64_t mark() const { return game->message_serial(); }
};

}  // namespace tw::test
