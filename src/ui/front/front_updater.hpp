#pragma once
// The title screen's view of the game's one update check and self-updater: the banner's state (a newer
// version, the phase and the download percentage) and what a click on the banner does.
#include "ui/front/front_end.hpp"

namespace tw {

class GameUpdater : public FrontEndUpdater {
public:
    // Removes an earlier update's debris, then starts the once-per-run check (a build that may not ask
    // never does).
    GameUpdater();
    UpdateStatus status() override;
    // Installs where this build can, else opens the download page in the browser.
    void start() override;
};

}  // namespace tw
