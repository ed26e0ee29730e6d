#pragma once
// The command line: `--watch` anywhere starts watch mode; the first two other arguments that do not
// begin with "--" are a class id and a race id, "000" when absent. `--watch-speed=N` (one argument, so
// it never counts as a class or race) runs the watched game N times faster; a bad N leaves 1.
#include <string>
#include <vector>

namespace tw {

struct WatchArgs {
    bool watch = false;
    std::string class_id = "000";
    std::string race_id = "000";
    double speed = 1.0;  // 0.1 .. 1000
};

WatchArgs parse_watch_args(const std::vector<std::string>& args);

}  // namespace tw
