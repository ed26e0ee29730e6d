#pragma once
// A loopback HTTPS server for tests of the update client: Python's http.server behind ssl on
// 127.0.0.1 and a port the system picks, with a certificate made on the spot (IP 127.0.0.1 in its
// subject-alternative names) that a test trusts through its CA file. Replies are scripted per path and
// may be changed while it runs; every request is counted. The server lives as long as the object.
#include <filesystem>
#include <string>

namespace tw::test {

class HttpsTestServer {
public:
    // How a path answers.
    struct Reply {
        Reply(int status_, std::string body_, std::string mode_ = "normal", std::string location_ = "",
              int delay_ms_ = 0)
            : status(status_), body(std::move(body_)), mode(std::move(mode_)), location(std::move(location_)),
              delay_ms(delay_ms_) {}
        int status = 200;
        std::string body;
        // "normal"; "chunked" (no length); "stall" (headers, then silence); "trickle" (the body in
        // small pieces `delay_ms` apart); "redirect" (to `location`).
        std::string mode = "normal";
        std::string location;
        int delay_ms = 0;
    };

    // Makes the certificate and starts the server in `dir` (which must exist and stay).
    explicit HttpsTestServer(const std::filesystem::path& dir);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // Empty when the server runs, else what went wrong.
    const std::string& failure() const { return failure_; }
    // "https://127.0.0.1:<port>".
    std::string base_url() const;
    const std::filesystem::path& ca_file() const { return cert_; }

    void reply(const std::string& path, const Reply& reply);
    // Requests seen for `path`, or for every path when it is empty.
    int hits(const std::string& path = "") const;

private:
    void write_routes() const;

    std::filesystem::path dir_;
    std::filesystem::path cert_;
    std::string failure_;
    int port_ = 0;
    long pid_ = 0;
    int next_body_ = 0;
    std::string routes_;  // JSON text of the route table
};

}  // namespace tw::test
