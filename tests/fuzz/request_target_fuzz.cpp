// sources: server/http/request_target.cpp
// seed: /a%20b/c?x=1&y=|{}
// seed: http://user@[::1]:8080/p%2Fq?x=%41#frag
// seed: https://example.com
#include <cstdlib>
#include <string_view>

#include "server/http/request_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<RequestTarget> target = parseRequestTarget(text);
    if (!target) return 0;
    // A decoded NUL could cut a file name short.
    if (target->path.find('\0') != std::string::npos) std::abort();
    if (target->rawPath.empty() && target->scheme.empty()) std::abort();
    return 0;
}
