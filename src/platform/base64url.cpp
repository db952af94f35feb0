/*
 * Converts between bytes and unpadded URL-safe base64 on top of OpenSSL's standard-alphabet block
 * codec. It swaps '+' and '/' for '-' and '_', and adds or strips '=' padding around each call.
 */
#include "platform/base64url.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>

namespace {

bool inURLAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

char toURLAlphabet(char c) {
    if (c == '+') return '-';
    if (c == '/') return '_';
    return c;
}

char toStandardAlphabet(char c) {
    if (c == '-') return '+';
    if (c == '_') return '/';
    return c;
}

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

std::string encodeBase64URL(std::string_view bytes) {
    // EVP_EncodeBlock writes 4 characters per started 3 bytes plus a terminating NUL.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytesOf(bytes),
                                  static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(written));
    while (!text.empty() && text.back() == '=') text.pop_back();
    std::transform(text.begin(), text.end(), text.begin(), toURLAlphabet);
    return text;
}

std::optional<std::string> decodeBase64URL(std::string_view text) {
    // A length of 1 mod 4 cannot come from any byte count. The upper bound keeps the padded length
    // within the int that EVP_DecodeBlock takes.
    if (text.size() % 4 == 1 || text.size() > INT_MAX / 2) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), inURLAlphabet)) return std::nullopt;

    std::string standard(text.size(), '\0');
    std::transform(text.begin(), text.end(), standard.begin(), toStandardAlphabet);
    size_t padding = (4 - standard.size() % 4) % 4;
    standard.append(padding, '=');

    // EVP_DecodeBlock counts the padding as decoded zero bytes; they are dropped below.
    std::string bytes(standard.size() / 4 * 3, '\0');
    int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()), bytesOf(standard),
                                  static_cast<int>(standard.size()));
    if (decoded < 0) return std::nullopt;
    // Continuing the example, the 7 characters get one '=' and decode to 6 bytes; dropping the one
    // padded byte gives back the original 5.
    bytes.resize(static_cast<size_t>(decoded) - padding);
    return bytes;
}
