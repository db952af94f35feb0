/*
 * Table tests for the login redirect helpers. sanitizeNext must keep only paths on this service
 * and fall back to / otherwise. It must also give the same answer when fed its own output.
 * oidcLoginURL must carry next as one escaped query component. loginErrorMessage maps error codes
 * to message text.
 */
#include "auth/next_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SanitizeNext, KeepsOnlyPathsOnThisService) {
    struct Case {
        std::string next;
        std::string want;
    };
    // Fragments are dropped, and %20 and UTF-8 escapes are decoded. Escapes of ?, # and % stay
    // escaped. Relative paths, schemes, a double slash or a backslash (escaped or not), bad
    // escapes and control characters all give /. A trailing space stays as %20, so "/a #x" gives
    // "/a%20".
    const Case cases[] = {
        {"", "/"},
        {"   ", "/"},
        {" /a ", "/a"},
        {"/a/b?x=1#top", "/a/b?x=1"},
        {"/a%20b", "/a b"},
        {"/?q=1", "/?q=1"},
        {"/open?path=%2Fa%20b&x=%2B", "/open?path=%2Fa%20b&x=%2B"},
        {"/a?", "/a"},
        {"/#frag", "/"},
        {"a/b", "/"},
        {"//x/a", "/"},
        {"///x/a", "/"},
        {"/\\x/a", "/"},
        {"/%5Cx/a", "/"},
        {"/%2F%2Fx", "/"},
        {"https://evil.example/a", "/"},
        {"https:/a", "/"},
        {"javascript:alert(1)", "/"},
        {"/a%zzb", "/"},
        {"/a%0d%0aSet-Cookie:x", "/"},
        {"/a%7Fb", "/"},
        {"/a\tb", "/"},
        {"/a%", "/"},
        {"/a b", "/a b"},
        {"/docs/中文", "/docs/中文"},
        {"/docs/%E4%B8%AD", "/docs/中"},
        {"//[::1]/a", "/"},
        {"/ /x", "/ /x"},
        {"/a%3Fb", "/a%3Fb"},
        {"/a%23b", "/a%23b"},
        {"/%25zz", "/%25zz"},
        {"/a%20", "/a%20"},
        {"/a #x", "/a%20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sanitizeNext(c.next), c.want) << "next=" << c.next;
    }
}

TEST(SanitizeNext, GivesTheSameAnswerTwice) {
    // The login page keeps the sanitised value in its form, which posts it back.
    for (const char* next : {"/a%20b?x=%20", "/docs/%E4%B8%AD", "/a%3Fb", "/%2Fx", "/ %2Fx", "/a%23b",
                             "/%25zz", "/a%3F#x", "/a%20", "/a #x"}) {
        const std::string once = sanitizeNext(next);
        EXPECT_EQ(sanitizeNext(once), once) << next;
    }
}

TEST(OIDCLoginURL, EscapesNextAsOneQueryComponent) {
    EXPECT_EQ(oidcLoginURL(""), "/oidc/login?next=%2F");
    // The space becomes +, and ?, = and & are escaped, while ~ is left as it is.
    EXPECT_EQ(oidcLoginURL("/a b?x=1&y=~"), "/oidc/login?next=%2Fa+b%3Fx%3D1%26y%3D~");
}

TEST(LoginErrorMessage, MapsErrorCodes) {
    EXPECT_EQ(loginErrorMessage(""), "");
    EXPECT_EQ(loginErrorMessage(" "), "");
    EXPECT_EQ(loginErrorMessage("oidc_disabled"), "OIDC 未配置或不可用，请使用本地账号登录。");
    // Codes are matched after trimming but case-sensitively; unknown codes get the generic
    // message.
    EXPECT_EQ(loginErrorMessage(" oidc_disabled "), "OIDC 未配置或不可用，请使用本地账号登录。");
    EXPECT_EQ(loginErrorMessage("x"), "登录失败，请重试。");
    EXPECT_EQ(loginErrorMessage("OIDC_DISABLED"), "登录失败，请重试。");
}

}  // namespace
