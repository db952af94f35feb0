/*
 * Reads cookie values from a request's Cookie headers and builds Set-Cookie values. requestCookie
 * walks every Cookie header in order and scans its semicolon-separated pairs with findInLine,
 * returning the first exact-name match with surrounding quotes removed. formatSetCookie appends
 * only the attributes that are set.
 */
#include "server/http/cookie.h"

#include "platform/ascii_text.h"
#include "platform/time_point.h"

namespace {

// A quoted cookie value stands for its inner text.
std::string_view unquote(std::string_view value) {
    // A lone '"' has size 1 and is returned as it is.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::optional<std::string> findInLine(std::string_view line, std::string_view name) {
    while (!line.empty()) {
        size_t semi = line.find(';');
        std::string_view part = trimSpace(line.substr(0, semi));
        line = semi == std::string_view::npos ? std::string_view() : line.substr(semi + 1);
        size_t eq = part.find('=');
        // Pieces without '=' are skipped.
        if (eq == std::string_view::npos) continue;
        // Names compare case-sensitively after trimming.
        if (trimSpace(part.substr(0, eq)) == name) {
            return std::string(unquote(trimSpace(part.substr(eq + 1))));
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> requestCookie(const Request& req, std::string_view name) {
    for (const auto& [key, value] : req.headers) {
        if (!equalsIgnoreCase(key, "Cookie")) continue;
        if (auto found = findInLine(value, name)) return found;
    }
    return std::nullopt;
}

std::string formatSetCookie(const Cookie& cookie) {
    // Name and value are written as given, with no quoting or escaping.
    std::string out = cookie.name + "=" + cookie.value;
    if (!cookie.path.empty()) out += "; Path=" + cookie.path;
    // Expires and Max-Age both appear when both are set.
    if (cookie.expiresUnix) out += "; Expires=" + formatHTTPDate(*cookie.expiresUnix);
    if (cookie.maxAge) out += "; Max-Age=" + std::to_string(*cookie.maxAge);
    if (cookie.httpOnly) out += "; HttpOnly";
    if (cookie.secure) out += "; Secure";
    if (!cookie.sameSite.empty()) out += "; SameSite=" + cookie.sameSite;
    return out;
}
