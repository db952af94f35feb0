// sources: server/http/cookie.cpp server/http/request.cpp platform/ascii_text.cpp platform/time_point.cpp
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "server/http/cookie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string name = input.ConsumeRandomLengthString(32);
    Request req;
    while (input.remaining_bytes() > 0) {
        // Each header is named Cookie when the flag byte says so. Otherwise it gets a random name
        // of up to 16 bytes.
        std::string headerName = input.ConsumeBool() ? "Cookie" : input.ConsumeRandomLengthString(16);
        req.headers.emplace_back(std::move(headerName), input.ConsumeRandomLengthString(512));
    }
    const std::optional<std::string> value = requestCookie(req, name);
    // The value is a piece of some header line, never made up.
    if (value && !value->empty()) {
        bool found = false;
        // Every header is searched, not only those named Cookie, so the check only proves the
        // value was copied from the input. An empty value matches anywhere and is skipped.
        for (const auto& header : req.headers) found = found || header.second.find(*value) != std::string::npos;
        if (!found) std::abort();
    }
    return 0;
}
