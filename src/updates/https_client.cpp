/*
 * Fetches one https address per call on a fresh libcurl handle, blocking the calling thread until
 * the transfer ends. During the transfer libcurl calls on_body with each piece and on_progress to
 * ask about cancelling, and both reach the call's state through Transfer. A callback can only
 * abort, so on_body leaves a flag that https_get reads afterwards to choose the error text.
 * https_get_text is the same fetch with a sink that appends to a string.
 */
#include "updates/https_client.hpp"

#include <algorithm>
#include <cctype>
#include <mutex>

#include <curl/curl.h>

#include "updates/update_types.hpp"

namespace tw::updates {

namespace {

void global_init_once() {
    // Process-wide libcurl set-up is not thread-safe; the first transfer does it once. It is never
    // undone: transfers may still be winding down on their threads while the program ends.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State of one https_get call, handed to the callbacks as their user pointer. The pointers are
// borrowed and stay valid because the transfer ends before https_get returns.
struct Transfer {
    CURL* curl = nullptr;
    const BodySink* sink = nullptr;
    const HttpsOptions* options = nullptr;
    int64_t received = 0;
    bool too_large = false;
    bool stopped_by_sink = false;
};

// Any return value other than the number of bytes offered makes libcurl abort with a write error,
// which is how both refusals here work.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    t->received += static_cast<int64_t>(n);
    // The limit is tested before the piece is passed on, so the sink never gets bytes beyond it.
    // With a limit of 1000 and two pieces of 600, the sink gets the first; the second brings the
    // count to 1200 and is refused whole.
    if (t->options->max_bytes > 0 && t->received > t->options->max_bytes) {
        t->too_large = true;
        return 0;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
    if (!(*t->sink)(data, n, static_cast<int64_t>(length))) {
        t->stopped_by_sink = true;
        return 0;
    }
    return n;
}

// libcurl also calls this while no data is moving, so a stalled transfer can be cancelled too.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // Non-zero aborts the transfer: this is how a closing program stops a running download.
    return (t->options->cancel && t->options->cancel->load()) ? 1 : 0;
}

}  // namespace

bool is_https_url(const std::string& url) {
    constexpr std::string_view scheme = "https://";
    // The bare scheme with nothing after it is refused as well.
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

HttpsResult https_get(const std::string& url, const HttpsOptions& options, const BodySink& sink) {
    HttpsResult result;
    if (!is_https_url(url)) {
        result.error = "refused a non-https address: " + url;
        return result;
    }
    global_init_once();
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "could not start an HTTPS transfer";
        return result;
    }
    Transfer t;
    t.curl = curl;
    t.sink = &sink;
    t.options = &options;
    // libcurl keeps the pointers to this buffer and to t instead of copying them, so both must
    // live until the transfer is over.
    char errbuf[CURL_ERROR_SIZE] = {0};
    const std::string agent(USER_AGENT);

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    // Signals are not ours to take in a game with threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // Redirect targets have their own protocol list; this one keeps a redirect from leading to a
    // plain http address.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.ca_file.c_str());
    // A status of 400 or more fails before any of its body reaches the sink.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // At least 1 is passed because libcurl reads 0 as its own default timeout, not as no wait.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, options.connect_timeout_ms)));
    if (options.total_timeout_ms > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout_ms));
    if (options.low_speed_bytes > 0 && options.low_speed_seconds > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(options.low_speed_bytes));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_seconds));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Progress calls are off by default; without this line on_progress would never run and cancel
    // would have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

    CURLcode code = curl_easy_perform(curl);
    // Read on failure too, so an error status such as 404 still reaches the caller in
    // result.status.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    // The two flags are tested before the curl code because both refusals in on_body end in the
    // same generic write error. A finished transfer can still fail here, for example with a 304.
    if (code == CURLE_OK) {
        if (result.status >= 200 && result.status < 300) {
            result.ok = true;
        } else {
            result.error = "unexpected HTTP status " + std::to_string(result.status);
        }
    } else if (t.too_large) {
        result.error = "the reply was larger than " + std::to_string(options.max_bytes) + " bytes";
    } else if (t.stopped_by_sink) {
        result.error = "the transfer was stopped";
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.error = "the transfer was cancelled";
    } else {
        result.error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
    }
    curl_easy_cleanup(curl);
    return result;
}

HttpsResult https_get_text(const std::string& url, const HttpsOptions& options, std::string& body) {
    // After a failure body may hold the part that had arrived, so callers need to look at ok
    // first.
    body.clear();
    return https_get(url, options, [&body](const char* data, size_t size, int64_t) {
        body.append(data, size);
        return true;
    });
}

}  // namespace tw::updates
