// Driver commands for the world and the world view: where the player is, what a tile holds (across
// seams), moving the player for tests, peeking at areas, sight figures, and headless world renders.
#include "driver.hpp"

#include "actors/player.hpp"
#include "data/assets.hpp"
#include "data/json_reader.hpp"
#include "persistence/user_prefs.hpp"
#include "shell/display.hpp"
#include "ui/renderer.hpp"
#include "world/doors.hpp"
#include "world/movement_manager.hpp"
#include "world/world.hpp"

namespace twdrive {

namespace {

// Shared answer of "area" and "teleport". It reads the game at the moment of the call, so a
// command that moves the player must finish the move first.
Answer area_answer(tw::Game& g) {
    tw::Area* a = g.world().current_area();
    if (!a) return error("no current area");
    Answer out;
    out["ok"] = true;
    out["area"] = a->id;
    out["name"] = a->name;
    out["cell"] = {a->world_x, a->world_y};
    out["limbo"] = g.world().is_limbo_area(a->id);
    out["mobs"] = a->mobs.size();
    out["items"] = a->items.size();
    out["player"] = {g.player().x, g.player().y};
    return out;
}

}  // namespace

// The handlers capture nothing and fetch the game from the driver on every call, so none of them
// holds a reference to a game that has since been rebuilt.
void add_world_commands(Driver& driver) {
    driver.add("area", "area", [](Driver& d, const Args&) { return area_answer(d.game()); });

    driver.add("tile", "tile <x> <y>", [](Driver& d, const Args& args) {
        int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
        tw::Game& g = d.game();
        // x and y are relative to the current area, but the tile found may belong to another one.
        // From here on only t->area, t->x and t->y are used, since the typed numbers may not fit
        // that area's grid.
        auto t = g.world().resolve_local_tile(g.world().current_area(), x, y);
        Answer a;
        a["ok"] = true;
        // A position that resolves to no tile is still a successful answer: "area" is null and the
        // remaining fields are left out.
        if (!t) {
            a["area"] = nullptr;
            return a;
        }
        const std::string* terrain = t->area->terrain_at(t->x, t->y);
        a["area"] = t->area->id;
        a["x"] = t->x;
        a["y"] = t->y;
        a["terrain"] = terrain ? *terrain : "";
        // The name is empty both when the tile has no terrain and when the assets have no entry
        // for its id.
        a["terrain_name"] = terrain ? g.assets().get_terrain(*terrain) ? tw::get_str(*g.assets().get_terrain(*terrain), "name") : "" : "";
        // Passability is asked for the player's present traits, so the same tile can answer
        // differently after those change. Doors are reported separately below.
        a["passable"] = terrain && g.assets().is_terrain_passable(*terrain, g.player().get_all_traits());
        a["closed_door"] = tw::blocking_door_at(*t->area, t->x, t->y) != nullptr;
        Answer mobs = Answer::array();
        for (const tw::RecordPtr& m : t->area->mobs)
            if (tw::get_int(*m, "grid_x", -1) == t->x && tw::get_int(*m, "grid_y", -1) == t->y) mobs.push_back(tw::get_str(*m, "id"));
        a["mobs"] = mobs;
        return a;
    });

    driver.add("teleport", "teleport <area> <x> <y>", [](Driver& d, const Args& args) {
        if (args.empty()) throw std::invalid_argument("missing argument <area>");
        int x = static_cast<int>(int_arg(args, 1, "x")), y = static_cast<int>(int_arg(args, 2, "y"));
        tw::Game& g = d.game();
        // The area is loaded before the move so that its bounds can be checked; a bad id or tile
        // is refused with the player still in place.
        tw::Area* area = g.world().preload_area(args[0]);
        if (!area) return error("no such area: " + args[0]);
        if (!area->in_bounds(x, y)) return error("the tile is outside the area");
        // The same path every mover takes: it ends a walk and makes the area current.
        if (!g.movement_manager()->place_player(args[0], x, y)) return error("could not place the player");
        // One update at the driver's present clock, without advancing it, so the answer below is
        // read after the game has processed the move.
        g.update(d.clock());
        return area_answer(g);
    });

    driver.add("peek", "peek <area>", [](Driver& d, const Args& args) {
        if (args.empty()) throw std::invalid_argument("missing argument <area>");
        tw::World& w = d.game().world();
        Answer a;
        a["ok"] = true;
        a["area"] = args[0];
        a["live"] = w.get_live_area(args[0]) != nullptr;
        tw::Json mobs = w.peek_mob_definitions(args[0]);
        Answer names = Answer::array();
        for (auto it = mobs.begin(); it != mobs.end(); ++it) names.push_back(it.key());
        a["mobs"] = names;
        a["items"] = w.peek_items(args[0]).size();
        return a;
    });

    driver.add("visible", "visible", [](Driver& d, const Args&) {
        tw::Game& g = d.game();
        // Sight is recomputed first, so the count belongs to the player's present position and not
        // to an earlier update.
        if (g.renderer() && g.world().current_area())
            g.renderer()->update_fov(*g.world().current_area(), g.player(), g.assets(), &g.prefs());
        Answer a;
        a["ok"] = true;
        // With no renderer the optional is empty, and an empty set of visible tiles is reported as
        // "all", not as zero.
        const auto& vis = g.renderer() ? g.renderer()->fov().visible() : std::nullopt;
        a["visible"] = vis ? Answer(vis->size()) : Answer("all");
        size_t here = 0, total = 0;
        for (const auto& [id, area] : g.world().areas()) {
            size_t n = static_cast<size_t>(std::count(area->explored.begin(), area->explored.end(), true));
            total += n;
            if (area.get() == g.world().current_area()) here = n;
        }
        a["explored_here"] = here;
        a["explored_total"] = total;
        return a;
    });

    driver.add("pref", "pref <key> <value>", [](Driver& d, const Args& args) {
        if (args.size() < 2) throw std::invalid_argument("missing arguments");
        // Numbers and true/false are stored as such, so is any other JSON value ([...], {...}, null);
        // anything else as text.
        tw::Json value = args[1];
        // The inner comparison gives the boolean itself: "false" differs from "true", so false is
        // stored.
        if (args[1] == "true" || args[1] == "false") value = args[1] == "true";
        else if (!args[1].empty() && (args[1][0] == '[' || args[1][0] == '{' || args[1] == "null")) {
            // When parsing throws, value keeps the plain text it was given above.
            try {
                value = tw::parse_json_text(args[1]);
            } catch (...) {
            }
        } else {
            // std::stod accepts a numeric prefix, so the whole text must be consumed: "12" uses 2
            // of 2 characters and becomes a number, "12px" uses 2 of 4 and stays text. Text with
            // no number throws and also stays text.
            try {
                size_t used = 0;
                double v = std::stod(args[1], &used);
                if (used == args[1].size()) value = v;
            } catch (...) {
            }
        }
        // The store answers with what it kept: a value that would break its reader gives the default.
        tw::Json stored = d.game().prefs().set_pref(args[0], value);
        Answer a;
        a["ok"] = true;
        a[args[0]] = stored;
        // Compared with the converted value, not the typed text, so false here means the store
        // kept something else.
        a["accepted"] = stored == value;
        return a;
    });

    driver.add("render", "render <file.png> [width height]", [](Driver& d, const Args& args) {
        if (args.empty()) throw std::invalid_argument("missing argument <file.png>");
        tw::Game& g = d.game();
        if (!g.display() || !g.renderer()) return error("no display");
        // Resizing comes before the viewport is set, which takes its size from the game's screen
        // dimensions. An answer comes back only when the resize is refused.
        if (auto bad = resize_from_args(d, args, 1)) return *bad;
        SDL_Renderer* r = g.display()->renderer();
        SDL_SetRenderDrawColor(r, 60, 60, 80, 255);
        SDL_RenderClear(r);
        // The world view alone, filling the whole canvas.
        g.renderer()->set_viewport(SDL_Rect{0, 0, g.screen_width, g.screen_height});
        // A negative time is raised to 0 before the cast; unsigned, -1 would turn into an enormous
        // frame time.
        g.renderer()->set_frame_time(static_cast<uint64_t>(std::max<int64_t>(0, g.now_ms())));
        g.renderer()->render_area(g.world().current_area(), g.player(), g.assets(), g.text(), g.prefs());
        g.display()->present();
        return save_frame(d, args[0]);
    });
}

}  // namespace twdrive
