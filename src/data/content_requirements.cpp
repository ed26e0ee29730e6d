/*
 * Checks the loaded assets against fixed id tables and collects a readable message for each failed
 * check. Nothing stops at the first problem, so a single call reports every gap, in the order the
 * checks run. The assets are only read through a const reference, so they must already be loaded
 * when this is called.
 */
#include "data/content_requirements.hpp"

#include <set>

#include <nlohmann/json.hpp>

#include "data/assets.hpp"
#include "data/utilities.hpp"
#include "rules/combat_formulas.hpp"

namespace tw {

namespace {

// Behaviour and movement ids the creature rules act on.
const char* const REQUIRED_BEHAVIORS[] = {"NORMAL", "AGGRESSIVE", "GUARD", "LEADER", "HELPFUL", "WIMPY"};
// Kept apart from the table above because these must also carry the category "service", not merely
// exist.
const char* const SERVICE_BEHAVIORS[] = {"SHOPKEEPER", "QUESTGEAR", "LOREKEEPER", "WITCH",
                                         "HEALER",     "TRAINER",   "MOBMASTER",  "QUESTMASTER"};
const char* const REQUIRED_MOVEMENTS[] = {"STATIC", "WANDER", "EXPLORE", "SWIMMER", "AQUATIC",
                                          "SLOW",   "CHASE",  "FLEE",    "RETURNING"};
const char* const REQUIRED_SKILLS[] = {"0024", "skill_stealth"};

}  // namespace

std::vector<std::string> missing_required_content(const AssetManager& assets) {
    std::vector<std::string> out;
    // The id is "00" plus one digit, giving "000" to "007"; a bound above 9 would build
    // four-character ids such as "0010".
    for (int i = 0; i <= 7; ++i) {
        std::string id = "00" + std::to_string(i);
        if (!assets.get_class(id)) out.push_back("class '" + id + "' is missing");
    }
    if (!assets.get_race("000")) out.push_back("race '000' is missing");

    // The name is lower-cased before the search, so "Old Shrine" passes; a missing record gets
    // only the first message.
    const Json* shrine = assets.get_terrain("001");
    if (!shrine) out.push_back("terrain '001' (the shrine) is missing");
    else if (to_lower(get_str(*shrine, "name")).find("shrine") == std::string::npos)
        out.push_back("terrain '001' is not a shrine (its name does not say so)");
    // Water must let through a mover with both traits and stop one with none, so plain ground
    // fails the second half.
    for (const char* water : {"006", "017"}) {
        const Json* t = assets.get_terrain(water);
        if (!t) out.push_back(std::string("terrain '") + water + "' (water) is missing");
        else if (!assets.is_terrain_passable(water, {"swimming", "waterbreath"}) || assets.is_terrain_passable(water, {}))
            out.push_back(std::string("terrain '") + water + "' is not water (swimmers must pass, walkers must not)");
    }

    for (const char* skill : REQUIRED_SKILLS)
        if (!assets.get_skill(skill)) out.push_back(std::string("skill '") + skill + "' is missing");

    // Race "000" is checked even without the player_allowed flag; other races lacking it count as
    // not playable and are skipped.
    for (auto it = assets.races.begin(); it != assets.races.end(); ++it) {
        if (it.key() != "000" && !get_bool(it.value(), "player_allowed", false)) continue;
        for (const char* slot : {"mainhand", "offhand"})
            if (!assets.get_slot_def(it.key(), slot))
                out.push_back("race '" + it.key() + "' has no '" + slot + "' slot");
    }

    for (const char* b : REQUIRED_BEHAVIORS)
        if (!assets.is_valid_behavior(b)) out.push_back(std::string("behaviour '") + b + "' is missing");
    for (const char* b : SERVICE_BEHAVIORS) {
        const Json* rec = assets.get_behavior(b);
        if (!rec) out.push_back(std::string("behaviour '") + b + "' is missing");
        else if (get_str(*rec, "category") != "service")
            out.push_back(std::string("behaviour '") + b + "' is not in the category 'service'");
    }
    for (const char* m : REQUIRED_MOVEMENTS)
        if (!assets.get_movement_type(m)) out.push_back(std::string("movement type '") + m + "' is missing");

    std::set<std::string> stats = assets.stat_ids();
    for (std::string_view stat : STAT_NAMES)
        if (!stats.count(std::string(stat))) out.push_back("stat '" + std::string(stat) + "' is missing");
    // The null test comes first because the second lookup dereferences tiers; either failure gives
    // the same message.
    const Json* tiers = find_key(assets.game_constants, "stat_roll_tiers");
    if (!tiers || !find_key(*tiers, "normal")) out.push_back("stat_roll_tiers has no 'normal' tier");
    return out;
}

}  // namespace tw
