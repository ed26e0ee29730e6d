/*
 * Runs one update at a time on a worker thread: it downloads the platform's archive, checks its
 * SHA-256 digest against the version file, and hands it to the platform's install step. start()
 * launches run(), which moves through the phases "download", "install" and "ready", or ends in
 * "error" through fail(). The status and the observer are shared between threads under mutex_,
 * while cancel_ lets shutdown() interrupt a transfer. The download and digest steps return an
 * error text, or nothing on success, and run() passes that text to fail().
 */
#include "updates/self_update.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iostream>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "data/json_reader.hpp"
#include "updates/https_client.hpp"
#include "updates/sha256.hpp"
#include "updates/update_check.hpp"
#include "updates/update_platform.hpp"

namespace tw::updates {

namespace {

// The cast to unsigned char matters because std::tolower is undefined for negative char values.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The error_code overload does not throw on file system errors, so clean-up cannot hide the
// failure being reported.
void remove_quietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

SelfUpdater::SelfUpdater(UpdateSettings settings) : settings_(std::move(settings)) {}

// A std::thread destroyed while still joinable ends the program, so the worker is joined first.
SelfUpdater::~SelfUpdater() { shutdown(); }

bool SelfUpdater::is_supported() const { return supports_self_update(settings_); }

SelfUpdateStatus SelfUpdater::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

// The observer is called on the worker thread. One that has just been replaced may still get a
// last call, since notify() works on a copy.
void SelfUpdater::set_observer(std::function<void(const SelfUpdateStatus&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

std::string SelfUpdater::platform_download_url() const {
    if (settings_.base_url.empty()) return "";
    return server_url(settings_.base_url,
                      settings_.platform == UpdatePlatform::MacOS ? MAC_ARCHIVE : WINDOWS_ARCHIVE);
}

void SelfUpdater::start() {
    std::thread finished;
    {
        std::lock_guard lock(mutex_);
        // "ready" means the new build is in place and this program is about to end.
        if (status_.active || status_.phase == "ready" || !is_supported() || !is_https_url(settings_.base_url))
            return;
        // An earlier attempt ended ("error") but its thread may still be posting its last change, which
        // takes this lock: it is joined below, outside the lock.
        finished = std::move(worker_);
        status_ = SelfUpdateStatus{};
        status_.active = true;
        status_.phase = "download";
        cancel_ = false;
        // The new thread's first notify() needs this lock, so it reports nothing before worker_
        // and the fresh status are in place.
        worker_ = std::thread(&SelfUpdater::run, this);
    }
    if (finished.joinable()) finished.join();
}

bool SelfUpdater::activate() {
    if (is_supported()) {
        start();
        // start() may decline, so the answer comes from the status: true also when an earlier run
        // is still going, false once an update is "ready".
        return status().active;
    }
    std::string url = platform_download_url();
    if (url.empty()) return false;
    if (settings_.open_url) return settings_.open_url(url);
    if (SDL_OpenURL(url.c_str()) != 0) {
        std::cout << "Could not open " << url << " in the browser: " << SDL_GetError() << std::endl;
        return false;
    }
    return true;
}

// Polls every 5 ms, with the lock released while sleeping. True means no run is active, which
// includes a failed run or none at all. The last observer call may still be under way, because
// active is cleared before notify().
bool SelfUpdater::wait(int timeout_ms) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (!status_.active) return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void SelfUpdater::shutdown() {
    // Set before the join, so that a running transfer gives up instead of being waited for in
    // full. The install step is not passed this flag, so the join waits for it to finish. A second
    // call finds nothing to join.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

void SelfUpdater::notify() {
    std::function<void(const SelfUpdateStatus&)> observer;
    SelfUpdateStatus copy;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
        copy = status_;
    }
    // Called outside the lock, so the observer may itself call status() or set_observer(), which
    // take the same mutex.
    if (observer) observer(copy);
}

void SelfUpdater::set_phase(const char* phase) {
    {
        std::lock_guard lock(mutex_);
        status_.phase = phase;
    }
    notify();
}

void SelfUpdater::set_pct(int pct) {
    {
        std::lock_guard lock(mutex_);
        // Stops here when the number is unchanged, so observers hear about each percentage step
        // and not about each chunk written.
        if (status_.pct == pct) return;
        status_.pct = pct;
    }
    notify();
}

void SelfUpdater::fail(const std::string& message) {
    {
        // Error, phase and active change under one lock, so a reader never sees the "error" phase
        // with its text missing.
        std::lock_guard lock(mutex_);
        status_.error = message.empty() ? std::string("update failed") : message;
        status_.phase = "error";
        status_.active = false;
    }
    std::cout << "Update failed: " << message << std::endl;
    notify();
}

std::optional<std::string> SelfUpdater::download(const std::string& url, const std::filesystem::path& archive) {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    if (!out) return "could not write " + archive.string();
    std::string chunk;
    chunk.reserve(DOWNLOAD_CHUNK_BYTES);
    int64_t written = 0;
    int64_t length = -1;
    bool write_failed = false;
    // Writes out the buffered chunk and updates the percentage: 50 bytes written of 200 announced
    // gives 25. The cap holds it at 100 if more arrives than was announced.
    auto flush = [&]() {
        if (chunk.empty()) return;
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (!out) write_failed = true;
        written += static_cast<int64_t>(chunk.size());
        chunk.clear();
        // Without an announced length the percentage stays 0: there is nothing honest to show.
        if (length > 0) set_pct(static_cast<int>(std::min<int64_t>(100, written * 100 / length)));
    };
    HttpsOptions options;
    options.ca_file = settings_.ca_file;
    options.connect_timeout_ms = settings_.connect_timeout_ms;
    options.low_speed_bytes = settings_.low_speed_bytes;
    options.low_speed_seconds = settings_.low_speed_seconds;
    options.max_bytes = MAX_ARCHIVE_BYTES;
    options.cancel = &cancel_;
    HttpsResult got = https_get(url, options, [&](const char* data, size_t size, int64_t announced) {
        length = announced;
        // Pieces are regrouped into chunks of fixed size. If the size were 4, a piece of 6 would
        // be written as 4 and leave 2 buffered for the next piece.
        while (size > 0 && !write_failed) {
            size_t take = std::min(size, DOWNLOAD_CHUNK_BYTES - chunk.size());
            chunk.append(data, take);
            data += take;
            size -= take;
            if (chunk.size() == DOWNLOAD_CHUNK_BYTES) flush();
        }
        // Returning false after a failed write makes https_get stop the transfer.
        return !write_failed;
    });
    // The tail shorter than a full chunk is still in memory and is written only on success, since
    // a failed download is deleted anyway.
    if (got.ok) flush();
    out.close();
    // Tested after close(), which pushes out the stream's own buffer and can be the first to hit a
    // full disk. Write failures go first because https_get would only say that the transfer was
    // stopped.
    if (write_failed || (got.ok && !out)) {
        remove_quietly(archive);
        return "could not write " + archive.string();
    }
    if (!got.ok) {
        remove_quietly(archive);
        return "download failed: " + got.error;
    }
    return std::nullopt;
}

std::optional<std::string> SelfUpdater::expected_digest(std::string& digest) {
    std::string body;
    HttpsResult got = fetch_version_file(settings_, cancel_, body);
    if (!got.ok) return "could not read the version file: " + got.error;
    const char* key = settings_.platform == UpdatePlatform::MacOS ? "sha256_mac" : "sha256";
    try {
        Json doc = parse_json_text(body);
        auto it = doc.is_object() ? doc.find(key) : doc.end();
        if (doc.is_object() && it != doc.end() && it->is_string() && is_sha256_hex(it->get<std::string>())) {
            // Lowered because run() compares the digests as exact strings.
            digest = lower(it->get<std::string>());
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::string("the version file is not valid JSON");
    }
    // An update without a digest to check is never installed.
    return std::string("the version file gives no ") + key + " digest";
}

void SelfUpdater::run() {
    notify();  // "download" at 0 %
    // An exception leaving a thread's function would end the program, so everything that can throw
    // is turned into a failed status below.
    try {
        const std::filesystem::path archive = install_folder(settings_) / DOWNLOAD_NAME;
        if (std::optional<std::string> failed = download(platform_download_url(), archive)) return fail(*failed);

        std::string digest;
        std::optional<std::string> no_digest = expected_digest(digest);
        // The archive is hashed only when there is a digest to compare it with.
        std::optional<std::string> actual = no_digest ? std::nullopt : sha256_file_hex(archive);
        if (no_digest || !actual || *actual != digest) {
            // Whichever check failed, the archive is deleted before the failure is reported.
            remove_quietly(archive);
            if (no_digest) return fail(*no_digest);
            if (!actual) return fail("could not read the downloaded archive");
            return fail("the downloaded archive does not match its published SHA-256 digest");
        }

        set_phase("install");
        std::optional<std::string> failed = settings_.platform == UpdatePlatform::MacOS
                                                 ? apply_mac_update(settings_, archive)
                                                 : apply_windows_update(settings_, archive);
        if (failed) return fail(*failed);
        {
            // The phase and active change together: start() refuses on either one, so a moment
            // with neither set would let a second run begin.
            std::lock_guard lock(mutex_);
            status_.phase = "ready";
            status_.active = false;
        }
        notify();
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("update failed");
    }
}

}  // namespace tw::updates
