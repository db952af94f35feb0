/*
 * Checks parseRequestTarget, which splits an origin-form or absolute-form target into scheme,
 * decoded path, raw path and raw query, or refuses it.
 */
#include "server/http/request_target.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseRequestTarget, OriginAndAbsoluteForms) {
    // The query is kept raw while the path is percent-decoded; rawPath keeps the original, which
    // matters because %2F becomes a plain '/' in path.
    auto origin = parseRequestTarget("/open?path=/a%20b&q=x|y");
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->path, "/open");
    EXPECT_EQ(origin->rawQuery, "path=/a%20b&q=x|y");

    auto escaped = parseRequestTarget("/s/%E4%B8%AD%2F");
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->path, "/s/中/");
    EXPECT_EQ(escaped->rawPath, "/s/%E4%B8%AD%2F");

    auto absolute = parseRequestTarget("https://host:1/a?b=c");
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->scheme, "https");
    EXPECT_EQ(absolute->path, "/a");
    EXPECT_EQ(absolute->rawQuery, "b=c");
}

TEST(ParseRequestTarget, RefusesWhatCouldMislead) {
    // Refused: empty, the asterisk form, malformed or truncated escapes, an escaped NUL byte, and
    // text that is neither a path nor an absolute URL.
    for (const char* target : {"", "*", "/%zz", "/a%00b", "/a%2", "not a target"}) {
        EXPECT_FALSE(parseRequestTarget(target)) << target;
    }
}

}  // namespace
