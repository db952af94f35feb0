/*
 * Parses an HTTP Range header into byte ranges of a representation of known size, and builds the
 * Content-Range and multipart/byteranges text for answering them. parseRange checks the unit and
 * hands the list to parseByteRangeSet. That function splits the list, and parseSpec and
 * parseSuffix turn each spec into a clipped range or a verdict. Set-level checks then choose
 * Partial, Whole, Unsatisfiable or Malformed. Multipart callers write one part header per range
 * and a single closing, all with the same boundary.
 */
#include "server/http/byte_range.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <limits>

#include "platform/ascii_text.h"
#include "platform/hex.h"
#include "server/http/request.h"

namespace {

constexpr uint64_t kLargest = std::numeric_limits<uint64_t>::max();
// This many random bytes from OpenSSL's RAND_bytes make up each boundary.
constexpr std::size_t kBoundaryBytes = 16;

// Digits only. A value past 64 bits saturates: it still means "beyond any end", never a wrap.
std::optional<uint64_t> parseDecimal(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // value*10+digit exceeds the maximum exactly when value > (max-digit)/10 in integer
        // division. Twenty 9s therefore give the largest uint64 and not a wrapped number.
        value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
    }
    return value;
}

enum class SpecFit {
    Fits,           // overlaps the representation
    EmptyBody,      // a suffix asked of an empty representation: nothing to cut, serve it whole
    Outside,        // well formed but past the end
    Malformed,
};

struct ParsedSpec {
    SpecFit fit;
    ByteRange range{0, 0};
};

// "-n": the last n bytes.
ParsedSpec parseSuffix(std::string_view count, uint64_t size) {
    const std::optional<uint64_t> n = parseDecimal(count);
    if (!n) return {SpecFit::Malformed};
    // "-0" asks for no bytes, so it can never overlap the representation.
    if (*n == 0) return {SpecFit::Outside};
    if (size == 0) return {SpecFit::EmptyBody};
    // A suffix longer than the body takes all of it: "-500" on 100 bytes gives start 0, length
    // 100.
    const uint64_t length = std::min(*n, size);
    return {SpecFit::Fits, {size - length, length}};
}

// "a-b" (b included), "a-" or "-n".
ParsedSpec parseSpec(std::string_view spec, uint64_t size) {
    const std::size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return {SpecFit::Malformed};
    const std::string_view first = trimSpace(spec.substr(0, dash));
    const std::string_view last = trimSpace(spec.substr(dash + 1));
    // An empty first number means a suffix spec such as "-500".
    if (first.empty()) return parseSuffix(last, size);

    const std::optional<uint64_t> start = parseDecimal(first);
    // "a-" runs to the end, stored as the largest value and clipped below.
    const std::optional<uint64_t> end = last.empty() ? kLargest : parseDecimal(last);
    // A start past the end, as in "9-5", is malformed, not unsatisfiable.
    if (!start || !end || *start > *end) return {SpecFit::Malformed};
    if (*start >= size) return {SpecFit::Outside};
    // "0-999" on 100 bytes clips to end 99 and gives {0, 100}.
    const uint64_t clippedEnd = std::min(*end, size - 1);
    return {SpecFit::Fits, {*start, clippedEnd - *start + 1}};
}

// Overlapping or repeated ranges could make one small request cost many times the file.
bool exceedsSize(const std::vector<ByteRange>& ranges, uint64_t size) {
    uint64_t total = 0;
    for (const ByteRange& range : ranges) {
        // Comparing against size - total cannot overflow, because total stays at or below size.
        // For "0-99,0-99" on 150 bytes, the second length 100 exceeds 50, so the set is served
        // whole.
        if (range.length > size - total) return true;
        total += range.length;
    }
    return false;
}

// The list after "bytes=": comma-separated specs, empty elements allowed and skipped.
RangeResult parseByteRangeSet(std::string_view set, uint64_t size) {
    std::vector<ByteRange> ranges;
    bool sawSpec = false;
    bool emptyBody = false;
    while (true) {
        const std::size_t comma = set.find(',');
        const std::string_view element = trimSpace(set.substr(0, comma));
        if (!element.empty()) {
            sawSpec = true;
            const ParsedSpec spec = parseSpec(element, size);
            if (spec.fit == SpecFit::Malformed) return {RangeOutcome::Malformed, {}};
            if (spec.fit == SpecFit::EmptyBody) emptyBody = true;
            if (spec.fit == SpecFit::Fits) ranges.push_back(spec.range);
            // The 101st fitting range ends parsing at once with a whole answer, even if later
            // specs are malformed.
            if (ranges.size() > kMaxRanges) return {RangeOutcome::Whole, {}};
        }
        if (comma == std::string_view::npos) break;
        set.remove_prefix(comma + 1);
    }
    // A list of only commas and spaces, such as "bytes=,", is malformed.
    if (!sawSpec) return {RangeOutcome::Malformed, {}};
    // With no fitting range, a suffix that met an empty body means a whole answer. Otherwise
    // nothing overlapped, which means 416.
    if (ranges.empty()) return {emptyBody ? RangeOutcome::Whole : RangeOutcome::Unsatisfiable, {}};
    if (exceedsSize(ranges, size)) return {RangeOutcome::Whole, {}};
    return {RangeOutcome::Partial, std::move(ranges)};
}

}  // namespace

RangeResult parseRange(std::string_view header, uint64_t size) {
    if (header.empty()) return {RangeOutcome::Whole, {}};
    const std::size_t equals = header.find('=');
    // A header with no '=' or with an empty unit, such as "=0-1", is malformed.
    if (equals == std::string_view::npos || equals == 0) return {RangeOutcome::Malformed, {}};
    // Units other than bytes are allowed by HTTP but unknown to us, so the header is ignored.
    if (!equalsIgnoreCase(header.substr(0, equals), "bytes")) return {RangeOutcome::Whole, {}};
    return parseByteRangeSet(header.substr(equals + 1), size);
}

std::string contentRange(const ByteRange& range, uint64_t size) {
    // Length is never zero, so start+length-1 is the last byte included.
    return "bytes " + std::to_string(range.start) + "-" +
           std::to_string(range.start + range.length - 1) + "/" + std::to_string(size);
}

std::string unsatisfiedContentRange(uint64_t size) {
    return "bytes */" + std::to_string(size);
}

std::optional<std::string> multipartBoundary() {
    std::array<unsigned char, kBoundaryBytes> bytes{};
    // RAND_bytes reports success only by returning 1.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
    return hexLower(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string multipartPartHeader(std::string_view boundary, std::string_view contentType,
                                const ByteRange& range, uint64_t size, bool first) {
    // Later delimiters start with CRLF, which ends the previous part's bytes.
    std::string text = first ? "--" : "\r\n--";
    text.append(boundary).append("\r\n");
    if (!contentType.empty()) text.append("Content-Type: ").append(contentType).append("\r\n");
    text.append("Content-Range: ").append(contentRange(range, size)).append("\r\n\r\n");
    return text;
}

std::string multipartClosing(std::string_view boundary) {
    std::string text = "\r\n--";
    text.append(boundary).append("--\r\n");
    return text;
}
