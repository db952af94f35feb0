#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/time_point.h"
#include "server/http/request.h"
#include "server/http/response.h"

// What a local session cookie carries.
struct LocalSession {
    std::string username;
    Time expiresAt;  // the zero time means the session does not expire
};

// The session authority of local accounts: one signed cookie, no server-side session table.
class LocalAuth {
public:
    std::string cookieName;
    std::string cookieSecret;  // key bytes: the process secret's 48 characters
    std::chrono::seconds sessionTTL{0};

    std::optional<LocalSession> sessionFromRequest(const Request& req) const;
    // Writes the session cookie; the error text of encoding, or nullopt.
    std::optional<std::string> setSessionCookie(Response& res, const Request& req,
                                                const LocalSession& session) const;
    void clearSessionCookie(Response& res, const Request& req) const;
    void setCookie(Response& res, const Request& req, const std::string& name,
                   const std::string& value, const Time& expires) const;
    void clearCookie(Response& res, const Request& req, const std::string& name) const;
};

LocalAuth NewLocalAuth(std::string secret);
