/*
 * Checks the JSON writer: how quoteJSON escapes strings, and what encodeJSON prints for JsonValue
 * trees in Indented and Compact styles. Object keys come out in the order they were given. Strings
 * are escaped the same way in both styles. Numbers print as integers or as shortest-form doubles.
 */
#include "platform/json_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(QuoteJSON, EscapesControlHtmlAndBrokenUtf8) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {"\x01\x08\x0c\x1f", R"("\u0001\u0008\u000c\u001f")"},
        {"\0"s, R"("\u0000")"},
        {"\x7f", "\"\x7f\""},
        {"<script>&amp;</script>", R"("\u003cscript\u003e\u0026amp;\u003c/script\u003e")"},
        {"a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
        {"文件 é 😀 \ufffd", "\"文件 é 😀 \ufffd\""},
        {"bad\xff", R"("bad\ufffd")"},
        {"cut\xe2\x82", R"("cut\ufffd\ufffd")"},
        {"\xe2\x82" "x", R"("\ufffd\ufffdx")"},
        {"over\xc0\xaf", R"("over\ufffd\ufffd")"},
        {"surrogate\xed\xa0\x80", R"("surrogate\ufffd\ufffd\ufffd")"},
        {"too high\xf4\x90\x80\x80", R"("too high\ufffd\ufffd\ufffd\ufffd")"},
        {"\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(quoteJSON(text), quoted) << text;
    }
}

// One tree holding every value kind, empty containers and nesting; both EncodeJSON style tests
// compare against it.
JsonValue sample() {
    return JsonObject{
        {"name", "a<b"},
        {"size", int64_t{-42}},
        {"ok", true},
        {"none", nullptr},
        {"list", JsonArray{1, "two", JsonArray{}, JsonObject{}}},
        {"empty", JsonObject{}},
        {"nested", JsonObject{{"x", false}}},
    };
}

// Empty containers stay on one line as [] and {} even in indented output.
TEST(EncodeJSON, IndentedHasTwoBlanksPerLevel) {
    const std::string expected =
        "{\n"
        "  \"name\": \"a\\u003cb\",\n"
        "  \"size\": -42,\n"
        "  \"ok\": true,\n"
        "  \"none\": null,\n"
        "  \"list\": [\n"
        "    1,\n"
        "    \"two\",\n"
        "    [],\n"
        "    {}\n"
        "  ],\n"
        "  \"empty\": {},\n"
        "  \"nested\": {\n"
        "    \"x\": false\n"
        "  }\n"
        "}";
    EXPECT_EQ(encodeJSON(sample(), JsonStyle::Indented), expected);
}

TEST(EncodeJSON, CompactHasNoBlanks) {
    EXPECT_EQ(encodeJSON(sample(), JsonStyle::Compact),
              R"({"name":"a\u003cb","size":-42,"ok":true,"none":null,)"
              R"("list":[1,"two",[],{}],"empty":{},"nested":{"x":false}})");
}

TEST(EncodeJSON, ScalarsAtTopLevel) {
    EXPECT_EQ(encodeJSON(JsonObject{}, JsonStyle::Indented), "{}");
    EXPECT_EQ(encodeJSON(JsonArray{}, JsonStyle::Indented), "[]");
    EXPECT_EQ(encodeJSON(nullptr, JsonStyle::Indented), "null");
    EXPECT_EQ(encodeJSON(int64_t{9223372036854775807}, JsonStyle::Compact),
              "9223372036854775807");
    EXPECT_EQ(encodeJSON(JsonObject{{"k\"ey", 1}}, JsonStyle::Compact), R"({"k\"ey":1})");
}

// Doubles print in plain notation up to 1e20 and in exponent form from 1e21. Small values print
// plainly at 0.000001 and in exponent form from 1e-7 down. Negative zero keeps its sign.
TEST(EncodeJSON, DoublesInShortestForm) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {123456789.0, "123456789"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {-2.5e-10, "-2.5e-10"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(encodeJSON(value, JsonStyle::Compact), text) << text;
    }
}

}  // namespace
