// Driver commands for the update check and the self-updater. The driver never starts a program or
// opens a browser: it records what would have been started or opened and shows it in `update_status`.
#include "driver.hpp"

#include <memory>

#include "updates/update_platform.hpp"
#include "updates/update_service.hpp"
#include "updates/version_compare.hpp"

namespace twdrive {

namespace {

using namespace tw::updates;

// What the updater asked to start or open, for the answers.
struct Recorded {
    // Both lists start as arrays, so a status taken before anything was recorded shows empty lists
    // and not null.
    Answer launches = Answer::array();
    Answer opened = Answer::array();
};

// One record serves the whole process and is made on first use. The recorders reach it through
// this function and capture nothing, so they can outlive the call that installed them. Entries
// pile up until update_configure replaces the record.
Recorded& recorded() {
    static Recorded r;
    return r;
}

// The running program's settings with the driver's recorders in place of the launcher and browser.
UpdateSettings driver_settings(UpdateSettings s) {
    // Copies the request into plain answer values and returns an empty optional; no process is
    // started.
    s.launcher = [](const LaunchRequest& request) -> std::optional<std::string> {
        Answer a;
        a["argv"] = request.argv;
        a["working_dir"] = request.working_dir.string();
        a["hidden_window"] = request.hidden_window;
        a["own_process_group"] = request.own_process_group;
        recorded().launches.push_back(a);
        return std::nullopt;
    };
    // Returns true to the caller although the address was merely noted.
    s.open_url = [](const std::string& url) {
        recorded().opened.push_back(url);
        return true;
    };
    return s;
}

// Installs the recorders over the default settings once per process. Later calls return at once,
// so they do not undo what update_configure has set. Commands that read or run the updater call
// this first; otherwise a launch or a page could go to the program's own launcher or browser.
void ensure_driver_settings() {
    static bool done = false;
    if (done) return;
    done = true;
    configure_updates(driver_settings(default_update_settings()));
}

Answer status_answer() {
    ensure_driver_settings();
    const UpdateSettings& s = self_updater().settings();
    Answer a;
    a["ok"] = true;
    a["base_url"] = s.base_url;
    a["release"] = s.release;
    a["current_version"] = s.current_version;
    a["platform"] = platform_name(s.platform);
    a["packaged"] = s.packaged;
    a["executable"] = s.executable.string();
    a["supported"] = self_updater().is_supported();
    a["download_url"] = self_updater().platform_download_url();
    // The check and the update are each copied once, so the fields of one block come from the same
    // copy even if work goes on meanwhile.
    UpdateCheckState c = update_check().state();
    a["check"] = {{"started", c.started}, {"checked", c.checked},
                  {"latest", c.latest ? Answer(*c.latest) : Answer(nullptr)}, {"newer", c.newer}};
    std::optional<std::string> available = update_check().update_available();
    a["update_available"] = available ? Answer(*available) : Answer(nullptr);
    SelfUpdateStatus u = self_updater().status();
    a["update"] = {{"active", u.active}, {"phase", u.phase}, {"pct", u.pct},
                   {"error", u.error ? Answer(*u.error) : Answer(nullptr)}};
    a["launched"] = recorded().launches;
    a["opened"] = recorded().opened;
    return a;
}

// Accepts four exact spellings and throws on the rest, so "yes" or "True" is refused and not taken
// as false.
bool flag_value(const std::string& text) {
    if (text == "1" || text == "true") return true;
    if (text == "0" || text == "false") return false;
    throw std::invalid_argument("expected 0 or 1, got " + text);
}

}  // namespace

void add_update_commands(Driver& driver) {
    driver.add("update_status", "update_status", [](Driver&, const Args&) { return status_answer(); });
    driver.add("update_compare", "update_compare <a> <b>", [](Driver&, const Args& args) {
        if (args.size() < 2) throw std::invalid_argument("missing arguments <a> <b>");
        Answer a;
        a["ok"] = true;
        int order = compare_versions(args[0], args[1]);
        // Reduces the comparison to its sign, so scripts can rely on -1, 0 or 1: a result of 7
        // gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
        a["order"] = (order > 0) - (order < 0);
        a["newer"] = is_newer_version(args[0], args[1]);
        return a;
    });
    driver.add("update_configure",
               "update_configure [base=<url>] [ca=<file>] [release=0|1] [platform=linux|windows|macos] "
               "[packaged=0|1] [exe=<path>] [version=<text>]",
               [](Driver&, const Args& args) {
                   // Starts from the defaults on each call, so settings from an earlier
                   // update_configure are dropped unless given again. The changes gather in this
                   // local copy, and a bad argument leaves before the record or the live settings
                   // are touched.
                   UpdateSettings s = default_update_settings();
                   for (const std::string& arg : args) {
                       // Splits at the first equals sign, so the value may contain more of them:
                       // "base=a=b" gives the key base and the value a=b.
                       size_t eq = arg.find('=');
                       if (eq == std::string::npos) throw std::invalid_argument("expected key=value, got " + arg);
                       std::string key = arg.substr(0, eq), value = arg.substr(eq + 1);
                       if (key == "base") s.base_url = value;
                       else if (key == "ca") s.ca_file = value;
                       else if (key == "release") s.release = flag_value(value);
                       else if (key == "packaged") s.packaged = flag_value(value);
                       else if (key == "exe") s.executable = value;
                       else if (key == "version") s.current_version = value;
                       else if (key == "platform") {
                           std::optional<UpdatePlatform> p = platform_from_name(value);
                           if (!p) return error("platform must be linux, windows or macos");
                           s.platform = *p;
                       } else {
                           return error("unknown setting " + key);
                       }
                   }
                   recorded() = Recorded{};
                   // Uses up the one-time default setup before the new settings go in. Without it,
                   // when this is the first update command, status_answer below would run that
                   // setup and replace the new settings with the defaults.
                   ensure_driver_settings();
                   configure_updates(driver_settings(s));
                   return status_answer();
               });
    driver.add("update_check", "update_check [wait_ms]", [](Driver&, const Args& args) {
        int64_t wait = args.empty() ? 5000 : int_arg(args, 0, "wait_ms");
        ensure_driver_settings();
        update_check().start();
        // Clamped while still 64 bits wide, so a huge wait becomes 60000 and a negative one 0
        // before the cast to int.
        update_check().wait(static_cast<int>(std::clamp<int64_t>(wait, 0, 60000)));
        return status_answer();
    });
    driver.add("update_start", "update_start [wait_ms]", [](Driver&, const Args& args) {
        int64_t wait = args.empty() ? 30000 : int_arg(args, 0, "wait_ms");
        ensure_driver_settings();
        Answer a;
        bool acted = self_updater().activate();
        self_updater().wait(static_cast<int>(std::clamp<int64_t>(wait, 0, 600000)));
        // Replaces the whole answer, so acted, saved from activate before the wait, has to be
        // added afterwards.
        a = status_answer();
        a["acted"] = acted;
        return a;
    });
    driver.add("update_cleanup", "update_cleanup", [](Driver&, const Args&) {
        ensure_driver_settings();
        Answer a;
        a["ok"] = true;
        // Set up front so that a run that removes nothing still answers with an empty list.
        a["removed"] = Answer::array();
        for (const auto& p : cleanup_leftovers()) a["removed"].push_back(p.string());
        return a;
    });
    // Returns the swap script as text and does not run it. No platform is checked here, so the
    // script can be inspected on any system the driver runs on.
    driver.add("update_script", "update_script <new exe> <target exe> <failure note>", [](Driver&, const Args& args) {
        if (args.size() < 3) throw std::invalid_argument("missing arguments <new exe> <target exe> <failure note>");
        SwapScript script = windows_swap_script(args[0], args[1], args[2]);
        if (script.error) return error(*script.error);
        Answer a;
        a["ok"] = true;
        a["script"] = script.text;
        return a;
    });
}

}  // namespace twdrive
