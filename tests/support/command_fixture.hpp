#pragma once
// A headless game for the map commands: two areas side by side on the world grid (the hub at 0,0 and
// "east-field" at 1,0, so the hub's east edge is a seam), drawn as ASCII pictures over the movement
// fixture's content, with creatures and items the test writes as JSON. The player stands at (20, 13)
// of the hub until a test places it.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/player.hpp"
#include "commands/attack_command.hpp"
#include "commands/get_command.hpp"
#include "commands/look_command.hpp"
#include "commands/open_command.hpp"
#include "commands/talk_command.hpp"
#include "data/utilities.hpp"
#include "movement_fixture.hpp"

namespace tw::test {

class CommandWorld {
public:
    CommandWorld() {
        w.world_file(R"({"areas": {"0,0": "test-hub", "1,0": "east-field"}})");
        w.limbo_file(R"({"areas": {}})");
    }

    // Writes both areas (`*_extra` merged into the area file: "mobs", "items", "transitions") and starts.
    Game& start(const std::string& hub_extra = "{}", const std::string& east_extra = "{}",
                const std::vector<std::string>& hub_picture = {}) {
        w.area("test-hub", hub_picture, hub_extra);
        w.area("east-field", {}, east_extra);
        return w.start();
    }

    Game& game() { return *w.game; }
    Player& player() { return w.player(); }
    Area& hub() { return *w.game->world().get_live_area("test-hub"); }
    Area& east() { return *w.game->world().get_live_area("east-field"); }
    void place(int x, int y) { w.place("test-hub", x, y); }
    LookCommand& look() { return *w.game->look_command(); }
    TalkCommand& talk() { return *w.game->talk_command(); }
    GetCommand& get() { return *w.game->get_command(); }
    OpenCommand& open() { return *w.game->open_command(); }
    AttackCommand& attack() { return *w.game->attack_command(); }
    // The creature or item record with that id in a live area, or null.
    RecordPtr mob(const std::string& id) {
        for (Area* a : {&hub(), &east()})
            for (const RecordPtr& m : a->mobs)
                if (get_str(*m, "id") == id) return m;
        return nullptr;
    }
    RecordPtr item(const std::string& id) {
        for (Area* a : {&hub(), &east()})
            for (const RecordPtr& i : a->items)
                if (get_str(*i, "id") == id) return i;
        return nullptr;
    }
    const std::string& last_message() const { return w.last_message(); }
    bool said(const std::string& text) const { return w.said(text); }

    MovementWorld w;
};

}  // namespace tw::test
