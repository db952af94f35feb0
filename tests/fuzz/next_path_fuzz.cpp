// sources: auth/next_path.cpp server/http/form.cpp server/http/request.cpp platform/ascii_text.cpp
// seed: /open?path=%2Fa%20b&x=%2B#top
// seed: //evil.example/%2F%5C
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "auth/next_path.h"

namespace {

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// A redirect to the result never leaves this site, and a second pass changes nothing.
void checkLocal(const std::string& next) {
    if (next.empty() || next[0] != '/') std::abort();
    if (next.size() > 1 && (next[1] == '/' || next[1] == '\\')) std::abort();
    if (std::any_of(next.begin(), next.end(), isControl)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string once = sanitizeNext(text);
    checkLocal(once);
    if (sanitizeNext(once) != once) std::abort();
    oidcLoginURL(once);
    return 0;
}
