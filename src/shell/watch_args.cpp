/*
 * Reads the watch switches and takes the first two arguments without a leading "--" as class and
 * race, in that order; unknown switches are ignored.
 */
#include "shell/watch_args.hpp"

#include <cmath>
#include <cstdlib>

namespace tw {

WatchArgs parse_watch_args(const std::vector<std::string>& args) {
    WatchArgs w;
    std::vector<std::string> plain;
    for (const std::string& a : args) {
        static const std::string SPEED = "--watch-speed=";
        if (a == "--watch") w.watch = true;
        else if (a.rfind(SPEED, 0) == 0) {
            const char* text = a.c_str() + SPEED.size();
            char* end = nullptr;
            double v = std::strtod(text, &end);
            // The whole text must be a number from 0.1 to 1000; "2x", "nan" or "0" leave the speed
            // as it was.
            if (end != text && *end == '\0' && std::isfinite(v) && v >= 0.1 && v <= 1000.0) w.speed = v;
        }
        else if (a.rfind("--", 0) != 0) plain.push_back(a);
    }
    if (plain.size() > 0) w.class_id = plain[0];
    if (plain.size() > 1) w.race_id = plain[1];
    return w;
}

}  // namespace tw
