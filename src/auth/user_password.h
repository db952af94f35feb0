#pragma once

#include <string>
#include <string_view>

// Account names and passwords of local sign-in. Callers trim passwords themselves (at sign-in
// as at registration) so that both sides see the same text.

std::string normalizeUsername(std::string_view value);
// 1 to 32 ASCII letters or digits; case-sensitive elsewhere.
bool validUsername(std::string_view value);
// 6 to 64 bytes, below bcrypt's 72-byte limit.
bool validUserPassword(std::string_view value);

struct PasswordHashResult {
    std::string hash;   // bcrypt "$2a$10$...", 60 characters; empty on failure
    std::string error;  // set when hash is empty
};

PasswordHashResult hashUserPassword(std::string_view password);
// An empty stored hash never matches.
bool checkUserPassword(std::string_view password, std::string_view hash);
