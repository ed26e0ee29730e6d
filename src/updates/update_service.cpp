/*
 * Holds one update check and one self-updater for the whole process, both built on first use from
 * a single settings value gathered from the config, the build, the host platform and the program's
 * paths. The accessors, the replacement and the shutdown take the same mutex, so building and
 * swapping cannot overlap. The accessors hold it only while finding the object; calls made through
 * the returned reference run outside it.
 */
#include "updates/update_service.hpp"

#include <iostream>
#include <memory>
#include <mutex>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "shell/game_config.hpp"
#include "shell/paths.hpp"
#include "shell/version.hpp"
#include "update_server.hpp"
#include "updates/https_client.hpp"
#include "updates/update_platform.hpp"

namespace tw::updates {

namespace {

struct Instances {
    std::mutex mutex;
    std::unique_ptr<UpdateCheck> check;
    std::unique_ptr<SelfUpdater> updater;
};

Instances& instances() {
    // Never destroyed: shutdown_updates() joins the threads; a destructor racing other statics at exit
    // would not be safer.
    static Instances* all = new Instances();
    return *all;
}

// The caller must hold all.mutex. If either object is missing both are built anew, so the pair
// always works from the same settings.
void ensure_built(Instances& all) {
    if (all.check && all.updater) return;
    UpdateSettings settings = default_update_settings();
    all.check = std::make_unique<UpdateCheck>(settings);
    all.updater = std::make_unique<SelfUpdater>(settings);
}

}  // namespace

std::string built_in_base_url() { return TW_UPDATE_BASE_URL; }

UpdateSettings default_update_settings() {
    UpdateSettings s;
    s.base_url = built_in_base_url();
    Json configured = get_config().get("updates", "base_url", Json());
    // Any configured string replaces the built-in address, even an empty one; a value of another
    // type leaves the built-in address in place.
    if (configured.is_string()) s.base_url = configured.get<std::string>();
    if (!s.base_url.empty() && !is_https_url(s.base_url)) {
        std::cout << "Update server address " << s.base_url << " is not https; no update check" << std::endl;
        s.base_url.clear();
    }
    // A build with a label is a local build, packaged or not: it never asks the server.
    s.release = baked_build_label().empty();
    s.current_version = std::string(VERSION);
    s.platform = host_platform();
    s.packaged = paths::is_packaged();
    s.executable = paths::get_executable_path();
    s.saves_dir = paths::get_saves_dir();
    std::error_code ec;
    // The error_code overload does not throw; on failure temp_dir is an empty path.
    s.temp_dir = std::filesystem::temp_directory_path(ec);
    s.process_id = static_cast<int64_t>(getpid());
    return s;
}

UpdateCheck& update_check() {
    Instances& all = instances();
    std::lock_guard lock(all.mutex);
    ensure_built(all);
    return *all.check;
}

SelfUpdater& self_updater() {
    Instances& all = instances();
    std::lock_guard lock(all.mutex);
    ensure_built(all);
    return *all.updater;
}

// References handed out earlier point to destroyed objects after this call, so callers must fetch
// them again.
void configure_updates(const UpdateSettings& settings) {
    Instances& all = instances();
    std::lock_guard lock(all.mutex);
    all.check.reset();
    all.updater.reset();
    all.check = std::make_unique<UpdateCheck>(settings);
    all.updater = std::make_unique<SelfUpdater>(settings);
}

std::vector<std::filesystem::path> cleanup_leftovers() { return cleanup_leftovers(self_updater().settings()); }

// Stops only what exists: called before first use, it builds nothing.
void shutdown_updates() {
    Instances& all = instances();
    std::lock_guard lock(all.mutex);
    if (all.check) all.check->shutdown();
    if (all.updater) all.updater->shutdown();
}

}  // namespace tw::updates
