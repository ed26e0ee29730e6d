#pragma once
// The small data folder most data-layer tests load, and a scratch copy of it to corrupt.
#include "source_dir.hpp"
#include <filesystem>
#include <memory>
#include <string>

#include "data/assets.hpp"
#include "test_support.hpp"

namespace tw::test {

inline std::filesystem::path basic_data_dir() { return std::filesystem::path(TW_FIXTURES_DIR) / "basic" / "data"; }

// Loads a data folder with the console captured; `log` receives what the loader printed.
inline std::unique_ptr<AssetManager> load_assets(const std::filesystem::path& dir, std::string* log = nullptr) {
    CaptureStdout capture;
    auto assets = std::make_unique<AssetManager>(dir, false);
    if (log) *log = capture.text();
    return assets;
}

// A copy of the basic fixture in a scratch folder (under "data").
inline std::filesystem::path copy_basic_fixture(const TempDir& dir) {
    std::filesystem::path target = dir.path() / "data";
    std::filesystem::create_directories(target);
    std::filesystem::copy(basic_data_dir(), target, std::filesystem::copy_options::recursive);
    return target;
}

}  // namespace tw::test
