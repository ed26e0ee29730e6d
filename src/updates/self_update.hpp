#pragma once
// The self-updater behind the title screen's banner: downloads the platform's build archive beside the
// installed program, checks its SHA-256 against the version file, and hands it to the platform's
// install steps (update_platform), all on one background thread. The title screen reads `status()`
// every frame, shows the phase and percentage, and ends the program once the phase reads "ready".
// Every failure ends in the "error" phase with a message and leaves the installed build as it was;
// a new `start()` tries again. Builds that cannot install themselves open the download page instead.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "updates/update_types.hpp"

namespace tw::updates {

class SelfUpdater {
public:
    explicit SelfUpdater(UpdateSettings settings);
    // Stops a running download and waits for the thread.
    ~SelfUpdater();
    SelfUpdater(const SelfUpdater&) = delete;
    SelfUpdater& operator=(const SelfUpdater&) = delete;

    bool is_supported() const;
    SelfUpdateStatus status() const;
    // No-op while active or when unsupported; else phase "download", pct 0, no error, and the update
    // runs on a background thread.
    void start();
    // Waits for the running update to end (tests, tools); false when `timeout_ms` passed first.
    bool wait(int timeout_ms) const;
    // Stops a running download at its next progress call and joins the thread.
    void shutdown();

    // The archive this platform installs: the macOS one on macOS, else the Windows one.
    std::string platform_download_url() const;
    // What a banner click does: start the update where it is supported, else open the download page.
    // False when neither could be done.
    bool activate();

    // Called on the worker thread after every change of the record (tests watch the percentage).
    void set_observer(std::function<void(const SelfUpdateStatus&)> observer);

    const UpdateSettings& settings() const { return settings_; }

private:
    void run();
    void set_phase(const char* phase);
    void set_pct(int pct);
    void fail(const std::string& message);
    void notify();
    // Downloads to `archive`; an error text on failure (the partial file is removed).
    std::optional<std::string> download(const std::string& url, const std::filesystem::path& archive);
    // The platform's digest from a fresh copy of the version file, or an error text.
    std::optional<std::string> expected_digest(std::string& digest);

    const UpdateSettings settings_;
    mutable std::mutex mutex_;
    SelfUpdateStatus status_;
    std::function<void(const SelfUpdateStatus&)> observer_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

}  // namespace tw::updates
