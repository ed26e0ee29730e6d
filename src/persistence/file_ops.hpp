#pragma once
// The file operations behind everything the game keeps on disk (saves, character headers, save
// pictures, the Hall of Legends), and the one atomic, durable write built on them.
//
// Every change to the disk goes through a `FileOps`: creating a file, writing, flushing, forcing to
// disk, closing, renaming, syncing a folder, removing and making folders. The real one calls the
// system; `FaultyFileOps` fails the k-th operation, so a test can show that a save interrupted at any
// step leaves every earlier file whole. Reading does not go through here: a read changes nothing.
//
// `atomic_write` leaves the target either as it was or as the complete new file, and once it reports
// success the new file survives a power cut: temporary file in the same folder, write, flush, fsync,
// close, rename over the target, fsync the folder (a rename is only on disk once its directory entry
// is). The temporary is removed on every failure.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tw {

namespace fs = std::filesystem;

// The operations, in the order a write uses them; names for messages and tests.
enum class FileOp { create, write, flush, sync, close, rename, sync_dir, remove, make_dirs };
std::string_view file_op_name(FileOp op);

// An open file made by `create_temp`.
struct OpenFile {
    std::FILE* file = nullptr;
};

class FileOps {
public:
    virtual ~FileOps() = default;

    // Each returns an empty error code on success.
    // A new file in `dir` named "{stem}.XXXXXX.tmp" (unique), open for writing; its path in `made`.
    virtual std::error_code create_temp(const fs::path& dir, const std::string& stem, fs::path& made, OpenFile& out);
    virtual std::error_code write(OpenFile& f, std::string_view bytes);
    virtual std::error_code flush(OpenFile& f);
    virtual std::error_code sync(OpenFile& f);
    // Closes in every case (the handle is empty afterwards), reporting a failed close.
    virtual std::error_code close(OpenFile& f);
    // Replaces `to` in one step.
    virtual std::error_code rename(const fs::path& from, const fs::path& to);
    virtual std::error_code sync_dir(const fs::path& dir);
    // A missing file is no error.
    virtual std::error_code remove(const fs::path& path);
    virtual std::error_code make_dirs(const fs::path& dir);
};

// The system's operations; shared by every game that is not told otherwise.
FileOps& system_file_ops();

// Fails operation number `fail_at` (counted from 1 over every call) with an I/O error, and lets every
// other one through to the system; 0 fails nothing. Counts every call, so a first pass with
// fail_at = 0 tells a test how many operations a write takes.
class FaultyFileOps : public FileOps {
public:
    explicit FaultyFileOps(int64_t fail_at = 0) : fail_at_(fail_at) {}
    void fail_at(int64_t k) {
        fail_at_ = k;
        count_ = 0;
        failed_op_.reset();
    }
    int64_t count() const { return count_; }
    // Which operation was failed, once one was.
    std::optional<FileOp> failed_op() const { return failed_op_; }

    std::error_code create_temp(const fs::path& dir, const std::string& stem, fs::path& made, OpenFile& out) override;
    std::error_code write(OpenFile& f, std::string_view bytes) override;
    std::error_code flush(OpenFile& f) override;
    std::error_code sync(OpenFile& f) override;
    std::error_code close(OpenFile& f) override;
    std::error_code rename(const fs::path& from, const fs::path& to) override;
    std::error_code sync_dir(const fs::path& dir) override;
    std::error_code remove(const fs::path& path) override;
    std::error_code make_dirs(const fs::path& dir) override;

private:
    // True when this call is the one to fail.
    bool trip(FileOp op);

    int64_t fail_at_ = 0;
    int64_t count_ = 0;
    std::optional<FileOp> failed_op_;
};

// A failed file operation: which one, on which path, and the system's reason.
class FileOpError : public std::system_error {
public:
    FileOpError(FileOp op, const fs::path& path, std::error_code ec);
    FileOp op() const { return op_; }

private:
    FileOp op_;
};

// The one atomic, durable write (see the header comment). Throws FileOpError, with the target as it
// was and no temporary left behind. The folder must exist.
void atomic_write(FileOps& ops, const fs::path& target, std::string_view bytes);

// True for the name of a temporary `atomic_write` makes ("{stem}.XXXXXX.tmp").
bool is_atomic_temp_name(const std::string& file_name);
// Removes the temporaries an interrupted write left in `dir` (a crash between create and rename);
// errors are ignored. Returns how many were removed.
int remove_stale_temps(FileOps& ops, const fs::path& dir);

}  // namespace tw
