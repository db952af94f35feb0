/*
 * Signs small payloads with HMAC-SHA256, so that values handed to the browser come back unchanged
 * or not at all. encodeSigned joins the base64url payload and MAC with one dot. decodeSigned
 * splits at that dot, decodes both halves, recomputes the MAC over the payload and compares the
 * two in constant time.
 */
#include "auth/signed_value.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>

#include "platform/base64url.h"

namespace {

using Mac = std::array<unsigned char, 32>;

std::optional<Mac> hmacSHA256(std::string_view secret, std::string_view message) {
    // OpenSSL refuses a null key pointer even with length 0.
    static constexpr unsigned char kNoKey = 0;
    // The one-byte buffer stands in only for the pointer; the key length passed stays zero.
    const void* key = secret.empty() ? &kNoKey : static_cast<const void*>(secret.data());
    Mac mac{};
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key, static_cast<int>(secret.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(),
             &length) == nullptr ||
        length != mac.size()) {
        return std::nullopt;
    }
    return mac;
}

std::string_view asText(const Mac& mac) {
    return {reinterpret_cast<const char*>(mac.data()), mac.size()};
}

}  // namespace

std::string encodeSigned(std::string_view secret, std::string_view payload) {
    auto mac = hmacSHA256(secret, payload);
    if (!mac) return {};
    return encodeBase64URL(payload) + "." + encodeBase64URL(asText(*mac));
}

std::optional<std::string> decodeSigned(std::string_view secret, std::string_view value) {
    // Exactly one dot is required, since neither base64url half can contain one.
    if (std::count(value.begin(), value.end(), '.') != 1) return std::nullopt;
    size_t dot = value.find('.');
    auto payload = decodeBase64URL(value.substr(0, dot));
    auto presented = decodeBase64URL(value.substr(dot + 1));
    if (!payload || !presented) return std::nullopt;

    auto expected = hmacSHA256(secret, *payload);
    if (!expected || presented->size() != expected->size()) return std::nullopt;
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so the comparison does not
    // reveal how much of a MAC matched.
    if (CRYPTO_memcmp(presented->data(), expected->data(), expected->size()) != 0) return std::nullopt;
    return payload;
}
