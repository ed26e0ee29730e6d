/*
 * Turns authored creature rosters into hunt offers. The core is one walk over the areas: it reads
 * the service behaviours once, drops every area whose roster holds a service character, and hands
 * the creatures that pass the eligibility test to a visitor. The offer list is one such visitor,
 * keeping the first creature of each kind, and the random pick draws from that list. Nothing is
 * cached, so each query walks the areas again.
 */
#include "quests/quest_targets.hpp"

#include "data/assets.hpp"
#include "data/random_source.hpp"
#include "data/utilities.hpp"
#include "quests/journal.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// Roamers cross areas and portals: a giver could never say where to look, so they are never named.
constexpr const char* ROAMING_MOVEMENT = "EXPLORE";

// Calls `f` for each creature record of a roster given as id -> record or as a list.
template <class F>
void for_each_record(const Json& roster, F&& f) {
    // Iterating a JSON object yields its values, so one loop serves both shapes; a null or scalar
    // roster visits nothing.
    if (!roster.is_object() && !roster.is_array()) return;
    for (const Json& mob : roster)
        if (mob.is_object()) f(mob);
}

}  // namespace

std::set<std::string> service_behaviors(const AssetManager* assets) {
    std::set<std::string> out;
    // With an empty set no area counts as a town and no creature is ruled out as a service
    // character.
    if (!assets || !assets->mob_behaviors.is_object()) return out;
    for (auto it = assets->mob_behaviors.begin(); it != assets->mob_behaviors.end(); ++it)
        if (get_str(it.value(), "category") == SERVICE_CATEGORY) out.insert(it.key());
    return out;
}

bool is_champion(const Json& mob) {
    // A proper name made only of blanks does not count.
    return is_truthy(mob, "elite") && !trim(get_str(mob, "proper_name")).empty();
}

bool is_settlement(const Json& roster, const std::set<std::string>& services) {
    bool town = false;
    for_each_record(roster, [&](const Json& mob) { town = town || services.count(get_str(mob, "behavior")) > 0; });
    return town;
}

bool is_eligible_quarry(const Json& mob, int64_t level, bool champion, const std::set<std::string>& services) {
    if (!mob.is_object()) return false;
    if (get_str(mob, "movement") == ROAMING_MOVEMENT) return false;
    if (services.count(get_str(mob, "behavior"))) return false;
    const Json* own = find_key(mob, "level");
    // A missing or non-numeric level never matches, so such a record cannot be offered at any
    // rung.
    if (!own || !own->is_number() || as_int(*own, 0) != level) return false;
    return !champion || is_champion(mob);
}

void for_each_quarry(World& world, const AssetManager* assets, int64_t level, bool champion,
                     const QuarryVisitor& visit) {
    std::set<std::string> services = service_behaviors(assets);
    for (const std::string& area_id : world.all_area_ids()) {
        // The roster is local to this pass, so a visitor must copy whatever it keeps from the
        // record.
        Json roster = world.peek_mob_definitions(area_id);
        if (is_settlement(roster, services)) continue;  // a hunt never sends the player into a town
        for_each_record(roster, [&](const Json& mob) {
            if (is_eligible_quarry(mob, level, champion, services)) visit(mob, area_id);
        });
    }
}

std::vector<HuntTarget> huntable(World& world, const AssetManager* assets, int64_t level, bool champion) {
    std::vector<HuntTarget> out;
    std::set<std::string> offered;
    for_each_quarry(world, assets, level, champion, [&](const Json& mob, const std::string& area_id) {
        std::string kind = *creature_kind(mob);
        // The insert fails for a kind already offered, which keeps the name and area of its first
        // placement.
        if (!offered.insert(kind).second) return;
        std::string name = trim(get_str(mob, "name"));
        out.push_back(HuntTarget{kind, name.empty() ? "?" : name, level, area_id});
    });
    return out;
}

std::optional<HuntTarget> pick_hunt_target(World& world, const AssetManager* assets, int64_t level, RandomSource& rng,
                                           bool champion) {
    std::vector<HuntTarget> offers = huntable(world, assets, level, champion);
    if (offers.empty()) return std::nullopt;
    // A single offer takes no draw, so the random sequence does not advance here.
    if (offers.size() == 1) return offers.front();
    return rng.choice(offers);
}

}  // namespace tw
