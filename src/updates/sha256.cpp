#include "updates/sha256.hpp"

#include <cctype>
#include <fstream>
#include <memory>
#include <vector>

#include <openssl/evp.h>

namespace tw::updates {

namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string to_hex(const unsigned char* digest, unsigned int size) {
    static const char* const HEX = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(HEX[digest[i] >> 4]);
        out.push_back(HEX[digest[i] & 0x0f]);
    }
    return out;
}

// Runs `feed`, which hands each piece of the input to the update function it is given and returns
// false when the input could not be read.
template <typename Feed>
std::optional<std::string> digest_of(Feed&& feed) {
    DigestContext ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    if (!feed([&](const void* data, size_t size) { return EVP_DigestUpdate(ctx.get(), data, size) == 1; }))
        return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return std::nullopt;
    return to_hex(digest, size);
}

}  // namespace

std::optional<std::string> sha256_file_hex(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return digest_of([&](auto&& update) {
        std::vector<char> buffer(1 << 16);
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            std::streamsize got = in.gcount();
            if (got > 0 && !update(buffer.data(), static_cast<size_t>(got))) return false;
        }
        return in.eof();
    });
}

std::string sha256_hex(std::string_view bytes) {
    return digest_of([&](auto&& update) { return update(bytes.data(), bytes.size()); }).value_or("");
}

bool is_sha256_hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace tw::updates
