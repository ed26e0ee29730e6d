#include "shell/game_log.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <vector>

#include <SDL.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "data/utilities.hpp"
#include "shell/paths.hpp"
#include "shell/version.hpp"

namespace tw::game_log {

namespace fs = std::filesystem;

namespace {

struct LogState {
    std::mutex mutex;
    FILE* file = nullptr;
    fs::path path;
    // The tee: the original descriptors and the pipes now standing in for them.
    int saved_fd[2] = {-1, -1};
    int pipe_read[2] = {-1, -1};
    std::thread pump;
    std::terminate_handler previous_terminate = nullptr;
};

LogState& state() {
    static LogState* s = new LogState();  // never destroyed: the terminate handler may run at exit
    return *s;
}

std::string time_text(std::time_t t, const char* format) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

void write_to_log(const char* data, size_t n) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.file) return;
    std::fwrite(data, 1, n, s.file);
    std::fflush(s.file);
}

void write_all(int fd, const char* data, size_t n) {
    while (fd >= 0 && n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // errors in either target are ignored
        data += w;
        n -= static_cast<size_t>(w);
    }
}

// Copies what the game writes on stdout and stderr to the original streams and to the log.
void pump_loop() {
    LogState& s = state();
    std::vector<char> buf(8192);
    int open = 2;
    while (open > 0) {
        pollfd fds[2];
        for (int i = 0; i < 2; ++i) fds[i] = {s.pipe_read[i], POLLIN, 0};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (s.pipe_read[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(s.pipe_read[i], buf.data(), buf.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(s.pipe_read[i]);
                s.pipe_read[i] = -1;
                --open;
                continue;
            }
            write_all(s.saved_fd[i], buf.data(), static_cast<size_t>(n));
            write_to_log(buf.data(), static_cast<size_t>(n));
        }
    }
}

bool start_tee() {
    LogState& s = state();
    std::fflush(stdout);
    std::fflush(stderr);
    int pipes[2][2] = {{-1, -1}, {-1, -1}};
    int saved[2] = {-1, -1};
    // Everything is prepared before anything is redirected, so a failure leaves the streams as they were.
    bool ok = true;
    for (int i = 0; i < 2 && ok; ++i) {
        ok = ::pipe(pipes[i]) == 0;
        if (ok) saved[i] = ::dup(i + 1);  // -1 when there is no stream (a windowed build): skipped
    }
    for (int i = 0; i < 2 && ok; ++i) ok = ::dup2(pipes[i][1], i + 1) >= 0;
    if (!ok) {
        for (int i = 0; i < 2; ++i) {
            if (saved[i] >= 0) {
                ::dup2(saved[i], i + 1);
                ::close(saved[i]);
            }
            for (int end : pipes[i])
                if (end >= 0) ::close(end);
        }
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        ::close(pipes[i][1]);
        s.pipe_read[i] = pipes[i][0];
        s.saved_fd[i] = saved[i];
    }
    // Line-buffered so each line reaches the log as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    s.pump = std::thread(pump_loop);
    return true;
}

void stop_tee() {
    LogState& s = state();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i) {
        if (s.saved_fd[i] >= 0) {
            ::dup2(s.saved_fd[i], i + 1);  // closes the pipe's last writer: the pump sees the end
        } else {
            int devnull = ::open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                ::dup2(devnull, i + 1);
                ::close(devnull);
            }
        }
    }
    if (s.pump.joinable() && s.pump.get_id() != std::this_thread::get_id()) s.pump.join();
    for (int i = 0; i < 2; ++i) {
        if (s.saved_fd[i] >= 0) ::close(s.saved_fd[i]);
        s.saved_fd[i] = -1;
    }
}

void on_terminate() {
    LogState& s = state();
    std::string report = "unknown failure";
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            report = std::string(readable_type_name(typeid(ex).name())) + ": " + ex.what();
        } catch (...) {
            report = "non-standard exception";
        }
    }
    if (s.pump.joinable()) stop_tee();
    {
        std::lock_guard lock(s.mutex);
        if (s.file) {
            std::fprintf(s.file, "\n==== UNCAUGHT EXCEPTION ====\n%s\n", report.c_str());
            std::fflush(s.file);
            void* frames[64];
            int n = ::backtrace(frames, 64);
            ::backtrace_symbols_fd(frames, n, ::fileno(s.file));
            std::fflush(s.file);
        }
    }
    if (s.previous_terminate) s.previous_terminate();
    std::abort();
}

std::string platform_name() {
    utsname u{};
    if (::uname(&u) == 0) return std::string(u.sysname) + " " + u.release + " " + u.machine;
    return "unknown";
}

std::string runtime_name() {
    SDL_version v;
    SDL_GetVersion(&v);
    std::string rt = "C++ ";
#ifdef __GLIBCXX__
    rt += "libstdc++ " + std::to_string(__GLIBCXX__);
#endif
    rt += ", SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    return rt;
}

}  // namespace

void prune_logs(const fs::path& dir, int keep) {
    std::error_code ec;
    std::vector<std::pair<fs::file_time_type, fs::path>> logs;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.rfind("tarnwick_", 0) != 0 || it->path().extension() != ".log") continue;
        std::error_code tec;
        auto t = fs::last_write_time(it->path(), tec);
        if (!tec) logs.emplace_back(t, it->path());
    }
    std::sort(logs.begin(), logs.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    for (size_t i = static_cast<size_t>(std::max(keep, 0)); i < logs.size(); ++i) {
        std::error_code rec;
        fs::remove(logs[i].second, rec);
    }
}

std::string format_game_message(std::string_view text, std::optional<int64_t> tick, std::time_t when) {
    std::string line = "[" + time_text(when, "%H:%M:%S");
    if (tick) line += " t" + std::to_string(*tick);
    line += "] ";
    line += strip_markup_tags(text);
    return line;
}

std::optional<fs::path> init_logging(const fs::path& logs_dir_in, bool tee_streams) {
    if (!PLAYTEST_LOGGING) return std::nullopt;
    LogState& s = state();
    if (s.file) return s.path;
    fs::path dir = logs_dir_in.empty() ? paths::get_saves_dir() / "logs" : logs_dir_in;
    try {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) throw std::runtime_error(ec.message() + " (" + dir.string() + ")");
        prune_logs(dir, KEEP - 1);
        std::time_t now = std::time(nullptr);
        fs::path path = dir / ("tarnwick_" + time_text(now, "%Y%m%d_%H%M%S") + ".log");
        FILE* f = std::fopen(path.string().c_str(), "a");
        if (!f) throw std::runtime_error(std::strerror(errno) + std::string(" (") + path.string() + ")");
        std::setvbuf(f, nullptr, _IOLBF, 0);
        std::string version;
        try {
            version = display_version();
        } catch (...) {
            version = "?";
        }
        std::fprintf(f, "Tarnwick log\nversion %s | %s | %s\nstarted %s\nfile %s\n%s\n", version.c_str(),
                     platform_name().c_str(), runtime_name().c_str(),
                     time_text(now, "%Y-%m-%dT%H:%M:%S").c_str(), fs::absolute(path).string().c_str(),
                     std::string(60, '=').c_str());
        std::fflush(f);
        {
            std::lock_guard lock(s.mutex);
            s.file = f;
            s.path = path;
        }
    } catch (const std::exception& e) {
        std::cout << "(game logging disabled: " << e.what() << ")" << std::endl;
        return std::nullopt;
    }
    if (tee_streams) {
        if (start_tee()) s.previous_terminate = std::set_terminate(on_terminate);
        else std::cout << "(console output is not copied to the log: the streams could not be teed)" << std::endl;
    }
    return s.path;
}

void log_game_message(std::string_view text, std::optional<int64_t> tick) {
    try {
        if (!is_logging()) return;
        std::string line = format_game_message(text, tick, std::time(nullptr)) + "\n";
        write_to_log(line.data(), line.size());
    } catch (...) {
    }
}

bool is_logging() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.file != nullptr;
}

void shutdown_logging() {
    LogState& s = state();
    if (s.pump.joinable()) stop_tee();
    if (s.previous_terminate) {
        std::set_terminate(s.previous_terminate);
        s.previous_terminate = nullptr;
    }
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

}  // namespace tw::game_log
