#pragma once
// The vocabulary shared by the update check and the self-updater: the platform a build installs on,
// the settings both read (every one of them injectable, so tests run the whole path on this machine),
// the two state records the title screen reads each frame, and the names of the files an update
// leaves beside the installed build. Nothing here talks to the network or the disk.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::updates {

// Which install path a build takes. Linux (and anything that is not a packaged Windows or macOS
// build) never installs: a banner click opens the download page instead.
enum class UpdatePlatform { Linux, Windows, MacOS };

const char* platform_name(UpdatePlatform platform);
std::optional<UpdatePlatform> platform_from_name(std::string_view name);
// The platform this program was compiled for.
UpdatePlatform host_platform();

// Files on the update server, in the folder named by the base address.
inline constexpr std::string_view VERSION_FILE = "version.json";
inline constexpr std::string_view WINDOWS_ARCHIVE = "Tarnwick.zip";
inline constexpr std::string_view MAC_ARCHIVE = "Tarnwick-mac.zip";
inline constexpr std::string_view USER_AGENT = "Tarnwick";

// Debris an update leaves beside the installed build; the next start removes it.
inline constexpr std::string_view DOWNLOAD_NAME = ".tw_update.zip";
inline constexpr std::string_view NEW_EXE_NAME = ".tw_update_new.exe";
inline constexpr std::string_view NEW_BUNDLE_DIR = ".tw_update_new";
// The Windows swap script waits on this signal name between its tries.
inline constexpr std::string_view SWAP_SIGNAL = "OrvethUpd";
// Tries of the Windows swap script before it gives up (one second apart).
inline constexpr int SWAP_TRIES = 30;

// Network limits. The check is small and must never hold the title screen's banner back for long;
// a download may be slow but must keep moving.
inline constexpr int CHECK_TIMEOUT_MS = 4000;
inline constexpr int CONNECT_TIMEOUT_MS = 10000;
inline constexpr int LOW_SPEED_BYTES_PER_S = 512;
inline constexpr int LOW_SPEED_SECONDS = 30;
// Chunks the download is written in; the percentage moves after each.
inline constexpr size_t DOWNLOAD_CHUNK_BYTES = 65536;
// Nothing a real server sends comes near these; a hostile one is cut off there.
inline constexpr size_t MAX_VERSION_FILE_BYTES = 64 * 1024;
inline constexpr int64_t MAX_ARCHIVE_BYTES = int64_t{2} * 1024 * 1024 * 1024;

// A detached process to start: program and arguments as an array, never one shell string.
struct LaunchRequest {
    std::vector<std::string> argv;
    std::filesystem::path working_dir;
    std::vector<std::string> environment;  // "NAME=value" entries, the whole environment
    bool hidden_window = false;            // Windows: no console window
    bool own_process_group = true;         // its own session / process group, outliving this one
};
// Starts the process; an error text when it could not be started.
using Launcher = std::function<std::optional<std::string>(const LaunchRequest&)>;
// Unpacks a bundle archive into an empty folder; an error text on failure.
using Extractor =
    std::function<std::optional<std::string>(const std::filesystem::path& archive, const std::filesystem::path& dest)>;
// Opens an address in the system browser; false when it could not.
using UrlOpener = std::function<bool(const std::string& url)>;

// Everything the check and the updater depend on. `default_update_settings()` fills it for the
// running program; tests build their own.
struct UpdateSettings {
    std::string base_url;               // the server folder; empty means no check is ever made
    bool release = false;               // only a release build asks the server
    std::string current_version;        // compared against the server's version
    UpdatePlatform platform = UpdatePlatform::Linux;
    bool packaged = false;              // an installed build, not a run from the source tree
    std::filesystem::path executable;   // the running program's file
    std::filesystem::path saves_dir;    // never touched by the cleanup
    std::filesystem::path temp_dir;     // where the Windows swap script goes
    int64_t process_id = 0;
    std::string ca_file;                // an extra trust root (tests); empty: the system's store only
    int check_timeout_ms = CHECK_TIMEOUT_MS;
    int connect_timeout_ms = CONNECT_TIMEOUT_MS;
    int low_speed_bytes = LOW_SPEED_BYTES_PER_S;
    int low_speed_seconds = LOW_SPEED_SECONDS;
    Launcher launcher;                  // empty: start processes the host's way
    Extractor extractor;                // empty: the host's bundle extractor
    UrlOpener open_url;                 // empty: the system browser through SDL
};

// The update check's record (one per process).
struct UpdateCheckState {
    bool started = false;
    bool checked = false;               // the check finished or was skipped
    std::optional<std::string> latest;  // the server's version text
    bool newer = false;                 // latest is greater than this build's version
};

// The self-updater's record, read by the title screen every frame.
struct SelfUpdateStatus {
    bool active = false;
    std::string phase = "idle";         // "idle", "download", "install", "ready", "error"
    int pct = 0;                        // download percentage 0..100
    std::optional<std::string> error;
};

}  // namespace tw::updates
