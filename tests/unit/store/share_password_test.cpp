/*
 * Checks share password digests: hashPassword gives 64 lowercase hex characters of SHA-256, and
 * checkPassword compares the digest of a password with the stored text.
 */
#include "store/share_password.h"

#include <gtest/gtest.h>

namespace {

TEST(HashPassword, IsLowercaseHexSHA256) {
    EXPECT_EQ(hashPassword("123456"),
              "8d969eef6ecad3c29a3a629280e686cf0c3f5d5a86aff3ca12020c923adc6c92");
    EXPECT_EQ(hashPassword(""), "e3b021cf675f0899c37facfd21ee4521f41936ef885fcc8988be15649731e707");
    EXPECT_EQ(hashPassword("密码").size(), 64u);
}

TEST(CheckPassword, EmptyDigestLetsEveryPasswordPass) {
    // An empty stored digest means no password is set, so any password is accepted, the empty one
    // included.
    EXPECT_TRUE(checkPassword("", ""));
    EXPECT_TRUE(checkPassword("anything", ""));
}

TEST(CheckPassword, MatchesOnlyItsOwnDigest) {
    const std::string digest = hashPassword("abc123");
    EXPECT_TRUE(checkPassword("abc123", digest));
    EXPECT_FALSE(checkPassword("abc124", digest));
    EXPECT_FALSE(checkPassword("", digest));
    // A digest that is cut short, extended or upper-cased no longer matches, so the comparison is
    // exact text and not case-insensitive hex.
    EXPECT_FALSE(checkPassword("abc123", digest.substr(0, 63)));
    EXPECT_FALSE(checkPassword("abc123", digest + "0"));
    std::string upper = digest;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_FALSE(checkPassword("abc123", upper));
}

}  // namespace
