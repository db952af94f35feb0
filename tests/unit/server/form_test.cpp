/*
 * Checks parseForm, which merges urlencoded body fields ahead of query fields and returns no form
 * plus an error text on any bad escape or an oversized body, and escapeQueryComponent, the encoder
 * for one query value.
 */
#include "server/http/form.h"

#include <gtest/gtest.h>

namespace {

// Builds a POST with one Content-Type header and the given body and raw query, leaving other
// request fields at their defaults.
Request post(std::string contentType, std::string body, std::string query = "") {
    Request req;
    req.method = "POST";
    req.headers = {{"Content-Type", std::move(contentType)}};
    req.body = std::move(body);
    req.rawQuery = std::move(query);
    return req;
}

TEST(ParseForm, BodyBeforeQuery) {
    // The escaped bytes decode to the character expected below and + to a space; "a" comes from
    // the body although the query also has it, while "c" comes from the query alone.
    auto result = parseForm(post("application/x-www-form-urlencoded", "a=body&b=%E4%B8%AD+x", "a=query&c=q"));
    ASSERT_TRUE(result.form) << result.error;
    EXPECT_EQ(result.form->value("a"), "body");
    EXPECT_EQ(result.form->value("b"), "中 x");
    EXPECT_EQ(result.form->value("c"), "q");
    // value gives an empty string for an absent name, the same as for an empty value.
    EXPECT_EQ(result.form->value("missing"), "");
}

TEST(ParseForm, EmptyBodyValueStillWinsOverQuery) {
    auto result = parseForm(post("application/x-www-form-urlencoded", "a=", "a=query"));
    ASSERT_TRUE(result.form);
    EXPECT_EQ(result.form->value("a"), "");
}

TEST(ParseForm, OtherEncodingsContributeOnlyTheQuery) {
    // With any other content type the body is not parsed, so only the query contributes.
    auto result = parseForm(post("multipart/form-data; boundary=x", "a=body", "a=query"));
    ASSERT_TRUE(result.form);
    EXPECT_EQ(result.form->value("a"), "query");
}

TEST(ParseForm, BadEscapesAndHugeBodiesAreErrors) {
    EXPECT_FALSE(parseForm(post("application/x-www-form-urlencoded", "a=%zz")).form);
    // A bad escape in the query fails the whole parse even when the body is fine.
    EXPECT_FALSE(parseForm(post("application/x-www-form-urlencoded", "a=1", "b=%4")).form);
    // One byte over kMaxFormBody is enough to be refused.
    std::string huge(kMaxFormBody + 1, 'a');
    auto result = parseForm(post("application/x-www-form-urlencoded", huge));
    EXPECT_FALSE(result.form);
    EXPECT_FALSE(result.error.empty());
}

TEST(EscapeQueryComponent, SpaceAsPlusAndUnreservedKept) {
    // Reserved characters and the percent sign itself are escaped, so an already escaped %20
    // becomes %2520; - _ . ~ stay literal and a space becomes +.
    EXPECT_EQ(escapeQueryComponent("/open?path=/a%20b"), "%2Fopen%3Fpath%3D%2Fa%2520b");
    EXPECT_EQ(escapeQueryComponent("a b-_.~"), "a+b-_.~");
    EXPECT_EQ(escapeQueryComponent("中"), "%E4%B8%AD");
}

}  // namespace
