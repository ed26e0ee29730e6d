#pragma once
// The command line: `--watch` anywhere starts watch mode; the first two other arguments that do not
// begin with "--" are a class id and a race id, "000" when absent.
#include <string>
#include <vector>

namespace tw {

struct WatchArgs {
    bool watch = false;
    std::string class_id = "000";
    std::string race_id = "000";
};

WatchArgs parse_watch_args(const std::vector<std::string>& args);

}  // namespace tw
