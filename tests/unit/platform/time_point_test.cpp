/*
 * Tests the Time type and its helpers: RFC 3339 parsing and formatting, local times from the clock
 * or a Unix second, month and second arithmetic, and HTTP dates. A Time holds unixSeconds, nanos
 * and offsetSeconds, and two Times at the same instant compare equal whatever their offsets.
 * Functions that work in local time read the process zone from TZ, so those tests switch it with
 * ScopedTimeZone. Arithmetic returns an empty optional when the result would fall outside years 1
 * to 9999.
 */
#include "platform/time_point.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

// Switches the process's zone for one test and puts the old one back.
class ScopedTimeZone {
public:
    // Remembers any existing TZ so the destructor can restore it exactly, or remove TZ if it was
    // unset. tzset runs after each change so the C library picks up the new zone.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            saved_ = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// Records a failure for unparseable text but still returns the zero Time, so the test goes on and
// fails on its comparisons instead of throwing on an empty optional.
Time mustParse(std::string_view text) {
    const std::optional<Time> t = parseRFC3339(text);
    EXPECT_TRUE(t.has_value()) << text;
    return t.value_or(Time{});
}

// nano is the expected formatRFC3339Nano text, with trailing zeros cut from the fraction; whole is
// formatRFC3339, which drops the fraction altogether.
struct FormatCase {
    Time time;
    const char* nano;
    const char* whole;
};

TEST(FormatRFC3339, WritesGoLayout) {
    // Time{} is year 1, not the Unix epoch, which Time{0, 0, 0} gives. An offset of -19800 is
    // -05:30, so 14:07:09 UTC shows as 08:37:09. Nanos count forward from unixSeconds, so {-1,
    // 999999999} is one nanosecond before the epoch.
    const FormatCase cases[] = {
        {Time{}, "0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {Time{0, 0, 0}, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z"},
        {Time{1709647629, 0, 8 * 3600}, "2024-03-05T22:07:09+08:00", "2024-03-05T22:07:09+08:00"},
        {Time{1709647629, 500000000, 0}, "2024-03-05T14:07:09.5Z", "2024-03-05T14:07:09Z"},
        {Time{1709647629, 123456789, -19800}, "2024-03-05T08:37:09.123456789-05:30",
         "2024-03-05T08:37:09-05:30"},
        {Time{1709647629, 1000, 0}, "2024-03-05T14:07:09.000001Z", "2024-03-05T14:07:09Z"},
        {Time{-1, 999999999, 0}, "1969-12-31T23:59:59.999999999Z", "1969-12-31T23:59:59Z"},
        {Time{253402300799, 0, 0}, "9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(formatRFC3339Nano(c.time), c.nano);
        EXPECT_EQ(formatRFC3339(c.time), c.whole);
    }
}

TEST(ParseRFC3339, CanonicalTextRoundTrips) {
    const char* texts[] = {
        "0001-01-01T00:00:00Z",          "2024-02-29T23:59:59Z",
        "2024-03-05T22:07:09+08:00",     "2024-03-05T22:07:09.000000001-09:30",
        "2024-03-05T22:07:09.123456789Z", "1969-12-31T23:59:59.5+14:00",
        "9999-12-31T23:59:59.999999999Z",
    };
    for (const char* text : texts) {
        EXPECT_EQ(formatRFC3339Nano(mustParse(text)), text);
    }
}

TEST(ParseRFC3339, NormalisesOtherSpellings) {
    // Lowercase t and z are accepted, trailing fraction zeros are trimmed on output, and both
    // +00:00 and -00:00 come back as Z.
    const std::pair<const char*, const char*> cases[] = {
        {"2024-03-05t14:07:09z", "2024-03-05T14:07:09Z"},
        {"2024-03-05T14:07:09.120Z", "2024-03-05T14:07:09.12Z"},
        {"2024-03-05T14:07:09.000Z", "2024-03-05T14:07:09Z"},
        {"2024-03-05T14:07:09+00:00", "2024-03-05T14:07:09Z"},
        {"2024-03-05T14:07:09-00:00", "2024-03-05T14:07:09Z"},
    };
    for (const auto& [text, canonical] : cases) {
        EXPECT_EQ(formatRFC3339Nano(mustParse(text)), canonical) << text;
    }
}

TEST(ParseRFC3339, KeepsOffsetAndInstant) {
    const Time east = mustParse("2024-03-05T22:07:09+08:00");
    const Time utc = mustParse("2024-03-05T14:07:09Z");
    EXPECT_EQ(east.unixSeconds, 1709647629);
    EXPECT_EQ(east.offsetSeconds, 8 * 3600);
    EXPECT_EQ(east, utc);
    EXPECT_TRUE(mustParse("0001-01-01T00:00:00Z").isZero());
    EXPECT_EQ(mustParse("2024-03-05T14:07:09.25Z").nanos, 250000000);
}

TEST(ParseRFC3339, RejectsMalformedText) {
    // Rejected: missing parts, one-digit fields, signed years, year 0, impossible dates such as 29
    // February in 2023, hour 24, second 60, empty or comma fractions, more than nine fraction
    // digits, malformed or out-of-range offsets, and any text before or after.
    const char* texts[] = {
        "",
        "2024-03-05",
        "2024-03-05T14:07:09",
        "2024-03-05 14:07:09Z",
        "2024-3-05T14:07:09Z",
        "+024-03-05T14:07:09Z",
        "0000-12-31T23:59:59Z",
        "2024-13-01T00:00:00Z",
        "2024-00-01T00:00:00Z",
        "2024-02-30T00:00:00Z",
        "2023-02-29T00:00:00Z",
        "2024-04-31T00:00:00Z",
        "2024-01-01T24:00:00Z",
        "2024-01-01T00:60:00Z",
        "2024-01-01T00:00:60Z",
        "2024-01-01T00:00:00.Z",
        "2024-01-01T00:00:00,5Z",
        "2024-01-01T00:00:00.1234567890Z",
        "2024-01-01T00:00:00+0800",
        "2024-01-01T00:00:00+8:00",
        "2024-01-01T00:00:00+24:00",
        "2024-01-01T00:00:00+08:60",
        "2024-01-01T00:00:00 Z",
        "2024-01-01T00:00:00Zjunk",
        "2024-01-01T00:00:00ZZ",
        " 2024-01-01T00:00:00Z",
        "2024-01-01T00:00:00UTC",
        "not a time at all",
    };
    for (const char* text : texts) {
        EXPECT_FALSE(parseRFC3339(text).has_value()) << text;
    }
}

TEST(TimeNow, UsesProcessZoneOffset) {
    // In POSIX TZ syntax the sign is inverted, so XST-5:30 is five and a half hours east of UTC,
    // an offset of +19800 seconds.
    ScopedTimeZone zone("XST-5:30");
    const time_t before = time(nullptr);
    const Time now = timeNow();
    EXPECT_EQ(now.offsetSeconds, 5 * 3600 + 30 * 60);
    EXPECT_NEAR(static_cast<double>(now.unixSeconds), static_cast<double>(before), 2.0);
    EXPECT_GE(now.nanos, 0);
    EXPECT_LT(now.nanos, 1000000000);
    // The offset must be the last six characters of the text.
    EXPECT_EQ(formatRFC3339Nano(now).find("+05:30"), formatRFC3339Nano(now).size() - 6);
}

TEST(TimeNow, LocalFromUnixCarriesZone) {
    ScopedTimeZone zone("XST-5:30");
    const Time t = localFromUnix(1709647629, 42);
    // 1709647629 is 14:07:09 UTC, shown as 19:37:09 at +05:30, with 42 nanoseconds as nine
    // fraction digits.
    EXPECT_EQ(formatRFC3339Nano(t), "2024-03-05T19:37:09.000000042+05:30");
    EXPECT_EQ(toLocal(Time{1709647629, 0, 0}).offsetSeconds, 19800);
}

TEST(AddMonthsLocal, OverflowRunsIntoNextMonth) {
    ScopedTimeZone zone("UTC0");
    // Day overflow carries forward instead of clamping. 31 January plus one month is 31 February,
    // which becomes 3 March in 2023 and 2 March in leap-year 2024. The time of day and fraction
    // are kept.
    const std::pair<const char*, const char*> oneMonthLater[] = {
        {"2023-01-31T10:00:00.5Z", "2023-03-03T10:00:00.5Z"},
        {"2024-01-31T10:00:00Z", "2024-03-02T10:00:00Z"},
        {"2023-10-31T08:00:00Z", "2023-12-01T08:00:00Z"},
        {"2023-12-15T08:00:00Z", "2024-01-15T08:00:00Z"},
    };
    for (const auto& [start, expected] : oneMonthLater) {
        const std::optional<Time> moved = addMonthsLocal(mustParse(start), 1);
        ASSERT_TRUE(moved.has_value()) << start;
        EXPECT_EQ(formatRFC3339Nano(*moved), expected) << start;
    }
    const std::optional<Time> back = addMonthsLocal(mustParse("2024-03-15T00:00:00Z"), -3);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(formatRFC3339Nano(*back), "2023-12-15T00:00:00Z");
}

TEST(AddMonthsLocal, CountsOnLocalCalendar) {
    ScopedTimeZone zone("XST-5:30");
    // 31 January 20:00 UTC is already 1 February in this zone.
    const std::optional<Time> moved = addMonthsLocal(mustParse("2024-01-31T20:00:00Z"), 1);
    ASSERT_TRUE(moved.has_value());
    // The month is added to the local date, 1 February 01:30, so the result is 1 March at the same
    // local time.
    EXPECT_EQ(formatRFC3339Nano(*moved), "2024-03-01T01:30:00+05:30");
}

TEST(AddMonthsLocal, RefusesYearsOutsideRange) {
    ScopedTimeZone zone("UTC0");
    const Time lastMonth = mustParse("9999-12-01T00:00:00Z");
    EXPECT_TRUE(addMonthsLocal(lastMonth, 0).has_value());
    EXPECT_FALSE(addMonthsLocal(lastMonth, 1).has_value());
    // Month counts of INT_MAX and INT_MIN must come back empty.
    EXPECT_FALSE(addMonthsLocal(mustParse("2024-01-01T00:00:00Z"), INT_MAX).has_value());
    EXPECT_FALSE(addMonthsLocal(mustParse("2024-01-01T00:00:00Z"), INT_MIN).has_value());
}

TEST(AddSeconds, AddsWithinRange) {
    ScopedTimeZone zone("UTC0");
    const std::optional<Time> later = addSeconds(mustParse("2024-03-05T14:07:09.5+08:00"), 3600);
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(formatRFC3339Nano(*later), "2024-03-05T15:07:09.5+08:00");
    const std::optional<Time> earlier = addSeconds(mustParse("2024-03-05T14:07:09Z"), -86400);
    ASSERT_TRUE(earlier.has_value());
    EXPECT_EQ(formatRFC3339Nano(*earlier), "2024-03-04T14:07:09Z");
}

TEST(AddSeconds, LocalTimeFollowsDaylightSaving) {
    // Central European zone, which moves from +01:00 to +02:00 on the last Sunday of March. Adding
    // 86400 seconds moves the instant by exactly one day, so the local clock reads 13:00 the next
    // day. A Time parsed with an explicit +09:00 keeps that offset.
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const Time saturday = localFromUnix(mustParse("2024-03-30T11:00:00Z").unixSeconds, 0);
    ASSERT_EQ(formatRFC3339Nano(saturday), "2024-03-30T12:00:00+01:00");
    const std::optional<Time> sunday = addSeconds(saturday, 86400);
    ASSERT_TRUE(sunday.has_value());
    EXPECT_EQ(formatRFC3339Nano(*sunday), "2024-03-31T13:00:00+02:00");
    const std::optional<Time> fixed = addSeconds(mustParse("2024-03-30T20:00:00+09:00"), 86400);
    ASSERT_TRUE(fixed.has_value());
    EXPECT_EQ(formatRFC3339Nano(*fixed), "2024-03-31T20:00:00+09:00");
}

TEST(AddSeconds, RefusesResultsOutsideYearsOneToNineThousand) {
    ScopedTimeZone zone("UTC0");
    const Time last = mustParse("9999-12-31T23:59:59Z");
    const Time first = Time{};
    // Deltas at both ends of int64 must be refused from either boundary and from the current time.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    EXPECT_TRUE(addSeconds(last, 0).has_value());
    EXPECT_FALSE(addSeconds(last, 1).has_value());
    EXPECT_FALSE(addSeconds(last, kMax).has_value());
    EXPECT_TRUE(addSeconds(first, 0).has_value());
    EXPECT_FALSE(addSeconds(first, -1).has_value());
    EXPECT_FALSE(addSeconds(first, kMin).has_value());
    EXPECT_FALSE(addSeconds(timeNow(), kMax).has_value());
    EXPECT_FALSE(addSeconds(timeNow(), kMin).has_value());
    // Still year 9999 in UTC, but year 10000 on its own wall clock.
    EXPECT_FALSE(addSeconds(mustParse("9999-12-31T23:00:00+05:00"), 3600).has_value());
}

TEST(HTTPDate, ParsesAllThreeForms) {
    // The same instant in IMF-fixdate, RFC 850 and asctime forms must all parse to 784111777.
    const char* forms[] = {
        "Sun, 06 Nov 1994 08:49:37 GMT",
        "Sunday, 06-Nov-94 08:49:37 GMT",
        "Sun Nov  6 08:49:37 1994",
    };
    for (const char* text : forms) {
        EXPECT_EQ(parseHTTPDate(text), std::optional<int64_t>(784111777)) << text;
    }
    // In the RFC 850 form, two-digit year 70 means 1970 and 00 means 2000.
    EXPECT_EQ(parseHTTPDate("Thursday, 01-Jan-70 00:00:00 GMT"), std::optional<int64_t>(0));
    EXPECT_EQ(parseHTTPDate("Saturday, 01-Jan-00 00:00:00 GMT"),
              std::optional<int64_t>(946684800));
    EXPECT_EQ(parseHTTPDate("Tue Feb 29 12:00:00 2028"), std::optional<int64_t>(1835438400));
}

TEST(HTTPDate, FormatsIMFFixdate) {
    EXPECT_EQ(formatHTTPDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(formatHTTPDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(formatHTTPDate(-1), "Wed, 31 Dec 1969 23:59:59 GMT");
    EXPECT_EQ(parseHTTPDate(formatHTTPDate(1709647629)), std::optional<int64_t>(1709647629));
}

TEST(HTTPDate, ClampsMomentsOutsideYearsOneToNineThousand) {
    // Seconds outside the range clamp to the first or last second of years 1 and 9999 instead of
    // failing.
    EXPECT_EQ(formatHTTPDate(std::numeric_limits<int64_t>::max()), "Fri, 31 Dec 9999 23:59:59 GMT");
    EXPECT_EQ(formatHTTPDate(std::numeric_limits<int64_t>::min()), "Mon, 01 Jan 0001 00:00:00 GMT");
}

TEST(HTTPDate, RejectsGarbage) {
    // Rejected: a missing or wrong zone name, a one-digit day in IMF form, a lowercase month,
    // impossible dates or hours, a trailing space, a four-digit year in RFC 850 form, an extra
    // token, an asctime day without its padding space, and non-date text.
    const char* texts[] = {
        "",
        "Sun",
        "Sun, 06 Nov 1994 08:49:37",
        "Sun, 06 Nov 1994 08:49:37 UTC",
        "Sun, 6 Nov 1994 08:49:37 GMT",
        "Sun, 06 nov 1994 08:49:37 GMT",
        "Sun, 31 Feb 1994 08:49:37 GMT",
        "Sun, 06 Nov 1994 24:00:00 GMT",
        "Sun, 06 Nov 1994 08:49:37 GMT ",
        "Sunday, 06-Nov-1994 08:49:37 GMT",
        "Sun Nov  6 08:49:37 1994 GMT",
        "Sun Nov 6 08:49:37 1994",
        "2024-03-05T14:07:09Z",
        "\xff\xfe\x00garbage",
    };
    for (const char* text : texts) {
        EXPECT_FALSE(parseHTTPDate(text).has_value()) << text;
    }
}

}  // namespace
