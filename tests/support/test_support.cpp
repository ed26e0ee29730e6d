/*
 * Backs the test helpers with a scratch folder that has a unique name and with a swap of
 * std::cout's stream buffer, both undone by destructors.
 */
#include "test_support.hpp"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tw::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tw_test_XXXXXX").string();
    // mkdtemp replaces the six X's in place; if it fails, path_ stays empty and the destructor
    // removes nothing.
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& text) const {
    std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

struct CaptureStdout::Impl {
    std::ostringstream buffer;
    std::streambuf* old = nullptr;
};

CaptureStdout::CaptureStdout() : impl_(new Impl) { impl_->old = std::cout.rdbuf(impl_->buffer.rdbuf()); }

CaptureStdout::~CaptureStdout() {
    // std::cout must leave the string buffer before delete destroys it.
    std::cout.rdbuf(impl_->old);
    delete impl_;
}

std::string CaptureStdout::text() const { return impl_->buffer.str(); }

}  // namespace tw::test
