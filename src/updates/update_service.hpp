#pragma once
// The game's one update check and one self-updater, built from the running program's settings: the
// server address (a build setting, overridable in game_constants.json under "updates"."base_url"),
// the release flag, the platform and the program's own path. The title screen calls
// `cleanup_leftovers()` and `update_check().start()` when it opens, shows a banner from
// `update_check().update_available()` and `self_updater().status()`, calls `self_updater().activate()`
// on a click, and ends the program once the phase reads "ready". `shutdown_updates()` runs before the
// program exits so no transfer outlives it.
#include <vector>

#include "updates/self_update.hpp"
#include "updates/update_check.hpp"
#include "updates/update_types.hpp"

namespace tw::updates {

// The settings of the running program.
UpdateSettings default_update_settings();
// The address baked in by the build (empty by default).
std::string built_in_base_url();

UpdateCheck& update_check();
SelfUpdater& self_updater();
// Replaces both with ones built from `settings`, after stopping the old ones (tools and tests).
void configure_updates(const UpdateSettings& settings);
// Removes an earlier update's debris beside the running build (see update_platform).
std::vector<std::filesystem::path> cleanup_leftovers();
// Stops any running request and joins both threads.
void shutdown_updates();

}  // namespace tw::updates
