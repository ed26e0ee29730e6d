// Driver commands for the main loop's drawing: frames run as the window's loop runs them, each an
// update followed by a redraw only when the frame would differ from the one on screen.
#include "driver.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include "shell/redraw_gate.hpp"

namespace twdrive {

void add_frame_commands(Driver& driver) {
    driver.add("frames", "frames <n> [ms]", [](Driver& d, const Args& args) {
        int64_t n = int_arg(args, 0, "n");
        int64_t ms = args.size() > 1 ? int_arg(args, 1, "ms") : 16;
        if (n < 1 || n > 100000) return error("<n> must be 1..100000");
        if (ms < 1 || ms > 1000) return error("[ms] must be 1..1000");
        if (!d.game().display()) return error("no display");
        Answer reasons = Answer::object();
        for (const char* name : {"first", "changed", "animated", "refresh"}) reasons[name] = 0;
        int64_t skipped = 0;
        std::string last;
        // How long the drawn frames took, on the wall clock (the window's present included).
        std::vector<double> drawing;
        for (int64_t i = 0; i < n; ++i) {
            d.jump(ms);
            auto t0 = std::chrono::steady_clock::now();
            tw::RedrawGate::Reason reason = d.game().render_if_changed();
            double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            last = tw::reason_name(reason);
            if (reason == tw::RedrawGate::Reason::none) ++skipped;
            else reasons[last] = reasons[last].get<int64_t>() + 1, drawing.push_back(took);
        }
        std::sort(drawing.begin(), drawing.end());
        Answer a;
        a["ok"] = true;
        a["frames"] = n;
        a["drawn"] = n - skipped;
        a["skipped"] = skipped;
        a["reasons"] = reasons;
        a["last"] = last;
        a["draw_ms_median"] = drawing.empty() ? 0.0 : drawing[drawing.size() / 2];
        a["draw_ms_max"] = drawing.empty() ? 0.0 : drawing.back();
        a["clock"] = d.clock();
        return a;
    });
}

}  // namespace twdrive
