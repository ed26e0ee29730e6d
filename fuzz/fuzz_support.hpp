#pragma once
// Shared by the fuzz targets: a scratch copy of one shipped content folder, and a muted console.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace tw::fuzz {

// The shipped folder (`data`, `areas`) beside the fuzz targets' sources.
inline std::filesystem::path shipped_dir(const std::string& name) {
    return std::filesystem::path(TW_FUZZ_SOURCE_DIR) / name;
}

// A copy of a shipped folder (or of the files named) in the temp folder, removed at exit; one file
// at a time is replaced.
class Scratch {
public:
    explicit Scratch(const std::string& name, std::initializer_list<const char*> only = {}) : shipped_(shipped_dir(name)) {
        root_ = std::filesystem::temp_directory_path() / ("tw_fuzz_" + std::to_string(::getpid()));
        dir_ = root_ / name;
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(dir_);
        if (only.size() == 0) std::filesystem::copy(shipped_, dir_, std::filesystem::copy_options::recursive);
        for (const char* file : only) std::filesystem::copy_file(shipped_ / file, dir_ / file);
        static const std::filesystem::path cleanup = root_;
        std::atexit([] { std::error_code ec; std::filesystem::remove_all(cleanup, ec); });
    }
    const std::filesystem::path& dir() const { return dir_; }
    void write(const std::string& file, const uint8_t* data, size_t size) const {
        std::ofstream out(dir_ / file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    void restore(const std::string& file) const {
        std::error_code ec;
        std::filesystem::copy_file(shipped_ / file, dir_ / file, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) std::filesystem::remove(dir_ / file, ec);
    }

private:
    std::filesystem::path shipped_, root_, dir_;
};

// Silences the console while it lives (the loaders report every problem there).
class Quiet {
public:
    Quiet() : old_(std::cout.rdbuf(sink_.rdbuf())) {}
    ~Quiet() { std::cout.rdbuf(old_); }

private:
    std::ostringstream sink_;
    std::streambuf* old_;
};

}  // namespace tw::fuzz
