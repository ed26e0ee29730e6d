/*
 * Checks the SHA-256 helpers for text and files against known digests, and the test for what a
 * written digest looks like.
 */
#include "updates/sha256.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace tw::updates {
namespace {

TEST(Sha256Test, KnownDigestsOfTextAndFiles) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    test::TempDir dir;
    // Longer than one read buffer, so the file is digested in pieces.
    std::string big(200000, 'a');
    std::filesystem::path file = dir.write("big.bin", big);
    EXPECT_EQ(sha256_file_hex(file), sha256_hex(big));
    // A missing file gives no digest at all, which keeps it apart from an empty file.
    EXPECT_EQ(sha256_file_hex(dir.path() / "missing.bin"), std::nullopt);
}

TEST(Sha256Test, DigestTextShape) {
    // Capital letters are accepted too.
    EXPECT_TRUE(is_sha256_hex("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
    EXPECT_FALSE(is_sha256_hex(""));
    EXPECT_FALSE(is_sha256_hex("ba7816bf"));
    // The length of 64 is right, but z is not a hex digit.
    EXPECT_FALSE(is_sha256_hex("zz7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

}  // namespace
}  // namespace tw::updates
