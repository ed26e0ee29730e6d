// Driver commands for the shape of the world as a whole: which areas lie where with their level bands,
// and how much of the contract ladder the authored creatures serve.
#include "driver.hpp"

#include "data/utilities.hpp"
#include "quests/ladder_coverage.hpp"
#include "quests/quest_types.hpp"
#include "world/world.hpp"

namespace twdrive {

namespace {

// An area that cannot be loaded is still listed, with its id, its cell and "loads" false. One that
// loads has no "loads" key, so its absence means success.
Answer area_entry(tw::World& world, const std::string& id, const tw::Cell& cell) {
    Answer e;
    e["id"] = id;
    e["cell"] = {cell.first, cell.second};
    const tw::Area* area = world.preload_area(id);
    if (!area) {
        e["loads"] = false;
        return e;
    }
    e["name"] = area->name;
    // The level band is optional: areas without a range object have neither key, instead of a
    // misleading zero.
    if (area->level_range.is_object()) {
        e["min_level"] = tw::get_int(area->level_range, "min_level");
        e["max_level"] = tw::get_int(area->level_range, "max_level");
    }
    return e;
}

Answer regions_command(Driver& d, const Args&) {
    tw::World& world = d.game().world();
    Answer a;
    a["ok"] = true;
    Answer main = Answer::array(), portal = Answer::array();
    // Every area in both grids goes through preload_area, so this command may load the whole world
    // and is heavier than a plain listing.
    for (const auto& [cell, id] : world.world_grid()) main.push_back(area_entry(world, id, cell));
    for (const auto& [cell, id] : world.limbo_grid()) portal.push_back(area_entry(world, id, cell));
    a["main_grid"] = main;
    a["portal_only"] = portal;
    return a;
}

// Both bounds are optional: with only the first given, the range runs from there to the highest
// track level.
Answer ladder_command(Driver& d, const Args& args) {
    int64_t from = args.size() > 0 ? int_arg(args, 0, "from") : tw::TRACK_START_LEVEL;
    int64_t to = args.size() > 1 ? int_arg(args, 1, "to") : tw::MAX_TRACK_LEVEL;
    // The order matters: once from is at least 1 and to is not below it, the subtraction can
    // neither go negative nor overflow. The limit bounds the work ladder_coverage is asked to do.
    if (from < 1 || to < from || to - from > 1000) return error("levels must run upwards from 1, at most 1000 of them");
    std::vector<tw::RungCoverage> rungs = tw::ladder_coverage(d.game().world(), &d.game().assets(), from, to);
    Answer a;
    a["ok"] = true;
    Answer list = Answer::array();
    for (const tw::RungCoverage& r : rungs) {
        Answer e = {{"level", r.level}, {"hunts", r.hunts}, {"errands", r.errands}};
        // The champion counts appear only on milestone rungs; on others the keys are absent, not
        // zero.
        if (r.milestone) {
            e["champion_hunts"] = r.champion_hunts;
            e["champion_errands"] = r.champion_errands;
        }
        list.push_back(e);
    }
    a["rungs"] = list;
    // Worked out from the same rungs, so gaps outside the requested levels are not reported.
    a["gaps"] = tw::ladder_gaps(rungs);
    return a;
}

}  // namespace

void add_world_map_commands(Driver& driver) {
    driver.add("regions", "regions", regions_command);
    driver.add("ladder", "ladder [from to]", ladder_command);
}

}  // namespace twdrive
