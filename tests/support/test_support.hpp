#pragma once
// Shared helpers for tests: scratch folders, files from inline text, and captured console output.
#include <filesystem>
#include <string>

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
