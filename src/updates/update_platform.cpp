#include "updates/update_platform.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

extern char** environ;

namespace tw::updates {

namespace {

// Names a packaging runtime sets for the build it started: they point at the old build's own
// libraries and folders. Prefixes end in '_'.
constexpr std::string_view PACKAGING_VARIABLES[] = {
    "TW_PACKAGE_", "LD_LIBRARY_PATH", "LD_PRELOAD", "DYLD_LIBRARY_PATH", "DYLD_FRAMEWORK_PATH",
    "DYLD_INSERT_LIBRARIES", "APPDIR", "APPIMAGE", "ARGV0", "OWD"};

// Extracted bytes allowed per archive: several times any real build, far below a zip bomb.
constexpr int64_t MAX_EXTRACTED_BYTES = int64_t{8} * 1024 * 1024 * 1024;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

bool exists_no_follow(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

std::string error_text(const std::string& what, const std::error_code& ec) {
    return what + ": " + ec.message();
}

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;

Archive open_archive(const fs::path& path, std::string& error) {
    int code = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        error = std::string("could not open the update package: ") + zip_error_strerror(&ze);
        zip_error_fini(&ze);
    }
    return Archive(za, &zip_discard);
}

// Streams entry `index` into `dest` (created or truncated); `budget` is what may still be written.
std::optional<std::string> copy_entry(zip_t* za, zip_uint64_t index, const fs::path& dest, int64_t& budget) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0) return std::string("could not read the update package");
    if ((st.valid & ZIP_STAT_SIZE) && static_cast<int64_t>(st.size) > budget)
        return std::string("the update package unpacks to more than any build could be");
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> in(zip_fopen_index(za, index, 0), &zip_fclose);
    if (!in) return std::string("could not read ") + st.name + " in the update package: " + zip_strerror(za);
    std::ofstream out(dest, std::ios::binary | std::ios::trunc);
    if (!out) return "could not write " + dest.string();
    std::vector<char> buffer(1 << 16);
    int64_t total = 0;
    for (;;) {
        zip_int64_t got = zip_fread(in.get(), buffer.data(), buffer.size());
        if (got < 0) return std::string("the update package is damaged at ") + st.name;
        if (got == 0) break;
        total += got;
        if (total > budget) return std::string("the update package unpacks to more than any build could be");
        out.write(buffer.data(), static_cast<std::streamsize>(got));
        if (!out) return "could not write " + dest.string();
    }
    out.close();
    if (!out) return "could not write " + dest.string();
    if ((st.valid & ZIP_STAT_SIZE) && static_cast<zip_uint64_t>(total) != st.size)
        return std::string("the update package is damaged at ") + st.name;
    budget -= total;
    return std::nullopt;
}

// A relative path of plain components that stays inside the folder it is unpacked into.
bool is_safe_entry_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    for (const fs::path& part : fs::path(std::string(name)))
        if (part == ".." || part.string().find(':') != std::string::npos) return false;
    return true;
}

// A link's target, resolved without touching the disk, stays inside `root`.
bool link_stays_inside(const fs::path& root, const fs::path& link, const std::string& target) {
    if (target.empty() || target.front() == '/') return false;
    fs::path resolved = (link.parent_path() / target).lexically_normal();
    fs::path rel = resolved.lexically_relative(root.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}

// No folder between `root` and `path` is a link (so nothing written there can land outside).
bool no_link_on_the_way(const fs::path& root, const fs::path& path) {
    fs::path at = root;
    fs::path rel = path.lexically_relative(root);
    for (auto it = rel.begin(); it != rel.end(); ++it) {
        if (std::next(it) == rel.end()) break;
        at /= *it;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(at, ec))) return false;
    }
    return true;
}

}  // namespace

// ---- Where things are ----

std::optional<fs::path> running_bundle(const fs::path& executable) {
    fs::path macos = executable.parent_path();
    fs::path contents = macos.parent_path();
    fs::path app = contents.parent_path();
    if (macos.filename() == "MacOS" && contents.filename() == "Contents" && app.extension() == ".app" &&
        app.filename() != ".app")
        return app;
    return std::nullopt;
}

fs::path install_folder(const UpdateSettings& settings) {
    if (settings.platform == UpdatePlatform::MacOS)
        if (std::optional<fs::path> app = running_bundle(settings.executable)) return app->parent_path();
    return settings.executable.parent_path();
}

bool supports_self_update(const UpdateSettings& settings) {
    switch (settings.platform) {
    case UpdatePlatform::Windows: return settings.packaged && !settings.executable.empty();
    case UpdatePlatform::MacOS: return running_bundle(settings.executable).has_value();
    case UpdatePlatform::Linux: return false;
    }
    return false;
}

std::vector<fs::path> cleanup_leftovers(const UpdateSettings& settings) {
    std::vector<fs::path> removed;
    try {
        if (!settings.packaged || settings.executable.empty() || settings.platform == UpdatePlatform::Linux)
            return removed;
        fs::path folder = install_folder(settings);
        std::vector<fs::path> targets = {folder / DOWNLOAD_NAME, folder / NEW_EXE_NAME, folder / NEW_BUNDLE_DIR};
        if (std::optional<fs::path> app = running_bundle(settings.executable);
            app && settings.platform == UpdatePlatform::MacOS)
            targets.push_back(folder / ("." + app->filename().string() + ".old"));
        std::error_code ec;
        fs::path saves = settings.saves_dir.empty() ? fs::path() : fs::weakly_canonical(settings.saves_dir, ec);
        for (const fs::path& target : targets) {
            if (!exists_no_follow(target)) continue;
            // The targets are fixed names directly in the install folder; one that somehow is, or
            // holds, the saves folder is left alone.
            fs::path real = fs::weakly_canonical(target.parent_path(), ec) / target.filename();
            if (!saves.empty() && !ec) {
                fs::path rel = saves.lexically_relative(real);
                if (!rel.empty() && *rel.begin() != "..") continue;
            }
            // remove_all removes a link itself, not what it points at.
            if (fs::remove_all(target, ec) > 0 && !ec) removed.push_back(target);
        }
    } catch (...) {
        // Cleanup is a courtesy: whatever failed stays for the next start.
    }
    return removed;
}

// ---- Windows ----

std::optional<std::string> batch_set_value(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '"' || c == '\r' || c == '\n' || c == '\0') return std::nullopt;
        // Inside the quotes of `set "NAME=value"` the shell's & | < > ^ are plain letters; only a
        // percent sign would still start a variable, so it is doubled.
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

SwapScript windows_swap_script(std::string_view new_exe, std::string_view target_exe, std::string_view failure_note) {
    SwapScript script;
    std::optional<std::string> from = batch_set_value(new_exe);
    std::optional<std::string> to = batch_set_value(target_exe);
    std::optional<std::string> note = batch_set_value(failure_note);
    if (!from || !to || !note) {
        script.error = "the install path cannot be written into the update script";
        return script;
    }
    const std::string tries = std::to_string(SWAP_TRIES);
    const std::string signal(SWAP_SIGNAL);
    const char* const lines[] = {
        "@echo off",
        "setlocal EnableExtensions DisableDelayedExpansion",
        // UTF-8 from here on, so paths with letters outside ASCII survive.
        "chcp 65001 >nul",
        nullptr,  // the three paths
        "set /a TW_TRIES=0",
        ":retry",
        "move /y \"%TW_NEW%\" \"%TW_TARGET%\" >nul 2>&1",
        "if not errorlevel 1 goto launch",
        "set /a TW_TRIES+=1",
        nullptr,  // give up after the last try
        nullptr,  // wait a second for the game to end
        "goto retry",
        ":launch",
        "del \"%TW_FAILED%\" >nul 2>&1",
        "start \"\" \"%TW_TARGET%\"",
        "goto finish",
        ":give_up",
        "start \"\" notepad.exe \"%TW_FAILED%\"",
        ":finish",
        "(goto) 2>nul & del \"%~f0\"",
    };
    int placeholder = 0;
    for (const char* line : lines) {
        if (line) {
            script.text += line;
            script.text += "\r\n";
            continue;
        }
        switch (placeholder++) {
        case 0:
            script.text += "set \"TW_NEW=" + *from + "\"\r\n";
            script.text += "set \"TW_TARGET=" + *to + "\"\r\n";
            script.text += "set \"TW_FAILED=" + *note + "\"\r\n";
            break;
        case 1: script.text += "if %TW_TRIES% geq " + tries + " goto give_up\r\n"; break;
        default: script.text += "waitfor /t 1 " + signal + " >nul 2>&1\r\n"; break;
        }
    }
    return script;
}

std::optional<std::string> extract_named_entry(const fs::path& archive, const std::string& entry_name,
                                               const fs::path& dest) {
    std::string error;
    Archive za = open_archive(archive, error);
    if (!za) return error;
    const std::string wanted = lower(entry_name);
    zip_int64_t count = zip_get_num_entries(za.get(), 0);
    std::optional<zip_uint64_t> best;
    size_t best_depth = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), 0);
        if (!name || !is_safe_entry_name(name)) continue;
        std::string text(name);
        if (text.back() == '/') continue;
        size_t slash = text.find_last_of('/');
        std::string file = slash == std::string::npos ? text : text.substr(slash + 1);
        if (lower(file) != wanted) continue;
        size_t depth = static_cast<size_t>(std::count(text.begin(), text.end(), '/'));
        if (!best || depth < best_depth) {
            best = static_cast<zip_uint64_t>(i);
            best_depth = depth;
        }
    }
    if (!best) return "update package contained no " + entry_name;
    int64_t budget = MAX_EXTRACTED_BYTES;
    std::optional<std::string> failed = copy_entry(za.get(), *best, dest, budget);
    if (failed) remove_quietly(dest);
    return failed;
}

std::optional<std::string> apply_windows_update(const UpdateSettings& settings, const fs::path& archive) {
    const fs::path folder = settings.executable.parent_path();
    const fs::path new_exe = folder / NEW_EXE_NAME;
    const std::string exe_name = settings.executable.filename().string();
    std::optional<std::string> failed = extract_named_entry(archive, exe_name, new_exe);
    remove_quietly(archive);
    if (failed) return failed;

    const std::string stem = "tw_update_" + std::to_string(settings.process_id);
    const fs::path script_path = settings.temp_dir / (stem + ".bat");
    const fs::path note_path = settings.temp_dir / (stem + "_failed.txt");
    auto undo = [&](std::string message) {
        remove_quietly(new_exe);
        remove_quietly(script_path);
        remove_quietly(note_path);
        return std::optional<std::string>(std::move(message));
    };
    SwapScript script = windows_swap_script(new_exe.string(), settings.executable.string(), note_path.string());
    if (script.error) return undo(*script.error);

    // The note the script opens if it never manages to replace the program. Written now, while we can
    // still write any path, so the script itself never has to echo one.
    std::ofstream note(note_path, std::ios::binary | std::ios::trunc);
    note << "Tarnwick could not finish its update.\r\n\r\n"
         << "The program " << settings.executable.string() << " stayed in use for " << SWAP_TRIES
         << " seconds, so it was not replaced.\r\n"
         << "Your current build is unchanged: start it and choose the update on the title screen again.\r\n";
    note.close();
    std::ofstream out(script_path, std::ios::binary | std::ios::trunc);
    out << script.text;
    out.close();
    if (!note || !out) return undo("could not write the update script to " + settings.temp_dir.string());

    LaunchRequest request;
    request.argv = {"cmd.exe", "/d", "/c", script_path.string()};
    request.working_dir = folder;
    request.environment = launch_environment();
    request.hidden_window = true;
    request.own_process_group = true;
    Launcher launch = settings.launcher ? settings.launcher : host_launcher();
    if (std::optional<std::string> not_started = launch(request))
        return undo("could not start the update script: " + *not_started);
    return std::nullopt;
}

// ---- macOS ----

std::optional<std::string> extract_zip_tree(const fs::path& archive, const fs::path& dest) {
    std::string error;
    Archive za = open_archive(archive, error);
    if (!za) return error;
    std::error_code ec;
    fs::create_directories(dest, ec);
    if (ec) return error_text("could not create " + dest.string(), ec);
    const fs::path root = fs::absolute(dest, ec).lexically_normal();
    int64_t budget = MAX_EXTRACTED_BYTES;
    std::vector<std::pair<fs::path, std::string>> links;
    zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(za.get(), index, 0);
        if (!raw) return std::string("could not read the update package");
        std::string name(raw);
        if (!is_safe_entry_name(name)) return "the update package holds an unsafe path: " + name;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        mode_t mode = 0;
        if (zip_file_get_external_attributes(za.get(), index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX)
            mode = static_cast<mode_t>(attributes >> 16);
        const fs::path target = (root / name).lexically_normal();
        if (name.back() == '/' || S_ISDIR(mode)) {
            fs::create_directories(target, ec);
            if (ec) return error_text("could not create " + target.string(), ec);
            continue;
        }
        if (S_ISLNK(mode)) {
            // Links are made last, once no later entry can be written through one.
            std::string link_target;
            std::unique_ptr<zip_file_t, decltype(&zip_fclose)> in(zip_fopen_index(za.get(), index, 0), &zip_fclose);
            char buffer[4096];
            zip_int64_t got = in ? zip_fread(in.get(), buffer, sizeof buffer) : -1;
            if (got <= 0) return "the update package is damaged at " + name;
            link_target.assign(buffer, static_cast<size_t>(got));
            if (!link_stays_inside(root, target, link_target))
                return "the update package holds a link that leaves its folder: " + name;
            links.emplace_back(target, link_target);
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (ec) return error_text("could not create " + target.parent_path().string(), ec);
        if (std::optional<std::string> failed = copy_entry(za.get(), index, target, budget)) return failed;
        const mode_t permissions = (mode & 07777) ? (mode & 0777) : 0644;
        fs::permissions(target, static_cast<fs::perms>(permissions), fs::perm_options::replace, ec);
    }
    for (const auto& [link, target] : links) {
        if (!no_link_on_the_way(root, link) || exists_no_follow(link))
            return "the update package holds a link that leaves its folder: " + link.string();
        fs::create_directories(link.parent_path(), ec);
        fs::create_symlink(target, link, ec);
        if (ec) return error_text("could not create the link " + link.string(), ec);
    }
    return std::nullopt;
}

Extractor host_extractor() {
#ifdef __APPLE__
    // The system's archive tool keeps a bundle's extended attributes and signatures intact.
    return [](const fs::path& archive, const fs::path& dest) -> std::optional<std::string> {
        pid_t pid = 0;
        std::string a = archive.string(), d = dest.string();
        char* argv[] = {const_cast<char*>("/usr/bin/ditto"), const_cast<char*>("-x"), const_cast<char*>("-k"),
                        a.data(), d.data(), nullptr};
        if (int rc = posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ); rc != 0)
            return std::string("could not start the archive tool: ") + std::strerror(rc);
        int status = 0;
        if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return std::string("the archive tool could not unpack the update");
        return std::nullopt;
    };
#else
    return extract_zip_tree;
#endif
}

std::optional<std::string> apply_mac_update(const UpdateSettings& settings, const fs::path& archive) {
    std::optional<fs::path> bundle = running_bundle(settings.executable);
    if (!bundle) {
        remove_quietly(archive);
        return std::string("the game is not running from an application bundle");
    }
    const fs::path work = bundle->parent_path();
    const fs::path extract = work / NEW_BUNDLE_DIR;
    const fs::path aside = work / ("." + bundle->filename().string() + ".old");
    bool swapped = false;
    auto fail = [&](std::string message) {
        // Put the running bundle back when it was moved aside and its place is empty again.
        if (swapped && !exists_no_follow(*bundle) && exists_no_follow(aside)) {
            std::error_code ec;
            fs::rename(aside, *bundle, ec);
        }
        remove_quietly(archive);
        remove_quietly(extract);
        return std::optional<std::string>(std::move(message));
    };
    std::error_code ec;
    fs::remove_all(extract, ec);
    if (ec) return fail(error_text("could not remove the old " + extract.string(), ec));
    Extractor extractor = settings.extractor ? settings.extractor : host_extractor();
    if (std::optional<std::string> failed = extractor(archive, extract)) return fail(*failed);
    remove_quietly(archive);

    // The first application in the package, in name order so the choice never depends on the disk.
    std::vector<fs::path> apps;
    for (const auto& entry : fs::directory_iterator(extract, ec))
        if (entry.path().extension() == ".app" && entry.is_directory(ec) && !entry.is_symlink(ec))
            apps.push_back(entry.path());
    std::sort(apps.begin(), apps.end());
    if (apps.empty()) return fail("update package contained no .app");
    const fs::path new_app = apps.front();
    std::vector<fs::path> programs;
    for (const auto& entry : fs::directory_iterator(new_app / "Contents" / "MacOS", ec)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.' || !entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
        if ((entry.status(ec).permissions() & fs::perms::owner_exec) == fs::perms::none) continue;
        programs.push_back(entry.path());
    }
    std::sort(programs.begin(), programs.end());
    if (programs.empty()) return fail("new .app contained no executable");
    const std::string program_name = programs.front().filename().string();

    fs::remove_all(aside, ec);
    if (ec) return fail(error_text("could not remove " + aside.string(), ec));
    fs::rename(*bundle, aside, ec);
    if (ec) return fail(error_text("could not move " + bundle->string() + " aside", ec));
    swapped = true;
    fs::rename(new_app, *bundle, ec);
    if (ec) return fail(error_text("could not move the new build into place", ec));
    remove_quietly(extract);

    LaunchRequest request;
    request.argv = {(*bundle / "Contents" / "MacOS" / program_name).string()};
    request.working_dir = work;
    request.environment = launch_environment();
    request.own_process_group = true;
    Launcher launch = settings.launcher ? settings.launcher : host_launcher();
    if (std::optional<std::string> not_started = launch(request)) {
        // A new build that does not start is no upgrade: take it out again and restore the old one.
        remove_quietly(*bundle);
        return fail("could not start the new build: " + *not_started);
    }
    return std::nullopt;
}

// ---- Starting processes ----

bool is_packaging_variable(std::string_view name) {
    for (std::string_view v : PACKAGING_VARIABLES) {
        if (v.back() == '_' ? name.substr(0, v.size()) == v : name == v) return true;
    }
    return false;
}

std::vector<std::string> launch_environment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        size_t eq = entry.find('=');
        if (eq == std::string_view::npos || is_packaging_variable(entry.substr(0, eq))) continue;
        env.emplace_back(entry);
    }
    return env;
}

std::optional<std::string> spawn_detached(const LaunchRequest& request, int64_t* pid_out) {
    if (request.argv.empty() || request.argv.front().empty()) return std::string("nothing to start");
    std::vector<char*> argv;
    for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : request.environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string dir = request.working_dir.string();
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
    if (request.own_process_group) flags |= POSIX_SPAWN_SETSID;
#else
    if (request.own_process_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
#endif
    posix_spawnattr_setflags(&attr, flags);
    pid_t pid = 0;
    const bool search = request.argv.front().find('/') == std::string::npos;
    int rc = search ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data())
                    : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return request.argv.front() + ": " + std::strerror(rc);
    if (pid_out) *pid_out = pid;
    return std::nullopt;
}

Launcher host_launcher() {
    return [](const LaunchRequest& request) { return spawn_detached(request); };
}

}  // namespace tw::updates
