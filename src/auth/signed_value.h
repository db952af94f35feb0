#pragma once

#include <optional>
#include <string>
#include <string_view>

// A tamper-evident text form of a small payload, fit for a cookie value:
// base64url(payload) "." base64url(HMAC-SHA256(secret, payload)), both unpadded.
// Empty text only when the MAC cannot be computed, which no reader accepts.
std::string encodeSigned(std::string_view secret, std::string_view payload);
// The payload of a value made by encodeSigned with the same secret; nullopt for anything else.
std::optional<std::string> decodeSigned(std::string_view secret, std::string_view value);
