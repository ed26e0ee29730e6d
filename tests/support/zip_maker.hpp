#pragma once
// Builds small zip archives for tests of the update installer.
#include <filesystem>
#include <string>
#include <vector>

namespace tw::test {

struct ZipEntry {
    ZipEntry(std::string name_, std::string content_, unsigned mode_ = 0644, bool link_ = false)
        : name(std::move(name_)), content(std::move(content_)), mode(mode_), link(link_) {}
    std::string name;     // a trailing '/' makes a folder
    std::string content;  // a link's target when `link`
    unsigned mode = 0644; // Unix permission bits
    bool link = false;
};

// Writes the archive; false when libzip refused.
bool make_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

}  // namespace tw::test
