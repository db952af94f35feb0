#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/time_point.h"
#include "server/http/request.h"

// The value of the first cookie of that name the request carries.
std::optional<std::string> requestCookie(const Request& req, std::string_view name);

struct Cookie {
    std::string name;
    std::string value;
    std::string path = "/";
    std::optional<int64_t> expiresUnix;  // Expires attribute, Unix seconds
    std::optional<int64_t> maxAge;       // Max-Age attribute
    bool httpOnly = false;
    bool secure = false;
    std::string sameSite;  // "Lax", "Strict", or empty for none
};

// The Set-Cookie field value.
std::string formatSetCookie(const Cookie& cookie);
