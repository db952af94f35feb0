/*
 * Checks requestCookie, which finds one named value across all Cookie header lines, and
 * formatSetCookie, which writes set attributes in a fixed order and omits unset ones.
 */
#include "server/http/cookie.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestCookie, FirstOfThatNameAcrossLines) {
    Request req;
    // Both spellings of the header name are read, and the first pair with the name wins across
    // lines, so "first" beats the later duplicates; double quotes around "b" are stripped.
    req.headers = {{"Cookie", "a=1; local_session=first; local_session=second"},
                   {"cookie", "local_session=third; b=\"quoted\""}};
    EXPECT_EQ(requestCookie(req, "local_session"), "first");
    EXPECT_EQ(requestCookie(req, "b"), "quoted");
    EXPECT_FALSE(requestCookie(req, "missing"));
}

TEST(FormatSetCookie, AttributesInOrder) {
    Cookie cookie{"local_session", "v.mac", "/", 0, 0, true, true, "Lax"};
    EXPECT_EQ(formatSetCookie(cookie),
              "local_session=v.mac; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0; "
              "HttpOnly; Secure; SameSite=Lax");
    // Unset times, false flags and an empty SameSite are all omitted.
    Cookie plain{"x", "", "/", std::nullopt, std::nullopt, false, false, ""};
    EXPECT_EQ(formatSetCookie(plain), "x=; Path=/");
}

}  // namespace
