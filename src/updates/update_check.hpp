#pragma once
// The once-per-run question to the update server: is there a newer build than this one? It runs on
// one background thread and writes a small record under a lock; the title screen reads it every frame
// to decide whether to show its banner. Every failure (no network, a timeout, an error status, a reply
// that is not a version file) ends quietly with the check marked done and no banner. A build that is
// not a release, or that has no server address, never asks at all. It does not install anything
// (self_update does).
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "updates/update_types.hpp"

namespace tw::updates {

class UpdateCheck {
public:
    explicit UpdateCheck(UpdateSettings settings);
    // Stops a request still running and waits for its thread.
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // Only the first call does anything; on a build that may not ask, it marks the check done at once.
    void start();
    // The newer version's text when the server reported one greater than this build's, else nullopt.
    std::optional<std::string> update_available() const;
    UpdateCheckState state() const;
    // Waits for the check to finish (tests, tools); false when `timeout_ms` passed first.
    bool wait(int timeout_ms) const;
    // Stops a running request at its next progress call and joins the thread.
    void shutdown();

    const UpdateSettings& settings() const { return settings_; }

private:
    void run();

    const UpdateSettings settings_;
    mutable std::mutex mutex_;
    UpdateCheckState state_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

// The version text of a version file's body: `version` as text, trimmed; nullopt when the body is not
// a JSON object or gives no usable version.
std::optional<std::string> version_from_file(const std::string& body);
// `base` + "/" + `name`, with exactly one slash between.
std::string server_url(const std::string& base, std::string_view name);

struct HttpsResult;
// Reads the server's version file into `body` under the check's limits (its timeout, the connection
// timeout within it, the version file's size cap), stopping when `cancel` is set.
HttpsResult fetch_version_file(const UpdateSettings& settings, const std::atomic<bool>& cancel, std::string& body);

}  // namespace tw::updates
