/*
 * Table test for cleanPath, a purely lexical path cleaner. It collapses repeated slashes, drops
 * "." elements and trailing slashes, resolves ".." against the name before it, and turns empty
 * input into ".". Leading ".." elements survive in relative paths but vanish at the root, so "/.."
 * becomes "/".
 */
#include "platform/clean_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CleanPath, LexicalCleaning) {
    struct Case {
        std::string path;
        std::string want;
    };
    // Trace of abc/def/../../../ghi/jkl/../../../mno: two ".." cancel abc and def, the third stays
    // as "..", two more cancel ghi and jkl, and the last adds a second "..", giving ../../mno.
    const Case cases[] = {
        // Already clean.
        {"abc", "abc"},
        {"abc/def", "abc/def"},
        {".", "."},
        {"..", ".."},
        {"../..", "../.."},
        {"../../abc", "../../abc"},
        {"/abc", "/abc"},
        {"/", "/"},
        // Empty text.
        {"", "."},
        // Trailing slashes.
        {"abc/", "abc"},
        {"./", "."},
        {"../", ".."},
        {"/abc/", "/abc"},
        // Repeated slashes.
        {"abc//def//ghi", "abc/def/ghi"},
        {"//abc", "/abc"},
        {"///abc", "/abc"},
        {"//abc//", "/abc"},
        // "." elements.
        {"abc/./def", "abc/def"},
        {"/./abc/def", "/abc/def"},
        {"abc/.", "abc"},
        // ".." elements.
        {"abc/def/ghi/../jkl", "abc/def/jkl"},
        {"abc/def/../ghi/../jkl", "abc/jkl"},
        {"abc/def/..", "abc"},
        {"abc/def/../..", "."},
        {"/abc/def/../..", "/"},
        {"abc/def/../../..", ".."},
        {"/abc/def/../../..", "/"},
        {"/..", "/"},
        {"abc/def/../../../ghi/jkl/../../../mno", "../../mno"},
        {"abc/./../def", "def"},
        {"abc//./../def", "def"},
        {"abc/../../././../def", "../../def"},
        // Names that only look like dots.
        {"..a/.b/...", "..a/.b/..."},
        {"/a/..b/c..", "/a/..b/c.."},
    };
    for (const Case& c : cases) {
        // The input goes into the failure message so a failing row can be told apart.
        EXPECT_EQ(cleanPath(c.path), c.want) << "path=" << c.path;
    }
}

}  // namespace
