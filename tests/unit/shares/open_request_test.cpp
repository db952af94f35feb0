/*
 * Checks how an open request is read and validated. parseOpenRequest reads either a JSON body or
 * form fields, urlencoded body before query, and applies the same checks as normalizeOpenRequest,
 * which tests path, password, expiry unit, sign and limits against a given now and reports the
 * first failure as error text. requestAllowsDownload reads the download choice, unset meaning
 * allowed, and readMetaQuery pulls only metadata fields from the query string.
 */
#include "shares/open_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// A fixed "now" keeps the expiry range check independent of the clock.
const Time kNow = *parseRFC3339("2025-06-01T12:00:00Z");

// Path, raw path, target and query are kept consistent so the parser sees a well-formed /open
// request.
Request post(std::string contentType, std::string body, std::string query = "") {
    Request req;
    req.method = "POST";
    req.path = "/open";
    req.rawPath = "/open";
    req.rawQuery = query;
    req.target = query.empty() ? "/open" : "/open?" + query;
    req.headers = {{"Content-Type", std::move(contentType)}};
    req.body = std::move(body);
    return req;
}

Request formPost(std::string body, std::string query = "") {
    return post("application/x-www-form-urlencoded", std::move(body), std::move(query));
}

Request jsonPost(std::string body) {
    return post("application/json", std::move(body));
}

// Only Path is set; every other field keeps its default.
OpenRequest withPath(std::string path = "/docs/a.txt") {
    OpenRequest req;
    req.Path = std::move(path);
    return req;
}

TEST(NormalizeOpenRequest, ChecksInOrder) {
    struct Case {
        const char* what;
        OpenRequest req;
        std::string error;  // empty: accepted
    };
    // make fills every field normalizeOpenRequest checks; an empty error in a case means the
    // request must come back, otherwise no request and exactly that text.
    auto make = [](std::string password, int64_t value, std::string unit, int64_t hours) {
        OpenRequest req = withPath();
        req.Password = std::move(password);
        req.ExpireValue = value;
        req.ExpireUnit = std::move(unit);
        req.ExpireHours = hours;
        return req;
    };
    // Every other field is invalid here too, yet only the path message comes back, so the path is
    // checked first.
    OpenRequest pathless = make("1234567", -1, "weeks", -1);
    pathless.Path.clear();
    const std::string notPositive = "过期时间必须为正整数，不填则永不过期";
    // Password length counts bytes: six ASCII letters pass, but three Chinese characters are nine
    // UTF-8 bytes and fail. Each unit is capped at ten years (87600 hours, 3650 days, 120 months),
    // an unknown unit matters only when a value is given, either field negative fails, and a huge
    // hour count fails the range check only when hours are the field in use.
    const Case cases[] = {
        {"no path, everything else wrong too", pathless, "必须提供文件或目录路径"},
        {"six ASCII bytes", make("abcdef", 0, "", 0), ""},
        {"three Chinese characters", make("密码长", 0, "", 0), "密码长度必须为 1-6 位"},
        {"unit with blanks and capitals", make("", 2, " DAYS ", 0), ""},
        {"empty unit is hours", make("", 87600, "", 0), ""},
        {"hours at the limit", make("", 87600, "hours", 0), ""},
        {"hours over the limit", make("", 87601, "hours", 0), "过期时间（小时）最大不能超过 87600"},
        {"days at the limit", make("", 3650, "days", 0), ""},
        {"days over the limit", make("", 3651, "days", 0), "过期时间（天）最大不能超过 3650"},
        {"months at the limit", make("", 120, "months", 0), ""},
        {"months over the limit", make("", 121, "Months", 0), "过期时间（月）最大不能超过 120"},
        {"unknown unit", make("", 5, "weeks", 0), "过期时间单位必须为 小时、天 或 月"},
        {"unknown unit unused", make("", 0, "weeks", 0), ""},
        {"negative value", make("", -1, "hours", 0), notPositive},
        {"negative hours beside a value", make("", 2, "days", -1), notPositive},
        {"hours alone", make("", 0, "", 48), ""},
        {"hours beyond year 9999", make("", 0, "", 100'000'000), "过期时间超出可表示的范围"},
        {"largest count of hours", make("", 0, "", std::numeric_limits<int64_t>::max()), "过期时间超出可表示的范围"},
        {"huge hours overridden by a value", make("", 1, "days", 100'000'000), ""},
    };
    for (const Case& c : cases) {
        // request is present exactly when error is empty.
        OpenRequestResult result = normalizeOpenRequest(c.req, kNow);
        EXPECT_EQ(result.error, c.error) << c.what;
        EXPECT_EQ(result.request.has_value(), c.error.empty()) << c.what;
    }
}

TEST(NormalizeOpenRequest, RangeCheckCountsFromNow) {
    // Two hours before the end of year 9999, one more hour stays in range and two reach the next
    // year, so the range is measured from the given now, not the clock.
    const Time lateNow = *parseRFC3339("9999-12-31T22:00:00Z");
    OpenRequest req = withPath();
    req.ExpireHours = 1;
    EXPECT_TRUE(normalizeOpenRequest(req, lateNow).request);
    req.ExpireHours = 2;
    EXPECT_EQ(normalizeOpenRequest(req, lateNow).error, "过期时间超出可表示的范围");
}

TEST(NormalizeOpenRequest, DownloadAllowedUnlessForbidden) {
    // An unset AllowDownload comes back set to true, an explicit false is kept, and a default
    // OpenRequest already counts as allowed.
    auto allowed = normalizeOpenRequest(withPath(), kNow).request;
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->AllowDownload, true);

    OpenRequest forbidden = withPath();
    forbidden.AllowDownload = false;
    auto kept = normalizeOpenRequest(forbidden, kNow).request;
    ASSERT_TRUE(kept);
    EXPECT_FALSE(requestAllowsDownload(*kept));
    EXPECT_TRUE(requestAllowsDownload(OpenRequest{}));
}

TEST(ParseOpenRequestForm, ReadsTrimmedFieldsBodyBeforeQuery) {
    // Form values are decoded and trimmed; path comes from the body though the query also has one,
    // while mime comes only from the query. " 5" fails to parse and leaves Size at 0 without an
    // error, and expire_unit keeps its capitals.
    OpenRequestResult result = parseOpenRequest(
        formPost("path=+%2Fdocs%2Fa.txt+&password=+abc+&expire_value=2&expire_unit=+DAYS+&size=+5&name=+n+",
                 "path=%2Fother&mime=text%2Fplain"),
        kNow);
    ASSERT_TRUE(result.request) << result.error;
    const OpenRequest& req = *result.request;
    EXPECT_EQ(req.Path, "/docs/a.txt");
    EXPECT_EQ(req.Password, "abc");
    EXPECT_EQ(req.ExpireValue, 2);
    EXPECT_EQ(req.ExpireUnit, "DAYS");
    EXPECT_EQ(req.Size, 0);  // size is not trimmed
    EXPECT_EQ(req.Name, "n");
    EXPECT_EQ(req.Mime, "text/plain");
    EXPECT_TRUE(req.HasMeta);
}

TEST(ParseOpenRequestForm, ExpiryFields) {
    struct Case {
        std::string body;
        std::string error;
    };
    const std::string notPositive = "过期时间必须为正整数，不填则永不过期";
    // In a form an explicit 0 or a non-number for expire_value is an error, unlike JSON where 0
    // means no expiry; an empty expire_value counts as absent so expire_hours is read, which must
    // then be positive too, and " 3 " is trimmed first.
    const Case cases[] = {
        {"path=/a&expire_value=0", notPositive},
        {"path=/a&expire_value=abc", notPositive},
        {"path=/a&expire_value=&expire_hours=48", ""},
        {"path=/a&expire_value=&expire_hours=abc", notPositive},
        {"path=/a&expire_hours=0", notPositive},
        {"path=/a&expire_value=5&expire_unit=weeks", "过期时间单位必须为 小时、天 或 月"},
        {"path=/a&expire_value=+3+", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseOpenRequest(formPost(c.body), kNow).error, c.error) << c.body;
    }
}

TEST(ParseOpenRequestForm, DownloadChoice) {
    struct Case {
        std::string body;
        bool allows;
    };
    // "0" and "off" forbid downloads; "+" decodes to a space, trims to empty and counts as not
    // given, so downloads stay allowed.
    const Case cases[] = {
        {"path=/a", true},
        {"path=/a&allow_download=1", true},
        {"path=/a&allow_download=0", false},
        {"path=/a&allow_download=off", false},
        {"path=/a&allow_download=+", true},
    };
    for (const Case& c : cases) {
        auto req = parseOpenRequest(formPost(c.body), kNow).request;
        ASSERT_TRUE(req) << c.body;
        EXPECT_EQ(requestAllowsDownload(*req), c.allows) << c.body;
    }
}

TEST(ParseOpenRequestForm, MetadataFlag) {
    struct Case {
        std::string body;
        bool hasMeta;
    };
    // Here HasMeta is set by each of a true is_dir, a nonzero size (even -1), a parseable mod_time
    // or a non-empty mime; zero, blank or unparseable values leave it false, and a bad mod_time is
    // ignored rather than refused.
    const Case cases[] = {
        {"path=https://example.com/a.pdf", false},
        {"path=https://example.com/a.pdf&is_dir=1", true},
        {"path=https://example.com/a.pdf&is_dir=0&size=0&name=+&mod_time=bad", false},
        {"path=https://example.com/a.pdf&size=-1", true},
        {"path=https://example.com/a.pdf&mod_time=2024-03-05T14:07:09%2B08:00", true},
        {"path=https://example.com/a.pdf&mime=application/pdf", true},
    };
    for (const Case& c : cases) {
        auto req = parseOpenRequest(formPost(c.body), kNow).request;
        ASSERT_TRUE(req) << c.body;
        EXPECT_EQ(req->HasMeta, c.hasMeta) << c.body;
    }
}

TEST(ParseOpenRequestForm, BadEncodingIsAnError) {
    // A decoding failure is reported as its own error, not hidden behind the missing-path message.
    OpenRequestResult result = parseOpenRequest(formPost("path=%zz"), kNow);
    EXPECT_FALSE(result.request);
    EXPECT_FALSE(result.error.empty());
    EXPECT_NE(result.error, "必须提供文件或目录路径");
}

TEST(ParseOpenRequestForm, OtherBodiesLeaveOnlyTheQuery) {
    // A multipart body is not read, so path comes from the query.
    auto req = parseOpenRequest(post("multipart/form-data; boundary=x", "path=/body", "path=/query"), kNow).request;
    ASSERT_TRUE(req);
    EXPECT_EQ(req->Path, "/query");
}

TEST(ParseOpenRequestJSON, ContentTypeMustStartWithLowerCaseJSON) {
    const std::string body = R"({"path":"/docs/a.txt"})";
    // JSON is chosen by a case-sensitive prefix, so parameters after the type are allowed;
    // "Application/JSON" misses it, the body is then not read, and the request fails for lack of a
    // path.
    auto withCharset = parseOpenRequest(post("application/json; charset=utf-8", body), kNow);
    ASSERT_TRUE(withCharset.request) << withCharset.error;
    EXPECT_EQ(withCharset.request->Path, "/docs/a.txt");

    EXPECT_EQ(parseOpenRequest(post("Application/JSON", body), kNow).error, "必须提供文件或目录路径");
}

TEST(ParseOpenRequestJSON, ReadsAllFieldsUntrimmed) {
    // JSON strings are taken as they are, without trimming, and unknown keys are skipped whatever
    // their nesting.
    auto result = parseOpenRequest(jsonPost(R"({
        "path": " https://example.com/r.pdf ", "password": "abc", "expire_hours": 0,
        "expire_value": 3, "expire_unit": "days", "name": "r.pdf", "size": 1234,
        "ModTime": "2024-03-05T14:07:09+08:00", "mime": "application/pdf", "is_dir": false,
        "allow_download": false, "unknown": [1, {"x": null}]
    })"), kNow);
    ASSERT_TRUE(result.request) << result.error;
    const OpenRequest& req = *result.request;
    EXPECT_EQ(req.Path, " https://example.com/r.pdf ");
    EXPECT_EQ(req.Password, "abc");
    EXPECT_EQ(req.ExpireValue, 3);
    EXPECT_EQ(req.ExpireUnit, "days");
    EXPECT_EQ(req.Name, "r.pdf");
    EXPECT_EQ(req.Size, 1234);
    // The offset form compares equal to the same instant written in UTC.
    EXPECT_EQ(req.ModTime, *parseRFC3339("2024-03-05T06:07:09Z"));
    EXPECT_EQ(req.Mime, "application/pdf");
    EXPECT_FALSE(req.IsDir);
    EXPECT_EQ(req.AllowDownload, false);
}

TEST(ParseOpenRequestJSON, KeysMatchWithoutCaseExactFirst) {
    // Key names match without case, but the JSON time key is ModTime, so snake_case mod_time is
    // just an unknown key and leaves the time zero.
    auto req = parseOpenRequest(jsonPost(R"({"PATH":"/a","Is_Dir":true,"modtime":"2024-03-05T06:07:09Z"})"), kNow)
                   .request;
    ASSERT_TRUE(req);
    EXPECT_EQ(req->Path, "/a");
    EXPECT_TRUE(req->IsDir);
    EXPECT_FALSE(req->ModTime.isZero());

    auto snake = parseOpenRequest(jsonPost(R"({"path":"/a","mod_time":"2024-03-05T06:07:09Z"})"), kNow).request;
    ASSERT_TRUE(snake);
    EXPECT_TRUE(snake->ModTime.isZero());
}

TEST(ParseOpenRequestJSON, MetadataCountsAsForForms) {
    // The HasMeta rules apply to JSON too: a name alone sets it.
    auto bare = parseOpenRequest(jsonPost(R"({"path":"https://example.com/a"})"), kNow).request;
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->HasMeta);
    auto named = parseOpenRequest(jsonPost(R"({"path":"https://example.com/a","name":"a"})"), kNow).request;
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->HasMeta);
}

TEST(ParseOpenRequestJSON, ZeroExpiryMeansNone) {
    // Zeros in JSON are accepted and mean no expiry.
    auto req = parseOpenRequest(jsonPost(R"({"path":"/a","expire_value":0,"expire_hours":0})"), kNow).request;
    ASSERT_TRUE(req);
    EXPECT_EQ(req->ExpireValue, 0);
    EXPECT_EQ(req->ExpireHours, 0);
}

TEST(ParseOpenRequestJSON, ReadsOnlyTheFirstValue) {
    // Only the first JSON value is decoded; anything after it, even text that is not JSON, is
    // ignored.
    auto req = parseOpenRequest(jsonPost(R"( {"path":"/a"} {"path":"/b"} not json)"), kNow).request;
    ASSERT_TRUE(req);
    EXPECT_EQ(req->Path, "/a");
}

TEST(ParseOpenRequestJSON, NullsLeaveDefaults) {
    // A null field counts as absent and keeps the default; a top-level null yields no fields, so
    // the error is about the path, not the JSON.
    auto req = parseOpenRequest(jsonPost(R"({"path":"/a","size":null,"allow_download":null,"ModTime":null})"), kNow)
                   .request;
    ASSERT_TRUE(req);
    EXPECT_EQ(req->Size, 0);
    EXPECT_TRUE(req->ModTime.isZero());
    EXPECT_TRUE(requestAllowsDownload(*req));
    EXPECT_EQ(parseOpenRequest(jsonPost("null"), kNow).error, "必须提供文件或目录路径");
}

TEST(ParseOpenRequestJSON, RefusesBadBodiesAndWrongTypes) {
    struct Case {
        std::string body;
        std::string mentions;  // part of the error text
    };
    // Empty, blank, cut-off or non-JSON bodies and a top-level array or string give the generic
    // invalid-body error. A field of the wrong type names that field: a string, a fraction, a
    // value beyond int64 or even an integral exponent like 1e2 for a number, a number for a bool,
    // and a date-only or numeric ModTime.
    const Case cases[] = {
        {"", "invalid JSON body"},
        {"  ", "invalid JSON body"},
        {"{\"path\":", "invalid JSON body"},
        {"path=/a", "invalid JSON body"},
        {"[1]", "invalid JSON body"},
        {"\"/a\"", "invalid JSON body"},
        {R"({"path":5})", "path"},
        {R"({"path":"/a","size":"5"})", "size"},
        {R"({"path":"/a","size":1.5})", "size"},
        {R"({"path":"/a","size":18446744073709551615})", "size"},
        {R"({"path":"/a","expire_hours":1e2})", "expire_hours"},
        {R"({"path":"/a","is_dir":1})", "is_dir"},
        {R"({"path":"/a","allow_download":"yes"})", "allow_download"},
        {R"({"path":"/a","ModTime":"2024-03-05"})", "ModTime"},
        {R"({"path":"/a","ModTime":1709618829})", "ModTime"},
    };
    for (const Case& c : cases) {
        OpenRequestResult result = parseOpenRequest(jsonPost(c.body), kNow);
        EXPECT_FALSE(result.request) << c.body;
        EXPECT_NE(result.error.find(c.mentions), std::string::npos) << c.body << " -> " << result.error;
    }
}

TEST(ReadMetaQuery, ReadsOnlyMetadataFromTheQuery) {
    // Only the query is read, so name=body is ignored; values are decoded and trimmed, the first
    // of duplicate names wins, is_dir accepts YES, and path and password are not copied.
    Request req = post("application/x-www-form-urlencoded", "name=body",
                       "path=%2Fx&name=+a.pdf+&size=12&mime=+application%2Fpdf+"
                       "&mod_time=2024-03-05T14:07:09%2B08:00&is_dir=YES&password=p&name=second");
    OpenRequest meta = readMetaQuery(req);
    EXPECT_EQ(meta.Name, "a.pdf");
    EXPECT_EQ(meta.Size, 12);
    EXPECT_EQ(meta.Mime, "application/pdf");
    EXPECT_EQ(meta.ModTime, *parseRFC3339("2024-03-05T06:07:09Z"));
    EXPECT_TRUE(meta.IsDir);
    EXPECT_EQ(meta.Path, "");
    EXPECT_EQ(meta.Password, "");
    // HasMeta stays false even though metadata was read, so readMetaQuery does not set it.
    EXPECT_FALSE(meta.HasMeta);
}

}  // namespace
