/*
 * Compares the player's experience with the curve held by the asset manager and raises levels one
 * at a time until the next threshold is out of reach. Each raise sets the level number first, then
 * the pools, traits and proficiencies that depend on it, then posts the messages and new skills.
 * Experience is a running total that is compared, not spent, and reclaiming a grave feeds the same
 * check.
 */
#include "combat/level_manager.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/entity_resources.hpp"
#include "data/utilities.hpp"
#include "quests/quest_types.hpp"
#include "services/game_services.hpp"
#include "skills/skill.hpp"
#include "skills/skill_manager.hpp"

namespace tw {

namespace {

// The most levels one award may raise: a guard against a broken curve, far above any real award.
constexpr int MAX_LEVELS_PER_CHECK = 10000;

}  // namespace

LevelManager::LevelManager(GameServices& services) : services_(services) {}

int64_t LevelManager::calculate_xp_for_level(int64_t level) const {
    AssetManager* assets = services_.assets();
    return assets ? assets->xp_for_level(level) : 0;
}

bool LevelManager::at_level_cap() const {
    Player* p = services_.player();
    AssetManager* assets = services_.assets();
    // Without a player or assets the answer is true, so callers raise nothing.
    if (!p || !assets) return true;
    int64_t cap = assets->max_level();
    return cap > 0 && p->level >= cap;
}

void LevelManager::check_level_up() {
    Player* p = services_.player();
    AssetManager* assets = services_.assets();
    if (!p || !assets) return;
    for (int i = 0; i < MAX_LEVELS_PER_CHECK; ++i) {
        if (at_level_cap()) return;
        int64_t need = calculate_xp_for_level(p->level + 1);
        // A curve that does not rise any more would pay out levels for nothing.
        if (need <= calculate_xp_for_level(p->level) && p->level >= 1) return;
        // Nothing is subtracted on a raise: with thresholds of 100 for level 2, 250 for 3 and 500
        // for 4, a level 1 player holding 260 passes twice and stops at level 3.
        if (p->experience < need) return;
        raise_one_level();
    }
}

void LevelManager::level_up_player() {
    // The cap holds however a level is asked for.
    if (at_level_cap()) return;
    // This raise is not measured against experience; the check after it adds further levels only
    // where the experience pays for them.
    raise_one_level();
    check_level_up();
}

void LevelManager::raise_one_level() {
    Player* p = services_.player();
    AssetManager* assets = services_.assets();
    if (!p || !assets) return;
    int64_t previous = p->level;
    p->level = saturating_add(p->level, 1);
    // The level must already be the new one, since the gain is this level's pools less those of
    // the level below.
    auto [hp, mp] = update_health_and_mana();
    p->refresh_traits(*assets);
    if (SkillManager* skills = services_.skill_manager()) skills->sync_proficiency(*p);
    // Levels raised by one award share one banner: its skills gather while the clock has not moved.
    int64_t now = services_.now_ms();
    if (now != last_level_up_ms_) last_learned_.clear();
    last_level_up_ms_ = now;
    last_level_reached_ = p->level;
    services_.add_message("<gold>Congratulations! You have reached level " + std::to_string(p->level) + "!</gold>");
    if (hp > 0)
        services_.add_message("<gold>You gained </gold><green>" + std::to_string(hp) + "</green><gold> hit points!</gold>");
    if (mp > 0)
        services_.add_message("<gold>You gained </gold><green>" + std::to_string(mp) + "</green><gold> mana points!</gold>");
    announce_new_skills(previous);
}

void LevelManager::announce_new_skills(int64_t previous_level) {
    Player* p = services_.player();
    SkillManager* skills = services_.skill_manager();
    if (!p || !skills) return;
    std::set<std::string> before;
    for (const SkillPtr& s : skills->get_skills_for_character(p->char_class, p->race, previous_level))
        if (s) before.insert(s->skill_id);
    for (const SkillPtr& s : skills->get_skills_for_character(p->char_class, p->race, p->level)) {
        if (!s || before.count(s->skill_id)) continue;
        std::string name = s->name.empty() ? s->skill_id : s->name;
        // The stored name is raw; markup is escaped only for the log line.
        last_learned_.push_back(name);
        services_.add_message("<gold>You have learned </gold><green>" + escape_markup(name) + "</green><gold>!</gold>");
        // The player's own instance (the one that cools down), for the bar.
        if (SkillPtr mine = skills->entity_skill_instance(Entity(p), s->skill_id)) services_.offer_learned_skill(mine);
    }
}

std::pair<int64_t, int64_t> LevelManager::update_health_and_mana() {
    Player* p = services_.player();
    AssetManager* assets = services_.assets();
    if (!p || !assets) return {0, 0};
    int64_t new_hp = assets->max_hp(*p), new_mp = assets->max_mp(*p);
    // The level is lowered for a moment so that the same formulas answer for the level below.
    p->level -= 1;
    int64_t old_hp = assets->max_hp(*p), old_mp = assets->max_mp(*p);
    p->level += 1;
    int64_t hp_gain = new_hp - old_hp, mp_gain = new_mp - old_mp;
    // Only the difference is added, which keeps whatever else the maximum holds: if the formula
    // goes from 50 to 58, a player at 40 of 70 ends at 48 of 78.
    p->max_hp = saturating_add(p->max_hp, hp_gain);
    p->current_hp = std::min(p->max_hp, saturating_add(p->current_hp, hp_gain));
    p->max_mp = std::max<int64_t>(0, saturating_add(p->max_mp, mp_gain));
    p->current_mp = std::min(p->max_mp, std::max<int64_t>(0, saturating_add(p->current_mp, mp_gain)));
    return {hp_gain, mp_gain};
}

int64_t LevelManager::reclaim_grave() {
    Player* p = services_.player();
    if (!p || !p->grave.is_object()) return 0;
    const Json& grave = p->grave;
    if (get_str(grave, "area") != p->area_id) return 0;
    const Json* gx = find_key(grave, "x");
    const Json* gy = find_key(grave, "y");
    if (!gx || !gy || !gx->is_number() || !gy->is_number()) return 0;
    if (std::max(std::llabs(as_int(*gx) - p->x), std::llabs(as_int(*gy) - p->y)) > 1) return 0;
    // The amount must be read before the grave is cleared, because `grave` refers to that very
    // field.
    int64_t xp = std::max<int64_t>(0, get_int(grave, "xp", 0));
    p->grave = nullptr;
    if (xp <= 0) {
        services_.add_message("You stand at your grave, but there is nothing left to reclaim.");
        return 0;
    }
    p->experience = saturating_add(p->experience, xp);
    services_.add_message("You reclaim " + std::to_string(xp) + " experience from your grave.");
    // The experience went straight into the field, so the level check has to be called here.
    check_level_up();
    return xp;
}

}  // namespace tw
