/*
 * Converts Time values to and from calendar text: RFC 3339 in both directions, and HTTP dates
 * parsed in three layouts and written as IMF-fixdate. Every formatter turns seconds into a
 * CivilTime clamped to years 1..9999. Every parser fills a CivilTime through a TextCursor whose
 * failure is sticky, then validates it with secondsFromCivil. Local-zone work goes through
 * localtime_r and mktime, so results depend on the process's TZ. addSeconds and addMonthsLocal
 * refuse results whose wall clock leaves the writable range.
 */
#include "platform/time_point.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::sys_seconds;
using std::chrono::weekday;
using std::chrono::year;
using std::chrono::year_month_day;

constexpr int64_t kSecondsPerDay = 86400;
// 9999-12-31T23:59:59Z, the last second that RFC 3339 can write.
constexpr int64_t kMaxUnixSeconds = 253402300799;

constexpr const char* kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct CivilTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Seconds outside years 1..9999 read as the nearest end of that range, which keeps the calendar
// arithmetic far from overflow whatever number comes in.
CivilTime civilFromSeconds(int64_t seconds) {
    // Example: 0 gives 1970-01-01T00:00:00. Flooring to days keeps negative seconds on the right
    // date, so -1 becomes 1969-12-31 at 86399 seconds into the day.
    const sys_seconds point{std::chrono::seconds{
        std::clamp(seconds, Time::kZeroUnixSeconds, kMaxUnixSeconds)}};
    const sys_days date = std::chrono::floor<days>(point);
    const year_month_day ymd{date};
    const int64_t secondOfDay = (point - date).count();
    return CivilTime{static_cast<int>(ymd.year()),
                     static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day())),
                     static_cast<int>(secondOfDay / 3600),
                     static_cast<int>(secondOfDay / 60 % 60),
                     static_cast<int>(secondOfDay % 60)};
}

// Seconds since the epoch of a civil time read as UTC; nullopt for a field out of range,
// including years before 1.
std::optional<int64_t> secondsFromCivil(const CivilTime& c) {
    const year_month_day ymd{year{c.year}, month{static_cast<unsigned>(c.month)},
                             day{static_cast<unsigned>(c.day)}};
    // ymd.ok rejects days the month lacks, such as 30 February or 29 February 2023, and months
    // outside 1..12.
    if (!ymd.ok() || c.year < 1 || c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 ||
        c.second > 59) {
        return std::nullopt;
    }
    const int64_t dayNumber = sys_days{ymd}.time_since_epoch().count();
    // The day number counts from 1970-01-01 and is negative before it, so 0001-01-01T00:00:00
    // gives kZeroUnixSeconds.
    return dayNumber * kSecondsPerDay + c.hour * 3600 + c.minute * 60 + c.second;
}

int32_t localOffsetAt(int64_t unixSeconds) {
    const time_t seconds = static_cast<time_t>(unixSeconds);
    std::tm local{};
    // If localtime_r fails, the offset falls back to 0, as for UTC.
    if (localtime_r(&seconds, &local) == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(local.tm_gmtoff);
}

// Seconds on the value's own wall clock; the clamp keeps absurd values from overflowing.
int64_t wallSeconds(const Time& t) {
    // The instant is held to within a day beyond each end, so adding an offset smaller than a day
    // cannot overflow, and a wall clock just outside the range still reads as outside.
    const int64_t instant = std::clamp(t.unixSeconds, Time::kZeroUnixSeconds - kSecondsPerDay,
                                       kMaxUnixSeconds + kSecondsPerDay);
    return instant + t.offsetSeconds;
}

bool wallClockInRange(const Time& t) {
    const int64_t wall = wallSeconds(t);
    return wall >= Time::kZeroUnixSeconds && wall <= kMaxUnixSeconds;
}

std::string formatDateTime(const Time& t) {
    const CivilTime c = civilFromSeconds(wallSeconds(t));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day,
                  c.hour, c.minute, c.second);
    return text;
}

// "Z" for a zero offset, else ±hh:mm of the offset's whole minutes.
std::string formatZone(int32_t offsetSeconds) {
    if (offsetSeconds == 0) {
        return "Z";
    }
    // Seconds below a whole minute are dropped: -19800 gives -330 minutes and "-05:30". The % 100
    // holds the hours to two digits.
    int32_t minutes = offsetSeconds / 60;
    const char sign = minutes < 0 ? '-' : '+';
    if (minutes < 0) {
        minutes = -minutes;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%c%02d:%02d", sign, minutes / 60 % 100, minutes % 60);
    return text;
}

std::string formatFraction(int32_t nanos) {
    if (nanos == 0) {
        return "";
    }
    char digits[16];
    // Nine digits with leading zeros, then trailing zeros stripped: 123000000 gives ".123", and 5
    // gives ".000000005".
    std::snprintf(digits, sizeof digits, "%09d", nanos);
    std::string fraction = std::string(".") + digits;
    while (fraction.back() == '0') {
        fraction.pop_back();
    }
    return fraction;
}

// Reads fixed-layout text from left to right; any mismatch makes it fail for good.
class TextCursor {
public:
    explicit TextCursor(std::string_view text) : text_(text) {}

    bool literal(std::string_view expected) {
        // Failure is sticky: once ok_ is false every later call fails too, so a chain of && calls
        // needs only one check at the end.
        if (!ok_ || text_.substr(pos_, expected.size()) != expected) {
            return ok_ = false;
        }
        pos_ += expected.size();
        return true;
    }

    bool number(size_t width, int& out) {
        // Exactly width digits with no sign; "7" at width 2 fails, and out is written only on
        // success.
        if (!ok_ || pos_ + width > text_.size()) {
            return ok_ = false;
        }
        int value = 0;
        for (size_t i = 0; i < width; ++i) {
            const char c = text_[pos_ + i];
            if (c < '0' || c > '9') {
                return ok_ = false;
            }
            value = value * 10 + (c - '0');
        }
        pos_ += width;
        out = value;
        return true;
    }

    // Index of the name in `names` that the text continues with.
    template <size_t N>
    bool name(const char* const (&names)[N], int& out) {
        // Names are tried in array order and the first prefix match wins; no name in the day or
        // month tables is a prefix of another.
        for (size_t i = 0; ok_ && i < N; ++i) {
            if (text_.substr(pos_).starts_with(names[i])) {
                pos_ += std::string_view(names[i]).size();
                out = static_cast<int>(i);
                return true;
            }
        }
        return ok_ = false;
    }

    // A day of month written in two places, the first a blank or a digit (asctime's " 6").
    bool paddedNumber(int& out) {
        // " 6" reads the blank and one digit, while "06" or "16" reads two digits.
        if (ok_ && pos_ < text_.size() && text_[pos_] == ' ') {
            ++pos_;
            return number(1, out);
        }
        return number(2, out);
    }

    bool anyOf(std::string_view accepted) {
        // Consumes one character that must be among accepted, such as the 'T' or 't' between date
        // and clock.
        if (!ok_ || pos_ >= text_.size() || accepted.find(text_[pos_]) == std::string_view::npos) {
            return ok_ = false;
        }
        ++pos_;
        return true;
    }

    // The whole text must be used up, so trailing bytes make a parse fail even after every field
    // was read.
    bool finished() const { return ok_ && pos_ == text_.size(); }

private:
    std::string_view text_;
    size_t pos_ = 0;
    bool ok_ = true;
};

bool readClock(TextCursor& cursor, CivilTime& c) {
    return cursor.number(2, c.hour) && cursor.literal(":") && cursor.number(2, c.minute) &&
           cursor.literal(":") && cursor.number(2, c.second);
}

bool readMonth(TextCursor& cursor, CivilTime& c) {
    int index = 0;
    if (!cursor.name(kMonths, index)) {
        return false;
    }
    c.month = index + 1;
    return true;
}

// The day name must be one, but is not held against the date: a client that names the wrong
// day still means the date it wrote.
template <size_t N>
bool readDayName(TextCursor& cursor, const char* const (&names)[N]) {
    int index = 0;
    return cursor.name(names, index);
}

// Sun, 06 Nov 1994 08:49:37 GMT
std::optional<int64_t> parseIMFFixdate(std::string_view text) {
    TextCursor cursor(text);
    CivilTime c;
    const bool read = readDayName(cursor, kShortDays) && cursor.literal(", ") &&
                      cursor.number(2, c.day) && cursor.literal(" ") && readMonth(cursor, c) &&
                      cursor.literal(" ") && cursor.number(4, c.year) && cursor.literal(" ") &&
                      readClock(cursor, c) && cursor.literal(" GMT");
    // secondsFromCivil still rejects a well-formed but impossible date such as 31 Feb.
    return read && cursor.finished() ? secondsFromCivil(c) : std::nullopt;
}

// Sunday, 06-Nov-94 08:49:37 GMT; two-digit years from 69 on are 19xx, the rest 20xx.
std::optional<int64_t> parseRFC850Date(std::string_view text) {
    TextCursor cursor(text);
    CivilTime c;
    int shortYear = 0;
    const bool read = readDayName(cursor, kLongDays) && cursor.literal(", ") &&
                      cursor.number(2, c.day) && cursor.literal("-") && readMonth(cursor, c) &&
                      cursor.literal("-") && cursor.number(2, shortYear) && cursor.literal(" ") &&
                      readClock(cursor, c) && cursor.literal(" GMT");
    // Example: 94 gives 1994 and 68 gives 2068.
    c.year = shortYear >= 69 ? 1900 + shortYear : 2000 + shortYear;
    return read && cursor.finished() ? secondsFromCivil(c) : std::nullopt;
}

// Sun Nov  6 08:49:37 1994
std::optional<int64_t> parseAsctimeDate(std::string_view text) {
    TextCursor cursor(text);
    CivilTime c;
    // The two blanks before a one-digit day are this literal(" ") and the blank that paddedNumber
    // consumes.
    const bool read = readDayName(cursor, kShortDays) && cursor.literal(" ") &&
                      readMonth(cursor, c) && cursor.literal(" ") && cursor.paddedNumber(c.day) &&
                      cursor.literal(" ") && readClock(cursor, c) && cursor.literal(" ") &&
                      cursor.number(4, c.year);
    return read && cursor.finished() ? secondsFromCivil(c) : std::nullopt;
}

// ".123" after the seconds: one to nine digits, scaled to nanoseconds.
bool readFraction(std::string_view& rest, int32_t& nanos) {
    if (rest.empty() || rest[0] != '.') {
        return true;
    }
    size_t digits = 1;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        ++digits;
    }
    // A dot with no digits, or with more than nine, fails the whole parse.
    const size_t count = digits - 1;
    if (count == 0 || count > 9) {
        return false;
    }
    int32_t value = 0;
    // Pads on the right to nine digits: ".5" gives 500000000 and ".123" gives 123000000.
    for (size_t i = 1; i <= 9; ++i) {
        value = value * 10 + (i <= count ? rest[i] - '0' : 0);
    }
    nanos = value;
    rest.remove_prefix(digits);
    return true;
}

// "Z", "z" or "±hh:mm".
std::optional<int32_t> readZone(std::string_view rest) {
    // The zone must be everything that remains, so any text after it fails.
    if (rest == "Z" || rest == "z") {
        return 0;
    }
    if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-')) {
        return std::nullopt;
    }
    TextCursor cursor(rest.substr(1));
    int hours = 0;
    int minutes = 0;
    // Hours above 23 or minutes above 59 are refused; "-00:00" parses to offset 0, the same as
    // "Z".
    if (!(cursor.number(2, hours) && cursor.literal(":") && cursor.number(2, minutes) &&
          cursor.finished()) ||
        hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    const int32_t offset = hours * 3600 + minutes * 60;
    return rest[0] == '-' ? -offset : offset;
}

}  // namespace

Time timeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return localFromUnix(now.tv_sec, static_cast<int32_t>(now.tv_nsec));
}

Time toLocal(const Time& t) {
    return Time{t.unixSeconds, t.nanos, localOffsetAt(t.unixSeconds)};
}

Time localFromUnix(int64_t unixSeconds, int32_t nanos) {
    return toLocal(Time{unixSeconds, nanos, 0});
}

std::optional<Time> addSeconds(const Time& t, int64_t seconds) {
    // Bounds are tested before adding, so no count of seconds can overflow.
    const bool outOfRange = seconds > 0 ? t.unixSeconds > kMaxUnixSeconds - seconds
                                        : t.unixSeconds < Time::kZeroUnixSeconds - seconds;
    if (outOfRange) {
        return std::nullopt;
    }
    Time result{t.unixSeconds + seconds, t.nanos, t.offsetSeconds};
    // A time in the local zone stays there, so its offset follows daylight saving.
    if (t.offsetSeconds == localOffsetAt(t.unixSeconds)) {
        // A Time holding any other offset keeps it unchanged; only the instant moves.
        result = toLocal(result);
    }
    // The wall clock is checked, not the instant, since an offset can push a valid instant past
    // year 9999 or before year 1.
    return wallClockInRange(result) ? std::optional<Time>(result) : std::nullopt;
}

std::optional<Time> addMonthsLocal(const Time& t, int months) {
    const time_t seconds = static_cast<time_t>(t.unixSeconds);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return std::nullopt;
    }
    // Months are counted from January 1900 so year and month carry together: December 2023 (year
    // 123, month 11) plus 1 gives index 1488, which is January 2024.
    const int64_t monthIndex = int64_t{local.tm_year} * 12 + local.tm_mon + months;
    // Floor division for negative indexes: -1 gives year -1 and month 11, December 1899.
    const int64_t yearsSince1900 = monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12;
    if (yearsSince1900 + 1900 < 1 || yearsSince1900 + 1900 > 9999) {
        return std::nullopt;
    }
    local.tm_year = static_cast<int>(yearsSince1900);
    local.tm_mon = static_cast<int>(monthIndex - yearsSince1900 * 12);
    // -1 lets mktime decide daylight saving for the target date, so the wall clock is kept and the
    // offset may change. mktime also carries an overflowing day into the next month.
    local.tm_isdst = -1;
    // mktime returns -1 both on failure and for one second before the epoch, so errno is cleared
    // first and tested afterwards.
    errno = 0;
    const time_t moved = mktime(&local);
    if (moved == -1 && errno != 0) {
        return std::nullopt;
    }
    const Time result = localFromUnix(moved, t.nanos);
    return wallClockInRange(result) ? std::optional<Time>(result) : std::nullopt;
}

std::string formatRFC3339Nano(const Time& t) {
    return formatDateTime(t) + formatFraction(t.nanos) + formatZone(t.offsetSeconds);
}

std::string formatRFC3339(const Time& t) {
    return formatDateTime(t) + formatZone(t.offsetSeconds);
}

std::optional<Time> parseRFC3339(std::string_view text) {
    constexpr size_t kDateTimeLength = 19;  // 2006-01-02T15:04:05
    // Only the first 19 characters go to the cursor, and every field has a fixed width. A shorter
    // text therefore fails here, before text.substr(kDateTimeLength) below could be asked to start
    // past its end.
    TextCursor cursor(text.substr(0, kDateTimeLength));
    CivilTime c;
    const bool read = cursor.number(4, c.year) && cursor.literal("-") &&
                      cursor.number(2, c.month) && cursor.literal("-") && cursor.number(2, c.day) &&
                      cursor.anyOf("Tt") && readClock(cursor, c) && cursor.finished();
    if (!read) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(kDateTimeLength);
    int32_t nanos = 0;
    if (!readFraction(rest, nanos)) {
        return std::nullopt;
    }
    const std::optional<int32_t> offset = readZone(rest);
    const std::optional<int64_t> wall = secondsFromCivil(c);
    if (!offset || !wall) {
        return std::nullopt;
    }
    // The wall time was read as if it were UTC, so the offset is subtracted:
    // "2024-03-05T14:07:09+08:00" gives the instant 06:07:09Z, keeping offset 28800.
    return Time{*wall - *offset, nanos, *offset};
}

std::optional<int64_t> parseHTTPDate(std::string_view text) {
    // Layouts are tried in turn, and each needs the whole text, so at most one can succeed.
    if (auto fixdate = parseIMFFixdate(text)) {
        return fixdate;
    }
    if (auto rfc850 = parseRFC850Date(text)) {
        return rfc850;
    }
    return parseAsctimeDate(text);
}

std::string formatHTTPDate(int64_t unixSeconds) {
    // Out-of-range seconds are clamped, so the text is always a real date between years 1 and
    // 9999.
    const CivilTime c = civilFromSeconds(unixSeconds);
    const sys_days date = sys_days{year{c.year} / c.month / c.day};
    const unsigned weekdayIndex = weekday{date}.c_encoding();
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kShortDays[weekdayIndex],
                  c.day, kMonths[c.month - 1], c.year, c.hour, c.minute, c.second);
    return text;
}
