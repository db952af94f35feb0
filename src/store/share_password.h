#pragma once

#include <string>
#include <string_view>

// The stored form of a share password: SHA-256 of its bytes as 64 lowercase hex digits, unsalted.
std::string hashPassword(std::string_view password);
// True when the digest is empty (no password set) or is the digest of `password`; compared in
// constant time.
bool checkPassword(std::string_view password, std::string_view digest);
