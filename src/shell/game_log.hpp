#pragma once
// The run log: every run writes saves/logs/tarnwick_<date>_<time>.log with everything printed on the
// standard streams (teed at the file-descriptor level, so C, C++ and SDL output all land), every
// message-log line with its time and round, and the report of an uncaught failure. A crash by a fatal
// signal first copies whatever is still in the tee to the console and the log, then dies of the same
// signal. Quitting never waits on a child process that inherited the teed streams. It never stops the
// game: when it cannot be opened, the game runs without one.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tw::game_log {

inline constexpr bool PLAYTEST_LOGGING = true;  // master switch
inline constexpr int KEEP = 5;                  // log files left after start-up, the new one included
inline constexpr int MAX_SAME_SECOND_LOGS = 100;  // runs started in one second that each get a file

// Starts logging into `logs_dir` (default saves/logs); returns the log's path, or nothing when logging
// is off or cannot start. `tee_streams` replaces stdout and stderr by tees (the game always does).
std::optional<std::filesystem::path> init_logging(const std::filesystem::path& logs_dir = {},
                                                  bool tee_streams = true);
// Appends one game-message line, tags stripped; a no-op without an open log. Never throws.
void log_game_message(std::string_view text, std::optional<int64_t> tick);
// Restores the standard streams, copies what the tee still holds and closes the file; it does not wait
// for processes that still hold the streams.
void shutdown_logging();
// True while a log file is open.
bool is_logging();

// Deletes all but the newest `keep` files named tarnwick_*.log in `dir` (by modification time).
void prune_logs(const std::filesystem::path& dir, int keep);
// "[HH:MM:SS t<round>] message" with markup removed; the round part only when known.
std::string format_game_message(std::string_view text, std::optional<int64_t> tick, std::time_t when);

}  // namespace tw::game_log
