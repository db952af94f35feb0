/*
 * Tests the HTTP Range parser and the helpers that write Content-Range values and
 * multipart/byteranges bodies. parseRange takes a header and a size and returns an outcome plus
 * ByteRange start and length pairs clipped to that size. The multipart helpers are called in
 * order: a part header before each range's bytes, then the closing delimiter, all sharing one
 * boundary from multipartBoundary.
 */
#include "server/http/byte_range.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Spans = std::vector<std::pair<uint64_t, uint64_t>>;  // start, length

struct RangeCase {
    std::string header;
    uint64_t size;
    RangeOutcome outcome;
    Spans ranges;
};

// Flattens ranges to start and length pairs so EXPECT_EQ can compare and print them.
Spans spansOf(const std::vector<ByteRange>& ranges) {
    Spans spans;
    for (const ByteRange& r : ranges) spans.emplace_back(r.start, r.length);
    return spans;
}

// Joins times copies of spec with commas after "bytes="; for example repeated("-1", 2) gives
// "bytes=-1,-1".
std::string repeated(const std::string& spec, int times) {
    std::string header = "bytes=";
    for (int i = 0; i < times; ++i) header += (i ? "," : "") + spec;
    return header;
}

// Spec i covers the single byte 2i, so no two specs touch; count 3 gives "bytes=0-0,2-2,4-4".
std::string distinctOneByteRanges(int count) {
    std::string header = "bytes=";
    for (int i = 0; i < count; ++i) {
        header += (i ? "," : "") + std::to_string(i * 2) + "-" + std::to_string(i * 2);
    }
    return header;
}

class ParseRange : public testing::TestWithParam<RangeCase> {};

TEST_P(ParseRange, Table) {
    const RangeCase& c = GetParam();
    const RangeResult result = parseRange(c.header, c.size);
    EXPECT_EQ(result.outcome, c.outcome) << c.header;
    EXPECT_EQ(spansOf(result.ranges), c.ranges) << c.header;
}

constexpr auto kWhole = RangeOutcome::Whole;
constexpr auto kPartial = RangeOutcome::Partial;
constexpr auto kUnsatisfiable = RangeOutcome::Unsatisfiable;
constexpr auto kMalformed = RangeOutcome::Malformed;

// A last byte past the end is clipped, and a suffix counts back from the size, so "-500" of 10000
// starts at 9500. Whitespace around specs is ignored, and overlapping specs come back unmerged in
// request order.
INSTANTIATE_TEST_SUITE_P(
    Rfc9110Examples, ParseRange,
    testing::Values(RangeCase{"bytes=0-499", 10000, kPartial, {{0, 500}}},
                    RangeCase{"bytes=500-999", 10000, kPartial, {{500, 500}}},
                    RangeCase{"bytes=-500", 10000, kPartial, {{9500, 500}}},
                    RangeCase{"bytes=9500-", 10000, kPartial, {{9500, 500}}},
                    RangeCase{"bytes=0-0,-1", 10000, kPartial, {{0, 1}, {9999, 1}}},
                    RangeCase{"bytes= 500-600 , 601-999", 10000, kPartial,
                              {{500, 101}, {601, 399}}},
                    RangeCase{"bytes=500-700,601-999", 10000, kPartial, {{500, 201}, {601, 399}}}));

// With size 100, bytes=50-200 clips to length 50 and a suffix longer than the file covers all of
// it. The unit name is matched in any case, and empty list elements are skipped.
INSTANTIATE_TEST_SUITE_P(
    Satisfiable, ParseRange,
    testing::Values(RangeCase{"bytes=0-8", 100, kPartial, {{0, 9}}},
                    RangeCase{"bytes=0-", 100, kPartial, {{0, 100}}},
                    RangeCase{"bytes=50-200", 100, kPartial, {{50, 50}}},
                    RangeCase{"bytes=-500", 100, kPartial, {{0, 100}}},
                    RangeCase{"bytes=99-99", 100, kPartial, {{99, 1}}},
                    RangeCase{"Bytes=1-2", 100, kPartial, {{1, 2}}},
                    RangeCase{"bytes=,1-2,,", 100, kPartial, {{1, 2}}},
                    // one spec past the end does not spoil the others
                    RangeCase{"bytes=100-,0-1", 100, kPartial, {{0, 2}}}));

// No header, or a unit other than bytes, means the whole body. Specs that all start at or past the
// end are unsatisfiable, as is a zero-length suffix. A suffix on an empty file is served whole.
INSTANTIATE_TEST_SUITE_P(
    NotPartial, ParseRange,
    testing::Values(RangeCase{"", 100, kWhole, {}},
                    RangeCase{"items=0-1", 100, kWhole, {}},
                    RangeCase{"bytes=100-", 100, kUnsatisfiable, {}},
                    RangeCase{"bytes=100-200,150-", 100, kUnsatisfiable, {}},
                    RangeCase{"bytes=-0", 100, kUnsatisfiable, {}},
                    RangeCase{"bytes=0-", 0, kUnsatisfiable, {}},
                    // an empty file has nothing to cut: served whole
                    RangeCase{"bytes=-5", 0, kWhole, {}}));

// One bad element spoils the whole header, even after a valid spec or past the end of the file; a
// last byte before the first byte is also malformed.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ParseRange,
    testing::Values(RangeCase{"bytes", 100, kMalformed, {}},
                    RangeCase{"=0-1", 100, kMalformed, {}},
                    RangeCase{"bytes=", 100, kMalformed, {}},
                    RangeCase{"bytes= , ", 100, kMalformed, {}},
                    RangeCase{"bytes=a-b", 100, kMalformed, {}},
                    RangeCase{"bytes=5", 100, kMalformed, {}},
                    RangeCase{"bytes=-", 100, kMalformed, {}},
                    RangeCase{"bytes=--5", 100, kMalformed, {}},
                    RangeCase{"bytes=+1-2", 100, kMalformed, {}},
                    RangeCase{"bytes=1-2-3", 100, kMalformed, {}},
                    RangeCase{"bytes=5-1", 100, kMalformed, {}},
                    // garbage after a good spec, and garbage past the end, still make it invalid
                    RangeCase{"bytes=0-1,x", 100, kMalformed, {}},
                    RangeCase{"bytes=200-x", 100, kMalformed, {}}));

// Numbers beyond 64 bits do not wrap. A huge last byte or suffix clips to the file, and a huge
// first byte stays past the end.
INSTANTIATE_TEST_SUITE_P(
    HugeNumbers, ParseRange,
    testing::Values(RangeCase{"bytes=0-99999999999999999999999", 100, kPartial, {{0, 100}}},
                    RangeCase{"bytes=-99999999999999999999999", 100, kPartial, {{0, 100}}},
                    RangeCase{"bytes=99999999999999999999999-", 100, kUnsatisfiable, {}},
                    // 2^64 + 1 must not wrap to 1
                    RangeCase{"bytes=18446744073709551617-", 100, kUnsatisfiable, {}},
                    RangeCase{"bytes=18446744073709551615-", 100, kUnsatisfiable, {}},
                    RangeCase{"bytes=-18446744073709551617", 100, kPartial, {{0, 100}}}));

// These requests drop to Whole: two "0-" specs, 0-50 with 50-99, eleven copies of 0-9, 101
// distinct one-byte ranges, and two one-byte suffixes on a one-byte file. Ten copies of 0-9 stay
// Partial.
INSTANTIATE_TEST_SUITE_P(
    Amplification, ParseRange,
    testing::Values(RangeCase{"bytes=0-,0-", 100, kWhole, {}},
                    RangeCase{"bytes=0-50,50-99", 100, kWhole, {}},
                    RangeCase{repeated("0-9", 11), 100, kWhole, {}},
                    RangeCase{repeated("0-9", 10), 100, kPartial, Spans(10, {0, 10})},
                    RangeCase{distinctOneByteRanges(101), 1000, kWhole, {}},
                    RangeCase{repeated("-1", 2), 1, kWhole, {}}));

// With 100 specs the last is 198-198; this count is still served as separate ranges, while 101 is
// not.
TEST(ParseRangeLimits, HundredDistinctRangesAreHonoured) {
    const RangeResult result = parseRange(distinctOneByteRanges(100), 1000);
    ASSERT_EQ(result.outcome, RangeOutcome::Partial);
    ASSERT_EQ(result.ranges.size(), 100u);
    EXPECT_EQ(result.ranges.back().start, 198u);
    EXPECT_EQ(result.ranges.back().length, 1u);
}

TEST(ContentRange, NamesFirstAndLastByte) {
    // Content-Range names inclusive positions, so start 0 with length 9 ends at byte 8.
    EXPECT_EQ(contentRange({0, 9}, 100), "bytes 0-8/100");
    EXPECT_EQ(contentRange({99, 1}, 100), "bytes 99-99/100");
    EXPECT_EQ(unsatisfiedContentRange(100), "bytes */100");
}

TEST(Multipart, BodyLayoutAroundTwoRanges) {
    // The first part header has no leading CRLF. Later ones start with CRLF to end the previous
    // part's data, and so does the closing delimiter.
    const std::string body = multipartPartHeader("XYZ", "text/plain", {0, 2}, 10, true) + "ab" +
                             multipartPartHeader("XYZ", "text/plain", {8, 2}, 10, false) + "ij" +
                             multipartClosing("XYZ");
    EXPECT_EQ(body,
              "--XYZ\r\nContent-Type: text/plain\r\nContent-Range: bytes 0-1/10\r\n\r\nab"
              "\r\n--XYZ\r\nContent-Type: text/plain\r\nContent-Range: bytes 8-9/10\r\n\r\nij"
              "\r\n--XYZ--\r\n");
}

TEST(Multipart, PartWithoutTypeHasOnlyContentRange) {
    EXPECT_EQ(multipartPartHeader("B", "", {3, 4}, 10, true),
              "--B\r\nContent-Range: bytes 3-6/10\r\n\r\n");
}

TEST(Multipart, BoundaryIsFreshHex) {
    // Two calls must give different 32-character lowercase hex strings.
    const std::optional<std::string> a = multipartBoundary();
    const std::optional<std::string> b = multipartBoundary();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(*a, *b);
}

}  // namespace
