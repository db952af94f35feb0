#pragma once

#include <optional>
#include <string>

// n random bytes from the system's cryptographic source as 2n lowercase hex digits; nullopt
// when the source fails.
std::optional<std::string> randomToken(size_t n);
// 16 random bytes as 32 hex digits. A failing random source aborts the request being served.
std::string mustToken();
