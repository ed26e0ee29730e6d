/*
 * Adapts the shared update check and self-updater to the front end: construction starts the check,
 * status() polls both into one struct, and start() activates the updater.
 */
#include "ui/front/front_updater.hpp"

#include "updates/update_service.hpp"

namespace tw {

GameUpdater::GameUpdater() {
    updates::cleanup_leftovers();
    updates::update_check().start();
}

UpdateStatus GameUpdater::status() {
    UpdateStatus s;
    // Without a newer version, available and latest keep their defaults.
    if (std::optional<std::string> latest = updates::update_check().update_available()) {
        s.available = true;
        s.latest = *latest;
    }
    updates::SelfUpdateStatus u = updates::self_updater().status();
    // "idle" is the front end's empty phase.
    s.phase = u.phase == "idle" ? "" : u.phase;
    s.percent = u.pct;
    return s;
}

void GameUpdater::start() { updates::self_updater().activate(); }

}  // namespace tw
