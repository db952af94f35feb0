// sources: server/http/byte_range.cpp server/http/request.cpp platform/ascii_text.cpp platform/hex.cpp
// seed: bytes=0-499, -500 ,9500-,,1-1\x00\x00\x10\x01
// seed: bytes=18446744073709551615-18446744073709551616\xff\xff\xff\xff\xff\xff\xff\xff\x03
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "server/http/byte_range.h"

namespace {

// Sizes near the ends of the 64-bit range are where clipping and sums go wrong.
uint64_t pickSize(FuzzedDataProvider& input) {
    // There are four size bands: tiny, moderate, within 64 of UINT64_MAX, and any 64-bit value.
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return input.ConsumeIntegralInRange<uint64_t>(0, 64);
        case 1: return input.ConsumeIntegralInRange<uint64_t>(0, 100000);
        case 2: return UINT64_MAX - input.ConsumeIntegralInRange<uint64_t>(0, 64);
        default: return input.ConsumeIntegral<uint64_t>();
    }
}

void checkRanges(const RangeResult& result, uint64_t size) {
    // Every outcome other than Partial must carry no ranges.
    if (result.outcome != RangeOutcome::Partial) {
        if (!result.ranges.empty()) std::abort();
        return;
    }
    if (result.ranges.empty() || result.ranges.size() > kMaxRanges) std::abort();
    uint64_t total = 0;
    for (const ByteRange& range : result.ranges) {
        // Each range must be non-empty and lie wholly inside the representation. The length is
        // compared against size - start so that the check itself cannot overflow.
        if (range.length == 0 || range.start >= size || range.length > size - range.start) std::abort();
        // The lengths together must not exceed the size either. With size 100 and ranges 0-59 and
        // 40-99, the second length is 60, which is more than 100 - 60, so the run aborts.
        if (range.length > size - total) std::abort();
        total += range.length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const uint64_t representation = pickSize(input);
    const std::string header = input.ConsumeRemainingBytesAsString();
    const RangeResult result = parseRange(header, representation);
    checkRanges(result, representation);
    // contentRange's output is not checked; the call only exercises it for crashes.
    for (const ByteRange& range : result.ranges) contentRange(range, representation);
    return 0;
}
