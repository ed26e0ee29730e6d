#pragma once
// The one HTTPS client of the game, over libcurl, for the update check and the download. HTTPS is the
// only trust root of an update, so peer and host verification are always on, only https addresses are
// fetched and only https redirects followed, and an error status is a failure, never a body. It does
// not retry, does not cache and does not decide what a failure means to the player.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tw::updates {

struct HttpsOptions {
    std::string ca_file;          // an extra trust root; empty: the system's store only
    int connect_timeout_ms = 10000;
    int total_timeout_ms = 0;     // 0: no total limit (a slow but live download goes on)
    int low_speed_bytes = 0;      // with low_speed_seconds: give up when slower than this for that long
    int low_speed_seconds = 0;
    int64_t max_bytes = 0;        // 0: no limit; more than this is a failure
    const std::atomic<bool>* cancel = nullptr;  // set: the transfer stops at its next progress call
};

struct HttpsResult {
    bool ok = false;
    long status = 0;              // the last response's HTTP status, 0 when none came
    std::string error;            // why it failed, in words
};

// Receives the body in pieces as they arrive, with the announced length (-1 when none was given);
// returning false stops the transfer.
using BodySink = std::function<bool(const char* data, size_t size, int64_t length)>;

// True for an address this client will fetch at all (https, case-insensitive scheme).
bool is_https_url(const std::string& url);

HttpsResult https_get(const std::string& url, const HttpsOptions& options, const BodySink& sink);
// The whole body as text.
HttpsResult https_get_text(const std::string& url, const HttpsOptions& options, std::string& body);

}  // namespace tw::updates
