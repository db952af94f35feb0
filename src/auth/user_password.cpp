/*
 * Validates account names and passwords and hashes passwords with bcrypt through crypt_r.
 * hashUserPassword draws a fresh "$2a$" setting at cost 10 and returns the full hash string.
 * checkUserPassword passes the stored hash back to crypt_r as the setting, which reuses its salt
 * and cost, and then compares the result with the stored text.
 */
#include "auth/user_password.h"

#include <crypt.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/ascii_text.h"

namespace {

constexpr int kBcryptCost = 10;

bool isASCIIAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// crypt() reads C strings: a NUL inside would silently shorten the password.
bool hasNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// crypt_r with a fresh work area (it is too large for the stack); empty text on failure,
// including libxcrypt's "*0"/"*1" failure tokens.
std::string bcrypt(const std::string& password, const std::string& setting) {
    auto work = std::make_unique<crypt_data>();
    const char* result = crypt_r(password.c_str(), setting.c_str(), work.get());
    if (result == nullptr || result[0] == '*') return {};
    return result;
}

}  // namespace

std::string normalizeUsername(std::string_view value) {
    return std::string(trimSpace(value));
}

bool validUsername(std::string_view value) {
    return !value.empty() && value.size() <= 32 && std::all_of(value.begin(), value.end(), isASCIIAlnum);
}

bool validUserPassword(std::string_view value) {
    return value.size() >= 6 && value.size() <= 64;
}

PasswordHashResult hashUserPassword(std::string_view password) {
    if (hasNul(password)) return {{}, "password contains a NUL byte"};
    // The ra form allocates its result, so std::free is the deleter that releases it.
    std::unique_ptr<char, decltype(&std::free)> setting(crypt_gensalt_ra("$2a$", kBcryptCost, nullptr, 0),
                                                         &std::free);
    if (!setting) return {{}, "bcrypt: cannot make a salt"};
    std::string hash = bcrypt(std::string(password), setting.get());
    if (hash.empty()) return {{}, "bcrypt: hashing failed"};
    return {hash, {}};
}

bool checkUserPassword(std::string_view password, std::string_view hash) {
    if (hash.empty() || hasNul(password) || hasNul(hash)) return false;
    std::string computed = bcrypt(std::string(password), std::string(hash));
    // The lengths must match before the constant-time byte compare, so an empty or failed result
    // never matches.
    return !computed.empty() && computed.size() == hash.size() &&
           CRYPTO_memcmp(computed.data(), hash.data(), hash.size()) == 0;
}
