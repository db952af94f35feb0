#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A moment with the zone offset it was read or made in. Seconds are counted from the Unix epoch
// so that year 1 (the zero time, "unknown" or "never") fits.
struct Time {
    int64_t unixSeconds = kZeroUnixSeconds;
    int32_t nanos = 0;          // 0..999'999'999
    int32_t offsetSeconds = 0;  // east of UTC

    static constexpr int64_t kZeroUnixSeconds = -62135596800;  // 0001-01-01T00:00:00Z

    bool isZero() const { return unixSeconds == kZeroUnixSeconds && nanos == 0; }
    // Same instant, whatever the offsets.
    bool operator==(const Time& other) const {
        return unixSeconds == other.unixSeconds && nanos == other.nanos;
    }
    bool before(const Time& other) const {
        return unixSeconds < other.unixSeconds ||
               (unixSeconds == other.unixSeconds && nanos < other.nanos);
    }
    bool after(const Time& other) const { return other.before(*this); }
};

// The current moment in the process's local zone (TZ honoured), to the nanosecond.
Time timeNow();
// The instant `t` carried into the process's local zone.
Time toLocal(const Time& t);
// Time from Unix seconds and nanoseconds, in the process's local zone.
Time localFromUnix(int64_t unixSeconds, int32_t nanos);

// Adds whole seconds; nullopt when the result would leave years 1..9999 (the RFC 3339 range).
std::optional<Time> addSeconds(const Time& t, int64_t seconds);
// Same local wall-clock time `months` calendar months later in the process's zone; a day the
// target month lacks runs over into the next month (31 October + 1 month = 1 December).
std::optional<Time> addMonthsLocal(const Time& t, int months);

// RFC 3339 with up to nine fraction digits, trailing zeros dropped, "Z" for offset 0.
std::string formatRFC3339Nano(const Time& t);
// RFC 3339 without fraction ("2024-03-05T14:07:09+08:00").
std::string formatRFC3339(const Time& t);
// Accepts RFC 3339 date-time, "Z" or "±hh:mm", with or without a fraction (up to nine digits).
std::optional<Time> parseRFC3339(std::string_view text);
// HTTP dates (IMF-fixdate, plus the obsolete RFC 850 and asctime forms) to Unix seconds.
std::optional<int64_t> parseHTTPDate(std::string_view text);
// IMF-fixdate of Unix seconds ("Sun, 06 Nov 1994 08:49:37 GMT").
std::string formatHTTPDate(int64_t unixSeconds);
