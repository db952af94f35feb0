/*
 * Tests the media-type helpers: extension lookup, sniffing of leading bytes, and
 * contentTypeForFile, which combines the two for an open descriptor. Extension lookup ignores case
 * and checks the module's own table before the system table. Text types get "; charset=utf-8".
 * Sniffing looks only at the first 512 bytes. contentTypeForFile uses a known extension on the
 * last path element, otherwise sniffs from the start of the file, and leaves the descriptor's
 * position where it was.
 */
#include "platform/media_type.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using namespace std::string_literals;

struct ExtensionCase {
    std::string ext;
    std::string type;
};

// Each row is one ExtensionCase; the extension must carry its leading dot, so "pdf" finds nothing.
class MediaTypeByExtension : public testing::TestWithParam<ExtensionCase> {};

TEST_P(MediaTypeByExtension, LooksUpOwnThenSystemTable) {
    EXPECT_EQ(mediaTypeByExtension(GetParam().ext), GetParam().type) << GetParam().ext;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MediaTypeByExtension,
    testing::Values(ExtensionCase{".pdf", "application/pdf"},
                    ExtensionCase{".PDF", "application/pdf"},
                    ExtensionCase{".HtMl", "text/html; charset=utf-8"},
                    ExtensionCase{".js", "text/javascript; charset=utf-8"},
                    // the system file says application/xml; ours wins
                    ExtensionCase{".xml", "text/xml; charset=utf-8"},
                    // from the system file; text gets a charset
                    ExtensionCase{".zip", "application/zip"},
                    ExtensionCase{".MP4", "video/mp4"},
                    ExtensionCase{".txt", "text/plain; charset=utf-8"},
                    // written in upper case in the system file, found either way
                    ExtensionCase{".CQL", "text/cql; charset=utf-8"},
                    ExtensionCase{".cql", "text/cql; charset=utf-8"},
                    ExtensionCase{".nosuchextension", ""},
                    ExtensionCase{"pdf", ""},
                    ExtensionCase{"", ""}));

// name becomes the test name through the generator passed to INSTANTIATE_TEST_SUITE_P, so it must
// be unique and made of letters, digits or underscores.
struct SniffCase {
    std::string name;
    std::string data;
    std::string type;
};

class SniffContentType : public testing::TestWithParam<SniffCase> {};

TEST_P(SniffContentType, FollowsSignatureTable) {
    EXPECT_EQ(sniffContentType(GetParam().data), GetParam().type);
}

// Builds a 24-byte ftyp box whose leading size field, 0x18, equals its own length.
// Mp4BoxLongerThanData declares 0x20 but holds only 16 bytes, and so falls back to binary.
std::string mp4Box() {
    return "\0\0\0\x18"s + "ftyp" + "isom" + "\0\0\0\0"s + "isom" + "mp41";
}

// Whitespace may come before HTML and XML markers but not before binary signatures such as %PDF.
// HTML tag names match in any case but need a terminator after them, so "<bodyx>" and a bare
// "<html" are plain text. A control byte or NUL in the first 512 bytes makes the data binary,
// except ESC, which Utf8Text shows is allowed.
INSTANTIATE_TEST_SUITE_P(
    Table, SniffContentType,
    testing::Values(
        SniffCase{"Empty", "", "text/plain; charset=utf-8"},
        SniffCase{"Png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image/png"},
        SniffCase{"Pdf", "%PDF-1.7\n%\xE2\xE3\n", "application/pdf"},
        SniffCase{"HtmlAfterBlanks", " \t\r\n\f<!doctype html><p>", "text/html; charset=utf-8"},
        SniffCase{"HtmlTagAnyCase", "<bOdY>", "text/html; charset=utf-8"},
        SniffCase{"HtmlComment", "<!-- x -->", "text/html; charset=utf-8"},
        SniffCase{"TagNeedsTerminator", "<bodyx>", "text/plain; charset=utf-8"},
        SniffCase{"TagCutShort", "<html", "text/plain; charset=utf-8"},
        SniffCase{"XmlAfterBlanks", "\n <?xml version=\"1.0\"?>", "text/xml; charset=utf-8"},
        SniffCase{"PdfNotAfterBlanks", " %PDF-1.7", "text/plain; charset=utf-8"},
        SniffCase{"Utf8Bom", "\xEF\xBB\xBFhello", "text/plain; charset=utf-8"},
        SniffCase{"Utf16BeBom", "\xFE\xFF\0h"s, "text/plain; charset=utf-16be"},
        SniffCase{"Utf16LeBom", "\xFF\xFEh\0"s, "text/plain; charset=utf-16le"},
        SniffCase{"Gif", "GIF89a\x01\0"s, "image/gif"},
        SniffCase{"Jpeg", "\xFF\xD8\xFF\xE0", "image/jpeg"},
        SniffCase{"Webp", "RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
        SniffCase{"Wave", "RIFF\x24\0\0\0WAVEfmt "s, "audio/wave"},
        SniffCase{"Avi", "RIFF\x24\0\0\0" "AVI LIST"s, "video/avi"},
        SniffCase{"Mp4", mp4Box(), "video/mp4"},
        SniffCase{"Mp4BoxLongerThanData", "\0\0\0\x20"s + "ftypmp42" + "\0\0\0\0"s,
                  "application/octet-stream"},
        SniffCase{"Zip", "PK\x03\x04\x14\0"s, "application/zip"},
        SniffCase{"Gzip", "\x1F\x8B\x08\0"s, "application/x-gzip"},
        SniffCase{"SevenZip", "7z\xBC\xAF\x27\x1C\0\x04"s, "application/x-7z-compressed"},
        SniffCase{"Wasm", "\0asm\x01\0\0\0"s, "application/wasm"},
        SniffCase{"Woff2", "wOF2\0\x01\0\0"s, "font/woff2"},
        SniffCase{"Eot", std::string(34, 'x') + "LP", "application/vnd.ms-fontobject"},
        SniffCase{"Utf8Text", "\xE4\xBD\xA0\xE5\xA5\xBD, world\x1B[0m",
                  "text/plain; charset=utf-8"},
        SniffCase{"Binary", "\x01\x02\x03 data", "application/octet-stream"},
        SniffCase{"NulInText", "hello\0world"s, "application/octet-stream"},
        SniffCase{"BinaryPast512", std::string(512, 'a') + "\x01", "text/plain; charset=utf-8"},
        SniffCase{"TagPast512", std::string(512, ' ') + "<html>", "text/plain; charset=utf-8"}),
    [](const testing::TestParamInfo<SniffCase>& info) { return info.param.name; });

// Each test gets an anonymous temporary file. mkstemp creates and opens it, and the immediate
// unlink leaves only the descriptor, which TearDown closes, so nothing stays on disk even when a
// test fails.
class ContentTypeForFile : public testing::Test {
protected:
    void SetUp() override {
        char path[] = "/tmp/media_type_testXXXXXX";
        fd_ = mkstemp(path);
        ASSERT_GE(fd_, 0);
        unlink(path);
    }
    void TearDown() override { close(fd_); }

    // Writing advances the file offset, so the position sits at the end afterwards;
    // contentTypeForFile must still read from the start.
    void write(const std::string& bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int fd_ = -1;
};

TEST_F(ContentTypeForFile, ExtensionWinsOverContent) {
    write("\x89PNG\r\n\x1A\n");
    // The PDF extension decides even though the bytes begin with a PNG signature.
    EXPECT_EQ(contentTypeForFile("report.PDF", fd_), "application/pdf");
}

TEST_F(ContentTypeForFile, SniffsWhenLastElementHasNoKnownExtension) {
    write("\x89PNG\r\n\x1A\n");
    // The dot in the directory "photos.d" does not count, because only the last element's
    // extension is looked up.
    EXPECT_EQ(contentTypeForFile("photos.d/snapshot", fd_), "image/png");
    EXPECT_EQ(contentTypeForFile("snapshot.nosuchextension", fd_), "image/png");
}

TEST_F(ContentTypeForFile, SniffsFromStartWithoutMovingPosition) {
    // 512 text bytes come before the control bytes, so the sniff window ends before them and the
    // result is text.
    write(std::string(512, 'a') + "\x01\x02");
    const off_t before = lseek(fd_, 0, SEEK_CUR);
    EXPECT_EQ(contentTypeForFile("notes", fd_), "text/plain; charset=utf-8");
    EXPECT_EQ(lseek(fd_, 0, SEEK_CUR), before);
}

TEST_F(ContentTypeForFile, EmptyFileIsText) {
    EXPECT_EQ(contentTypeForFile("empty", fd_), "text/plain; charset=utf-8");
}

}  // namespace
