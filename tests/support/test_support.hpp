#pragma once
// Shared helpers for tests: scratch folders, files from inline text, a borrowed base folder and captured
// console output.
#include <filesystem>
#include <string>

#include "shell/paths.hpp"

namespace tw::test {

// A fresh folder under the system temp folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path path_;
};

// Points the game's folders at another base for its own life, then back.
class BaseDirGuard {
public:
    explicit BaseDirGuard(const std::filesystem::path& base) : old_(paths::get_base_dir()) { paths::set_base_dir(base); }
    ~BaseDirGuard() { paths::set_base_dir(old_); }
    BaseDirGuard(const BaseDirGuard&) = delete;
    BaseDirGuard& operator=(const BaseDirGuard&) = delete;

private:
    std::filesystem::path old_;
};

// Captures what std::cout prints while it lives.
class CaptureStdout {
public:
    CaptureStdout();
    ~CaptureStdout();
    std::string text() const;

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace tw::test
