// Driver commands for travel: set off for a tile as a double click on the map does, and run the clock
// until the traveller arrives or stops.
#include "driver.hpp"

#include "actors/player.hpp"
#include "shell/event_manager.hpp"
#include "ui/overlays.hpp"
#include "ui/panels/map_panel.hpp"
#include "world/travel.hpp"

namespace twdrive {

void add_travel_commands(Driver& driver) {
    driver.add("map_click", "map_click <x> <y> [clicks]", [](Driver& d, const Args& args) {
        // A left press and release at a window point as the window delivers them (clicks 2: a double
        // click), through the event dispatch; what the map points at there, and whether travel set off.
        tw::Overlays* overlays = d.game().overlays();
        if (!overlays) return error("this game has no overlays");
        int x = static_cast<int>(int_arg(args, 0, "x")), y = static_cast<int>(int_arg(args, 1, "y"));
        int64_t clicks = args.size() > 2 ? int_arg(args, 2, "clicks") : 1;
        if (clicks < 1 || clicks > 3) return error("<clicks> must be 1..3");
        Answer a;
        a["ok"] = true;
        tw::MapPanel& map = overlays->map();
        if (map.visible)
            if (std::optional<tw::MapTarget> to = map.target_at(x, y))
                a["target"] = Answer{{"area", to->area}, {"x", to->x}, {"y", to->y}};
        uint64_t serial = d.game().message_serial();
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.clicks = static_cast<Uint8>(clicks);
        d.game().event_manager().pump_event(e);
        e.type = SDL_MOUSEBUTTONUP;
        d.game().event_manager().pump_event(e);
        a["map_open"] = map.visible;
        a["travelling"] = d.game().travel() && d.game().travel()->active();
        a["messages"] = messages_since(d.game(), serial);
        return a;
    });
    driver.add("travel", "travel <area> <x> <y> [ms]", [](Driver& d, const Args& args) {
        tw::Travel* travel = d.game().travel();
        if (!travel) return error("this game has no travel");
        if (args.size() < 3) return error("usage: travel <area> <x> <y> [ms]");
        int64_t x = int_arg(args, 1, "x"), y = int_arg(args, 2, "y");
        int64_t limit = args.size() > 3 ? int_arg(args, 3, "ms") : 600000;
        if (limit < 0) return error("<ms> must not be negative");
        if (x < -100000 || x > 100000 || y < -100000 || y > 100000) return error("<x> <y> out of range");
        uint64_t serial = d.game().message_serial();
        bool set_off = travel->start(args[0], static_cast<int>(x), static_cast<int>(y));
        Answer a;
        a["ok"] = true;
        a["set_off"] = set_off;
        Answer legs = Answer::array();
        for (const tw::TravelLeg& leg : travel->route())
            legs.push_back(leg.portal ? Answer{{"area", leg.area}, {"x", leg.x}, {"y", leg.y}, {"portal", leg.name}, {"to", leg.dest_area}}
                                      : Answer{{"area", leg.area}, {"x", leg.x}, {"y", leg.y}});
        a["legs"] = legs;
        for (int64_t spent = 0; travel->active() && spent < limit; spent += 250) d.advance(250);
        a["active"] = travel->active();
        a["stopped"] = travel->last_stop();
        const tw::Player& p = d.game().player();
        a["area"] = p.area_id;
        a["x"] = p.x;
        a["y"] = p.y;
        a["messages"] = messages_since(d.game(), serial);
        return a;
    });
}

}  // namespace twdrive
