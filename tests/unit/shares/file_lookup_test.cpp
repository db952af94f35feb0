/*
 * Checks three file helpers against a temporary directory: detectMime picks a MIME type from the
 * extension or else from the content, dirSize totals sizes under a directory without following
 * symbolic links, and lookupLocalItem resolves a request path under a root and refuses anything
 * outside it. TempDirectory supplies the paths and writeText the contents.
 */
#include "shares/file_lookup.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "../support/temp_directory.h"

namespace {

// The explicit length of 16 is needed because the bytes contain NULs; built from the pointer alone
// the string would stop at the first one.
const std::string kPNGSignature("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

TEST(DetectMime, ExtensionFirstThenContent) {
    TempDirectory dir;
    writeText(dir.file("report.pdf"), kPNGSignature);  // the name decides, the bytes are not read
    writeText(dir.file("data"), kPNGSignature);
    writeText(dir.file("notes"), "plain words\n");
    // Length given for the same reason; without it the leading NUL would leave the file empty.
    writeText(dir.file("blob"), std::string("\x00\x01\x02\x03", 4));
    // The extension match ignores case, and the content is again not consulted.
    writeText(dir.file("Photo.PNG"), "not really");
    struct Case {
        const char* name;
        const char* want;
    } cases[] = {
        {"report.pdf", "application/pdf"},
        {"data", "image/png"},
        {"notes", "text/plain; charset=utf-8"},
        {"blob", "application/octet-stream"},
        {"Photo.PNG", "image/png"},
        {"missing", ""},
    };
    // A file without an extension is sniffed: recognized signature bytes, plain text with charset
    // utf-8, or octet-stream for other binary; a missing file gives an empty string.
    for (const auto& c : cases) EXPECT_EQ(detectMime(dir.file(c.name)), c.want) << c.name;
}

TEST(DirSize, SumsFilesBelowWithoutFollowingLinks) {
    TempDirectory dir;
    std::filesystem::create_directories(dir.file("tree/sub/deeper"));
    writeText(dir.file("tree/a"), std::string(100, 'a'));
    writeText(dir.file("tree/sub/b"), std::string(20, 'b'));
    writeText(dir.file("tree/sub/deeper/c"), std::string(3, 'c'));
    writeText(dir.file("outside"), std::string(5000, 'x'));
    const std::string target = dir.file("outside");
    // The link's target lies outside the tree being measured.
    ASSERT_EQ(::symlink(target.c_str(), dir.file("tree/link").c_str()), 0);

    DirSizeResult total = dirSize(dir.file("tree"));
    EXPECT_EQ(total.error, "");
    // The files give 100 + 20 + 3 = 123 bytes; the link counts by its own size, which for a
    // symbolic link is the length of the target path it stores, not the 5000 bytes it points to.
    EXPECT_EQ(total.size, 123 + static_cast<int64_t>(target.size()));
}

TEST(DirSize, MissingDirectoryIsAnError) {
    TempDirectory dir;
    DirSizeResult total = dirSize(dir.file("gone"));
    // The error has the form "open <path>: <system message>".
    EXPECT_EQ(total.error, "open " + dir.file("gone") + ": no such file or directory");
}

TEST(LookupLocalItem, InsideTheRootOnly) {
    TempDirectory dir;
    std::filesystem::create_directories(dir.file("document/docs"));
    // documentX starts with the root's name, so containment has to hold by whole path components,
    // not by string prefix.
    std::filesystem::create_directories(dir.file("documentX"));
    writeText(dir.file("document/docs/a.txt"), "hello");
    writeText(dir.file("documentX/secret.txt"), "no");
    const std::string root = dir.file("document");

    auto found = lookupLocalItem("/docs/a.txt", root);
    ASSERT_TRUE(found.item) << found.error;
    EXPECT_EQ(found.item->name, "a.txt");
    EXPECT_EQ(found.item->size, 5);
    EXPECT_FALSE(found.item->isDir);
    // location is the root joined with the request path.
    EXPECT_EQ(found.item->location, root + "/docs/a.txt");

    // An empty path means the root itself.
    auto rootItself = lookupLocalItem("", root);
    ASSERT_TRUE(rootItself.item);
    EXPECT_TRUE(rootItself.item->isDir);

    // Paths climbing out with '..', with or without a leading slash, get the same not-found error
    // as a really missing file; "docs/missing" shows a path without a leading slash is still
    // resolved under the root.
    for (const char* escape : {"../documentX/secret.txt", "/../../documentX/secret.txt", "docs/missing"}) {
        auto refused = lookupLocalItem(escape, root);
        EXPECT_FALSE(refused.item) << escape;
        EXPECT_NE(refused.error.find("no such file or directory"), std::string::npos) << refused.error;
    }
}

}  // namespace
