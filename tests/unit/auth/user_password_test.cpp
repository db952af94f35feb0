/*
 * Checks the username and password helpers: trimming and validating usernames, byte-based password
 * length limits, and bcrypt hashing and checking. hashUserPassword returns a PasswordHashResult
 * whose error text is empty on success and whose hash is empty on failure. checkUserPassword must
 * answer false, not match, for empty, truncated or non-hash strings and for passwords holding a
 * NUL byte.
 */
#include "auth/user_password.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UserPassword, NormalizeUsernameTrimsWhiteSpace) {
    EXPECT_EQ(normalizeUsername("  alice\t\n"), "alice");
    // Only the ends are trimmed, so inner spaces survive; UsernameRules shows that validUsername
    // then rejects such a name.
    EXPECT_EQ(normalizeUsername("Al ice"), "Al ice");
}

TEST(UserPassword, UsernameRules) {
    struct Case {
        std::string name;
        bool valid;
    };
    // Lengths 1 to 32 pass, while underscores, spaces, non-ASCII bytes and a trailing newline
    // fail, so validation itself does not trim.
    const Case cases[] = {
        {"alice", true},
        {"Alice01", true},
        {"a", true},
        {std::string(32, 'x'), true},
        {std::string(33, 'x'), false},
        {"", false},
        {"a_b", false},
        {"a b", false},
        {"张三", false},
        {"J\xc3\xbcrgen", false},
        {"alice\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(validUsername(c.name), c.valid) << c.name;
    }
}

TEST(UserPassword, PasswordLengthCountsBytes) {
    EXPECT_FALSE(validUserPassword("12345"));
    EXPECT_TRUE(validUserPassword("123456"));
    EXPECT_TRUE(validUserPassword("密码"));  // two characters, six bytes
    // 64 bytes is the upper bound; 65 fails.
    EXPECT_TRUE(validUserPassword(std::string(64, 'p')));
    EXPECT_FALSE(validUserPassword(std::string(65, 'p')));
}

TEST(UserPassword, BcryptRoundTrip) {
    PasswordHashResult made = hashUserPassword("s3cret密码");
    ASSERT_TRUE(made.error.empty()) << made.error;
    // A bcrypt string is 60 characters, and the prefix shows variant 2a at cost 10, the cost
    // hashUserPassword uses.
    EXPECT_EQ(made.hash.size(), 60u);
    EXPECT_EQ(made.hash.substr(0, 7), "$2a$10$");
    EXPECT_TRUE(checkUserPassword("s3cret密码", made.hash));
    EXPECT_FALSE(checkUserPassword("s3cret", made.hash));
    EXPECT_FALSE(checkUserPassword("", made.hash));
}

TEST(UserPassword, ChecksHashesMadeElsewhere) {
    // Published bcrypt test vectors (cost 5, so the test stays quick).
    EXPECT_TRUE(checkUserPassword("U*U", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
    EXPECT_TRUE(checkUserPassword("U*U*", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.VGOzA784oUp/Z0DY336zx7pLYAy0lwK"));
    EXPECT_FALSE(checkUserPassword("U*U*", "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
}

TEST(UserPassword, NeverMatchesEmptyOrBrokenHash) {
    EXPECT_FALSE(checkUserPassword("", ""));
    EXPECT_FALSE(checkUserPassword("password", ""));
    EXPECT_FALSE(checkUserPassword("password", "not a hash"));
    EXPECT_FALSE(checkUserPassword("password", "*0"));
    // A salt with no digest after it must not match anything.
    EXPECT_FALSE(checkUserPassword("password", "$2a$05$CCCCCCCCCCCCCCCCCCCCC."));
}

TEST(UserPassword, RefusesNulInsidePassword) {
    // crypt() would stop at the NUL, so "U*U\0x" must not pass as "U*U".
    const std::string withNul("U*U\0x", 5);
    EXPECT_FALSE(checkUserPassword(withNul, "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"));
    // Hashing refuses the same NUL-bearing input, reporting it through error and leaving hash
    // empty.
    PasswordHashResult made = hashUserPassword(withNul);
    EXPECT_TRUE(made.hash.empty());
    EXPECT_FALSE(made.error.empty());
}

}  // namespace
