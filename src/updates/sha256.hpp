#pragma once
// SHA-256 digests (through OpenSSL's EVP) of downloaded update archives, as lower-case hexadecimal.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tw::updates {

// The file's digest, or nullopt when it cannot be read.
std::optional<std::string> sha256_file_hex(const std::filesystem::path& path);
std::string sha256_hex(std::string_view bytes);
// A digest text as a version file gives it: 64 hexadecimal digits, any case.
bool is_sha256_hex(std::string_view text);

}  // namespace tw::updates
