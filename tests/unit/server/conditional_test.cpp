/*
 * Tests how checkPreconditions weighs If-Match, If-Unmodified-Since, If-None-Match and
 * If-Modified-Since against a file's modification time, and how rangeAllowedByIfRange decides
 * whether a Range may be used. An mtime of 0 turns off the date checks. If-Match "*" overrides
 * If-Unmodified-Since. If-None-Match "*" gives NotModified for GET and Failed for PUT. A tag list
 * that cannot match makes If-Modified-Since irrelevant.
 */
#include "server/http/conditional.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Sun, 06 Nov 1994 08:49:37 GMT
constexpr int64_t kMtime = 784111777;
constexpr int64_t kUnknown = 0;
constexpr const char* kAtMtime = "Sun, 06 Nov 1994 08:49:37 GMT";
// One second either side of kMtime, since HTTP dates have whole-second precision.
constexpr const char* kBefore = "Sun, 06 Nov 1994 08:49:36 GMT";
constexpr const char* kAfter = "Sun, 06 Nov 1994 08:49:38 GMT";

Request makeRequest(const std::string& method, const HeaderList& headers) {
    Request req;
    req.method = method;
    req.headers = headers;
    return req;
}

// Builds a one-line summary of the inputs for failure messages, because table rows carry no names.
std::string describe(const std::string& method, int64_t mtime, const HeaderList& headers) {
    std::string text = method + " mtime=" + std::to_string(mtime);
    for (const auto& [name, value] : headers) text += " | " + name + ": " + value;
    return text;
}

struct PreconditionCase {
    Precondition expected;
    std::string method;
    int64_t mtime;
    HeaderList headers;
};

class CheckPreconditions : public testing::TestWithParam<PreconditionCase> {};

TEST_P(CheckPreconditions, Table) {
    const PreconditionCase& c = GetParam();
    EXPECT_EQ(checkPreconditions(makeRequest(c.method, c.headers), c.mtime), c.expected)
        << describe(c.method, c.mtime, c.headers);
}

constexpr auto kProceed = Precondition::Proceed;
constexpr auto kNotModified = Precondition::NotModified;
constexpr auto kFailed = Precondition::Failed;

// If-Modified-Since gives NotModified only for GET and HEAD, and only when the file is not newer
// than the date. Header names match in any case, and the RFC 850 date form is accepted.
// Unparseable dates and an unknown mtime are ignored.
INSTANTIATE_TEST_SUITE_P(
    ModifiedSince, CheckPreconditions,
    testing::Values(
        PreconditionCase{kProceed, "GET", kMtime, {}},
        PreconditionCase{kNotModified, "GET", kMtime, {{"If-Modified-Since", kAtMtime}}},
        PreconditionCase{kNotModified, "HEAD", kMtime, {{"if-modified-since", kAfter}}},
        PreconditionCase{kProceed, "GET", kMtime, {{"If-Modified-Since", kBefore}}},
        PreconditionCase{kNotModified,
                         "GET",
                         kMtime,
                         {{"If-Modified-Since", "Sunday, 06-Nov-94 08:49:37 GMT"}}},
        PreconditionCase{kProceed, "POST", kMtime, {{"If-Modified-Since", kAtMtime}}},
        PreconditionCase{kProceed, "GET", kMtime, {{"If-Modified-Since", "yesterday"}}},
        PreconditionCase{kProceed, "GET", kUnknown, {{"If-Modified-Since", kAfter}}}));

// If-Unmodified-Since fails any method when the file is newer, is ignored for a bad date or an
// unknown mtime, and wins over If-Modified-Since.
INSTANTIATE_TEST_SUITE_P(
    UnmodifiedSince, CheckPreconditions,
    testing::Values(
        PreconditionCase{kFailed, "GET", kMtime, {{"If-Unmodified-Since", kBefore}}},
        PreconditionCase{kFailed, "POST", kMtime, {{"If-Unmodified-Since", kBefore}}},
        PreconditionCase{kProceed, "GET", kMtime, {{"If-Unmodified-Since", kAtMtime}}},
        PreconditionCase{kProceed, "GET", kMtime, {{"If-Unmodified-Since", "soon"}}},
        PreconditionCase{kProceed, "GET", kUnknown, {{"If-Unmodified-Since", kBefore}}},
        // 412 is decided before 304
        PreconditionCase{kFailed,
                         "GET",
                         kMtime,
                         {{"If-Unmodified-Since", kBefore}, {"If-Modified-Since", kAfter}}}));

// We send no entity tags: no tag matches, only "*" does.
INSTANTIATE_TEST_SUITE_P(
    EntityTags, CheckPreconditions,
    testing::Values(
        PreconditionCase{
            kProceed, "GET", kMtime, {{"If-Match", "*"}, {"If-Unmodified-Since", kBefore}}},
        PreconditionCase{kFailed, "GET", kMtime, {{"If-Match", "\"v1\""}}},
        PreconditionCase{kProceed, "GET", kMtime, {{"If-Match", "\"v1\", W/\"v2\", *"}}},
        PreconditionCase{kFailed, "GET", kMtime, {{"If-Match", "v1, *"}}},
        PreconditionCase{kNotModified, "GET", kMtime, {{"If-None-Match", "*"}}},
        PreconditionCase{kFailed, "PUT", kMtime, {{"If-None-Match", "*"}}},
        PreconditionCase{kProceed, "GET", kMtime, {{"If-None-Match", "\"a*b\""}}},
        // a tag list that cannot match makes If-Modified-Since irrelevant
        PreconditionCase{kProceed,
                         "GET",
                         kMtime,
                         {{"If-None-Match", "\"v1\""}, {"If-Modified-Since", kAfter}}}));

struct IfRangeCase {
    bool allowed;
    std::string method;
    int64_t mtime;
    HeaderList headers;
};

class RangeAllowedByIfRange : public testing::TestWithParam<IfRangeCase> {};

TEST_P(RangeAllowedByIfRange, Table) {
    const IfRangeCase& c = GetParam();
    EXPECT_EQ(rangeAllowedByIfRange(makeRequest(c.method, c.headers), c.mtime), c.allowed)
        << describe(c.method, c.mtime, c.headers);
}

// If-Range allows the range only when its date exactly equals a known mtime. Any other date, any
// entity tag, weak or strong, and unparseable text refuse it. For POST the header is ignored and
// the range allowed.
INSTANTIATE_TEST_SUITE_P(
    Rules, RangeAllowedByIfRange,
    testing::Values(IfRangeCase{true, "GET", kMtime, {}},
                    IfRangeCase{true, "GET", kMtime, {{"If-Range", kAtMtime}}},
                    IfRangeCase{false, "GET", kMtime, {{"If-Range", kAfter}}},
                    IfRangeCase{false, "HEAD", kMtime, {{"If-Range", kBefore}}},
                    IfRangeCase{false, "GET", kMtime, {{"If-Range", "\"v1\""}}},
                    IfRangeCase{false, "GET", kMtime, {{"If-Range", "W/\"v1\""}}},
                    IfRangeCase{false, "GET", kMtime, {{"If-Range", "now"}}},
                    IfRangeCase{false, "GET", kUnknown, {{"If-Range", kAtMtime}}},
                    IfRangeCase{true, "POST", kMtime, {{"If-Range", kAfter}}}));

}  // namespace
