// sources: server/request_origin.cpp server/http/request.cpp platform/ascii_text.cpp
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "server/request_origin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    Request req;
    req.tls = input.ConsumeBool();
    req.fromTrustedGateway = input.ConsumeBool();
    req.targetScheme = input.PickValueInArray({"", "http", "https"});
    const std::string key = input.PickValueInArray({"host", "proto", "for", "by", "", "HOST"});
    // The remaining bytes become headers drawn from six names, Host in two cases among them, each
    // with a value of up to 256 bytes.
    while (input.remaining_bytes() > 0) {
        std::string name = input.PickValueInArray(
            {"Host", "X-Forwarded-Host", "X-Forwarded-Proto", "Forwarded", "host", "Other"});
        req.headers.emplace_back(std::move(name), input.ConsumeRandomLengthString(256));
    }

    for (const auto& header : req.headers) {
        const std::string value = forwardedParam(header.second, key);
        // The value is taken from within the header, so it can never be longer than the header
        // line.
        if (value.size() > header.second.size()) std::abort();
    }
    const std::string host = requestHost(req);
    for (char c : host) {
        // requestHost must give the host in lower case, whichever header supplied it.
        if (c >= 'A' && c <= 'Z') std::abort();
    }
    const std::string base = baseURL(req);
    // baseURL must always contain a scheme separator, even when no host header is present.
    if (base.find("://") == std::string::npos) std::abort();
    // These last two calls are unchecked and run only to catch crashes.
    isSecureRequest(req);
    isMorlaRequest(req, "example.net");
    return 0;
}
