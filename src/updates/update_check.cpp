#include "updates/update_check.hpp"

#include <chrono>
#include <condition_variable>

#include <nlohmann/json.hpp>

#include "data/json_reader.hpp"
#include "updates/https_client.hpp"
#include "updates/version_compare.hpp"

namespace tw::updates {

namespace {

std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n\f\v";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> version_from_file(const std::string& body) {
    try {
        Json doc = parse_json_text(body);
        if (!doc.is_object()) return std::nullopt;
        auto it = doc.find("version");
        if (it == doc.end()) return std::nullopt;
        std::string text;
        if (it->is_string()) text = it->get<std::string>();
        else if (it->is_number()) text = it->dump();
        else return std::nullopt;
        text = trimmed(text);
        if (text.empty()) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string server_url(const std::string& base, std::string_view name) {
    std::string url = base;
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += '/';
    url += name;
    return url;
}

HttpsResult fetch_version_file(const UpdateSettings& settings, const std::atomic<bool>& cancel, std::string& body) {
    HttpsOptions options;
    options.ca_file = settings.ca_file;
    options.total_timeout_ms = settings.check_timeout_ms;
    options.connect_timeout_ms = std::min(settings.connect_timeout_ms, settings.check_timeout_ms);
    options.max_bytes = static_cast<int64_t>(MAX_VERSION_FILE_BYTES);
    options.cancel = &cancel;
    return https_get_text(server_url(settings.base_url, VERSION_FILE), options, body);
}

UpdateCheck::UpdateCheck(UpdateSettings settings) : settings_(std::move(settings)) {}

UpdateCheck::~UpdateCheck() { shutdown(); }

void UpdateCheck::start() {
    std::lock_guard lock(mutex_);
    if (state_.started) return;
    state_.started = true;
    if (!settings_.release || settings_.base_url.empty() || !is_https_url(settings_.base_url)) {
        state_.checked = true;
        return;
    }
    worker_ = std::thread(&UpdateCheck::run, this);
}

void UpdateCheck::run() {
    std::string body;
    HttpsResult got = fetch_version_file(settings_, cancel_, body);
    std::optional<std::string> latest = got.ok ? version_from_file(body) : std::nullopt;
    std::lock_guard lock(mutex_);
    if (latest) {
        state_.latest = latest;
        state_.newer = is_newer_version(*latest, settings_.current_version);
    }
    state_.checked = true;
}

std::optional<std::string> UpdateCheck::update_available() const {
    std::lock_guard lock(mutex_);
    if (state_.newer && state_.latest) return state_.latest;
    return std::nullopt;
}

UpdateCheckState UpdateCheck::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool UpdateCheck::wait(int timeout_ms) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (state_.checked) return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void UpdateCheck::shutdown() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

}  // namespace tw::updates
