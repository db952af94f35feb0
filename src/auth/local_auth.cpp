/*
 * Issues and reads the local sign-in session as a single cookie. encodeLocalSession turns a
 * LocalSession into compact JSON, encodeSigned wraps it with an HMAC under cookieSecret, and the
 * shared auth cookie helpers write the result. sessionFromRequest runs the same path backwards,
 * stops at the first step that fails, and then drops expired sessions. Nothing is stored on the
 * server, so a cookie is good for as long as its signature checks and its expiry has not passed.
 */
#include "auth/local_auth.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "auth/session_cookie.h"
#include "auth/signed_value.h"
#include "platform/json_writer.h"
#include "server/http/cookie.h"

namespace json = boost::json;

namespace {

// Missing keys are allowed and keep their defaults, an empty username and the zero time. A key of
// the wrong JSON type, or a time that parseRFC3339 rejects, fails the whole cookie.
std::optional<LocalSession> decodeLocalSession(std::string_view payload) {
    json::error_code ec;
    json::value value = json::parse(payload, ec);
    if (ec || !value.is_object()) return std::nullopt;
    const auto& object = value.get_object();
    LocalSession session;
    if (const auto* name = object.if_contains("username")) {
        if (!name->is_string()) return std::nullopt;
        session.username = std::string(name->get_string());
    }
    if (const auto* expires = object.if_contains("expires_at")) {
        if (!expires->is_string()) return std::nullopt;
        auto parsed = parseRFC3339(std::string_view(expires->get_string()));
        if (!parsed) return std::nullopt;
        session.expiresAt = *parsed;
    }
    return session;
}

std::string encodeLocalSession(const LocalSession& session) {
    JsonObject object{{"username", session.username},
                      {"expires_at", formatRFC3339Nano(session.expiresAt)}};
    return encodeJSON(object, JsonStyle::Compact);
}

}  // namespace

LocalAuth NewLocalAuth(std::string secret) {
    LocalAuth auth;
    auth.cookieName = "local_session";
    auth.cookieSecret = std::move(secret);
    // Seven days. The login and register handlers add this to the current time to set each
    // session's expiry.
    auth.sessionTTL = std::chrono::hours(24 * 7);
    return auth;
}

std::optional<LocalSession> LocalAuth::sessionFromRequest(const Request& req) const {
    auto cookie = requestCookie(req, cookieName);
    if (!cookie || cookie->empty()) return std::nullopt;
    auto payload = decodeSigned(cookieSecret, *cookie);
    if (!payload) return std::nullopt;
    auto session = decodeLocalSession(*payload);
    if (!session) return std::nullopt;
    // The zero time is read as no expiry. Otherwise a session stops counting once now is past
    // expiresAt.
    if (!session->expiresAt.isZero() && timeNow().after(session->expiresAt)) return std::nullopt;
    return session;
}

std::optional<std::string> LocalAuth::setSessionCookie(Response& res, const Request& req,
                                                       const LocalSession& session) const {
    std::string value = encodeSigned(cookieSecret, encodeLocalSession(session));
    // encodeSigned gives empty text only when the MAC cannot be computed, so no cookie header is
    // added in that case.
    if (value.empty()) return "sign session: HMAC-SHA256 failed";
    setCookie(res, req, cookieName, value, session.expiresAt);
    return std::nullopt;
}

void LocalAuth::clearSessionCookie(Response& res, const Request& req) const {
    clearCookie(res, req, cookieName);
}

void LocalAuth::setCookie(Response& res, const Request& req, const std::string& name,
                          const std::string& value, const Time& expires) const {
    setAuthCookie(res, req, name, value, expires);
}

void LocalAuth::clearCookie(Response& res, const Request& req, const std::string& name) const {
    clearAuthCookie(res, req, name);
}
