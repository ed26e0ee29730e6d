/*
 * Serves canned HTTPS replies on the loopback address from a python3 child process, steered
 * through files in one folder. The constructor writes the script and an empty route table, has
 * openssl make a certificate, starts the child and waits for it to publish its port. After that,
 * reply() rewrites the route table, which the child reads again on each GET, so routes can change
 * while it runs. The child logs the requested paths for hits() to count. Setup problems are stored
 * in failure_ instead of thrown, and the destructor kills and reaps the child.
 */
#include "https_test_server.hpp"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

// POSIX leaves this declaration to the program; passing it to the spawn call gives the child the
// parent's environment.
extern char** environ;

namespace tw::test {

namespace {

// Binding to port 0 lets the system pick a free port. The port file is renamed into place after
// the socket is bound and wrapped, so its presence means that clients can connect. A path is
// logged before its route is looked up, so a 404 counts as a hit too. In stall mode the headers
// promise the full body, but none is sent for 120 seconds. Chunked mode cuts the body into pieces
// of 4096 bytes: 10000 bytes go out as 4096, 4096 and 1808, then the closing zero chunk.
const char* const SERVER_SCRIPT = R"PY(
import http.server, json, os, ssl, sys, time

cert, key, routes_path, port_path, hits_path = sys.argv[1:6]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(hits_path, "a") as f:
            f.write(self.path + "\n")
        with open(routes_path) as f:
            routes = json.load(f)
        r = routes.get(self.path)
        if r is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(r["body_file"], "rb") as f:
            body = f.read()
        mode = r.get("mode", "normal")
        self.send_response(r.get("status", 200))
        if mode == "redirect":
            self.send_header("Location", r["location"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(body), 4096):
                piece = body[i:i + 4096]
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if mode == "stall":
            self.wfile.flush()
            time.sleep(120)
            return
        if mode == "trickle":
            for i in range(0, len(body), 1024):
                self.wfile.write(body[i:i + 1024])
                self.wfile.flush()
                time.sleep(r.get("delay_ms", 0) / 1000.0)
            return
        self.wfile.write(body)

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_path + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(port_path + ".tmp", port_path)
server.serve_forever()
)PY";

// Runs a program (searched in PATH) with its output discarded; its exit status, or -1.
int run_quietly(const std::vector<std::string>& args, pid_t* started = nullptr) {
    // The pointers borrow the strings in args, which must outlive the spawn call, and the list
    // must end in a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    // Here 0 means just that the child was started; the caller now owns the pid and has to reap
    // it.
    if (started) {
        *started = pid;
        return 0;
    }
    int status = 0;
    // Blocks until the program ends; death by a signal has no exit status and gives -1.
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

HttpsTestServer::HttpsTestServer(const std::filesystem::path& dir) : dir_(dir), cert_(dir / "cert.pem") {
    routes_ = "{}";
    write_routes();
    std::ofstream(dir_ / "server.py") << SERVER_SCRIPT;
    // The key is left without a passphrase so that Python can load it unattended, and the address
    // is given as a subjectAltName because clients match an IP host against that field.
    if (run_quietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                     "-nodes", "-keyout", (dir_ / "key.pem").string(), "-out", cert_.string(), "-days", "2",
                     "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}) != 0) {
        failure_ = "openssl could not make a test certificate (is openssl installed?)";
        return;
    }
    pid_t pid = 0;
    const std::filesystem::path port_file = dir_ / "port";
    // The order must match the script's sys.argv unpacking: certificate, key, routes, port file,
    // hit log.
    if (run_quietly({"python3", (dir_ / "server.py").string(), cert_.string(), (dir_ / "key.pem").string(),
                     (dir_ / "routes.json").string(), port_file.string(), (dir_ / "hits.log").string()},
                    &pid) != 0) {
        failure_ = "could not start python3 (is it installed?)";
        return;
    }
    // Stored before the wait, so the destructor also ends a child that runs into the timeout.
    pid_ = pid;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(port_file);
        // Reading fails as long as the file does not exist, and the loop tries again 10 ms later.
        if (in >> port_ && port_ > 0) return;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // This waitpid has already reaped the child, so the pid is cleared to keep the
            // destructor from signalling a number the system may have reused.
            pid_ = 0;
            failure_ = "the test server ended at start";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    failure_ = "the test server did not start within 10 s";
}

HttpsTestServer::~HttpsTestServer() {
    if (pid_ > 0) {
        // The script serves forever, so it has to be killed; the waitpid after it keeps a zombie
        // from staying behind.
        kill(static_cast<pid_t>(pid_), SIGKILL);
        int status = 0;
        waitpid(static_cast<pid_t>(pid_), &status, 0);
    }
}

std::string HttpsTestServer::base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

void HttpsTestServer::reply(const std::string& path, const Reply& reply) {
    // A new file per call, so replacing a path's reply leaves alone the body that a running
    // request may be reading. It is written before the route table names it.
    const std::filesystem::path body = dir_ / ("body_" + std::to_string(next_body_++));
    std::ofstream(body, std::ios::binary) << reply.body;
    nlohmann::json routes = nlohmann::json::parse(routes_);
    routes[path] = {{"status", reply.status},   {"body_file", body.string()}, {"mode", reply.mode},
                    {"location", reply.location}, {"delay_ms", reply.delay_ms}};
    routes_ = routes.dump();
    write_routes();
}

void HttpsTestServer::write_routes() const {
    // Replaced in one rename, so the server never reads half a table.
    const std::filesystem::path tmp = dir_ / "routes.json.tmp";
    // The unnamed stream closes at the end of this statement, so the whole text is written out
    // before the rename.
    std::ofstream(tmp) << routes_;
    std::filesystem::rename(tmp, dir_ / "routes.json");
}

// Before the first request there is no log file, and the count is 0. An empty path counts all
// requests; otherwise the whole line must match, query string included.
int HttpsTestServer::hits(const std::string& path) const {
    std::ifstream in(dir_ / "hits.log");
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (path.empty() || line == path) ++n;
    return n;
}

}  // namespace tw::test
