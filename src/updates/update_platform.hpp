#pragma once
// The install steps of a self-update, one set per platform, all written by us so that every step
// builds, runs and is tested on any machine: the Windows swap script's text and the copy of the new
// program out of the archive; the macOS extraction, the bundle swap and its rollback; starting the new
// build detached with a clean environment; and the removal of an earlier update's debris. Which set
// runs is chosen by the platform value in the settings, never by the machine the code runs on. It
// does not download, check digests or keep the updater's state (self_update does).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updates/update_types.hpp"

namespace tw::updates {

namespace fs = std::filesystem;

// Where things are. The running `Name.app` when the executable's folder is Name.app/Contents/MacOS.
std::optional<fs::path> running_bundle(const fs::path& executable);
// The folder an update works in: the one holding the bundle (macOS) or the program file.
fs::path install_folder(const UpdateSettings& settings);
// True for a build that can install an update of itself: packaged on Windows, or run from inside an
// application bundle on macOS.
bool supports_self_update(const UpdateSettings& settings);

// Removes this game's own debris of an earlier update from the install folder of a packaged Windows or
// macOS build: the download, the extracted program or folder, and the set-aside `.<Name>.app.old` of
// our own bundle. Other applications' files and anything inside the saves folder are never touched;
// symbolic links are removed, never followed. Never throws. Returns what it removed.
std::vector<fs::path> cleanup_leftovers(const UpdateSettings& settings);

// Windows. The swap script (UTF-8, CRLF) that waits for this program to end, moves `new_exe` over
// `target_exe`, starts it and deletes itself; after SWAP_TRIES failed tries it gives up and opens
// `failure_note` in Notepad instead of starting the old build as if nothing happened.
struct SwapScript {
    std::string text;
    std::optional<std::string> error;  // a path that cannot be written into a script
};
SwapScript windows_swap_script(std::string_view new_exe, std::string_view target_exe, std::string_view failure_note);
// `value` as the inside of a quoted `set "NAME=value"` line of a batch file; nullopt for text no
// batch file can hold (a double quote, a line break, a NUL).
std::optional<std::string> batch_set_value(std::string_view value);
// Copies the archive entry whose file name is `entry_name` (any case, in any folder; the shallowest
// wins) to `dest`. Fails naming the entry when the archive has none.
std::optional<std::string> extract_named_entry(const fs::path& archive, const std::string& entry_name,
                                               const fs::path& dest);
// The Windows install after the download: program out of the archive, archive deleted, swap script
// written and started. Leaves nothing behind on failure.
std::optional<std::string> apply_windows_update(const UpdateSettings& settings, const fs::path& archive);

// macOS. Unpacks a whole archive into `dest` keeping executable bits and relative links; refuses
// entries that would land outside it. This is the extractor wherever the system's archive tool is
// missing.
std::optional<std::string> extract_zip_tree(const fs::path& archive, const fs::path& dest);
// The host's bundle extractor: the system's archive tool on a Mac, extract_zip_tree elsewhere.
Extractor host_extractor();
// The macOS install after the download: extract, swap the bundles, start the new one; on any failure
// the running bundle is put back where it was.
std::optional<std::string> apply_mac_update(const UpdateSettings& settings, const fs::path& archive);

// Starting processes. The environment of this process minus the variables a packaging runtime set
// for the old build (its library paths), which must not leak into the new one.
std::vector<std::string> launch_environment();
bool is_packaging_variable(std::string_view name);
// Starts a process detached (its own session, no standard streams); `pid` receives its id.
std::optional<std::string> spawn_detached(const LaunchRequest& request, int64_t* pid = nullptr);
// The host's launcher: spawn_detached.
Launcher host_launcher();

}  // namespace tw::updates
