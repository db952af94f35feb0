#pragma once

#include <string>

#include "platform/time_point.h"
#include "server/http/request.h"
#include "server/http/response.h"

// Cookies of the sign-in subsystem share their attributes: Path=/, HttpOnly, SameSite=Lax,
// Secure only over HTTPS, host-only.
void setAuthCookie(Response& res, const Request& req, const std::string& name,
                      const std::string& value, const Time& expires);
// The clearing form: empty value, expired at the epoch, Max-Age=0.
void clearAuthCookie(Response& res, const Request& req, const std::string& name);
