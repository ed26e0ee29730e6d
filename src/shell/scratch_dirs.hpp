#pragma once
// Scratch folders of headless runs ("tw_sim_saves_<pid>_XXXXXX" in the temp folder): each is named with
// the process that made it, so a run killed before it could tidy up leaves a folder a later run can
// recognise as abandoned and remove.
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace tw {

// A fresh folder `temp/<prefix><pid>_XXXXXX`; empty when none can be made.
std::filesystem::path make_scratch_dir(const std::filesystem::path& temp, std::string_view prefix);

// Removes every `<prefix><pid>_...` folder in `temp` whose process no longer runs; folders of live
// processes, folders without a process number, and anything that is not a plain folder are left alone.
// Returns how many were removed.
size_t remove_stale_scratch_dirs(const std::filesystem::path& temp, std::string_view prefix);

}  // namespace tw
