/*
 * Sorts arguments into the watch switch and positional ids; other "--" options and plain arguments
 * after the second are ignored.
 */
#include "shell/watch_args.hpp"

namespace tw {

WatchArgs parse_watch_args(const std::vector<std::string>& args) {
    WatchArgs w;
    std::vector<std::string> plain;
    for (const std::string& a : args) {
        // Searching from position 0 makes rfind a plain prefix test.
        if (a == "--watch") w.watch = true;
        else if (a.rfind("--", 0) != 0) plain.push_back(a);
    }
    if (plain.size() > 0) w.class_id = plain[0];
    if (plain.size() > 1) w.race_id = plain[1];
    return w;
}

}  // namespace tw
