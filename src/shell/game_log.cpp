#include "shell/game_log.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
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
#include <time.h>
#include <poll.h>
#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "data/utilities.hpp"
#include "shell/paths.hpp"
#include "shell/version.hpp"

namespace tw::game_log {

namespace fs = std::filesystem;

namespace {

// Signals that end the program at once; what is still in the tee's pipes is drained before it goes.
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t FATAL_SIGNAL_COUNT = sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0];
// How long a fatal signal waits for the pump to finish the chunk it is copying (1 ms steps).
constexpr int PUMP_WAIT_STEPS = 1000;
// The alternate stack fatal signals run on, so a stack overflow still reaches the handler.
constexpr size_t SIGNAL_STACK_BYTES = 64 * 1024;

struct LogState {
    std::mutex mutex;
    FILE* file = nullptr;
    fs::path path;
    // The tee: the original descriptors, the pipes now standing in for them, and the pump's wake-up pipe.
    int saved_fd[2] = {-1, -1};
    int pipe_read[2] = {-1, -1};
    int wake[2] = {-1, -1};
    std::thread pump;
    // Set by a fatal signal: the pump reads nothing more; it is busy while it copies one chunk.
    std::atomic<bool> stopping{false};
    std::atomic<bool> pump_busy{false};
    std::terminate_handler previous_terminate = nullptr;
    bool handlers_installed = false;
    struct sigaction previous_signal[FATAL_SIGNAL_COUNT];
    stack_t previous_stack{};
};

LogState& state() {
    static LogState* s = new LogState();  // never destroyed: the terminate handler may run at exit
    return *s;
}

// True on the pump thread: a fatal signal there must not wait for the pump.
thread_local bool on_pump_thread = false;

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

// Async-signal-safe: plain writes, retried when interrupted.
void write_all(int fd, const char* data, size_t n) {
    while (fd >= 0 && n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // errors in either target are ignored
        data += w;
        n -= static_cast<size_t>(w);
    }
}

void set_flags(int fd, bool nonblocking) {
    if (fd < 0) return;
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    if (nonblocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Copies what is waiting in one pipe to its original stream and to the log, without blocking; false
// once the pipe reached its end (every writer closed it).
bool copy_available(int i, std::vector<char>& buf) {
    LogState& s = state();
    while (!s.stopping.load()) {
        s.pump_busy.store(true);
        if (s.stopping.load()) break;  // a fatal signal came in between: it drains from here
        ssize_t n = ::read(s.pipe_read[i], buf.data(), buf.size());
        if (n > 0) {
            write_all(s.saved_fd[i], buf.data(), static_cast<size_t>(n));
            write_to_log(buf.data(), static_cast<size_t>(n));
            s.pump_busy.store(false);
            continue;
        }
        s.pump_busy.store(false);
        if (n < 0 && errno == EINTR) continue;
        return n != 0;  // nothing more for now (EAGAIN), or the end
    }
    s.pump_busy.store(false);
    return true;
}

// Copies what the game writes on stdout and stderr to the original streams and to the log, until the
// wake-up pipe says stop; then copies what is already waiting and ends. It never waits for the pipes'
// end: a child process holding the streams open must not keep the game from quitting.
void pump_loop() {
    on_pump_thread = true;
    LogState& s = state();
    std::vector<char> buf(8192);
    for (;;) {
        pollfd fds[3];
        for (int i = 0; i < 2; ++i) fds[i] = {s.pipe_read[i], POLLIN, 0};
        fds[2] = {s.wake[0], POLLIN, 0};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        bool stop = fds[2].revents != 0 || s.stopping.load();
        for (int i = 0; i < 2; ++i) {
            if (s.pipe_read[i] < 0) continue;
            bool ready = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            if ((ready || stop) && !copy_available(i, buf)) close_fd(s.pipe_read[i]);
        }
        if (stop || (s.pipe_read[0] < 0 && s.pipe_read[1] < 0)) break;
    }
}

// On a fatal signal: let the pump finish the chunk in hand, copy everything still in the pipes, mark the
// log, then die of the same signal. Only async-signal-safe calls.
void on_fatal_signal(int sig) {
    LogState& s = state();
    int saved_errno = errno;
    s.stopping.store(true);
    if (!on_pump_thread) {
        timespec step{0, 1000000};
        for (int i = 0; i < PUMP_WAIT_STEPS && s.pump_busy.load(); ++i) ::nanosleep(&step, nullptr);
    }
    int log_fd = s.file ? ::fileno(s.file) : -1;
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
        for (;;) {
            if (s.pipe_read[i] < 0) break;
            ssize_t n = ::read(s.pipe_read[i], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            write_all(s.saved_fd[i], buf, static_cast<size_t>(n));
            write_all(log_fd, buf, static_cast<size_t>(n));
        }
    }
    const char* name = sig == SIGSEGV ? "SIGSEGV" : sig == SIGBUS ? "SIGBUS" : sig == SIGFPE ? "SIGFPE"
                     : sig == SIGILL ? "SIGILL" : sig == SIGABRT ? "SIGABRT" : "signal";
    const char head[] = "\n==== FATAL SIGNAL ";
    write_all(log_fd, head, sizeof head - 1);
    write_all(log_fd, name, std::strlen(name));
    write_all(log_fd, " ====\n", 6);
    errno = saved_errno;
    // The handler was installed to run once: the default action takes over and ends the program.
    ::raise(sig);
}

void install_signal_handlers() {
    LogState& s = state();
    if (s.handlers_installed) return;
    static char signal_stack[SIGNAL_STACK_BYTES];
    stack_t stack{};
    stack.ss_sp = signal_stack;
    stack.ss_size = sizeof signal_stack;
    ::sigaltstack(&stack, &s.previous_stack);
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (size_t i = 0; i < FATAL_SIGNAL_COUNT; ++i) ::sigaction(FATAL_SIGNALS[i], &action, &s.previous_signal[i]);
    s.handlers_installed = true;
}

void restore_signal_handlers() {
    LogState& s = state();
    if (!s.handlers_installed) return;
    for (size_t i = 0; i < FATAL_SIGNAL_COUNT; ++i) ::sigaction(FATAL_SIGNALS[i], &s.previous_signal[i], nullptr);
    ::sigaltstack(&s.previous_stack, nullptr);
    s.handlers_installed = false;
}

bool start_tee() {
    LogState& s = state();
    std::fflush(stdout);
    std::fflush(stderr);
    int pipes[2][2] = {{-1, -1}, {-1, -1}};
    int saved[2] = {-1, -1};
    int wake[2] = {-1, -1};
    // Everything is prepared before anything is redirected, so a failure leaves the streams as they were.
    bool ok = ::pipe(wake) == 0;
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
        for (int end : wake)
            if (end >= 0) ::close(end);
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        ::close(pipes[i][1]);
        s.pipe_read[i] = pipes[i][0];
        s.saved_fd[i] = saved[i];
        // Children inherit the teed streams (1 and 2), never the game's own ends of the tee.
        set_flags(s.pipe_read[i], true);
        set_flags(s.saved_fd[i], false);
    }
    s.wake[0] = wake[0];
    s.wake[1] = wake[1];
    set_flags(s.wake[0], true);
    set_flags(s.wake[1], false);
    s.stopping.store(false);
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
            ::dup2(s.saved_fd[i], i + 1);  // the game's own writes go straight to the console again
        } else {
            int devnull = ::open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                ::dup2(devnull, i + 1);
                ::close(devnull);
            }
        }
    }
    // The pump copies what is already in the pipes and ends; it never waits for their end, which a
    // child process still holding the streams would put off indefinitely.
    write_all(s.wake[1], "x", 1);
    if (s.pump.joinable() && s.pump.get_id() != std::this_thread::get_id()) s.pump.join();
    for (int i = 0; i < 2; ++i) {
        close_fd(s.pipe_read[i]);
        close_fd(s.saved_fd[i]);
    }
    close_fd(s.wake[0]);
    close_fd(s.wake[1]);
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
    // The abort that follows is expected: it needs no second report.
    restore_signal_handlers();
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
        // Named to the second; a run started in the same second as another takes the next free suffix
        // (_2, _3, ...), so each run has a file of its own. The file is created exclusively: two runs
        // racing for one name cannot both get it.
        const std::string stem = "tarnwick_" + time_text(now, "%Y%m%d_%H%M%S");
        fs::path path;
        FILE* f = nullptr;
        for (int n = 1; !f && n <= MAX_SAME_SECOND_LOGS; ++n) {
            path = dir / (stem + (n == 1 ? std::string() : "_" + std::to_string(n)) + ".log");
            f = std::fopen(path.string().c_str(), "wx");
            if (!f && errno != EEXIST) break;
        }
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
    // The failure report and the last words before a crash reach the log whether or not the streams
    // are teed.
    s.previous_terminate = std::set_terminate(on_terminate);
    install_signal_handlers();
    if (tee_streams && !start_tee())
        std::cout << "(console output is not copied to the log: the streams could not be teed)" << std::endl;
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
    restore_signal_handlers();
    if (s.previous_terminate) {
        std::set_terminate(s.previous_terminate);
        s.previous_terminate = nullptr;
    }
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

}  // namespace tw::game_log
