// Driver commands for the clock and the message log.
#include "driver.hpp"

#include "shell/display.hpp"
#include "shell/paths.hpp"
#include "shell/tick_manager.hpp"

namespace twdrive {

namespace {

// Moves the driver's clock, draws and sizes the screen, and reads or adds to the message log.
// `advance`, `jump`, `pause` and `state` answer with the same summary, taken after the change, so
// a script can compare clock, round and heartbeat between calls. Negative times and sizes out of
// range are refused before the game is touched.
Answer state_of(Driver& d) {
    tw::Game& g = d.game();
    Answer a;
    a["ok"] = true;
    a["clock"] = d.clock();
    a["round"] = g.tick_manager().get_current_tick();
    a["heartbeat"] = g.tick_manager().get_current_heartbeat();
    auto reason = g.tick_manager().pause_reason();
    a["pause_reason"] = reason ? Answer(std::string(tw::pause_reason_name(*reason))) : Answer(nullptr);
    a["messages"] = g.messages().size();
    return a;
}

}  // namespace

void add_shell_commands(Driver& driver) {
    driver.add("advance", "advance <ms>", [](Driver& d, const Args& args) {
        int64_t ms = int_arg(args, 0, "ms");
        if (ms < 0) return error("<ms> must not be negative");
        d.advance(ms);
        return state_of(d);
    });
    driver.add("jump", "jump <ms>", [](Driver& d, const Args& args) {
        // One late frame: the clock moves at once and the game updates once.
        int64_t ms = int_arg(args, 0, "ms");
        if (ms < 0) return error("<ms> must not be negative");
        d.jump(ms);
        return state_of(d);
    });
    driver.add("screenshot", "screenshot <file.png> [width height]", [](Driver& d, const Args& args) {
        if (args.empty()) throw std::invalid_argument("missing argument <file.png>");
        // The optional size starts at argument 1, after the file name. It is applied before
        // drawing so that the saved frame has the new size; a returned answer is the refusal.
        if (auto bad = resize_from_args(d, args, 1)) return *bad;
        if (!d.game().display()) return error("no display");
        d.game().render();
        return save_frame(d, args[0]);
    });
    driver.add("resize", "resize <width> <height>", [](Driver& d, const Args& args) {
        int64_t w = int_arg(args, 0, "width"), h = int_arg(args, 1, "height");
        // Checked while still 64 bits wide, so a huge number cannot wrap into a valid int.
        if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return error("width and height must be 1..8192");
        d.game().set_screen_size(static_cast<int>(w), static_cast<int>(h));
        Answer a;
        a["ok"] = true;
        a["width"] = d.game().screen_width;
        a["height"] = d.game().screen_height;
        return a;
    });
    driver.add("say", "say <text...>", [](Driver& d, const Args& args) {
        // Adds a line to the message log (for trying the log's wrapping and colours).
        std::string text;
        // The words are joined with single spaces, and no words at all add an empty line.
        for (const std::string& w : args) text += (text.empty() ? "" : " ") + w;
        d.game().add_message(text);
        Answer a;
        a["ok"] = true;
        a["messages"] = d.game().messages().size();
        return a;
    });
    driver.add("state", "state", [](Driver& d, const Args&) { return state_of(d); });
    driver.add("messages", "messages [n]", [](Driver& d, const Args& args) {
        const auto& msgs = d.game().messages();
        size_t n = msgs.size();
        if (!args.empty()) {
            int64_t want = int_arg(args, 0, "n");
            // Must come before the cast, since -1 as size_t would be huge and ask for the whole
            // log.
            if (want < 0) return error("<n> must not be negative");
            n = std::min(n, static_cast<size_t>(want));
        }
        Answer list = Answer::array();
        // n is at most the log's size, so the start cannot go below 0: with 5 lines, 2 starts at
        // index 3 and 20 is cut to 5 and starts at 0.
        for (size_t i = msgs.size() - n; i < msgs.size(); ++i) list.push_back(msgs[i]);
        Answer a;
        a["ok"] = true;
        a["messages"] = list;
        return a;
    });
    driver.add("pause", "pause", [](Driver& d, const Args&) {
        d.game().toggle_pause();
        Answer a = state_of(d);
        // The call toggles, so this tells which way it went; "pause_reason" comes from the tick
        // manager instead.
        a["paused"] = d.game().manual_paused;
        return a;
    });
}

}  // namespace twdrive
