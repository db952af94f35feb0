/*
 * Turns the text of open requests into paths and values. localPath confines a requested path to
 * the document root: it cleans the path, joins it to the root, and checks that the result still
 * lies under the root. nameFromPath takes the last element of a plain path or of a URL's path. The
 * parse helpers never report errors; malformed text maps to fixed fallbacks such as 0, -1, the
 * zero time or false.
 */
#include "shares/share_path.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <charconv>

#include "platform/ascii_text.h"
#include "platform/clean_path.h"

namespace {

// A prefix match alone would accept "/srv/datax" for the root "/srv/data". So the next character
// must be a slash, or the root itself must end in one, as "/" does.
bool isWithin(std::string_view path, std::string_view root) {
    if (!path.starts_with(root)) return false;
    return path.size() == root.size() || root.back() == '/' || path[root.size()] == '/';
}

// Trailing slashes are dropped first, so "a/b/" gives "b" and "///" gives "/".
std::string lastElement(std::string_view path) {
    if (path.empty()) return ".";
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (path.empty()) return "/";
    // With no slash, find_last_of returns npos and adding 1 wraps it to 0, so the whole text is
    // the name.
    return std::string(path.substr(path.find_last_of('/') + 1));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Decimal with an optional sign and at least one digit, within 64 bits.
std::optional<int64_t> parseInt64(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty() || !isDigit(digits[0])) return std::nullopt;
    // from_chars takes "-" but not "+".
    std::string_view number = text[0] == '-' ? text : digits;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Overflow sets result_out_of_range, and trailing text such as "12 " or "12a" fails the end
    // check.
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace

bool isRemotePath(std::string_view path) {
    return path.starts_with("http://") || path.starts_with("https://");
}

std::string localPath(std::string_view path, std::string_view documentRoot) {
    const std::string root = cleanPath(documentRoot);
    const std::string cleaned = cleanPath(trimSpace(path));
    // Paths "." and "/" both mean the root itself.
    if (cleaned == "." || cleaned == "/") return root;

    std::string candidate;
    // With root "/srv", the path "/srv/a" stays as it is, "/a" becomes "/srv/a" and "a" becomes
    // "/srv/a".
    if (cleaned.starts_with(root)) {
        candidate = cleaned;
    } else if (cleaned.starts_with('/')) {
        candidate = root + cleaned;
    } else {
        candidate = root + "/" + cleaned;
    }
    // Cleaning after the join resolves "..". For example, root "/srv" with "../etc" gives "/etc",
    // which fails isWithin and yields empty text.
    candidate = cleanPath(candidate);
    return isWithin(candidate, root) ? candidate : std::string();
}

std::string nameFromPath(std::string_view path) {
    if (isRemotePath(path)) {
        if (auto url = boost::urls::parse_uri(path)) return lastElement(url->path());
    }
    return lastElement(path);
}

int64_t parseExpireHours(std::string_view text) {
    text = trimSpace(text);
    if (text.empty()) return 0;
    auto hours = parseInt64(text);
    // "0" and "-5" parse but are below 1, and "abc" does not parse; all three give -1, which
    // differs from the 0 for blank text.
    return hours && *hours >= 1 ? *hours : -1;
}

int64_t parseSize(std::string_view text) {
    return parseInt64(text).value_or(0);
}

Time parseModTime(std::string_view text) {
    return parseRFC3339(text).value_or(Time{});
}

bool parseBool(std::string_view text) {
    std::string word = toLowerASCII(text);
    std::string_view trimmed = trimSpace(word);
    return trimmed == "1" || trimmed == "true" || trimmed == "yes";
}

std::optional<bool> parseOptionalBool(std::string_view text) {
    text = trimSpace(text);
    if (text.empty()) return std::nullopt;
    return parseBool(text);
}
