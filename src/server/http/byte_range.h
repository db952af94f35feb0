#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A stretch of a representation; `length` bytes from `start`, never empty.
struct ByteRange {
    uint64_t start;
    uint64_t length;
};

enum class RangeOutcome {
    Whole,          // no header, another unit, or ranges not worth honouring: 200, everything
    Partial,        // `ranges` hold what to send: 206
    Unsatisfiable,  // no range overlaps the representation: 416
    Malformed,      // not a valid byte-range set; ignored like a missing header: 200
};

struct RangeResult {
    RangeOutcome outcome;
    std::vector<ByteRange> ranges;  // set only for Partial, in the order asked
};

// More ranges than this in one request are not answered piecemeal.
inline constexpr std::size_t kMaxRanges = 100;

// Reads a `Range` header against a representation of `size` bytes. Ends past the size are
// clipped; numbers too large for 64 bits count as the largest value; a set of ranges that adds
// up to more than the size is served whole rather than amplified.
RangeResult parseRange(std::string_view header, uint64_t size);

// `Content-Range` value of a partial answer: "bytes 0-99/1000".
std::string contentRange(const ByteRange& range, uint64_t size);
// `Content-Range` value of a 416 answer: "bytes */1000".
std::string unsatisfiedContentRange(uint64_t size);

// A fresh multipart/byteranges boundary; nullopt when the system's random source fails.
std::optional<std::string> multipartBoundary();
// The text that goes before one range's bytes in a multipart/byteranges body; `first` for the
// first part, which has no line break before its delimiter. No Content-Type line when
// `contentType` is empty.
std::string multipartPartHeader(std::string_view boundary, std::string_view contentType,
                                const ByteRange& range, uint64_t size, bool first);
// The text that ends a multipart/byteranges body after the last range's bytes.
std::string multipartClosing(std::string_view boundary);
