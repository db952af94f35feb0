/*
 * Checks cleanRequestPath and Router: handle registers a pattern with a callback, and serve
 * redirects a path that is not clean or lacks its subtree slash, otherwise runs the longest
 * matching pattern or answers 404.
 */
#include "server/router.h"

#include <gtest/gtest.h>

namespace {

// Cleaning adds a leading slash, collapses repeated slashes and '.', resolves '..' without
// climbing above '/', and keeps a trailing slash unless the path ends in '..', as "/a/b/.." gives
// "/a".
TEST(CleanRequestPath, KeepsTrailingSlash) {
    struct Case {
        const char* path;
        const char* want;
    } cases[] = {
        {"/", "/"},          {"", "/"},           {"/a/./b", "/a/b"},    {"//a//b/", "/a/b/"},
        {"/a/../..", "/"},   {"/s/", "/s/"},      {"/a/b/..", "/a"},     {"x", "/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(cleanRequestPath(c.path), c.want) << c.path;
}

// Runs one GET through serve; the handlers used never touch the response, so any status seen is
// what the router leaves.
Response dispatch(const Router& router, std::string path, std::string query = "") {
    Request req;
    req.method = "GET";
    req.path = std::move(path);
    req.rawQuery = std::move(query);
    Response res;
    router.serve(res, req);
    return res;
}

TEST(Router, LongestPatternWins) {
    Router router;
    std::string hit;
    for (std::string pattern : {"/", "/s/", "/open", "/static/", "/share/action"}) {
        // Each callback captures its own pattern by value and the shared hit string by reference,
        // so after a dispatch hit names the pattern that ran.
        router.handle(pattern, [&hit, pattern](Response&, const Request&) { hit = pattern; });
    }
    // A pattern ending in '/' matches its whole subtree and one without matches only itself, so
    // "/open/x" falls back to "/" and "/share" does not reach "/share/action".
    struct Case {
        const char* path;
        const char* pattern;
    } cases[] = {
        {"/", "/"},          {"/s/abc", "/s/"},          {"/s/abc/verify", "/s/"},
        {"/open", "/open"},  {"/open/x", "/"},           {"/share/action", "/share/action"},
        {"/share", "/"},     {"/static/app.js", "/static/"},
    };
    for (const auto& c : cases) {
        // Clearing hit first stops a dispatch that runs no handler from passing on the previous
        // case's value.
        hit.clear();
        auto res = dispatch(router, c.path);
        EXPECT_EQ(res.status, 200u) << c.path;
        EXPECT_EQ(hit, c.pattern) << c.path;
    }
}

TEST(Router, RedirectsToSubtreeAndCleanPathWithQuery) {
    Router router;
    router.handle("/s/", [](Response&, const Request&) {});
    // "/s" has no handler but "/s/" does, so serve answers 301 to the slash form and carries the
    // query over.
    auto slash = dispatch(router, "/s", "a=1");
    EXPECT_EQ(slash.status, 301u);
    EXPECT_EQ(slash.headerValue("Location"), "/s/?a=1");
    auto clean = dispatch(router, "/s/x/../y");
    EXPECT_EQ(clean.status, 301u);
    EXPECT_EQ(clean.headerValue("Location"), "/s/y");
    // The cleaning redirect happens even though no handler matches "/a b", and the space is
    // percent-escaped in Location.
    auto spaced = dispatch(router, "//a b");
    EXPECT_EQ(spaced.headerValue("Location"), "/a%20b");
}

TEST(Router, NoPatternIsNotFound) {
    Router router;
    router.handle("/open", [](Response&, const Request&) {});
    EXPECT_EQ(dispatch(router, "/other").status, 404u);
}

}  // namespace
