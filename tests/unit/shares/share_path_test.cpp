/*
 * Checks the share helpers that place a requested path under a configured document root, recognise
 * remote URLs, pick a display name from a path or URL, and read expiry hours, sizes, modification
 * times and flags from text. Each table-driven test feeds its inputs through one helper and names
 * the failing input alongside the mismatch.
 */
#include "shares/share_path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

const std::string kRoot = "/oxaapp/document";

TEST(LocalPath, StaysUnderTheDocumentRoot) {
    struct Case {
        std::string path;
        std::string want;
    };
    // The expected values set the rules. Blank text, '.', '/' and the root itself all give the
    // root, and every path is cleaned first. An absolute path starting with the root text is cut
    // to its remainder only at a '/' boundary, so '/oxaapp/document2' gives an empty result. Other
    // absolute paths land under the root, with '..' stopping at '/'. A relative path whose
    // cleaning leaves a leading '..' gives an empty result.
    const Case cases[] = {
        {"", kRoot},
        {" ", kRoot},
        {".", kRoot},
        {"/", kRoot},
        {"..", ""},
        {"/oxaapp/document", kRoot},
        {"/oxaapp/document/", kRoot},
        {"a/b", kRoot + "/a/b"},
        {"/a/b", kRoot + "/a/b"},
        {" /a/b/ ", kRoot + "/a/b"},
        {"//a//./b", kRoot + "/a/b"},
        {"/x/../y", kRoot + "/y"},
        {"/../etc/passwd", kRoot + "/etc/passwd"},
        {"/oxaapp/document/a/b", kRoot + "/a/b"},
        {"oxaapp/document/a", kRoot + "/oxaapp/document/a"},
        {"../etc/passwd", ""},
        {"a/../../b", ""},
        {"/oxaapp/documents/x", ""},
        {"/oxaapp/document2", ""},
        {"/oxaapp/document/../document2/x", ""},
        {"/oxaapp/document/../../etc/passwd", kRoot + "/etc/passwd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localPath(c.path, kRoot), c.want) << "path=" << c.path;
    }
}

TEST(LocalPath, TakesTheRootAsSetting) {
    // The root is cleaned too: './demo/document' loses its './' and any trailing '/', and a root
    // of '/' leaves the cleaned path as it is.
    EXPECT_EQ(localPath("/a", "./demo/document"), "demo/document/a");
    EXPECT_EQ(localPath("", "./demo/document/"), "demo/document");
    EXPECT_EQ(localPath("../document2/a", "./demo/document"), "");
    EXPECT_EQ(localPath("/a", "/"), "/a");
}

TEST(IsRemotePath, NeedsLowerCaseSchemeAtTheStart) {
    EXPECT_TRUE(isRemotePath("http://example.com/a"));
    EXPECT_TRUE(isRemotePath("https://example.com/a"));
    EXPECT_FALSE(isRemotePath("HTTPS://example.com/a"));
    EXPECT_FALSE(isRemotePath(" https://example.com/a"));
    EXPECT_FALSE(isRemotePath("ftp://example.com/a"));
    EXPECT_FALSE(isRemotePath("/https://example.com"));
    EXPECT_FALSE(isRemotePath("https:/example.com"));
}

TEST(NameFromPath, TakesTheLastElement) {
    struct Case {
        std::string path;
        std::string want;
    };
    // A URL gives the last element of its percent-decoded path, with query and fragment dropped
    // and a trailing slash ignored; a bare host gives '.' and a root path gives '/'. Text that
    // does not parse as a URL, and every local path, is used as written.
    const Case cases[] = {
        {"https://files.example/dl/a%20b.pdf?sig=x/y#top", "a b.pdf"},
        {"https://files.example/dir/sub/", "sub"},
        {"https://files.example", "."},
        {"https://files.example/", "/"},
        {"https://files.example/a b.pdf", "a b.pdf"},  // not a valid URL: read as text
        {"/docs/report.pdf", "report.pdf"},
        {"/docs/projects/", "projects"},
        {"docs/a%20b", "a%20b"},  // local paths are not unescaped
        {"report.pdf", "report.pdf"},
        {"", "."},
        {"///", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nameFromPath(c.path), c.want) << "path=" << c.path;
    }
}

TEST(ParseExpireHours, CountsOfOneOrMore) {
    struct Case {
        std::string text;
        int64_t want;
    };
    // Blank text gives 0, and a positive count with optional surrounding spaces and an optional
    // '+' gives that count. Everything else gives -1: zero, negatives, fractions, inner spaces, a
    // doubled sign and values too big for 64 bits.
    const Case cases[] = {
        {"", 0},   {"  ", 0},  {"48", 48},  {" 48 ", 48}, {"+3", 3},    {"0", -1},
        {"-2", -1}, {"abc", -1}, {"1.5", -1}, {"4 8", -1},  {"+-1", -1},  {"99999999999999999999", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseExpireHours(c.text), c.want) << "text=" << c.text;
    }
}

TEST(ParseSize, SignedSixtyFourBitDecimal) {
    struct Case {
        std::string text;
        int64_t want;
    };
    // Unlike parseExpireHours, no surrounding space is allowed, and every failure gives 0,
    // including a value one past the int64 maximum. A returned 0 therefore cannot tell bad text
    // from a real zero.
    const Case cases[] = {
        {"123", 123},
        {"-5", -5},
        {"+7", 7},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", 0},
        {" 5", 0},
        {"", 0},
        {"-", 0},
        {"1e3", 0},
        {"0x10", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseSize(c.text), c.want) << "text=" << c.text;
    }
}

TEST(ParseModTime, RFC3339OrZero) {
    // 14:07:09 at +08:00 is 06:07:09 UTC, so both times below are the same instant, 1709618829.
    // The offset and the fraction (.25 s, stored as 250000000 ns) are kept apart from it.
    Time withOffset = parseModTime("2024-03-05T14:07:09+08:00");
    EXPECT_EQ(withOffset.unixSeconds, 1709618829);
    EXPECT_EQ(withOffset.offsetSeconds, 8 * 3600);
    Time withFraction = parseModTime("2024-03-05T06:07:09.25Z");
    EXPECT_EQ(withFraction.unixSeconds, 1709618829);
    EXPECT_EQ(withFraction.nanos, 250'000'000);

    // Date-only text and a leading space are not RFC 3339, and each failure gives the zero time.
    for (const char* text : {"", "2024-03-05", " 2024-03-05T14:07:09Z", "yesterday"}) {
        EXPECT_TRUE(parseModTime(text).isZero()) << text;
    }
}

TEST(ParseBool, OneTrueYesInAnyCase) {
    // Surrounding whitespace is trimmed and case is ignored; only 1, true and yes count as true.
    for (const char* text : {"1", "true", "yes", "TRUE", " Yes ", "\ttrue\n"}) {
        EXPECT_TRUE(parseBool(text)) << text;
    }
    for (const char* text : {"", "0", "no", "false", "on", "y", "11"}) {
        EXPECT_FALSE(parseBool(text)) << text;
    }
}

TEST(ParseOptionalBool, AbsentOnlyForBlankText) {
    // Only blank text gives no value; any other text goes through the same truth test, so 'off'
    // gives a present false.
    EXPECT_EQ(parseOptionalBool(""), std::nullopt);
    EXPECT_EQ(parseOptionalBool("  "), std::nullopt);
    EXPECT_EQ(parseOptionalBool("1"), true);
    EXPECT_EQ(parseOptionalBool(" yes "), true);
    EXPECT_EQ(parseOptionalBool("0"), false);
    EXPECT_EQ(parseOptionalBool("off"), false);
}

}  // namespace
