/*
 * Turns byte counts and time points into short text for people. Byte counts are scaled by 1024 up
 * to TB, and RFC 3339 times are cut to date and clock time.
 */
#include "server/display.h"

#include <array>
#include <cstdio>

std::string humanBytes(int64_t n) {
    if (n < 1024) return std::to_string(n) + " B";
    static constexpr std::array<const char*, 4> kUnits{"KB", "MB", "GB", "TB"};
    double v = static_cast<double>(n) / 1024;
    size_t unit = 0;
    // The scaling stops at TB. For example, 2^50 bytes divides down to 1024 at unit 3 and prints
    // as "1024.0 TB".
    while (v >= 1024 && unit + 1 < kUnits.size()) {
        v /= 1024;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %s", v, kUnits[unit]);
    return text;
}

std::string formatTime(const Time& t) {
    if (t.isZero()) return "-";
    // RFC 3339 without fraction is "YYYY-MM-DDTHH:MM:SS" followed by the zone.
    std::string text = formatRFC3339(t).substr(0, 19);
    // Index 10 holds the 'T' between the date and the clock time.
    text[10] = ' ';
    return text;
}
