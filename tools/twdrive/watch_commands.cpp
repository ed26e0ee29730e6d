// Driver commands for the automated player of watch mode (start it on a fresh "WatchBot", let it make
// decisions on the virtual clock, read what it is doing) and for the player's own auto-explore, which
// walks on the same explore planner.
#include "driver.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "actors/player.hpp"
#include "watch/watch_bot.hpp"
#include "watch/watch_mode.hpp"
#include "persistence/character_record.hpp"
#include "persistence/save_coordinator.hpp"
#include "data/json_reader.hpp"
#include "data/assets.hpp"
#include "world/auto_explore.hpp"
#include "world/explore_planner.hpp"
#include "world/world.hpp"

namespace twdrive {

namespace {

// The bot of the driver's current game (a rebuilt game drops it).
struct BotSlot {
    tw::Game* game = nullptr;
    std::unique_ptr<tw::WatchBot> bot;
};

BotSlot& slot() {
    static BotSlot s;
    return s;
}

tw::WatchBot* bot_of(Driver& d) {
    BotSlot& s = slot();
    if (s.game != &d.game()) s.bot.reset();
    return s.bot.get();
}

Answer bot_answer(Driver& d, tw::WatchBot& bot) {
    const tw::WatchStats& st = bot.stats();
    const tw::Player& p = d.game().player();
    Answer a;
    a["ok"] = true;
    a["plan"] = bot.plan();
    a["area"] = p.area_id;
    a["x"] = p.x;
    a["y"] = p.y;
    a["level"] = p.level;
    a["hp"] = p.current_hp;
    a["max_hp"] = p.max_hp;
    a["decisions"] = st.decisions;
    a["kills_by_band"] = st.kills_by_band;
    a["deaths"] = st.deaths;
    a["contracts_done"] = st.contracts_done;
    a["areas_visited"] = st.areas_visited;
    a["skills_used"] = st.skills_used;
    a["stuck_events"] = st.stuck_events;
    return a;
}

}  // namespace

void add_watch_commands(Driver& driver) {
    driver.add("watch", "watch [class] [race] [honest]", [](Driver& d, const Args& args) {
        std::string class_id = args.size() > 0 ? args[0] : "000";
        std::string race_id = args.size() > 1 ? args[1] : "000";
        bool honest = args.size() > 2 && args[2] == "honest";
        uint64_t serial = d.game().message_serial();
        if (std::optional<std::string> refusal = tw::start_watch_character(d.game(), class_id, race_id)) return error(*refusal);
        BotSlot& s = slot();
        s.game = &d.game();
        s.bot = std::make_unique<tw::WatchBot>(d.game(), tw::WatchBot::Options{honest, d.game().root_seed()});
        Answer a = bot_answer(d, *s.bot);
        a["messages"] = messages_since(d.game(), serial);
        return a;
    });
    driver.add("watch_step", "watch_step [decisions]", [](Driver& d, const Args& args) {
        tw::WatchBot* bot = bot_of(d);
        if (!bot) return error("no automated player: start one with watch");
        int64_t n = args.empty() ? 1 : int_arg(args, 0, "decisions");
        if (n < 1 || n > 1000000) return error("<decisions> must be 1..1000000");
        uint64_t serial = d.game().message_serial();
        for (int64_t i = 0; i < n; ++i) {
            bot->decide();
            d.advance(300);
        }
        Answer a = bot_answer(d, *bot);
        // The plan lines of the stretch, which a watcher would follow.
        Answer lines = Answer::array();
        for (const auto& line : messages_since(d.game(), serial))
            if (line.get<std::string>().rfind("[BOT]", 0) == 0) lines.push_back(line);
        a["bot_lines"] = lines;
        return a;
    });
    driver.add("explore", "explore [ms]", [](Driver& d, const Args& args) {
        // Auto-explore as the X key starts it, the clock running until it stops (or `ms` have passed).
        tw::AutoExplore* explore = d.game().auto_explore();
        if (!explore) return error("this game has no auto-explore");
        int64_t limit = args.empty() ? 600000 : int_arg(args, 0, "ms");
        if (limit < 0) return error("<ms> must not be negative");
        uint64_t serial = d.game().message_serial();
        if (!explore->active()) d.game().perform_action("explore");
        for (int64_t spent = 0; explore->active() && spent < limit; spent += 250) d.advance(250);
        Answer a;
        a["ok"] = true;
        a["active"] = explore->active();
        a["stopped"] = explore->last_stop();
        const tw::Player& p = d.game().player();
        a["area"] = p.area_id;
        a["x"] = p.x;
        a["y"] = p.y;
        // How much of the area has been seen, and how much unseen ground the planner still reaches.
        if (tw::Area* area = d.game().world().current_area()) {
            int64_t seen = 0;
            for (int y = 0; y < area->grid_size; ++y)
                for (int x = 0; x < area->grid_size; ++x) seen += area->is_explored(x, y) ? 1 : 0;
            a["explored"] = seen;
            tw::ExplorePlanner planner(d.game().world(), [&d](const std::string& terrain, const std::string& from) {
                return d.game().assets().is_terrain_passable(terrain, d.game().player().get_all_traits(), from);
            });
            const std::string here = area->id;
            a["unexplored_reachable"] = planner.plan(here, static_cast<int>(p.x), static_cast<int>(p.y),
                                                     [&](const tw::Area& other) { return other.id == here; }, {}, true)
                                            .unexplored_reachable;
        }
        a["messages"] = messages_since(d.game(), serial);
        return a;
    });
    driver.add("dump", "dump [written]", [](Driver& d, const Args& args) {
        Answer a;
        a["ok"] = true;
        a["record"] = tw::character_record_text(d.game().services());
        if (!args.empty() && args[0] == "written") {
            // The records written to the character's folder (at deaths, on R, from the menu), oldest first,
            // and the text of the newest as it lies on the disk.
            Answer files = Answer::array();
            tw::SaveStore& store = d.game().save_coordinator()->store();
            std::vector<std::filesystem::path> found;
            std::error_code ec;
            if (store.active_slug())
                for (std::filesystem::directory_iterator it(store.root() / *store.active_slug() / tw::RECORDS_DIR, ec), end;
                     !ec && it != end; it.increment(ec))
                    if (it->path().extension() == ".txt") found.push_back(it->path());
            std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) {
                return tw::SaveStore::stamp_of(x).value_or(0) < tw::SaveStore::stamp_of(y).value_or(0);
            });
            for (const auto& f : found) files.push_back(f.filename().string());
            a["written"] = files;
            if (!found.empty()) a["newest"] = tw::read_text_file(found.back());
        }
        return a;
    });
    driver.add("watch_state", "watch_state", [](Driver& d, const Args&) {
        tw::WatchBot* bot = bot_of(d);
        if (!bot) return error("no automated player: start one with watch");
        return bot_answer(d, *bot);
    });
}

}  // namespace twdrive
