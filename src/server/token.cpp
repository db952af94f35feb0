#include "server/token.h"

#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

#include "platform/hex.h"

std::optional<std::string> randomToken(size_t n) {
    std::vector<unsigned char> bytes(n);
    if (n > 0 && RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) return std::nullopt;
    return hexLower(std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
}

std::string mustToken() {
    auto token = randomToken(16);
    // The connection loop turns this into an aborted request; nothing else can go on without it.
    if (!token) throw std::runtime_error("random source failed");
    return *token;
}
