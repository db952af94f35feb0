#pragma once

#include <optional>
#include <string>
#include <string_view>

// Base64 in the URL-safe alphabet ("-" and "_"), without "=" padding.
std::string encodeBase64URL(std::string_view bytes);
// Strict inverse of encodeBase64URL: nullopt for "=", any character outside the alphabet
// (white space included) or a length no encoding can have.
std::optional<std::string> decodeBase64URL(std::string_view text);
