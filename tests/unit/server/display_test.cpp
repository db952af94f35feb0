/*
 * Checks humanBytes, which picks a unit by size and prints one decimal above plain bytes, and
 * formatTime, which prints whole seconds or a dash for the zero time.
 */
#include "server/display.h"

#include <gtest/gtest.h>

namespace {

TEST(HumanBytes, Units) {
    // The unit is chosen before rounding: 1048575 is below 1048576 so it stays in KB, and
    // 1048575/1024 = 1023.999 prints as 1024.0. TB is the largest unit, so 2^63-1 shows as
    // 8388608.0 TB.
    struct Case {
        int64_t n;
        const char* want;
    } cases[] = {
        {0, "0 B"},
        {-5, "-5 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {int64_t{1} << 50, "1024.0 TB"},
        {INT64_MAX, "8388608.0 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(humanBytes(c.n), c.want) << c.n;
}

TEST(FormatTime, ZeroAndWholeSeconds) {
    EXPECT_EQ(formatTime(Time{}), "-");
    auto t = parseRFC3339("2024-03-05T14:07:09.987654321+08:00");
    ASSERT_TRUE(t);
    // The fraction is dropped, not rounded, so .987654321 does not carry into second 10.
    EXPECT_EQ(formatTime(*t), "2024-03-05 14:07:09");
}

}  // namespace
