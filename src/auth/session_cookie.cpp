/*
 * Writes and clears the sign-in cookies with the shared attributes built by sessionCookieBase.
 * setAuthCookie adds an expiry when one is given. clearAuthCookie overwrites the cookie with an
 * empty value that expires at once.
 */
#include "auth/session_cookie.h"

#include "server/http/cookie.h"
#include "server/request_origin.h"

namespace {

Cookie sessionCookieBase(const Request& req, const std::string& name, const std::string& value) {
    Cookie cookie;
    cookie.name = name;
    cookie.value = value;
    cookie.path = "/";
    cookie.httpOnly = true;
    cookie.secure = isSecureRequest(req);
    cookie.sameSite = "Lax";
    return cookie;
}

}  // namespace

void setAuthCookie(Response& res, const Request& req, const std::string& name,
                      const std::string& value, const Time& expires) {
    Cookie cookie = sessionCookieBase(req, name, value);
    // A zero expiry leaves Expires unset, which gives a cookie that lasts for the browser session.
    if (!expires.isZero()) cookie.expiresUnix = expires.unixSeconds;
    res.addHeader("Set-Cookie", formatSetCookie(cookie));
}

void clearAuthCookie(Response& res, const Request& req, const std::string& name) {
    Cookie cookie = sessionCookieBase(req, name, "");
    cookie.expiresUnix = 0;
    cookie.maxAge = 0;
    res.addHeader("Set-Cookie", formatSetCookie(cookie));
}
