// Driver commands for the world's creatures: a listing per area, and many rounds at once with a check
// that every creature stands on a tile of its own where it may stand.
#include <chrono>
#include <map>
#include <set>

#include "driver.hpp"

#include "actors/mob_manager.hpp"
#include "data/utilities.hpp"
#include "shell/tick_manager.hpp"
#include "world/world.hpp"

namespace twdrive {

namespace {

// Lists an area's creatures and runs many rounds at once, then checks where the creatures stand.
// Both commands turn a mob record into an answer the same way, so an entry in the problem list has
// the listing's fields plus its area and the problem. `rounds` moves the driver's clock first and
// scans the areas afterwards, so it sees the end state and not what happened in between. Problems
// do not make the command fail: "ok" stays true and the caller must look at the problem list.
Answer mob_entry(const tw::Json& mob) {
    Answer e;
    e["id"] = tw::get_str(mob, "id");
    e["name"] = tw::get_str(mob, "name");
    e["level"] = tw::get_int(mob, "level", 1);
    e["x"] = tw::get_int(mob, "grid_x", 0);
    e["y"] = tw::get_int(mob, "grid_y", 0);
    e["behavior"] = tw::get_str(mob, "behavior");
    e["movement"] = tw::get_str(mob, "movement");
    e["hp"] = tw::get_int(mob, "hp", 0);
    e["max_hp"] = tw::get_int(mob, "max_hp", 0);
    e["state"] = tw::MobManager::state_label(mob);
    return e;
}

// Creatures on a tile they may not stand on, sharing a tile, or standing at 0 hit points.
Answer world_check(tw::Game& game) {
    // Without a mob manager the tile rule is skipped, while hit points and shared tiles are still
    // checked.
    tw::MobManager* mobs = game.mob_manager();
    Answer bad = Answer::array();
    int64_t count = 0;
    for (const auto& [id, area] : game.world().areas()) {
        // Coordinates are local to an area, so the set starts empty for each one: tile 3,4 in two
        // areas is no clash.
        std::set<std::pair<int64_t, int64_t>> taken;
        for (const tw::RecordPtr& mob : area->mobs) {
            if (!mob || tw::get_str(*mob, "id").empty()) continue;
            ++count;
            int64_t x = tw::get_int(*mob, "grid_x", 0), y = tw::get_int(*mob, "grid_y", 0);
            std::string problem;
            // The first problem found wins. A creature at 0 hit points never claims its tile, so a
            // living one there is not reported as sharing it; of two living ones on 5,5 the second
            // is reported.
            if (tw::get_int(*mob, "hp", 0) <= 0) problem = "standing at 0 hit points";
            else if (!taken.insert({x, y}).second) problem = "sharing a tile";
            else if (mobs && !mobs->is_valid_mob_position(*area, *mob, static_cast<int>(x), static_cast<int>(y), true, true))
                problem = "on a tile it may not stand on";
            if (problem.empty()) continue;
            Answer e = mob_entry(*mob);
            e["area"] = id;
            e["problem"] = problem;
            bad.push_back(e);
        }
    }
    Answer a;
    a["creatures"] = count;
    a["problems"] = bad;
    return a;
}

}  // namespace

void add_mob_commands(Driver& driver) {
    driver.add("mobs", "mobs [area]", [](Driver& d, const Args& args) {
        tw::World& world = d.game().world();
        std::string id = args.empty() ? world.current_area_id() : args[0];
        tw::Area* area = world.get_live_area(id);
        if (!area) return error("area not loaded: " + id);
        Answer list = Answer::array();
        for (const tw::RecordPtr& mob : area->mobs)
            if (mob && mob->is_object()) list.push_back(mob_entry(*mob));
        Answer a;
        a["ok"] = true;
        a["area"] = id;
        a["mobs"] = list;
        return a;
    });
    driver.add("rounds", "rounds <n>", [](Driver& d, const Args& args) {
        int64_t n = int_arg(args, 0, "n");
        if (n < 0 || n > 1000000) return error("<n> must be 0..1000000");
        int64_t round_ms = d.game().tick_manager().round_ms();
        int64_t first = d.game().tick_manager().get_current_tick();
        auto t0 = std::chrono::steady_clock::now();
        d.advance(n * round_ms);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        Answer a = world_check(d.game());
        a["ok"] = true;
        // Counts the ticks that really passed instead of echoing n, so a clock that stood still
        // shows up.
        a["rounds"] = d.game().tick_manager().get_current_tick() - first;
        a["seconds"] = seconds;
        return a;
    });
}

}  // namespace twdrive
