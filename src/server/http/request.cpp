/*
 * Matches header names without regard to case: each byte is lowered before comparing, and header
 * returns the first match in arrival order.
 */
#include "server/http/request.h"

#include <algorithm>
#include <cctype>

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::optional<std::string> Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoreCase(key, name)) return value;
    }
    return std::nullopt;
}

std::string Request::headerValue(std::string_view name) const {
    return header(name).value_or(std::string());
}
