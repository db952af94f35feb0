// sources: platform/clean_path.cpp
#include <cstdlib>
#include <string_view>

#include "platform/clean_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string clean = cleanPath(text);
    if (clean.empty() || cleanPath(clean) != clean) std::abort();
    // A rooted path stays rooted and never climbs above the root.
    if (!text.empty() && text[0] == '/') {
        if (clean[0] != '/' || clean == "/.." || clean.starts_with("/../")) std::abort();
    }
    if (clean.size() > 1 && clean.back() == '/') std::abort();
    if (clean.find("//") != std::string::npos) std::abort();
    return 0;
}
