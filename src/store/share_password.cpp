#include "store/share_password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdlib>

#include "platform/hex.h"

std::string hashPassword(std::string_view password) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty digest would mean "no password"; a crypto library that cannot hash must not
    // produce one, so the process stops instead.
    if (EVP_Digest(password.data(), password.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        std::abort();
    }
    return hexLower(std::string_view(reinterpret_cast<const char*>(digest), length));
}

bool checkPassword(std::string_view password, std::string_view digest) {
    if (digest.empty()) {
        return true;
    }
    const std::string actual = hashPassword(password);
    return actual.size() == digest.size() &&
           CRYPTO_memcmp(actual.data(), digest.data(), digest.size()) == 0;
}
