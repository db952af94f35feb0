// sources: platform/media_type.cpp platform/ascii_text.cpp
#include <cstdlib>
#include <string_view>

#include "platform/media_type.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string type = sniffContentType(text);
    if (type.empty()) std::abort();
    // Only the head counts: more bytes after it never change the answer.
    if (text.size() > kSniffLength && sniffContentType(text.substr(0, kSniffLength)) != type) std::abort();
    mediaTypeByExtension(text);
    return 0;
}
