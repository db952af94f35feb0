// sources: platform/time_point.cpp
// seed: 2024-03-05T14:07:09.123456789+08:00
// seed: 0001-01-01t00:00:00z
// seed: Sun, 06 Nov 1994 08:49:37 GMT
// seed: Sunday, 06-Nov-94 08:49:37 GMT
// seed: Sun Nov  6 08:49:37 1994
#include <cstdlib>
#include <string_view>

#include "platform/time_point.h"

namespace {

// What parseRFC3339 reads, written back and read again, is the same instant in the same zone.
void checkRFC3339(std::string_view text) {
    const std::optional<Time> parsed = parseRFC3339(text);
    if (!parsed) return;
    if (parsed->nanos < 0 || parsed->nanos > 999'999'999) std::abort();
    const std::string written = formatRFC3339Nano(*parsed);
    const std::optional<Time> again = parseRFC3339(written);
    if (!again || !(*again == *parsed) || again->offsetSeconds != parsed->offsetSeconds) std::abort();
    if (formatRFC3339Nano(*again) != written) std::abort();
    formatRFC3339(*parsed);
}

void checkHTTPDate(std::string_view text) {
    const std::optional<int64_t> seconds = parseHTTPDate(text);
    if (!seconds) return;
    const std::optional<int64_t> again = parseHTTPDate(formatHTTPDate(*seconds));
    if (!again || *again != *seconds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkRFC3339(text);
    checkHTTPDate(text);
    return 0;
}
