/*
 * Wraps the C and POSIX file calls so that each reports an error code, and builds the safe
 * replacement of a file on top of them. A write passes through one open handle in the order
 * create, write, flush, sync, close, after which the path is renamed and its folder synced. The
 * fault-injecting class counts each call and either reports a made-up error or hands over to the
 * real operation. Error codes become an exception only in the atomic write, while the clean-up of
 * leftovers just counts what it removed.
 */
#include "persistence/file_ops.hpp"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace tw {

namespace {

// Falls back to EIO when errno is 0, because an empty code would read as success to every caller.
std::error_code last_errno() { return std::error_code(errno ? errno : EIO, std::generic_category()); }

std::string describe(FileOp op, const fs::path& path, const std::error_code& ec) {
    return std::string(file_op_name(op)) + " " + path.string() + ": " + ec.message();
}

}  // namespace

std::string_view file_op_name(FileOp op) {
    switch (op) {
        case FileOp::create: return "create";
        case FileOp::write: return "write";
        case FileOp::flush: return "flush";
        case FileOp::sync: return "sync";
        case FileOp::close: return "close";
        case FileOp::rename: return "rename";
        case FileOp::sync_dir: return "folder sync";
        case FileOp::remove: return "remove";
        case FileOp::make_dirs: return "make folder";
    }
    return "?";
}

// ---- the system's operations

std::error_code FileOps::create_temp(const fs::path& dir, const std::string& stem, fs::path& made, OpenFile& out) {
    std::string pattern = (dir / (stem + ".XXXXXX.tmp")).string();
    // The 4 is the length of ".tmp", which must stay behind the six X's. The call fills in those
    // X's inside the string itself, so afterwards it holds the real path.
    int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) return last_errno();
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        // The reason is saved before the clean-up calls, which may overwrite errno.
        std::error_code ec = last_errno();
        ::close(fd);
        ::unlink(pattern.c_str());
        return ec;
    }
    // The outputs are set only on success. After a failed create the caller's path is still empty,
    // which is how the atomic write knows there is no file to remove.
    made = pattern;
    out.file = f;
    return {};
}

std::error_code FileOps::write(OpenFile& f, std::string_view bytes) {
    if (!f.file) return std::make_error_code(std::errc::bad_file_descriptor);
    // Cleared first so that an old errno is not reported as the cause. A short count is a failure
    // too, even if some bytes went through.
    errno = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f.file) != bytes.size()) return last_errno();
    return {};
}

// Moves the bytes from the stdio buffer to the system. It has to come before the sync, since fsync
// knows nothing of bytes still held in the buffer.
std::error_code FileOps::flush(OpenFile& f) {
    if (!f.file) return std::make_error_code(std::errc::bad_file_descriptor);
    errno = 0;
    if (std::fflush(f.file) != 0) return last_errno();
    return {};
}

std::error_code FileOps::sync(OpenFile& f) {
    if (!f.file) return std::make_error_code(std::errc::bad_file_descriptor);
    if (::fsync(::fileno(f.file)) != 0) return last_errno();
    return {};
}

std::error_code FileOps::close(OpenFile& f) {
    if (!f.file) return {};
    std::FILE* file = f.file;
    // The handle is emptied before fclose because the stream may not be used again even when
    // closing fails. A second close then does nothing, which the failure path of the atomic write
    // relies on.
    f.file = nullptr;
    errno = 0;
    if (std::fclose(file) != 0) return last_errno();
    return {};
}

std::error_code FileOps::rename(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return last_errno();
    return {};
}

std::error_code FileOps::sync_dir(const fs::path& dir) {
    // A bare file name has an empty parent path, which stands for the current folder.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_errno();
    std::error_code ec;
    if (::fsync(fd) != 0) ec = last_errno();
    ::close(fd);
    return ec;
}

std::error_code FileOps::remove(const fs::path& path) {
    // The wanted end state is that the file is gone, so one that was already missing counts as
    // success.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_errno();
    return {};
}

std::error_code FileOps::make_dirs(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    return ec;
}

FileOps& system_file_ops() {
    static FileOps ops;
    return ops;
}

// ---- fault injection

bool FaultyFileOps::trip(FileOp op) {
    // With fail_at 3, calls 1 and 2 pass, call 3 fails and call 4 onwards pass again, so the
    // clean-up after the fault still reaches the disk. Clean-up calls are counted as well.
    ++count_;
    if (fail_at_ <= 0 || count_ != fail_at_) return false;
    failed_op_ = op;
    return true;
}

namespace {
std::error_code injected() { return std::make_error_code(std::errc::io_error); }
}  // namespace

std::error_code FaultyFileOps::create_temp(const fs::path& dir, const std::string& stem, fs::path& made, OpenFile& out) {
    return trip(FileOp::create) ? injected() : FileOps::create_temp(dir, stem, made, out);
}
std::error_code FaultyFileOps::write(OpenFile& f, std::string_view bytes) {
    if (trip(FileOp::write)) {
        // A failed write may still have put part of the bytes in the file, as a full disk does.
        FileOps::write(f, bytes.substr(0, bytes.size() / 2));
        return injected();
    }
    return FileOps::write(f, bytes);
}
std::error_code FaultyFileOps::flush(OpenFile& f) { return trip(FileOp::flush) ? injected() : FileOps::flush(f); }
std::error_code FaultyFileOps::sync(OpenFile& f) { return trip(FileOp::sync) ? injected() : FileOps::sync(f); }
std::error_code FaultyFileOps::close(OpenFile& f) {
    if (trip(FileOp::close)) {
        // The file is really closed before the error is reported, so the injected fault leaks no
        // handle and keeps the rule that the handle is empty afterwards.
        FileOps::close(f);
        return injected();
    }
    return FileOps::close(f);
}
std::error_code FaultyFileOps::rename(const fs::path& from, const fs::path& to) {
    return trip(FileOp::rename) ? injected() : FileOps::rename(from, to);
}
std::error_code FaultyFileOps::sync_dir(const fs::path& dir) { return trip(FileOp::sync_dir) ? injected() : FileOps::sync_dir(dir); }
std::error_code FaultyFileOps::remove(const fs::path& path) { return trip(FileOp::remove) ? injected() : FileOps::remove(path); }
std::error_code FaultyFileOps::make_dirs(const fs::path& dir) { return trip(FileOp::make_dirs) ? injected() : FileOps::make_dirs(dir); }

// ---- the atomic write

FileOpError::FileOpError(FileOp op, const fs::path& path, std::error_code ec)
    : std::system_error(ec, describe(op, path, ec)), op_(op) {}

void atomic_write(FileOps& ops, const fs::path& target, std::string_view bytes) {
    fs::path dir = target.parent_path();
    fs::path temp;
    OpenFile file;
    // Any failure closes and removes the temporary, then reports the step that failed; the target has
    // not been touched before the rename.
    auto fail = [&](FileOp op, std::error_code ec) {
        // The results of both clean-up calls are dropped so that the first error is the one
        // thrown. Closing is harmless if the file was never opened or is already closed.
        ops.close(file);
        if (!temp.empty()) ops.remove(temp);
        // After a failed create there is no temporary path to name, so the message names the
        // target instead.
        throw FileOpError(op, op == FileOp::create ? target : temp, ec);
    };
    if (std::error_code ec = ops.create_temp(dir, target.filename().string(), temp, file)) fail(FileOp::create, ec);
    if (std::error_code ec = ops.write(file, bytes)) fail(FileOp::write, ec);
    if (std::error_code ec = ops.flush(file)) fail(FileOp::flush, ec);
    if (std::error_code ec = ops.sync(file)) fail(FileOp::sync, ec);
    if (std::error_code ec = ops.close(file)) fail(FileOp::close, ec);
    if (std::error_code ec = ops.rename(temp, target)) fail(FileOp::rename, ec);
    temp.clear();
    // The new file is in place; until its folder entry is on disk a power cut could still lose it, so a
    // failed folder sync is a failed write.
    if (std::error_code ec = ops.sync_dir(dir)) throw FileOpError(FileOp::sync_dir, dir, ec);
}

bool is_atomic_temp_name(const std::string& name) {
    // "{stem}.XXXXXX.tmp": at least one character, a dot, six characters, ".tmp".
    if (name.size() < 1 + 1 + 6 + 4) return false;
    if (name.compare(name.size() - 4, 4, ".tmp") != 0) return false;
    // The dot sits before six characters and the four of ".tmp", so it is the 11th from the end:
    // in "a.Xy12Zq.tmp", 12 long, it is at index 1. The six characters themselves are not checked.
    return name[name.size() - 11] == '.';
}

// Must not run while an atomic write is under way in the same folder, since its live temporary
// matches too. A folder that cannot be opened gives 0.
int remove_stale_temps(FileOps& ops, const fs::path& dir) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        // The regular-file test follows links, so links need their own test to be left alone.
        if (!it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
        if (!is_atomic_temp_name(it->path().filename().string())) continue;
        if (!ops.remove(it->path())) ++removed;
    }
    return removed;
}

}  // namespace tw
