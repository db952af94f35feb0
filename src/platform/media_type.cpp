/*
 * Finds the media type to serve for a file, first from its extension and otherwise from its first
 * bytes. The extension table is built once, on first lookup, from /etc/mime.types with the
 * built-in rows added afterwards so they overwrite system entries. Sniffing walks an ordered
 * signature table where the first match decides, testing HTML and XML rows after leading
 * whitespace. When no row matches, a scan for control bytes picks binary or plain UTF-8 text.
 * contentTypeForFile reads the file only when the extension gives nothing.
 */
#include "platform/media_type.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "platform/ascii_text.h"

namespace {

using namespace std::string_view_literals;

// ---- extension table ----

constexpr const char* kSystemTypesFile = "/etc/mime.types";

// Ours win over the system file: these are the types browsers must see for pages and scripts.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kBuiltinTypes{{
    {".avif", "image/avif"},
    {".css", "text/css; charset=utf-8"},
    {".gif", "image/gif"},
    {".htm", "text/html; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".pdf", "application/pdf"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".wasm", "application/wasm"},
    {".webp", "image/webp"},
    {".xml", "text/xml; charset=utf-8"},
}};

// Two maps filled together: exact keeps the extension as written and lowered folds it to ASCII
// lower case. A later add overwrites an earlier one for the same key, so with ".PNG" and ".png"
// both listed, the later line owns lowered ".png".
struct ExtensionTable {
    std::unordered_map<std::string, std::string> exact;
    std::unordered_map<std::string, std::string> lowered;

    void add(const std::string& ext, const std::string& type) {
        exact[ext] = type;
        lowered[toLowerASCII(ext)] = type;
    }
};

// Text served without a charset would be guessed at by browsers; our files are UTF-8.
std::string withTextCharset(std::string type) {
    // Only bare text types gain the charset: "text/plain" becomes "text/plain; charset=utf-8",
    // while a type that already has parameters, or any non-text type, comes back unchanged.
    if (type.starts_with("text/") && type.find(';') == std::string::npos) {
        type += "; charset=utf-8";
    }
    return type;
}

// One line of mime.types: a type, then its extensions; '#' starts a comment anywhere.
void addSystemLine(ExtensionTable& table, const std::string& line) {
    std::istringstream fields(line);
    std::string type;
    // A blank line fails the first read, and a line whose first word starts with '#' is a comment;
    // neither adds anything.
    if (!(fields >> type) || type.starts_with('#')) return;
    type = withTextCharset(type);
    std::string ext;
    // Extensions end at the first word starting with '#', so "image/png png # note" adds only
    // ".png"; a type listed with no extensions adds nothing.
    while (fields >> ext && !ext.starts_with('#')) {
        table.add("." + ext, type);
    }
}

ExtensionTable loadExtensionTable() {
    ExtensionTable table;
    // When the file cannot be opened, the stream yields no lines and only the built-in rows end up
    // in the table.
    std::ifstream file(kSystemTypesFile);
    for (std::string line; std::getline(file, line);) {
        addSystemLine(table, line);
    }
    // Added after the system lines so each built-in row overwrites a system entry for the same
    // extension in both maps.
    for (const auto& [ext, type] : kBuiltinTypes) {
        table.add(std::string(ext), std::string(type));
    }
    return table;
}

const ExtensionTable& extensionTable() {
    static const ExtensionTable table = loadExtensionTable();
    return table;
}

// ---- content sniffing ----

enum class Rule { HtmlTag, Masked, Mp4Box };

struct Signature {
    Rule rule;
    std::string_view pattern;
    std::string_view mask;  // empty: every byte must equal the pattern
    // When set, the row is tested against the body with leading whitespace removed; only the HTML
    // tag rows and the XML row set it.
    bool skipWhitespace;
    std::string_view type;
};

constexpr std::string_view kHtml = "text/html; charset=utf-8";
constexpr std::string_view kPlainText = "text/plain; charset=utf-8";
constexpr std::string_view kBinary = "application/octet-stream";

constexpr Signature htmlTag(std::string_view tag) {
    return {Rule::HtmlTag, tag, {}, true, kHtml};
}
constexpr Signature exact(std::string_view pattern, std::string_view type) {
    return {Rule::Masked, pattern, {}, false, type};
}
constexpr Signature masked(std::string_view pattern, std::string_view mask, std::string_view type) {
    return {Rule::Masked, pattern, mask, false, type};
}

// Embedded-OpenType fonts carry "LP" after 34 bytes of header that vary.
constexpr std::string_view kEotPattern =
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0LP"sv;
constexpr std::string_view kEotMask =
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xFF\xFF"sv;
static_assert(kEotPattern.size() == 36 && kEotMask.size() == 36);

// RIFF and FORM containers: a 4-byte chunk size between the magic and the form type.
constexpr std::string_view kChunkedMask = "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF"sv;
constexpr std::string_view kWebpMask = "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF"sv;

// Order matters: the first row that matches decides.
constexpr std::array kSignatures{
    htmlTag("<!DOCTYPE HTML"), htmlTag("<HTML"), htmlTag("<HEAD"), htmlTag("<SCRIPT"),
    htmlTag("<IFRAME"), htmlTag("<H1"), htmlTag("<DIV"), htmlTag("<FONT"), htmlTag("<TABLE"),
    htmlTag("<A"), htmlTag("<STYLE"), htmlTag("<TITLE"), htmlTag("<B"), htmlTag("<BODY"),
    htmlTag("<BR"), htmlTag("<P"), htmlTag("<!--"),
    Signature{Rule::Masked, "<?xml", {}, true, "text/xml; charset=utf-8"},
    exact("%PDF-", "application/pdf"),
    exact("%!PS-Adobe-", "application/postscript"),
    exact("\xFE\xFF", "text/plain; charset=utf-16be"),
    exact("\xFF\xFE", "text/plain; charset=utf-16le"),
    exact("\xEF\xBB\xBF", "text/plain; charset=utf-8"),
    exact("\0\0\x01\0"sv, "image/x-icon"),
    exact("\0\0\x02\0"sv, "image/x-icon"),
    exact("BM", "image/bmp"),
    exact("GIF87a", "image/gif"),
    exact("GIF89a", "image/gif"),
    masked("RIFF\0\0\0\0WEBPVP"sv, kWebpMask, "image/webp"),
    exact("\x89PNG\r\n\x1A\n", "image/png"),
    exact("\xFF\xD8\xFF", "image/jpeg"),
    masked("FORM\0\0\0\0" "AIFF"sv, kChunkedMask, "audio/aiff"),
    exact("ID3", "audio/mpeg"),
    exact("OggS\0"sv, "application/ogg"),
    exact("MThd\0\0\0\x06"sv, "audio/midi"),
    masked("RIFF\0\0\0\0" "AVI "sv, kChunkedMask, "video/avi"),
    masked("RIFF\0\0\0\0" "WAVE"sv, kChunkedMask, "audio/wave"),
    Signature{Rule::Mp4Box, {}, {}, false, "video/mp4"},
    exact("\x1A\x45\xDF\xA3", "video/webm"),
    masked(kEotPattern, kEotMask, "application/vnd.ms-fontobject"),
    exact("\0\x01\0\0"sv, "font/ttf"),
    exact("OTTO", "font/otf"),
    exact("ttcf", "font/collection"),
    exact("wOFF", "font/woff"),
    exact("wOF2", "font/woff2"),
    exact("\x1F\x8B\x08", "application/x-gzip"),
    exact("PK\x03\x04", "application/zip"),
    exact("Rar!\x1A\x07\0"sv, "application/x-rar-compressed"),
    exact("Rar!\x1A\x07\x01\0"sv, "application/x-rar-compressed"),
    exact("7z\xBC\xAF\x27\x1C", "application/x-7z-compressed"),
    exact("\0asm"sv, "application/wasm"),
};

bool isWhitespace(unsigned char b) {
    return b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ';
}

bool isTagTerminating(unsigned char b) {
    return b == ' ' || b == '>';
}

// Bytes that never occur in text: controls other than tab, line feed, form feed, carriage
// return and escape.
bool isBinaryByte(unsigned char b) {
    // 0x7F and every byte from 0x80 up are outside this set, so UTF-8 text with multibyte
    // characters never counts as binary.
    return b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F);
}

bool matchesMasked(std::string_view data, std::string_view pattern, std::string_view mask) {
    // A body shorter than the pattern cannot match. A mask byte of 0 clears the body byte and the
    // pattern holds 0 there, so "RIFF", any 4-byte size, then "WAVE" matches.
    if (data.size() < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        if (!mask.empty()) b &= static_cast<unsigned char>(mask[i]);
        if (b != static_cast<unsigned char>(pattern[i])) return false;
    }
    return true;
}

// The tag's letters match in either case; the tag must end right there.
bool matchesHtmlTag(std::string_view data, std::string_view tag) {
    // At least one byte must follow the tag for the terminator check, so a body of just "<HTML"
    // does not match.
    if (data.size() <= tag.size()) return false;
    for (std::size_t i = 0; i < tag.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        // Clearing bit 0x20 folds a lowercase ASCII letter to upper case. It is applied only where
        // the tag holds a letter, so '<', '!', '-' and the '1' of "<H1" compare exactly.
        if (tag[i] >= 'A' && tag[i] <= 'Z') b &= 0xDF;
        if (b != static_cast<unsigned char>(tag[i])) return false;
    }
    // A space or '>' must follow: "<b>" matches the "<B" row, while "<body>" fails "<B" and goes
    // on to match "<BODY".
    return isTagTerminating(static_cast<unsigned char>(data[tag.size()]));
}

uint32_t bigEndian32(std::string_view bytes) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// An ISO media "ftyp" box whose major or one of its compatible brands starts with "mp4".
bool matchesMp4Box(std::string_view data) {
    if (data.size() < 12) return false;
    // The box size in the first four bytes must fit in the body and be a multiple of 4, so every
    // 4-byte brand step stays inside it. Example: size 24 reads the major brand at 8, skips 12,
    // then reads brands at 16 and 20.
    const std::size_t boxSize = bigEndian32(data);
    if (data.size() < boxSize || boxSize % 4 != 0 || data.substr(4, 4) != "ftyp") return false;
    for (std::size_t at = 8; at < boxSize; at += 4) {
        if (at == 12) continue;  // the major brand's version, not a brand
        // Only the first three bytes of a brand count, so "mp41" and "mp42" both match.
        if (data.substr(at, 3) == "mp4") return true;
    }
    return false;
}

bool matches(const Signature& sig, std::string_view data) {
    switch (sig.rule) {
        case Rule::HtmlTag: return matchesHtmlTag(data, sig.pattern);
        case Rule::Masked: return matchesMasked(data, sig.pattern, sig.mask);
        case Rule::Mp4Box: return matchesMp4Box(data);
    }
    return false;
}

std::string_view extensionOf(std::string_view name) {
    // Only the last path element is searched, so "a.d/readme" has no extension, "x/archive.tar.gz"
    // gives ".gz" and ".profile" gives the whole name.
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// A read error leaves what was read so far; sniffing copes with any length.
std::string readHead(int fd) {
    // pread reads at explicit offsets from 0 and leaves the descriptor's position alone. EINTR
    // retries, while end of file or any other error stops the loop.
    std::string head(kSniffLength, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n =
            ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    head.resize(got);
    return head;
}

}  // namespace

std::string mediaTypeByExtension(std::string_view ext) {
    const ExtensionTable& table = extensionTable();
    // An exact hit comes first, so case-distinct system entries stay apart; otherwise ".PNG" falls
    // back to lowered ".png" and gives "image/png".
    if (auto it = table.exact.find(std::string(ext)); it != table.exact.end()) return it->second;
    const auto it = table.lowered.find(toLowerASCII(ext));
    return it == table.lowered.end() ? std::string() : it->second;
}

std::string sniffContentType(std::string_view head) {
    const std::string_view data = head.substr(0, kSniffLength);
    std::size_t firstNonWhitespace = 0;
    while (firstNonWhitespace < data.size() &&
           isWhitespace(static_cast<unsigned char>(data[firstNonWhitespace]))) {
        ++firstNonWhitespace;
    }
    const std::string_view trimmed = data.substr(firstNonWhitespace);
    // Rows are tried in table order and the first match wins. A UTF-8 byte-order mark followed by
    // "<html>" fails every HTML row, because the mark is not whitespace, and then matches the
    // UTF-8 text row.
    for (const Signature& sig : kSignatures) {
        if (matches(sig, sig.skipWhitespace ? trimmed : data)) return std::string(sig.type);
    }
    // With no row matched, one control byte anywhere in the trimmed head makes it binary. An empty
    // head matches no row and ends as plain text.
    for (unsigned char b : trimmed) {
        if (isBinaryByte(b)) return std::string(kBinary);
    }
    return std::string(kPlainText);
}

std::string contentTypeForFile(std::string_view name, int fd) {
    const std::string_view ext = extensionOf(name);
    // A last path element with no dot skips the table; a known extension answers without reading
    // the descriptor.
    if (!ext.empty()) {
        if (std::string type = mediaTypeByExtension(ext); !type.empty()) return type;
    }
    return sniffContentType(readHead(fd));
}
