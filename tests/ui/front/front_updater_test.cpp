// The title screen's updater: what the banner shows comes from the game's update check and
// self-updater, and a click on it opens the download page where this build cannot install itself.
#include "ui/front/front_updater.hpp"

#include <gtest/gtest.h>

#include "updates/update_service.hpp"

namespace tw {
namespace {

TEST(GameUpdater, ShowsNothingWithoutANewerVersionAndAClickOpensTheDownloadPage) {
    std::vector<std::string> opened;
    updates::UpdateSettings s;
    s.base_url = "https://updates.invalid/tarnwick";
    s.release = false;  // a local build: the check is done at once and asks nobody
    s.current_version = "0.2.12";
    s.platform = updates::UpdatePlatform::Linux;
    s.open_url = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    updates::configure_updates(s);
    GameUpdater updater;
    EXPECT_TRUE(updates::update_check().state().checked);
    UpdateStatus status = updater.status();
    EXPECT_FALSE(status.available);
    EXPECT_EQ(status.phase, "") << "idle shows no banner";
    EXPECT_EQ(status.percent, 0);
    updater.start();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://updates.invalid/tarnwick/Tarnwick.zip"}));
    updates::configure_updates(updates::UpdateSettings{});
}

}  // namespace
}  // namespace tw
