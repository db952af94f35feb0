/*
 * Checks the share search filter. A query matches when its lowercase form is a substring of the
 * lowercased name, path or ID, and lowercasing covers non-ASCII letters. Invalid UTF-8 passes
 * through byte for byte, and lowering leaves the calling thread's locale as it was.
 */
#include "shares/share_query.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <string>

namespace {

TEST(MatchShareQuery, CaseInsensitiveSubstringOfNamePathOrID) {
    struct Case {
        std::string name, path, id, query;
        bool match;
    };
    // An empty query matches anything, and accented letters are not folded to plain ones, so
    // 'arger' does not find 'ärger'.
    const Case cases[] = {
        {"Quarterly Report.pdf", "/docs/q.pdf", "0123456789abcdef0123", "report", true},
        {"q.pdf", "/Docs/REPORTS/q.pdf", "0123456789abcdef0123", "Reports/Q", true},
        {"q.pdf", "/docs/q.pdf", "0123456789ABCDEF0123", "cdef01", true},
        {"q.pdf", "/docs/q.pdf", "0123456789abcdef0123", "report", false},
        {"q.pdf", "/docs/q.pdf", "0123456789abcdef0123", "", true},
        {"ÄRGER.txt", "/a", "1", "ärger", true},
        {"ärger.txt", "/a", "1", "ÄRGER", true},
        {"Отчёт за год", "/a", "1", "ОТЧЁТ", true},
        {"a", "/Документы/ПЛАН.docx", "1", "документы/план", true},
        {"ΣΟΦΊΑ", "/a", "1", "σοφία", true},
        {"報告書.pdf", "/a", "1", "報告", true},
        {"arger.txt", "/a", "1", "ärger", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchShareQuery(c.name, c.path, c.id, c.query), c.match)
            << c.name << " | " << c.path << " | " << c.id << " ? " << c.query;
    }
}

TEST(MatchShareQuery, InvalidUTF8IsKeptAsBytes) {
    // Bytes that are not valid UTF-8 are copied unchanged while the ASCII between them is lowered.
    // A lone lead byte in the query does not match text lacking that byte. An embedded NUL
    // survives because std::string carries the length.
    const std::string broken = "\xff\xfe" "ABC\xc3";  // stray bytes and a cut-off sequence
    EXPECT_EQ(lowerUnicode(broken), "\xff\xfe" "abc\xc3");
    EXPECT_TRUE(matchShareQuery(broken, "/a", "1", "abc"));
    EXPECT_TRUE(matchShareQuery(broken, "/a", "1", "\xfe" "a"));
    EXPECT_FALSE(matchShareQuery("abc", "/a", "1", "\xc3"));
    EXPECT_EQ(lowerUnicode(std::string("A\0B", 3)), std::string("a\0b", 3));
}

TEST(MatchShareQuery, LeavesTheThreadLocaleAlone) {
    // uselocale with a zero argument only reports the thread's current locale, so equal values
    // before and after show lowerUnicode left it in place.
    locale_t before = uselocale(static_cast<locale_t>(0));
    EXPECT_EQ(lowerUnicode("ÄRGER"), "ärger");
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), before);
}

}  // namespace
