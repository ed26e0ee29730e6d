/*
 * Measures which levels of the contract ladder have targets and reports the holes as text.
 * ladder_coverage runs the hunt and errand queries once per level and stores the counts;
 * ladder_gaps works from those counts alone, so it can be given hand-made coverage without a
 * world. ladder_problems chains the two over the full ladder and prefixes each line.
 * highest_quarry_level stands apart, scanning area rosters directly.
 */
#include "quests/ladder_coverage.hpp"

#include <algorithm>
#include <functional>

#include "data/utilities.hpp"
#include "quests/quest_items.hpp"
#include "quests/quest_targets.hpp"
#include "world/world.hpp"

namespace tw {

namespace {

// "5", "13-65", "10, 15-20": consecutive levels joined into ranges.
std::string level_ranges(const std::vector<int64_t>& levels, int64_t step) {
    // With step 1, levels 13, 14, 15, 20 become "13-15, 20"; with step 5, levels 15, 20, 25 become
    // "15-25". The input must be ascending, since each level is compared with its neighbour alone.
    std::string out;
    for (size_t i = 0; i < levels.size();) {
        size_t j = i;
        while (j + 1 < levels.size() && levels[j + 1] == levels[j] + step) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(levels[i]);
        if (j > i) out += "-" + std::to_string(levels[j]);
        // Continues after the last level of the run just written, so each level appears in one
        // range.
        i = j + 1;
    }
    return out;
}

}  // namespace

// Both ends are inclusive, and a `from` above `to` gives an empty list.
std::vector<RungCoverage> ladder_coverage(World& world, const AssetManager* assets, int64_t from, int64_t to) {
    std::vector<RungCoverage> out;
    for (int64_t level = from; level <= to; ++level) {
        RungCoverage rung;
        rung.level = level;
        rung.hunts = huntable(world, assets, level).size();
        rung.errands = errandable(world, assets, level).size();
        rung.milestone = is_milestone_level(level);
        // Champion counts stay 0 on other rungs, so a 0 there means "not asked" and must be read
        // together with the milestone flag.
        if (rung.milestone) {
            rung.champion_hunts = huntable(world, assets, level, true).size();
            rung.champion_errands = errandable(world, assets, level, true).size();
        }
        out.push_back(rung);
    }
    return out;
}

int64_t highest_quarry_level(World& world, const AssetManager* assets) {
    std::set<std::string> services = service_behaviors(assets);
    int64_t highest = 0;
    for (const std::string& area_id : world.all_area_ids()) {
        Json roster = world.peek_mob_definitions(area_id);
        // A settlement's whole roster is skipped, whatever its creatures' levels.
        if (is_settlement(roster, services)) continue;
        for (const Json& mob : roster) {
            const Json* level = find_key(mob, "level");
            if (!level || !level->is_number()) continue;
            // Each creature is tested against its own level, so the search is not tied to any
            // particular rung. A creature whose level is missing or not a number is passed over.
            int64_t own = as_int(*level, 0);
            if (is_eligible_quarry(mob, own, false, services)) highest = std::max(highest, own);
        }
    }
    return highest;
}

std::vector<std::string> ladder_gaps(const std::vector<RungCoverage>& coverage) {
    struct Gap {
        const char* what;
        std::function<bool(const RungCoverage&)> missing;
        int64_t step;         // levels this far apart join into one range
        const char* which;    // the kind of level, before "level"
    };
    // Each row pairs a test with the spacing of the levels it can report. The champion rows check
    // the milestone flag first, since ordinary rungs also hold 0 champions, and use
    // MILESTONE_EVERY as step because neighbouring milestones are that far apart and would not
    // join with step 1.
    const Gap gaps[] = {
        {"no hunt target", [](const RungCoverage& r) { return r.hunts == 0; }, 1, ""},
        {"no errand target", [](const RungCoverage& r) { return r.errands == 0; }, 1, ""},
        {"no champion to hunt", [](const RungCoverage& r) { return r.milestone && r.champion_hunts == 0; },
         MILESTONE_EVERY, "milestone "},
        {"no champion's object for an errand",
         [](const RungCoverage& r) { return r.milestone && r.champion_errands == 0; }, MILESTONE_EVERY, "milestone "},
    };
    std::vector<std::string> out;
    for (const Gap& gap : gaps) {
        std::vector<int64_t> levels;
        for (const RungCoverage& rung : coverage)
            if (gap.missing(rung)) levels.push_back(rung.level);
        if (levels.empty()) continue;
        // Rungs 5, 6 and 7 without hunts read "no hunt target at levels 5-7"; rung 5 alone reads
        // "no hunt target at level 5".
        out.push_back(std::string(gap.what) + " at " + gap.which + (levels.size() == 1 ? "level " : "levels ") +
                      level_ranges(levels, gap.step));
    }
    return out;
}

std::vector<std::string> ladder_problems(World& world, const AssetManager* assets) {
    std::vector<std::string> out;
    for (const std::string& gap : ladder_gaps(ladder_coverage(world, assets, TRACK_START_LEVEL, MAX_TRACK_LEVEL)))
        out.push_back("contract ladder: " + gap);
    return out;
}

}  // namespace tw
