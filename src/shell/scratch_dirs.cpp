/*
 * Makes scratch folders whose names carry the maker's process number, and later sweeps away those
 * whose process is gone. Both functions must be given the same prefix, because the sweep reads the
 * number directly behind it.
 */
#include "shell/scratch_dirs.hpp"

#include <cerrno>
#include <charconv>
#include <string>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

namespace tw {

std::filesystem::path make_scratch_dir(const std::filesystem::path& temp, std::string_view prefix) {
    // mkdtemp overwrites the six X in place, so the pattern must be a writable string of our own.
    std::string pattern = (temp / (std::string(prefix) + std::to_string(::getpid()) + "_XXXXXX")).string();
    if (char* made = ::mkdtemp(pattern.data())) return made;
    return {};
}

size_t remove_stale_scratch_dirs(const std::filesystem::path& temp, std::string_view prefix) {
    namespace fs = std::filesystem;
    size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string_view rest = std::string_view(name).substr(prefix.size());
        long pid = 0;
        auto [stop, err] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        // After the prefix, "123_ab" gives 123, while "123" and "_ab" are passed over. Zero and
        // negative numbers must not reach kill, where they mean process groups.
        if (err != std::errc() || pid <= 0 || stop == rest.data() + rest.size() || *stop != '_') continue;
        // Alive, or someone else's that we may not signal: not ours to remove.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code status_ec;
        if (!fs::is_directory(fs::symlink_status(it->path(), status_ec))) continue;
        std::error_code remove_ec;
        // On failure remove_all returns the largest count, not zero, so the error code has to be
        // tested too.
        if (fs::remove_all(it->path(), remove_ec) > 0 && !remove_ec) ++removed;
    }
    return removed;
}

}  // namespace tw
