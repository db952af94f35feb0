/*
 * Checks calculateExpiration, which turns the expiry fields of an OpenRequest and a local current
 * time into an optional expiry time. Month arithmetic follows the local calendar, so each test
 * first sets the process time zone through TZ; the fixture records the previous TZ when
 * constructed and restores it in TearDown.
 */
#include "shares/expiration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace {

// Runs each test in a fixed process time zone and puts the previous one back afterwards.
class CalculateExpiration : public ::testing::Test {
protected:
    // tzset must follow the change so the C library rereads TZ; with no saved value the variable
    // is removed, not set to empty.
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    // Zones are POSIX TZ strings, whose offset sign is reversed: "XST-5:30" is five and a half
    // hours ahead of UTC, matching the +05:30 in the tests.
    void useZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

    static OpenRequest expiring(int64_t value, std::string unit, int64_t hours = 0) {
        OpenRequest req;
        req.Path = "/a";
        req.ExpireValue = value;
        req.ExpireUnit = std::move(unit);
        req.ExpireHours = hours;
        return req;
    }

    // now must be valid RFC 3339 text, since the parse result is dereferenced unchecked; it is
    // converted to local time before the calculation.
    static std::string expiryText(const OpenRequest& req, const char* now) {
        auto expiry = calculateExpiration(req, toLocal(*parseRFC3339(now)));
        return expiry ? formatRFC3339(*expiry) : "none";
    }

private:
    // Read at construction, before any test body changes TZ.
    std::optional<std::string> saved_ =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST_F(CalculateExpiration, UnitsAndPrecedence) {
    useZone("UTC0");
    const char* now = "2023-01-31T10:00:00Z";
    struct Case {
        OpenRequest req;
        std::string want;
    };
    // An empty unit means hours, the unit is trimmed and compared without case, and ExpireHours is
    // used only when ExpireValue is zero, so 1 day with 5 hours is exactly one day later.
    const Case cases[] = {
        {expiring(0, "", 0), "none"},
        {expiring(5, "", 0), "2023-01-31T15:00:00Z"},
        {expiring(5, "hours", 0), "2023-01-31T15:00:00Z"},
        {expiring(2, " Days ", 0), "2023-02-02T10:00:00Z"},
        {expiring(0, "days", 48), "2023-02-02T10:00:00Z"},
        {expiring(1, "days", 5), "2023-02-01T10:00:00Z"},
        {expiring(1, "months", 0), "2023-03-03T10:00:00Z"},
        {expiring(12, "MONTHS", 0), "2024-01-31T10:00:00Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expiryText(c.req, now), c.want) << c.req.ExpireValue << " " << c.req.ExpireUnit;
    }
}

TEST_F(CalculateExpiration, MonthOverflowsIntoTheNextMonth) {
    useZone("UTC0");
    // Months are added to the month field and the day is allowed to overflow: 31 January plus one
    // month is 31 February, which rolls to 3 March in a non-leap year or 2 March in a leap year,
    // and 31 November rolls to 1 December.
    EXPECT_EQ(expiryText(expiring(1, "months"), "2023-01-31T10:00:00Z"), "2023-03-03T10:00:00Z");
    EXPECT_EQ(expiryText(expiring(1, "months"), "2024-01-31T10:00:00Z"), "2024-03-02T10:00:00Z");
    EXPECT_EQ(expiryText(expiring(1, "months"), "2023-10-31T10:00:00Z"), "2023-12-01T10:00:00Z");
}

TEST_F(CalculateExpiration, MonthsFollowTheLocalCalendar) {
    useZone("XST-5:30");
    EXPECT_EQ(expiryText(expiring(1, "months"), "2023-01-31T10:00:00+05:30"), "2023-03-03T10:00:00+05:30");
    // Still 28 February in UTC, but 1 March here: one month later is 1 April, not 28 March.
    EXPECT_EQ(expiryText(expiring(1, "months"), "2023-03-01T02:00:00+05:30"), "2023-04-01T02:00:00+05:30");
}

TEST_F(CalculateExpiration, NoneBeyondTheRepresentableYears) {
    useZone("UTC0");
    const char* now = "2025-06-01T12:00:00Z";
    // Overflowing counts and results past the representable years give no expiry instead of a
    // wrapped time; 100000 months is over 8000 years ahead.
    EXPECT_EQ(expiryText(expiring(0, "", std::numeric_limits<int64_t>::max()), now), "none");
    EXPECT_EQ(expiryText(expiring(std::numeric_limits<int64_t>::max(), "days"), now), "none");
    EXPECT_EQ(expiryText(expiring(std::numeric_limits<int64_t>::max(), "months"), now), "none");
    EXPECT_EQ(expiryText(expiring(100'000, "months"), now), "none");
}

}  // namespace
