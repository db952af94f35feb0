// sources: auth/signed_value.cpp platform/base64url.cpp
#include <cstdlib>
#include <string_view>

#include "auth/signed_value.h"

namespace {

constexpr std::string_view kSecret = "fuzz-secret-0123456789abcdef";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Forging a MAC by chance is out of reach: whatever decodes must be what we would sign.
    if (const std::optional<std::string> payload = decodeSigned(kSecret, text)) {
        const std::optional<std::string> again = decodeSigned(kSecret, encodeSigned(kSecret, *payload));
        if (!again || *again != *payload) std::abort();
    }
    // Anything we sign reads back.
    const std::optional<std::string> own = decodeSigned(kSecret, encodeSigned(kSecret, text));
    if (!own || *own != text) std::abort();
    if (decodeSigned("other secret", encodeSigned(kSecret, text))) std::abort();
    return 0;
}
